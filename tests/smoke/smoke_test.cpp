/*
 * Calls Smoke against a test console and a virtual clock, then reads its effects back from both.
 * Each test builds a SmokeRun with the program's arguments and queues any keys before the call,
 * because the call returns only when the program is over. With no argument it draws the screen,
 * with ask it puts a question, and with keys it reports key codes.
 */
#include "smoke.h"

#include <gtest/gtest.h>

#include "console/keyboard.h"
#include "host/clock.h"
#include "host/test_console.h"

namespace zep {
namespace {

struct SmokeRun {
  explicit SmokeRun(std::vector<std::string> args) : ctx{.con = con, .clock = clock, .cwd = "/", .program_dir = "/", .args = std::move(args)} {}
  TestConsole con;
  VirtualClock clock;
  // Stays last: members are built in declaration order, so con and clock exist before ctx takes
  // them.
  Context ctx;
};

TEST(Smoke, DrawsColoursBoxAndPositionedLine) {
  SmokeRun run({});
  ASSERT_EQ(Smoke(run.ctx), 0);
  const Console& con = run.con;
  EXPECT_EQ(con.RowText(1), "Smoke: green red light blue blinking red grey");
  // "Smoke:" white, "green" at column 8, "red" at 14, "light blue" at 18,
  // "blinking red" at 29, blinking; "grey" at 42.
  EXPECT_EQ(con.At(1, 1).attr, 0x0F);
  EXPECT_EQ(con.At(8, 1).attr, 0x02);
  EXPECT_EQ(con.At(14, 1).attr, 0x04);
  EXPECT_EQ(con.At(18, 1).attr, 0x09);
  // The blink bit 0x80 plus red, 4.
  EXPECT_EQ(con.At(29, 1).attr, 0x84);
  EXPECT_EQ(con.At(42, 1).attr, 0x07);
  EXPECT_EQ(con.At(1, 3).ch, 0xC9);
  EXPECT_EQ(con.At(2, 3).ch, 0xCD);
  EXPECT_EQ(con.At(1, 4).ch, 0xBA);
  EXPECT_EQ(con.At(1, 5).ch, 0xC8);
  EXPECT_EQ(con.RowText(10), std::string(29, ' ') + "At column 30, row 10");
  EXPECT_EQ(run.clock.TicksWaited(), static_cast<uint64_t>(PauseTicks(300)));
  EXPECT_TRUE(con.CursorVisible());
  EXPECT_EQ(con.RowText(20), "Smoke done.");
}

TEST(Smoke, AskTakesOnlyYesNoOrEnter) {
  struct Case {
    std::string keys;
    std::string answer;
  };
  for (const Case& c : {Case{"xn", "No"}, Case{"y", "Yes"}, Case{"\r", "Yes"}}) {
    SmokeRun run({"ask"});
    run.con.Type(c.keys);
    ASSERT_EQ(Smoke(run.ctx), 0);
    // For "xn" the x is consumed without an echo and n decides.
    EXPECT_EQ(run.con.RowText(12), "Is the screen right [Y/n]: " + c.answer) << c.keys;
    EXPECT_EQ(run.con.KeysLeft(), 0u);
  }
}

TEST(Smoke, KeysShowsCodesUntilEscape) {
  SmokeRun run({"keys"});
  run.con.TypeExtended(72);
  run.con.Type("a\x1b");
  ASSERT_EQ(Smoke(run.ctx), 0);
  // Extended 72 and a come first, so Escape, code 27, is key 3.
  EXPECT_EQ(run.con.RowText(13), "Key 3: 27");
}

}  // namespace
}  // namespace zep
