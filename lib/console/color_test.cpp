/*
 * Checks the colour codes against a TestConsole, reading back the text of a row and the attribute
 * of single cells. The console keeps its cursor and colours between calls, so in tests with
 * several writes each check builds on the writes before it.
 */
#include "console/color.h"

#include <gtest/gtest.h>

#include "host/test_console.h"

namespace zep {
namespace {

TEST(WriteColor, PiecesTakeTheColourInForce) {
  TestConsole con;
  WriteColor(con, "`2Hello `%World");
  EXPECT_EQ(con.RowText(1), "Hello World");
  EXPECT_EQ(AttrForeground(con.At(1, 1).attr), 2);
  EXPECT_EQ(AttrForeground(con.At(6, 1).attr), 2);
  EXPECT_EQ(AttrForeground(con.At(7, 1).attr), 15);
  EXPECT_EQ(AttrForeground(con.Attr()), 15);
}

TEST(WriteColor, EveryCodeOfTheTable) {
  // Paired by index with the colours below, so both lists need the same length and order.
  const std::string codes = "1234567890!@#$%ry";
  const int colours[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 4, 14};
  for (size_t i = 0; i < codes.size(); ++i) {
    TestConsole con;
    // Starts with blinking on, so a code without blink passes only if it switches it off.
    con.SetBlink(true);
    WriteColor(con, std::string("`") + codes[i] + "X");
    EXPECT_EQ(con.RowText(1), "X") << codes[i];
    EXPECT_EQ(AttrForeground(con.At(1, 1).attr), colours[i]) << codes[i];
    EXPECT_EQ(AttrBlink(con.At(1, 1).attr), codes[i] == 'r' || codes[i] == 'y') << codes[i];
  }
}

TEST(WriteColor, EdgeCases) {
  TestConsole con;
  con.SetBackground(1);
  WriteColor(con, "`2`%X");  // two codes in a row: the first never shows
  // 0x1F is background 1 in the high half and foreground 15 in the low half.
  EXPECT_EQ(con.At(1, 1), (Cell{'X', 0x1F}));
  WriteColor(con, "abc`2");  // a code at the end leaves the colour set
  EXPECT_EQ(AttrForeground(con.At(4, 1).attr), 15);
  EXPECT_EQ(con.Attr(), 0x12);  // green on the program's blue background
  WriteColor(con, "`R`Y`");  // not codes: shown as they are
  EXPECT_EQ(con.RowText(1), "Xabc`R`Y`");
}

TEST(WriteColor, LineEnds) {
  TestConsole con;
  WriteColor(con, "");
  EXPECT_EQ(con.CursorCol(), 1);
  EXPECT_EQ(con.CursorRow(), 1);
  WriteColorLn(con, "");
  EXPECT_EQ(con.CursorRow(), 2);
  WriteColorLn(con, "`%Done!");
  EXPECT_EQ(con.RowText(2), "Done!");
  EXPECT_EQ(con.CursorRow(), 3);
  EXPECT_EQ(con.CursorCol(), 1);
}

TEST(WriteColor, TextIsCutAt255) {
  TestConsole con;
  WriteColor(con, std::string(300, 'x'));
  // 255 characters fill three rows of 80, which is 240, and leave 15 on row 4.
  EXPECT_EQ(con.RowText(4).size(), 255u - 240u);
}

TEST(StripColorCodes, RemovesEveryBacktickPair) {
  EXPECT_EQ(StripColorCodes("`2abc`%d`"), "abcd");
  // "`Z" goes, "x" stays, the two backticks go as one pair, and "y" stays.
  EXPECT_EQ(StripColorCodes("`Zx``y"), "xy");
  EXPECT_EQ(StripColorCodes(""), "");
}

}  // namespace
}  // namespace zep
