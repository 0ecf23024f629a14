// Every crash point and every failed call of the player-file tools' file
// replacements leaves users.dat as the complete old or the complete new file,
// and users.old as the previous backup or the complete copy of users.dat.
// The pack and the upgrade never lose the old users.dat: once users.dat is
// new, the old one is users.old or, after a failure, a file the run names.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <functional>

#include "files/dir_listing.h"
#include "files/fault_file_system.h"
#include "files/file_system.h"
#include "host/work_files.h"
#include "player_tools.h"
#include "tools_test_util.h"

namespace zep {
namespace {

class ToolsFaultTable : public GameDir {
 protected:
  struct Tool {
    const char* name;
    ProgramFn fn;
    std::string users;  // users.dat before the run
    int player_files = 0;  // newp.<n> and newf.<n> for players 1 to n
    bool Backs() const { return fn != Onnowfix; }  // keeps the old file as users.old
  };

  // The files of data/ other than users.dat that hold what users.dat held
  // before the run.
  std::vector<std::string> HoldingOldUsers(const Tool& t) const {
    std::vector<std::string> out;
    for (const std::string& name : Names("data")) {
      if (name != "users.dat" && std::filesystem::is_regular_file(P("data/" + name)) &&
          Read("data/" + name) == t.users) {
        out.push_back(name);
      }
    }
    return out;
  }

  // Once users.dat is new, the old one is still on disk.
  void ExpectOldUsersKept(const Tool& t, const std::string& where) {
    if (!t.Backs() || Read("data/users.dat") == t.users) return;
    EXPECT_FALSE(HoldingOldUsers(t).empty()) << t.name << " " << where << ": the old users.dat is lost";
  }

  void Reset(const Tool& t) {
    std::filesystem::remove_all(P("data"));
    std::filesystem::remove(P("user.dat"));
    Mkdir("data");
    Write("data/users.dat", t.users);
    Write("data/users.old", "the previous backup");
    Write("data/lounge.dat", "chat");
    for (int i = 1; i <= t.player_files; ++i) {
      Write("data/newp." + std::to_string(i), "p");
      Write("data/newf." + std::to_string(i), "f");
    }
    ForgetDirectoryListings();  // a new process would know nothing either
  }

  // users.dat and users.old are each one of the two allowed states.
  void ExpectOldOrNew(const Tool& t, const std::string& new_users, const std::string& new_old,
                      const std::string& where) {
    std::string users = Read("data/users.dat");
    EXPECT_TRUE(users == t.users || users == new_users)
        << t.name << " " << where << ": users.dat of " << users.size() << " bytes";
    std::string old = Read("data/users.old");
    EXPECT_TRUE(old == "the previous backup" || old == new_old)
        << t.name << " " << where << ": users.old of " << old.size() << " bytes";
    // A backup that is a second name of the live file would change with it.
    struct stat u, o;
    if (stat(P("data/users.dat").c_str(), &u) == 0 && stat(P("data/users.old").c_str(), &o) == 0) {
      EXPECT_NE(u.st_ino, o.st_ino) << t.name << " " << where << ": users.old is users.dat";
    }
  }

