// The pause rule: a pause lets a person read the screen, so it takes its
// time only where a person watches; a timed wait that a key may end takes
// only a person's key; a loop shows a progress line instead of pausing.
#include <gtest/gtest.h>

#include <string>

#include "console/keyboard.h"
#include "console/progress.h"
#include "host/clock.h"
#include "host/test_console.h"

namespace zep {
namespace {

// The host's clock over a virtual one: the ticks the real clock would sleep.
TEST(PauseRule, APauseTakesItsTimeOnlyWhereAPersonWatches) {
  for (bool watched : {true, false}) {
    TestConsole con;
    con.SetWatched(watched);
    VirtualClock inner{100};
    ShowingClock clock(inner, con);
    PauseMs(clock, 1000);  // 18 ticks of 54.9 ms
    EXPECT_EQ(inner.TicksWaited(), watched ? 18u : 0u) << watched;
    EXPECT_EQ(clock.Ticks(), 118u) << watched;  // the counter moved on either way
    PauseMs(clock, 500);
    EXPECT_EQ(inner.TicksWaited(), watched ? 27u : 0u) << watched;
  }
}

// Across midnight (the counter goes back to 0 after 1,573,039) the pause
// still ends: 1,573,035 + 18 - 1,573,039 = 14.
TEST(PauseRule, AnUnwatchedPauseEndsAcrossMidnight) {
  TestConsole con;
  con.SetWatched(false);
  VirtualClock inner{1573035};
  ShowingClock clock(inner, con);
  PauseMs(clock, 1000);
  EXPECT_EQ(clock.Ticks(), 14u);
  EXPECT_EQ(inner.TicksWaited(), 0u);
}

TEST(PauseRule, ATimedWaitTakesOnlyAPersonsKey) {
  struct Case {
    const char* what;
    bool watched, typed;
    const char* keys;
    bool ended_by_key;
    uint64_t ticks;
    size_t keys_left;
  } cases[] = {
      {"a person, no key: the whole 3 seconds", true, true, "", false, 55, 0},
      {"a person's key ends it at once and is left to read", true, true, "x", true, 0, 1},
      {"a terminal with keys from a script: the time, the key kept", true, false, "Y", false, 55, 1},
      {"no terminal: no time, the key kept", false, false, "Y", false, 0, 1},
  };
  for (const Case& c : cases) {
    TestConsole con;
    con.SetWatched(c.watched);
    con.SetKeysTyped(c.typed);
    con.Type(c.keys);
    VirtualClock inner;
    ShowingClock clock(inner, con);
    EXPECT_EQ(PauseUnlessKey(con, clock, 3000), c.ended_by_key) << c.what;
    EXPECT_EQ(inner.TicksWaited(), c.ticks) << c.what;
    EXPECT_EQ(con.KeysLeft(), c.keys_left) << c.what;
  }
}

TEST(ProgressLine, CountsAndTheShareDone) {
  TestConsole con;
  ProgressLine records(con, "records", 100000);
  EXPECT_EQ(records.Text(), "`2[`%0`2 of `%100,000`2] records  0%");
  for (int i = 0; i < 1234; ++i) records.Step();
  EXPECT_EQ(con.RowText(1), "[1,234 of 100,000] records  1%");
  EXPECT_EQ(con.At(2, 1).attr, 0x0F);  // the count white
  EXPECT_EQ(con.At(1, 1).attr, 0x02);  // the brackets green

  ProgressLine files(con, "files");  // no whole count known: the count alone
  con.GotoXY(1, 3);
  files.Step();
  files.Step();
  EXPECT_EQ(con.RowText(3), "[2] files");

  TestConsole done_con;
  ProgressLine all(done_con, "sites", 3);
  for (int i = 0; i < 3; ++i) all.Step();
  EXPECT_EQ(done_con.RowText(1), "[3 of 3] sites  100%");
}

// The loop's own lines go where the progress line stands, and the progress
// line below them; lifted at the end, the screen holds the loop's lines only.
TEST(ProgressLine, StaysBelowTheLoopsOwnLines) {
  TestConsole con;
  ProgressLine progress(con, "records", 3);
  progress.Step();
  progress.Lift();
  con.WriteLn("Resetting Ann");
  progress.Step();
  EXPECT_EQ(con.RowText(1), "Resetting Ann");
  EXPECT_EQ(con.RowText(2), "[2 of 3] records  66%");
  progress.Step();
  progress.Lift();
  EXPECT_EQ(con.RowText(2), "");
  EXPECT_EQ(con.CursorRow(), 2);
  EXPECT_EQ(con.CursorCol(), 1);
  // At the bottom of the screen the loop's lines scroll; the progress line
  // never leaves with them.
  TestConsole full;
  ProgressLine p(full, "records", 40);
  for (int i = 0; i < 30; ++i) {
    p.Lift();
    full.WriteLn("Name " + std::to_string(i));
    p.Step();
  }
  p.Lift();
  full.Finish();
  for (const std::string& line : full.Transcript()) EXPECT_EQ(line.find("records"), std::string::npos) << line;
  EXPECT_EQ(full.Transcript().back(), "Name 29");
}

}  // namespace
}  // namespace zep
