/*
 * Runs one table of terminal keys through DosKeysFor and compares the whole returned vector, so
 * its length counts as much as its values: two numbers for an extended key, one for a character,
 * none for a key without a DOS form.
 */
#include "host/key_table.h"

// clang-format off
#include <curses.h>
// clang-format on
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zep {
namespace {

// The DOS keys: extended keys are 0 and the PC keyboard's scan code (Up 72,
// Down 80, Left 75, Right 77, Home 71, End 79, PgUp 73, PgDn 81, Ins 82,
// Del 83, F1-F10 59-68, Shift+F1-F10 84-93, F11 133, F12 134, Shift+Tab 15,
// Ctrl+@ 3).
TEST(KeyTable, TerminalKeysBecomeDosKeys) {
  // The function key ranges are tried at both ends, and F1-F10 also inside: KEY_F(5) is 4 past
  // KEY_F(1), so 59 + 4 = 63. KEY_F(23) lies just past the last range and must give nothing.
  struct Case {
    const char* what;
    // Chooses how key is read: backspace may come as the curses code KEY_BACKSPACE or as character
    // 127 or 8, and each gives 8.
    bool function_key;
    uint32_t key;
    std::vector<int> dos;
  } cases[] = {
      {"Up", true, KEY_UP, {0, 72}},
      {"Down", true, KEY_DOWN, {0, 80}},
      {"Left", true, KEY_LEFT, {0, 75}},
      {"Right", true, KEY_RIGHT, {0, 77}},
      {"Home", true, KEY_HOME, {0, 71}},
      {"keypad Home", true, KEY_A1, {0, 71}},
      {"End", true, KEY_END, {0, 79}},
      {"keypad End", true, KEY_C1, {0, 79}},
      {"PgUp", true, KEY_PPAGE, {0, 73}},
      {"keypad PgUp", true, KEY_A3, {0, 73}},
      {"PgDn", true, KEY_NPAGE, {0, 81}},
      {"keypad PgDn", true, KEY_C3, {0, 81}},
      {"Ins", true, KEY_IC, {0, 82}},
      {"Del", true, KEY_DC, {0, 83}},
      {"F1", true, KEY_F(1), {0, 59}},
      {"F5", true, KEY_F(5), {0, 63}},
      {"F10", true, KEY_F(10), {0, 68}},
      {"F11", true, KEY_F(11), {0, 133}},
      {"F12", true, KEY_F(12), {0, 134}},
      {"Shift+F1", true, KEY_F(13), {0, 84}},
      {"Shift+F10", true, KEY_F(22), {0, 93}},
      {"Shift+Tab", true, KEY_BTAB, {0, 15}},
      {"Backspace key", true, KEY_BACKSPACE, {8}},
      {"keypad Enter", true, KEY_ENTER, {13}},
      {"a key without a DOS form", true, KEY_F(23), {}},
      {"mouse", true, KEY_MOUSE, {}},
      {"DEL byte", false, 127, {8}},
      {"Ctrl+H", false, 8, {8}},
      {"Return", false, '\r', {13}},
      {"Line feed", false, '\n', {10}},
      {"Escape", false, 27, {27}},
      {"Ctrl+@ (NUL), an extended key so that the next key is not taken for a scan code", false, 0, {0, 3}},
      {"letter", false, 'a', {'a'}},
      {"e acute", false, 0xE9, {130}},
      {"full block", false, 0x2588, {219}},
      {"outside code page 437", false, 0x4E2D, {}},
  };
  for (const Case& c : cases) {
    // EXPECT_EQ goes on after a mismatch, so one run names every failing key.
    EXPECT_EQ(DosKeysFor(c.function_key, c.key), c.dos) << c.what;
  }
}

}  // namespace
}  // namespace zep
