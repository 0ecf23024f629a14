// How the pack and the upgrade keep users.old: the old users.dat itself
// under a second name where that is safe, a copy everywhere else; either way
// the bytes and mode of the old file, and never a file shared with the new
// users.dat.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

// users.dat was replaced, then the backup's rename over users.old fails:
// the old users.dat, by then nowhere else, is kept under a name of its own
// that no run removes, and the run ends with one line saying where.
TEST_F(BackupTest, ABackupThatCannotTakeItsPlaceIsKeptAndNamed) {
  using Call = FileSystem::Call;
  struct Case {
    const char* name;
    std::function<void(FaultFileSystem&)> arrange;
    int code;
    const char* kept;  // in data/
    std::set<std::string> names;  // of data/ afterwards
  };
  const Case cases[] = {
      {"users.old not ours to replace",
       [](FaultFileSystem& fs) { fs.FailNth(Call::kRename, 2, EPERM); }, EPERM, "users.001",
       {"users.dat", "users.old", "users.001"}},
      {"the first free name",
       [this](FaultFileSystem& fs) {
         Write("data/users.001", "a sysop's file");
         Write("data/USERS.002", "another");
         fs.FailNth(Call::kRename, 2, EBUSY);
       },
       EBUSY, "users.003", {"users.dat", "users.old", "users.001", "USERS.002", "users.003"}},
      {"no other name can be made",
       [](FaultFileSystem& fs) {
         fs.FailNth(Call::kRename, 2, EIO);
         fs.FailNth(Call::kLink, 2, EIO);
         fs.FailNth(Call::kRename, 3, EIO);
       },
       EIO, "users.$$$", {"users.dat", "users.old", "users.$$$"}},
  };
  for (const Tool& t : Tools()) {
    for (const Case& c : cases) {
      Fresh(t);
      FaultFileSystem fs;
      c.arrange(fs);
      const size_t reports = con.Reports().size();
      {
        ScopedFileSystem use(fs);
        EXPECT_EQ(RunTool(ctx, t.fn), c.code) << t.name << ", " << c.name;
      }
      EXPECT_NE(Read("data/users.dat"), t.users) << t.name << ", " << c.name;
      EXPECT_EQ(Read("data/users.old"), "the previous backup") << t.name << ", " << c.name;
      EXPECT_EQ(Read(std::string("data/") + c.kept), t.users) << t.name << ", " << c.name;
      EXPECT_EQ(Mode(std::string("data/") + c.kept) & 07777, 0640u) << t.name << ", " << c.name;
      EXPECT_EQ(Names("data"), c.names) << t.name << ", " << c.name;
      ASSERT_EQ(con.Reports().size(), reports + 1) << t.name << ", " << c.name;
      EXPECT_EQ(con.Reports().back(), std::string("Run-time error: cannot rename \"data/users.$$$\" to \"data/users.old\": ") +
                                          std::strerror(c.code) + " (error " + std::to_string(c.code) +
                                          "); the old \"data/users.dat\" is kept as \"data/" + c.kept + "\"")
          << t.name << ", " << c.name;
    }
  }
}

// users.dat was replaced, but the step after the rename failed: the backup
// still takes its place before the run ends with the error.
TEST_F(BackupTest, AFailureRightAfterTheReplacementStillPlacesTheBackup) {
  for (const Tool& t : Tools()) {
    Fresh(t);
    FaultFileSystem fs;
    {
      ScopedFileSystem use(fs);
      ASSERT_EQ(RunTool(ctx, t.fn), 0) << t.name;
    }
    const std::string new_users = Read("data/users.dat");
    // The syncs of the run: user.dat, then the two directories of its rename.
    for (int n : {2, 3}) {
      Fresh(t);
      FaultFileSystem failing;
      failing.FailNth(FileSystem::Call::kSync, n, EIO);
      {
        ScopedFileSystem use(failing);
        EXPECT_EQ(RunTool(ctx, t.fn), EIO) << t.name << ", sync " << n;
      }
      EXPECT_EQ(Read("data/users.dat"), new_users) << t.name << ", sync " << n;
      EXPECT_EQ(Read("data/users.old"), t.users) << t.name << ", sync " << n;
      EXPECT_EQ(Names("data"), (std::set<std::string>{"users.dat", "users.old"})) << t.name << ", sync " << n;
    }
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
