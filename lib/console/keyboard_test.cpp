#include "console/keyboard.h"

#include <gtest/gtest.h>

#include "host/clock.h"
#include "host/test_console.h"

namespace zep {
namespace {

TEST(PauseMs, CountsWholeTicks) {
  EXPECT_EQ(PauseTicks(1000), 18);
  EXPECT_EQ(PauseTicks(500), 9);
  EXPECT_EQ(PauseTicks(1200), 22);
  EXPECT_EQ(PauseTicks(27), 0);
  EXPECT_EQ(PauseTicks(28), 1);
  VirtualClock clock(1000);
  PauseMs(clock, 1000);
  EXPECT_EQ(clock.TicksWaited(), 18u);
  EXPECT_EQ(clock.Ticks(), 1018u);
  PauseMs(clock, -500);
  EXPECT_EQ(clock.TicksWaited(), 18u);
}

TEST(PauseMs, RunsPastMidnight) {
  // From 1,573,030, 18 ticks aim at 1,573,048: past the end of the day the
  // target becomes 9, reached after the counter has returned to zero.
  VirtualClock clock(1573030);
  PauseMs(clock, 1000);
  EXPECT_EQ(clock.Ticks(), 9u);
  EXPECT_EQ(clock.TicksWaited(), 19u);  // 10 ticks to midnight, 9 after
}

TEST(ReadKeyFrom, TakesOnlyAllowedKeysUpperCased) {
  TestConsole con;
  con.Type("x");
  con.TypeExtended(scan::kUp);
  con.Type("n");
  KeyChoice k = ReadKeyFrom(con, "YN\r\n");
  EXPECT_EQ(k.key, 'N');
  EXPECT_EQ(k.position, 2);
  con.Type("\r");
  EXPECT_EQ(ReadKeyFrom(con, "YN\r\n").position, 3);
}

TEST(PauseMore, EchoesUntilEnter) {
  TestConsole con;
  con.Type("ok\r");
  PauseMore(con);
  EXPECT_EQ(con.RowText(1), "MoReok");
  EXPECT_EQ(AttrForeground(con.At(1, 1).attr), 2);
  EXPECT_EQ(con.CursorRow(), 2);
  EXPECT_EQ(con.KeysLeft(), 0u);

  // Backspace takes back typed characters only, never the prompt.
  TestConsole back;
  back.Type("ab\b\b\b\bc\r");
  PauseMore(back);
  EXPECT_EQ(back.RowText(1), "MoRec");
}

TEST(Cursor, HideAndShow) {
  TestConsole con;
  HideCursor(con);
  EXPECT_FALSE(con.CursorVisible());
  EXPECT_EQ(con.CursorStart(), 0x26);
  ShowCursor(con);
  EXPECT_TRUE(con.CursorVisible());
  EXPECT_EQ(con.CursorStart(), 5);
  EXPECT_EQ(con.CursorEnd(), 6);
}

}  // namespace
}  // namespace zep