  std::vector<Tool> Tools() const {
    std::string players = Record(1, 1, 1, 1) + Record(2, 0, 2, 0) + Record(3, 1, 3, 1) + Record(4, 2);
    std::string legacy = Record(1, 1, 1, 0, PlayerRecord::kLegacySize) +
                         Record(2, 0, 2, 0, PlayerRecord::kLegacySize);
    // Enough players on line that their files are deleted by worker
    // threads while users.$$$ is written.
    std::string many;
    for (int i = 1; i <= 40; ++i) many += Record(static_cast<uint8_t>(i), 1, static_cast<int16_t>(i), 1);
    return {{"dremmick", Dremmick, players},
            {"plyrupg", Plyrupg, legacy},
            {"onnowfix", Onnowfix, players},
            {"onnowfix, 40 players on line", Onnowfix, many, 40}};
  }
};

// A kill at any call, or a termination signal whose handler removes the
// unfinished work files at that call.
TEST_F(ToolsFaultTable, ACrashAtAnyCallLeavesTheOldOrTheNewFiles) {
  sigset_t termination;
  sigemptyset(&termination);
  sigaddset(&termination, SIGTERM);
  for (const Tool& t : Tools()) {
    int code = -1;
    std::string new_users, new_old;
    const auto run = [&] { code = RunTool(ctx, t.fn); };
    const auto whole = [&](FaultFileSystem& fs) {
      ASSERT_EQ(code, 0) << t.name;
      // The pack and the upgrade keep the old file as the backup: the crash
      // points include the link and both renames.
      if (t.fn != Onnowfix) {
        EXPECT_EQ(fs.Count(FileSystem::Call::kLink), 1) << t.name;
      }
      new_users = Read("data/users.dat");
      new_old = Read("data/users.old");
      ASSERT_NE(new_users, t.users) << t.name << ": the run must change users.dat";
    };
    CrashAtEveryCall({
        .prepare = [&] { Reset(t); },
        .run = run,
        .whole = whole,
        .check =
            [&](int n, FaultFileSystem& fs) {
              ExpectOldOrNew(t, new_users, new_old, "killed at call " + std::to_string(n));
              ExpectOldUsersKept(t, "killed at call " + std::to_string(n));
              // A power failure at that moment loses what was not synced as well.
              fs.DropUnsyncedData();
              ExpectOldOrNew(t, new_users, new_old, "power lost at call " + std::to_string(n));
              ExpectOldUsersKept(t, "power lost at call " + std::to_string(n));
            },
        .past_the_end = true,
    });
    int at = 0;
    CrashAtEveryCall({
        .prepare = [&] { Reset(t); },
        .run = run,
        .whole = whole,
        .arm =
            [&](FaultFileSystem& fs) {
              ++at;
              fs.OnCrash([&, where = "terminated at call " + std::to_string(at)] {
                // Between the new users.dat and the backup in place a signal
                // waits until the backup is there.
                if (t.Backs() && Read("data/users.dat") == new_users && Read("data/users.old") != t.users) {
                  sigset_t now;
                  pthread_sigmask(SIG_BLOCK, nullptr, &now);
                  EXPECT_TRUE(sigismember(&now, SIGTERM)) << t.name << " " << where << ": signals not held";
                }
                RemoveWorkFiles();
              });
            },
        .check =
            [&](int n, FaultFileSystem&) {
              const std::string where = "terminated at call " + std::to_string(n);
              ExpectOldOrNew(t, new_users, new_old, where);
              ExpectOldUsersKept(t, where);
            },
        .past_the_end = true,
    });
  }
}

TEST_F(ToolsFaultTable, AFailedCallOfAnyKindLeavesTheOldOrTheNewFiles) {
  using Call = FileSystem::Call;
  const Call kinds[] = {Call::kOpen,   Call::kRead,   Call::kWrite, Call::kSync,  Call::kClose, Call::kStat,
                        Call::kRename, Call::kUnlink, Call::kMkdir, Call::kChmod, Call::kChown, Call::kList,
                        Call::kLink};
  for (const Tool& t : Tools()) {
    Reset(t);
    std::array<int, FileSystem::kCallKinds> counts{};
    {
      FaultFileSystem fs;
      ScopedFileSystem use(fs);
      ASSERT_EQ(RunTool(ctx, t.fn), 0) << t.name;
      for (Call k : kinds) counts[static_cast<size_t>(k)] = fs.Count(k);
    }
    const std::string new_users = Read("data/users.dat");
    const std::string new_old = Read("data/users.old");
    for (Call k : kinds) {
      // At most about 25 calls of a kind, spread over the run.
      const int count = counts[static_cast<size_t>(k)];
      const int step = std::max(1, count / 25);
      for (int n = 1; n <= count; n += step) {
        Reset(t);
        FaultFileSystem fs;
        ScopedFileSystem use(fs);
        fs.FailNth(k, n, EIO);
        size_t reports = con.Reports().size();
        int code = RunTool(ctx, t.fn);
        const std::string where = "call " + std::to_string(n) + " of kind " + std::to_string(static_cast<int>(k));
        EXPECT_TRUE(code == 0 || code == EIO) << t.name << " " << where << ": exit " << code;
        EXPECT_LE(con.Reports().size(), reports + 1) << t.name << " " << where;
        ExpectOldOrNew(t, new_users, new_old, where);
        ExpectOldUsersKept(t, where);
        if (t.Backs() && Read("data/users.dat") == new_users && Read("data/users.old") != t.users) {
          // The old users.dat kept elsewhere: under a name the next run
          // leaves alone, which the report gives.
          EXPECT_EQ(code, EIO) << t.name << " " << where;
          for (const std::string& name : HoldingOldUsers(t)) {
            EXPECT_NE(name, "users.$$$") << t.name << " " << where;
            ASSERT_GT(con.Reports().size(), reports) << t.name << " " << where;
            EXPECT_NE(con.Reports().back().find("\"data/" + name + "\""), std::string::npos)
                << t.name << " " << where << ": " << con.Reports().back();
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace zep
