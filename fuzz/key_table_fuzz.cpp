// The terminal's keys as the DOS keys the programs read, over any run of
// keys the terminal library may report. Each key gives at most one DOS key:
// an extended key is 0 and the PC keyboard's scan code (Up 72, Down 80,
// Left 75, Right 77, Home 71, End 79, PgUp 73, PgDn 81, Ins 82, Del 83,
// F1-F10 59-68, Shift+F1-F10 84-93, F11 133, F12 134, Shift+Tab 15, and
// Ctrl+@, the NUL character, 3); Backspace is 8 and keypad Enter 13; any
// other decoded key gives nothing. A character gives its code-page byte
// (ASCII as itself, DEL as Backspace 8, else the byte whose screen glyph it
// is) or nothing when the code page lacks it. So the DOS keys of a run read
// back, key by key, as the keys typed: no byte is lost, none is made up, and
// a 0 is always an extended key's first half. Input: five bytes a key, the
// first one's bit 0 telling a decoded key (its code the next two bytes, from
// KEY_MIN on) from a character (the next four bytes).
// clang-format off
#include <curses.h>
// clang-format on

#include <map>
#include <optional>
#include <vector>

#include "fuzz_support.h"
#include "host/cp437.h"
#include "host/key_table.h"

using namespace zep;
using namespace zep::fuzz;

namespace {

std::vector<int> ModelFunctionKey(int k) {
  if (k >= KEY_F(1) && k <= KEY_F(10)) return {0, 59 + (k - KEY_F(1))};
  if (k >= KEY_F(13) && k <= KEY_F(22)) return {0, 84 + (k - KEY_F(13))};
  static const std::map<int, std::vector<int>> keys = {
      {KEY_UP, {0, 72}},    {KEY_DOWN, {0, 80}},  {KEY_LEFT, {0, 75}},  {KEY_RIGHT, {0, 77}},
      {KEY_HOME, {0, 71}},  {KEY_A1, {0, 71}},    {KEY_END, {0, 79}},   {KEY_C1, {0, 79}},
      {KEY_PPAGE, {0, 73}}, {KEY_A3, {0, 73}},    {KEY_NPAGE, {0, 81}}, {KEY_C3, {0, 81}},
      {KEY_IC, {0, 82}},    {KEY_DC, {0, 83}},    {KEY_F(11), {0, 133}}, {KEY_F(12), {0, 134}},
      {KEY_BTAB, {0, 15}},  {KEY_BACKSPACE, {8}}, {KEY_ENTER, {13}},
  };
  auto it = keys.find(k);
  return it == keys.end() ? std::vector<int>{} : it->second;
}

std::vector<int> ModelCharacter(uint32_t cp) {
  if (cp == 0) return {0, 3};
  if (cp == 127) return {8};
  if (cp < 0x80) return {static_cast<int>(cp)};
  static const std::map<uint32_t, int> glyphs = [] {
    std::map<uint32_t, int> m;
    for (int b = 255; b >= 1; --b) m[Cp437ToUnicode(static_cast<uint8_t>(b))] = b;
    return m;
  }();
  auto it = glyphs.find(cp);
  if (it == glyphs.end()) return {};
  return {it->second};
}

std::string Keys(const std::vector<int>& keys) {
  std::string s;
  for (int k : keys) s += std::to_string(k) + " ";
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<int> stream;
  std::vector<std::vector<int>> typed;
  for (size_t pos = 0; pos + 5 <= size; pos += 5) {
    const uint8_t* e = data + pos;
    const bool function_key = (e[0] & 1) != 0;
    const uint32_t key = function_key ? KEY_MIN + ((e[1] | (e[2] << 8)) % (KEY_MAX - KEY_MIN + 1))
                                      : e[1] | (e[2] << 8) | (e[3] << 16) | (static_cast<uint32_t>(e[4]) << 24);
    const std::vector<int> got = DosKeysFor(function_key, key);
    const std::vector<int> want = function_key ? ModelFunctionKey(static_cast<int>(key)) : ModelCharacter(key);
    if (got != want) Fail(function_key ? "a decoded key" : "a character", Keys(got), Keys(want));
    for (int k : got) {
      if (k < 0 || k > 255) Fail("a DOS key is a byte", std::to_string(k), "0 to 255");
    }
    stream.insert(stream.end(), got.begin(), got.end());
    if (!got.empty()) typed.push_back(got);
  }
  // The run read back as a program reads keys: 0 and a scan code, or a byte.
  size_t next = 0;
  for (size_t i = 0; i < stream.size(); ++next) {
    const size_t len = stream[i] == 0 ? 2 : 1;
    if (i + len > stream.size()) Fail("an extended key cut in half", Keys(stream), "0 and a scan code");
    const std::vector<int> key(stream.begin() + static_cast<long>(i), stream.begin() + static_cast<long>(i + len));
    if (next >= typed.size() || key != typed[next]) Fail("the keys read back", Keys(key), "the keys typed");
    i += len;
  }
  ExpectEq(static_cast<long long>(next), static_cast<long long>(typed.size()), "keys read back");
  return 0;
}
