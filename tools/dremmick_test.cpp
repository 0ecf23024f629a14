#include <gtest/gtest.h>

#include "console/keyboard.h"
#include "player_tools.h"
#include "tools_test_util.h"

namespace zep {
namespace {

using DremmickTest = GameDir;

TEST_F(DremmickTest, KeepsOnlyLiveAccountsAndReports) {
  std::string r0 = Record(0, 1), r1 = Record(1, 0), r2 = Record(2, 2), r3 = Record(3, 1), r4 = Record(4, 0);
  std::string old = r0 + r1 + r2 + r3 + r4 + std::string(100, 'x');  // a partial record at the end
  Write("data/users.dat", old);
  Write("data/lounge.dat", "chat");
  Write("data/users.old", "an older backup");

  EXPECT_EQ(RunTool(ctx, Dremmick), 0);

  EXPECT_EQ(Read("data/users.dat"), r0 + r3);  // Active 2 is dropped too
  EXPECT_EQ(Read("data/users.old"), old);
  EXPECT_FALSE(Exists("user.dat"));
  EXPECT_FALSE(Exists("data/lounge.dat"));
  EXPECT_EQ(Names("data"), (std::set<std::string>{"users.dat", "users.old"}));

  EXPECT_EQ(con.RowText(1).substr(0, 12), "Dremmick 0.1");
  EXPECT_EQ(con.RowText(2), Pad("Opening up your Users.dat", 37) + Pad("Removing crap and packing file... ", 35) + "100%");
  EXPECT_EQ(At38(1), "Browsing Accounts in Users.Dat");
  EXPECT_EQ(At38(3), "Bum Accounts [2]");  // the record with Active 2 is no bum account
  EXPECT_EQ(At38(4), "All Done!");
  EXPECT_EQ(At38(6), "Life should be this easy ;-)");
  EXPECT_EQ(At38(9), "Old Users.Dat Filesize [16,970]");
  EXPECT_EQ(At38(10), "New Users.Dat Filesize [6,748]");
  EXPECT_EQ(At38(11), "[2] profile(s) Buffed.");
  EXPECT_EQ(At38(12), "[2] bum account(s) removed.");
  EXPECT_EQ(clock.TicksWaited(), uint64_t(4 * PauseTicks(1000) + PauseTicks(500)));
  EXPECT_TRUE(con.CursorVisible());
}

TEST_F(DremmickTest, EmptyFileStaysEmptyAndSaysZero) {
  Write("data/users.dat", "");
  Write("data/lounge.dat", "chat");
  EXPECT_EQ(RunTool(ctx, Dremmick), 0);
  EXPECT_EQ(Read("data/users.dat"), "");
  EXPECT_FALSE(Exists("data/lounge.dat"));
  EXPECT_EQ(At38(10), "New Users.Dat Filesize [0]");
  EXPECT_EQ(At38(11), "[0] profile(s) Buffed.");
  EXPECT_EQ(At38(12), "[Zero] Accounts removed.");
}

TEST_F(DremmickTest, MissingFileEndsQuietly) {
  Write("data/lounge.dat", "chat");
  EXPECT_EQ(RunTool(ctx, Dremmick), 0);
  EXPECT_EQ(con.AllText(), "");
  EXPECT_EQ(Names("data"), std::set<std::string>{"lounge.dat"});
  EXPECT_FALSE(Exists("user.dat"));
}

TEST_F(DremmickTest, SecondRunChangesNothingButTheBackup) {
  std::string live = Record(5, 1) + Record(6, 1);
  Write("data/USERS.DAT", live + Record(7, 0));  // any letter case on disk
  ASSERT_EQ(RunTool(ctx, Dremmick), 0);
  ASSERT_EQ(RunTool(ctx, Dremmick), 0);
  EXPECT_EQ(Read("data/users.dat"), live);
  EXPECT_EQ(Read("data/users.old"), live);
  EXPECT_EQ(At38(9), "Old Users.Dat Filesize [6,748]");
  EXPECT_EQ(At38(10), "New Users.Dat Filesize [6,748]");
  EXPECT_EQ(At38(12), "[Zero] Accounts removed.");
  EXPECT_EQ(Names("data"), (std::set<std::string>{"users.dat", "users.old"}));
}

TEST_F(DremmickTest, WorkFileThatCannotBeCreatedEndsWithTheErrorReport) {
  std::string old = Record(1, 1) + Record(2, 0);
  Write("data/users.dat", old);
  Mkdir("user.dat");  // in the way of the work file
  EXPECT_EQ(RunTool(ctx, Dremmick), EISDIR);
  ASSERT_EQ(con.Reports().size(), 1u);
  EXPECT_NE(con.Reports()[0].find("user.dat"), std::string::npos) << con.Reports()[0];
  EXPECT_EQ(Read("data/users.dat"), old);
}

}  // namespace
}  // namespace zep
