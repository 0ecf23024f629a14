// How the pack and the upgrade keep users.old: the old users.dat itself
// under a second name where that is safe, a copy everywhere else; either way
// the bytes and mode of the old file, and never a file shared with the new
// users.dat.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "files/fault_file_system.h"
#include "files/file_system.h"
#include "player_tools.h"
#include "tools_test_util.h"

namespace zep {
namespace {

class BackupTest : public GameDir {
 protected:
  struct Tool {
    const char* name;
    ProgramFn fn;
    std::string users;  // users.dat before the run
  };
  std::vector<Tool> Tools() const {
    return {{"dremmick", Dremmick, Record(1, 1) + Record(2, 0)},
            {"plyrupg", Plyrupg,
             Record(1, 1, 1, 0, PlayerRecord::kLegacySize) + Record(2, 0, 2, 0, PlayerRecord::kLegacySize)}};
  }
  ino_t Inode(const std::string& rel) const {
    struct stat st;
    return lstat(P(rel).c_str(), &st) == 0 ? st.st_ino : 0;
  }
  mode_t Mode(const std::string& rel) const {
    struct stat st;
    return lstat(P(rel).c_str(), &st) == 0 ? st.st_mode : 0;
  }
  void Fresh(const Tool& t) {
    std::filesystem::remove_all(P("data"));
    std::filesystem::remove_all(P("elsewhere"));
    Mkdir("data");
    Mkdir("elsewhere");
    Write("data/users.dat", t.users);
    chmod(P("data/users.dat").c_str(), 0640);
    Write("data/users.old", "the previous backup");
  }
};

TEST_F(BackupTest, TheOldFileBecomesTheBackupWithoutACopy) {
  for (const Tool& t : Tools()) {
    Fresh(t);
    const ino_t old = Inode("data/users.dat");
    FaultFileSystem fs;
    {
      ScopedFileSystem use(fs);
      ASSERT_EQ(RunTool(ctx, t.fn), 0) << t.name;
    }
    EXPECT_EQ(fs.Count(FileSystem::Call::kLink), 1) << t.name;
    EXPECT_EQ(Inode("data/users.old"), old) << t.name;
    EXPECT_NE(Inode("data/users.dat"), old) << t.name;
    EXPECT_EQ(Read("data/users.old"), t.users) << t.name;
    EXPECT_EQ(Mode("data/users.old") & 07777, 0640u) << t.name;
    EXPECT_EQ(Names("data"), (std::set<std::string>{"users.dat", "users.old"})) << t.name;
    // The game writing users.dat in place afterwards leaves the backup alone.
    Write("data/users.dat", "rewritten by the game");
    EXPECT_EQ(Read("data/users.old"), t.users) << t.name;
  }
}

// Where no second name can be made or kept safely, users.old is a copy of
// its own with the same bytes and mode.
TEST_F(BackupTest, WhereALinkWillNotDoTheBackupIsACopy) {
  struct Case {
    const char* name;
    std::function<void(const std::string& game, FaultFileSystem&)> arrange;
  };
  const Case cases[] = {
      {"another file system", [](const std::string&, FaultFileSystem& fs) { fs.FailAll(FileSystem::Call::kLink, EXDEV); }},
      {"links not allowed", [](const std::string&, FaultFileSystem& fs) { fs.FailAll(FileSystem::Call::kLink, EPERM); }},
      {"no hard links", [](const std::string&, FaultFileSystem& fs) { fs.FailAll(FileSystem::Call::kLink, EOPNOTSUPP); }},
      // user.dat cannot be renamed over users.dat after all (a bind mount):
      // the backup is copied before users.dat changes.
      {"rename across mounts", [](const std::string&, FaultFileSystem& fs) { fs.FailNth(FileSystem::Call::kRename, 1, EXDEV); }},
      // A second name elsewhere: a write through it must not reach users.old.
      {"users.dat has another name",
       [](const std::string& game, FaultFileSystem&) {
         ASSERT_EQ(link((game + "/data/users.dat").c_str(), (game + "/elsewhere/players").c_str()), 0);
       }},
  };
  for (const Tool& t : Tools()) {
    for (const Case& c : cases) {
      Fresh(t);
      const ino_t old = Inode("data/users.dat");
      FaultFileSystem fs;
      c.arrange(ctx.cwd, fs);
      {
        ScopedFileSystem use(fs);
        ASSERT_EQ(RunTool(ctx, t.fn), 0) << t.name << ", " << c.name;
      }
      EXPECT_EQ(Read("data/users.old"), t.users) << t.name << ", " << c.name;
      EXPECT_NE(Inode("data/users.old"), old) << t.name << ", " << c.name;
      EXPECT_NE(Inode("data/users.old"), Inode("data/users.dat")) << t.name << ", " << c.name;
      EXPECT_EQ(Mode("data/users.old") & 07777, 0640u) << t.name << ", " << c.name;
      EXPECT_NE(Read("data/users.dat"), t.users) << t.name << ", " << c.name;
      EXPECT_EQ(Names("data"), (std::set<std::string>{"users.dat", "users.old"})) << t.name << ", " << c.name;
    }
  }
}

TEST_F(BackupTest, ADirectoryInTheBackupsPlaceStopsTheRunBeforeAnythingChanges) {
  for (const Tool& t : Tools()) {
    Fresh(t);
    std::filesystem::remove(P("data/users.old"));
    Mkdir("data/users.old");
    EXPECT_EQ(RunTool(ctx, t.fn), EISDIR) << t.name;
    EXPECT_EQ(Read("data/users.dat"), t.users) << t.name;
    EXPECT_EQ(Names("data"), (std::set<std::string>{"users.dat", "users.old"})) << t.name;
    EXPECT_FALSE(Exists("user.dat")) << t.name;
  }
}

// A users.dat the sysop keeps as a symbolic link: its end is replaced, the
// link stays, and users.old is a file of its own in the data directory.
TEST_F(BackupTest, ASysopsLinkedUsersDatIsBackedUpByACopy) {
  for (const Tool& t : Tools()) {
    Fresh(t);
    std::filesystem::remove(P("data/users.dat"));
    Write("elsewhere/players.dat", t.users);
    ASSERT_EQ(symlink(P("elsewhere/players.dat").c_str(), P("data/users.dat").c_str()), 0);
    ASSERT_EQ(RunTool(ctx, t.fn), 0) << t.name;
    EXPECT_TRUE(S_ISLNK(Mode("data/users.dat"))) << t.name;
    EXPECT_NE(Read("elsewhere/players.dat"), t.users) << t.name;
    EXPECT_TRUE(S_ISREG(Mode("data/users.old"))) << t.name;
    EXPECT_EQ(Read("data/users.old"), t.users) << t.name;
    EXPECT_EQ(Names("data"), (std::set<std::string>{"users.dat", "users.old"})) << t.name;
  }
}

}  // namespace
}  // namespace zep
