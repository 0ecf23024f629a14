#include "key_table.h"

// clang-format off
#include <curses.h>
// clang-format on

#include <iterator>

#include "console.h"
#include "cp437.h"

namespace zep {
namespace {

// A decoded key and the DOS key it becomes: a scan code after 0, or
// (ascii >= 0) one byte.
struct KeyMapping {
  int curses;
  int scan;
  int ascii = -1;
};

constexpr KeyMapping kFunctionKeys[] = {
    {KEY_UP, scan::kUp},       {KEY_DOWN, scan::kDown},   {KEY_LEFT, scan::kLeft},
    {KEY_RIGHT, scan::kRight}, {KEY_HOME, scan::kHome},   {KEY_A1, scan::kHome},
    {KEY_END, scan::kEnd},     {KEY_C1, scan::kEnd},      {KEY_PPAGE, scan::kPgUp},
    {KEY_A3, scan::kPgUp},     {KEY_NPAGE, scan::kPgDn},  {KEY_C3, scan::kPgDn},
    {KEY_IC, scan::kIns},      {KEY_DC, scan::kDel},      {KEY_F(11), 133},
    {KEY_F(12), 134},          {KEY_BTAB, 15},            {KEY_BACKSPACE, 0, 8},
    {KEY_ENTER, 0, 13},
};

// Ranges: F1-F10 and Shift+F1-F10 (which terminals send as F13-F22).
struct KeyRange {
  int first, last, first_scan;
};
constexpr KeyRange kFunctionRanges[] = {
    {KEY_F(1), KEY_F(10), scan::kF1},
    {KEY_F(13), KEY_F(22), 84},
};

}  // namespace

std::vector<int> DosKeysFor(bool function_key, uint32_t key) {
  if (!function_key) {
    // Ctrl+@ types NUL, which the DOS keyboard gives as an extended key
    // (scan code 3): a lone 0 would take the next key typed for a scan code.
    if (key == 0) return {0, 3};
    if (key == 127 || key == 8) return {8};  // either backspace
    if (key == '\n') return {10};
    if (key == '\r') return {13};
    if (auto b = UnicodeToCp437(static_cast<char32_t>(key))) return {*b};
    return {};
  }
  const int k = static_cast<int>(key);
  for (const KeyRange& r : kFunctionRanges) {
    if (k >= r.first && k <= r.last) return {0, r.first_scan + (k - r.first)};
  }
  for (const KeyMapping& m : kFunctionKeys) {
    if (m.curses != k) continue;
    if (m.ascii >= 0) return {m.ascii};
    return {0, m.scan};
  }
  return {};
}

}  // namespace zep
