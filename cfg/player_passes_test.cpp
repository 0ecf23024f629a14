#include "player_passes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cfg_test_util.h"
#include "files/fault_file_system.h"
#include "host/exit.h"
#include "records/fields.h"
#include "records/player_record.h"

namespace zep::cfg {
namespace {

constexpr size_t kRec = 3374;

class PlayerPasses : public CfgDir {
 protected:
  std::string Rec(const std::string& file, size_t k) { return Read(file).substr(k * kRec, kRec); }
};

// Offsets the score reset clears, by width.
const size_t kLongs[] = {1321, 1795, 2249, 2591, 2595, 2599, 2603, 2607, 2611, 2615, 2687, 2745, 2780, 2793, 2801, 2805};
const size_t kWords[] = {2253, 2691};
const size_t kBytes[] = {2620, 2622, 2623, 2624, 2625, 2626, 2627, 2628, 2680, 2681, 2682, 2683, 2684, 2784, 2809, 2814};
const size_t kTexts[] = {1653, 2629};

std::string Expected(std::string rec) {
  for (size_t off : kLongs) rec.replace(off, 4, 4, '\0');
  for (size_t off : kWords) rec.replace(off, 2, 2, '\0');
  for (size_t off : kBytes) rec[off] = '\0';
  for (size_t off : kTexts) rec[off] = '\0';
  return rec;
}

TEST_F(PlayerPasses, ResetClearsTheScoresOfEveryRecordAndListsTheLiveOnes) {
  const std::string a = Player(1, 1, "Ann", 1), b = Player(2, 0, "Gone"), c = Player(3, 7, "Cy");
  Write("data/users.dat", a + b + c + "partial");
  Write("data/vault.dat", "vault");
  Write("redepo.dat", "depot lines\r\n");
  con.Type(" ");
  ResetScores(session);
  const std::string after = Read("data/users.dat");
  ASSERT_EQ(after.size(), 3 * kRec);  // the bytes behind the last whole record are not a record
  EXPECT_TRUE(after.substr(0, kRec) == Expected(a));
  EXPECT_TRUE(after.substr(kRec, kRec) == Expected(b));
  EXPECT_TRUE(after.substr(2 * kRec, kRec) == Expected(c));
  EXPECT_EQ(after[2619], 1);  // OnNow is not touched
  EXPECT_FALSE(Exists("data/vault.dat"));
  EXPECT_EQ(Read("redepo.dat"), "");
  EXPECT_FALSE(Exists("data/users.$$$"));
  const std::string text = con.AllText();
  EXPECT_NE(text.find("RESETTING SCORES & POINTS PLEASE HOLD ON..\nResetting Ann\nResetting Cy\n"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("Resetting Gone"), std::string::npos);
  EXPECT_NE(con.RowText(2).find("Resetting points and turns in the depot"), std::string::npos);
  EXPECT_EQ(con.RowText(4), "[2] Users Done, reset complete.");
  EXPECT_EQ(clock.TicksWaited(), 18u);  // 1000 ms; no pause per name
  EXPECT_EQ(con.KeysLeft(), 0u);
}

// A file of 10 MB, read and written in several blocks: every record is
// reset once and in its place, and every live one is listed once, in order.
TEST_F(PlayerPasses, ResetOfALargeFileClearsEveryRecordAcrossItsBlocks) {
  constexpr int kCount = 3001;
  std::string users, want, listed;
  int live = 0;
  for (int k = 0; k < kCount; ++k) {
    const bool on = k % 3 != 1;
    const std::string rec = Player(static_cast<uint8_t>(k), on ? 1 : 0, "P" + std::to_string(k));
    users += rec;
    want += Expected(rec);
    if (on) {
      listed += "Resetting P" + std::to_string(k) + "\n";
      ++live;
    }
  }
  Write("data/users.dat", users);
  con.Type(" ");
  ResetScores(session);
  const std::string after = Read("data/users.dat");
  ASSERT_EQ(after.size(), users.size());
  for (int k = 0; k < kCount; ++k) {
    ASSERT_TRUE(after.compare(k * kRec, kRec, want, k * kRec, kRec) == 0) << "record " << k;
  }
  const std::string text = con.AllText();
  EXPECT_NE(text.find(listed), std::string::npos);
  EXPECT_EQ(con.RowText(4), "[" + std::to_string(live) + "] Users Done, reset complete.");
}

TEST_F(PlayerPasses, ResetWithNoLiveAccountsStillClearsAndTwiceGivesTheSameFile) {
  Write("data/users.dat", Player(1, 0, "A") + Player(2, 0, "B"));
  con.Type("  ");
  ResetScores(session);
  const std::string once = Read("data/users.dat");
  EXPECT_TRUE(once.substr(0, kRec) == Expected(Player(1, 0, "A")));
  EXPECT_EQ(con.RowText(4), "[0] Users Done, reset complete.");
  EXPECT_TRUE(Exists("redepo.dat"));  // made even when there was none
  ResetScores(session);
  EXPECT_TRUE(Read("data/users.dat") == once);
}

TEST_F(PlayerPasses, ResetWithoutAPlayerFileSaysSoAndChangesNothing) {
  Write("data/vault.dat", "vault");
  con.Type(" ");
  ResetScores(session);
  EXPECT_EQ(con.RowText(2), "Error! could not access file: " + P("data") + "/users.dat");
  EXPECT_EQ(AttrAt(1, 2) & 0x0F, 12);
  EXPECT_TRUE(Exists("data/vault.dat"));
  EXPECT_FALSE(Exists("redepo.dat"));
}

TEST_F(PlayerPasses, RepairClearsOnlyOnNowAndItsCompanionOfThePlayersOnLine) {
  std::string on = Player(1, 1, "On", 1), off = Player(2, 1, "Off", 0), dead_on = Player(3, 0, "Dead", 200);
  Write("data/users.dat", on + off + dead_on);
  FixOnNow(session);  // ends with a pause that times out
  const std::string after = Read("data/users.dat");
  ASSERT_EQ(after.size(), 3 * kRec);
  auto cleared = [](std::string r) {
    r[2619] = 0;
    r[2815] = 0;
    r[2816] = 0;
    return r;
  };
  EXPECT_TRUE(after.substr(0, kRec) == cleared(on));
  EXPECT_TRUE(after.substr(kRec, kRec) == off);
  EXPECT_TRUE(after.substr(2 * kRec, kRec) == cleared(dead_on));
  EXPECT_EQ(con.RowText(1), "Opening up Users.Dat...");
  EXPECT_EQ(con.RowText(3), "Checking On Now Status...");
  EXPECT_EQ(con.RowText(5), "..");  // one mark for each live record
  EXPECT_EQ(con.RowText(6), "[2] account(s) Fixed.");
  EXPECT_FALSE(Exists("data/users.$$$"));
}

TEST_F(PlayerPasses, RepairWithNobodyOnLineRewritesAnIdenticalFile) {
  const std::string users = Player(1, 1, "A") + Player(2, 0, "B");
  Write("data/users.dat", users);
  con.Type("x");  // a key ends the result's pause at once
  FixOnNow(session);
  EXPECT_TRUE(Read("data/users.dat") == users);
  EXPECT_EQ(con.RowText(6), "[0] account(s) Fixed.");
  EXPECT_EQ(con.KeysLeft(), 0u);
}

TEST_F(PlayerPasses, RepairWithoutAPlayerFileSaysTheFileIsCorrupt) {
  FixOnNow(session);
  EXPECT_EQ(con.RowText(3), "Data file Corrupt");
  EXPECT_EQ(clock.TicksWaited(), 18u);
  EXPECT_FALSE(Exists("data/users.dat"));
}

// Stopped at any one of its file calls, as a kill or a crash stops it, and
// with a power failure on top, each pass leaves users.dat as the old or the
// new file.
TEST_F(PlayerPasses, ACrashAtAnyFileCallLeavesTheOldOrTheNewPlayerFile) {
  const std::string users = Player(1, 1, "A", 1) + Player(2, 0, "B") + Player(3, 1, "C", 1);
  struct Pass {
    const char* name;
    void (*run)(CfgSession&);
  };
  for (const Pass& pass : {Pass{"reset", ResetScores}, Pass{"repair", FixOnNow}}) {
    SCOPED_TRACE(pass.name);
    for (bool power_failure : {false, true}) {
      std::string want;
      const int calls = CrashAtEveryCall({
          .prepare =
              [&] {
                Write("data/users.dat", users);
                std::filesystem::remove(P("data/users.$$$"));
              },
          .run =
              [&] {
                con.Type(" ");
                pass.run(session);
              },
          .whole =
              [&](FaultFileSystem&) {
                want = Read("data/users.dat");
                ASSERT_FALSE(want == users);
              },
          .check =
              [&](int at, FaultFileSystem& fs) {
                SCOPED_TRACE(at);
                if (power_failure) fs.DropUnsyncedData();
                const std::string got = Read("data/users.dat");
                EXPECT_TRUE(got == users || got == want) << "size " << got.size();
              },
      });
      EXPECT_GT(calls, 3);
    }
  }
}


// A step of the reset that fails (the vault that cannot be deleted, as an
// immutable vault.dat refuses; any other failing file call) says so and
// ends the program with a non-zero code; "reset complete" is only ever
// shown for a reset that was done whole.
TEST_F(PlayerPasses, EveryFailingStepOfTheResetEndsNonZeroAndIsNeverReportedAsDone) {
  const std::string users = Player(1, 1, "A") + Player(2, 0, "B");
  auto setup = [&] {
    Write("data/users.dat", users);
    Write("data/vault.dat", "vault");
    Write("redepo.dat", "depot");
  };
  setup();
  con.Type(" ");
  ResetScores(session);
  const std::string want = Read("data/users.dat");
  using Call = FileSystem::Call;
  for (Call kind : {Call::kOpen, Call::kRead, Call::kWrite, Call::kSync, Call::kClose, Call::kRename, Call::kUnlink}) {
    for (int n = 1; n <= 12; ++n) {
      SCOPED_TRACE(testing::Message() << "call kind " << static_cast<int>(kind) << " #" << n);
      setup();
      std::filesystem::remove(P("data/users.$$$"));
      TestConsole c;
      Context x{.con = c, .clock = clock, .cwd = ctx.cwd, .program_dir = {}, .args = {}, .env = {}};
      CfgSession s{.ctx = x, .data_dir = P("data")};
      c.Type(" ");
      std::optional<ProgramExit> exit;
      {
        FaultFileSystem fs;
        ScopedFileSystem use(fs);
        fs.FailNth(kind, n, kind == Call::kUnlink ? EPERM : EIO);
        try {
          ResetScores(s);
        } catch (const ProgramExit& e) {
          exit = e;
        }
      }
      const bool said_done = c.AllText().find("reset complete") != std::string::npos;
      if (exit) {
        EXPECT_NE(exit->code, 0);
        EXPECT_FALSE(exit->report.empty());
        EXPECT_FALSE(said_done);
      } else if (c.AllText().find("Error! could not access file:") != std::string::npos) {
        // users.dat could not be opened: said, and nothing changed.
        EXPECT_FALSE(said_done);
        EXPECT_TRUE(Read("data/users.dat") == users);
        EXPECT_TRUE(Exists("data/vault.dat"));
      } else {
        // The failing call was one the reset may do without (none left to
        // fail, or a look-up it goes on from): then it was done whole.
        EXPECT_TRUE(said_done);
        EXPECT_TRUE(Read("data/users.dat") == want);
        EXPECT_FALSE(Exists("data/vault.dat"));
        EXPECT_EQ(Read("redepo.dat"), "");
      }
    }
  }
}

TEST_F(PlayerPasses, AVaultThatCannotBeDeletedIsReportedWithItsErrorNumber) {
  Write("data/users.dat", Player(1, 1, "A"));
  Write("data/vault.dat", "vault");
  FaultFileSystem fs;
  ScopedFileSystem use(fs);
  fs.FailAll(FileSystem::Call::kUnlink, EPERM);
  con.Type(" ");
  try {
    ResetScores(session);
    ADD_FAILURE() << "the reset reported success";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, EPERM);
    EXPECT_NE(e.report.find("vault.dat"), std::string::npos) << e.report;
  }
  EXPECT_TRUE(Exists("data/vault.dat"));
  EXPECT_EQ(con.AllText().find("reset complete"), std::string::npos);
}

}  // namespace
}  // namespace zep::cfg
