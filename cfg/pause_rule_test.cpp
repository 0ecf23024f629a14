// zepcfg's pauses by who is at the console: with a person at a terminal the
// pauses after a message take their time, but never one per player; from
// cron or a pipe none takes any time, and a timed wait leaves the keys of a
// script for the questions they answer.
#include <gtest/gtest.h>

#include <string>

#include "cfg_test_util.h"
#include "host/clock.h"
#include "player_passes.h"

namespace zep::cfg {
namespace {

class CfgPauseRule : public CfgDir {
 protected:
  // The session on the host's clock over a virtual one: the ticks that the
  // real clock would have slept are counted in inner.
  void Run(void (*step)(CfgSession&), bool watched) {
    con.SetWatched(watched);
    Context run{.con = con, .clock = showing, .cwd = ctx.cwd, .program_dir = ctx.program_dir};
    CfgSession s{.ctx = run};
    s.overlay = session.overlay;
    s.data_dir = session.data_dir;
    step(s);
  }
  VirtualClock inner;
  ShowingClock showing{inner, con};
};

TEST_F(CfgPauseRule, TheScoreResetPausesOnlyAfterItsFirstMessageAndOnlyForAPerson) {
  std::string users;
  for (int i = 0; i < 1000; ++i) users += Player(static_cast<uint8_t>(i), 1, "P" + std::to_string(i));
  for (bool watched : {true, false}) {
    SCOPED_TRACE(watched ? "a person at a terminal" : "no terminal");
    Write("data/users.dat", users);
    inner = VirtualClock{};
    con.Type(" ");  // the key for the closing pause
    Run(ResetScores, watched);
    // 1000 ms after "RESETTING SCORES & POINTS PLEASE HOLD ON..": 18 ticks;
    // none for each of the 1000 players (500 ms each until now: 9,000).
    EXPECT_EQ(inner.TicksWaited(), watched ? 18u : 0u);
    EXPECT_EQ(con.RowText(4), "[1000] Users Done, reset complete.");
    EXPECT_EQ(con.KeysLeft(), 0u);
  }
}

// The on-now repair ends with the timed wait of 3 seconds that a key ends.
TEST_F(CfgPauseRule, TheTimedWaitAfterTheRepairTakesOnlyAPersonsKey) {
  struct Case {
    const char* what;
    bool watched;
    bool typed;
    const char* keys;
    uint64_t ticks;
    size_t keys_left;
  } cases[] = {
      // 500 ms after "Opening up Users.Dat..." (9 ticks), then the 55 ticks of 3 s.
      {"a person, no key", true, true, "", 9 + 55, 0},
      {"a person's key ends the wait", true, true, "x", 9, 0},
      {"a terminal, keys from a script", true, false, "Y", 9 + 55, 1},
      {"no terminal", false, false, "Y", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("data/users.dat", Player(1, 1, "Ann", 1));
    inner = VirtualClock{};
    con.SetKeysTyped(c.typed);
    con.Type(c.keys);
    Run(FixOnNow, c.watched);
    con.SetKeysTyped(true);
    EXPECT_EQ(inner.TicksWaited(), c.ticks);
    EXPECT_EQ(con.KeysLeft(), c.keys_left);
    while (con.KeysLeft() > 0) con.ReadKey();
  }
}

}  // namespace
}  // namespace zep::cfg
