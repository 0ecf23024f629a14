/*
 * Runs the pack tool in a game directory and checks the files left on disk, the text on the screen
 * rows and the exit code or error report. The tests build users.dat from Record(number, active)
 * strings, call RunTool with Dremmick, then compare bytes and directory listings. The later ones
 * cover the file system: a blocked work file, names that differ only in case, symbolic links and
 * file modes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "console/keyboard.h"
#include "player_tools.h"
#include "tools_test_util.h"

namespace zep {
namespace {

using DremmickTest = GameDir;

TEST_F(DremmickTest, KeepsOnlyLiveAccountsAndReports) {
  std::string r0 = Record(0, 1), r1 = Record(1, 0), r2 = Record(2, 2), r3 = Record(3, 1), r4 = Record(4, 0);
  // Five whole records and 100 stray bytes: the old size of 16,970 expected below is 5 * 3,374 +
  // 100. The stray bytes make no record, so they reach the backup but not the packed file.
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
  // The two texts are padded to 37 and 35 columns, 72 together, so the percentage starts at column
  // 73, where Dremmick's GotoXY puts it.
  EXPECT_EQ(con.RowText(2), Pad("Opening up your Users.dat", 37) + Pad("Removing crap and packing file... ", 35) + "100%");
  EXPECT_EQ(At38(1), "Browsing Accounts in Users.Dat");
  EXPECT_EQ(At38(3), "Bum Accounts [2]");  // the record with Active 2 is no bum account
  EXPECT_EQ(At38(4), "All Done!");
  EXPECT_EQ(At38(6), "Life should be this easy ;-)");
  EXPECT_EQ(At38(9), "Old Users.Dat Filesize [16,970]");
  EXPECT_EQ(At38(10), "New Users.Dat Filesize [6,748]");
  EXPECT_EQ(At38(11), "[2] profile(s) Buffed.");
  EXPECT_EQ(At38(12), "[2] bum account(s) removed.");
  // Dremmick itself pauses once for 1000 ms and once for 500 ms; the other three long pauses come
  // from outside its body.
  EXPECT_EQ(clock.TicksWaited(), uint64_t(4 * PauseTicks(1000) + PauseTicks(500)));
  EXPECT_TRUE(con.CursorVisible());
}

// With no records the loop body never runs; bums is still 0, which picks the Zero line, and
// lounge.dat is deleted all the same.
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

// Dremmick returns before it touches the screen or lounge.dat, so the chat file must survive and
// no backup may appear.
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
  // The second run backs up the already packed file, so the dropped record 7 is now gone from
  // users.old as well.
  EXPECT_EQ(Read("data/users.old"), live);
  EXPECT_EQ(At38(9), "Old Users.Dat Filesize [6,748]");
  EXPECT_EQ(At38(10), "New Users.Dat Filesize [6,748]");
  EXPECT_EQ(At38(12), "[Zero] Accounts removed.");
  EXPECT_EQ(Names("data"), (std::set<std::string>{"users.dat", "users.old"}));
}

TEST_F(DremmickTest, WorkFileThatCannotBeCreatedEndsWithTheErrorReport) {
  std::string old = Record(1, 1) + Record(2, 0);
  Write("data/users.dat", old);
  // A directory cannot be opened for writing, so making the work file fails with EISDIR, which
  // becomes the exit code.
  Mkdir("user.dat");  // in the way of the work file
  EXPECT_EQ(RunTool(ctx, Dremmick), EISDIR);
  ASSERT_EQ(con.Reports().size(), 1u);
  EXPECT_NE(con.Reports()[0].find("user.dat"), std::string::npos) << con.Reports()[0];
  EXPECT_EQ(Read("data/users.dat"), old);
}

TEST_F(DremmickTest, CaseTwinsStopThePackBeforeAnythingChanges) {
  std::string accounts;
  for (uint8_t i = 0; i < 12; ++i) accounts += Record(i, 1);
  for (const char* twin : {"data/users.dat", "data/users.old", "data/users.$$$"}) {
    // The twin from the previous round would otherwise still be there and stop this round for the
    // wrong reason.
    for (const auto& n : Names("data")) std::remove(P("data/" + n).c_str());
    Write("data/USERS.DAT", accounts);
    Write("data/USERS.OLD", "the last backup");
    Write("data/USERS.$$$", "");
    Write(twin, "");  // an empty twin of one of them
    std::set<std::string> before = Names("data");
    size_t reports = con.Reports().size();
    EXPECT_EQ(RunTool(ctx, Dremmick), ENOTUNIQ) << twin;
    ASSERT_EQ(con.Reports().size(), reports + 1) << twin;
    EXPECT_NE(con.Reports().back().find(std::string("\"") + twin + "\""), std::string::npos)
        << con.Reports().back();
    EXPECT_EQ(Names("data"), before) << twin;
    EXPECT_EQ(Read("data/USERS.DAT"), accounts) << twin;
    EXPECT_EQ(Read("data/USERS.OLD"), "the last backup") << twin;
    EXPECT_FALSE(Exists("user.dat")) << twin;
  }
}

TEST_F(DremmickTest, ADosBackupInCapitalsIsReplacedNotLeftBeside) {
  std::string live = Record(1, 1);
  Write("data/users.dat", live + Record(2, 0));
  Write("data/USERS.OLD", "the last backup");
  ASSERT_EQ(RunTool(ctx, Dremmick), 0);
  EXPECT_EQ(Names("data"), (std::set<std::string>{"users.dat", "users.old"}));
  EXPECT_EQ(Read("data/users.old"), live + Record(2, 0));
}

TEST_F(DremmickTest, PlantedLinksAreNeverWrittenThrough) {
  Mkdir("outside");
  std::string old = Record(1, 1) + Record(2, 0);
  Write("data/users.dat", old);
  // Links at the work, backup and replacement names: opening one for writing would follow it and
  // change the outside file, so the text there shows whether that happened.
  const std::pair<const char*, const char*> links[] = {
      {"user.dat", "outside/a"}, {"data/users.old", "outside/b"}, {"data/users.$$$", "outside/c"}};
  for (const auto& [link, victim] : links) {
    Write(victim, "outside file");
    ASSERT_EQ(symlink(P(victim).c_str(), P(link).c_str()), 0) << link;
  }
  ASSERT_EQ(RunTool(ctx, Dremmick), 0) << (con.Reports().empty() ? "" : con.Reports()[0]);
  for (const char* v : {"outside/a", "outside/b", "outside/c"}) EXPECT_EQ(Read(v), "outside file") << v;
  EXPECT_EQ(Read("data/users.dat"), Record(1, 1));
  EXPECT_EQ(Read("data/users.old"), old);
  EXPECT_FALSE(Exists("user.dat"));
  EXPECT_EQ(Names("data"), (std::set<std::string>{"users.dat", "users.old"}));
}

TEST_F(DremmickTest, TheBackupAndTheNewFileKeepTheModeOfUsersDat) {
  Write("data/users.dat", Record(1, 1));
  chmod(P("data/users.dat").c_str(), 0600);
  Write("data/users.old", "older");
  // The old backup gets a wider mode, so a new backup that took over the mode of the file it
  // replaces would show 0644 instead of 0600.
  chmod(P("data/users.old").c_str(), 0644);
  ASSERT_EQ(RunTool(ctx, Dremmick), 0);
  struct stat st;
  ASSERT_EQ(stat(P("data/users.old").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // never a world-readable copy of every account
  ASSERT_EQ(stat(P("data/users.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace zep
