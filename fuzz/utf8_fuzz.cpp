// The terminal's text at the edge of the system: UTF-8 to code page 437 and
// back. Utf8ToCp437 on any bytes decodes UTF-8 as the standard defines it
// (the shortest form only, no surrogates, nothing above U+10FFFF): each
// well-formed character becomes its code-page byte, or '?' when the code
// page lacks it; anything else becomes one '?' for each longest start of a
// character (at least one byte), and the decoding goes on behind it, so no
// character after it is lost and none is made up. Cp437ToUtf8 gives well-formed UTF-8
// that reads back as the same bytes (a NUL is shown as a blank). Input: the
// bytes.
#include <map>
#include <optional>

#include "fuzz_support.h"
#include "host/cp437.h"

using namespace zep;
using namespace zep::fuzz;

namespace {

// What stands at s[i]: a well-formed character (its length and code point),
// or the longest start of one (its length, and no code point), at least the
// one byte.
struct Piece {
  size_t len;
  std::optional<char32_t> cp;
};
Piece PieceAt(std::string_view s, size_t i) {
  const auto b0 = static_cast<uint8_t>(s[i]);
  if (b0 < 0x80) return {1, b0};
  // The length a lead byte asks for, and the range of the byte after it.
  size_t n = 0;
  unsigned lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) n = 2;
  if (b0 >= 0xE0 && b0 <= 0xEF) n = 3;
  if (b0 >= 0xF0 && b0 <= 0xF4) n = 4;
  if (b0 == 0xE0) lo = 0xA0;  // shorter forms
  if (b0 == 0xED) hi = 0x9F;  // surrogates
  if (b0 == 0xF0) lo = 0x90;  // shorter forms
  if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
  if (n == 0) return {1, std::nullopt};
  char32_t cp = b0 & (0x7F >> n);
  size_t k = 1;
  for (; k < n && i + k < s.size(); ++k) {
    const auto b = static_cast<uint8_t>(s[i + k]);
    if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) break;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (k < n) return {k, std::nullopt};
  return {n, cp};
}

// The code-page byte of a code point: ASCII as itself (the control range
// too), else the byte whose screen glyph it is.
std::optional<uint8_t> ByteOf(char32_t cp) {
  if (cp < 0x80) return static_cast<uint8_t>(cp);
  static const std::map<char32_t, uint8_t> glyphs = [] {
    std::map<char32_t, uint8_t> m;
    for (int b = 255; b >= 1; --b) m[Cp437ToUnicode(static_cast<uint8_t>(b))] = static_cast<uint8_t>(b);
    return m;
  }();
  auto it = glyphs.find(cp);
  if (it == glyphs.end()) return std::nullopt;
  return it->second;
}

std::string Model(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    const Piece p = PieceAt(s, i);
    auto b = p.cp ? ByteOf(*p.cp) : std::nullopt;
    out += b ? static_cast<char>(*b) : '?';
    i += p.len;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  ExpectEq(Utf8ToCp437(in), Model(in), "Utf8ToCp437");

  const std::string utf8 = Cp437ToUtf8(in);
  for (size_t i = 0; i < utf8.size();) {
    const Piece p = PieceAt(utf8, i);
    if (!p.cp) Fail("Cp437ToUtf8 gives well-formed UTF-8", Printable(utf8.substr(i)), "a character");
    i += p.len;
  }
  std::string back(in);
  for (char& c : back) {
    if (c == '\0') c = ' ';
  }
  ExpectEq(Utf8ToCp437(utf8), back, "Cp437ToUtf8 read back");
  return 0;
}
