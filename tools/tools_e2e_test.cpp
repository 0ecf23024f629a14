// The built dremmick, plyrupg and onnowfix in a temporary game directory:
// with pipes, in a real terminal, with a failing write and killed at many
// points.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "records/player_record.h"
#include "support/run_piped.h"
#include "support/tmux_session.h"
#include "tools_test_util.h"

namespace zep {
namespace {

using e2e::BinaryPath;
using e2e::TempDir;
using ::testing::HasSubstr;

constexpr size_t kRec = PlayerRecord::kSize;

// Records alternately live and dead; every third on line.
std::string Users(int n, size_t size = kRec, bool all_live = false) {
  std::string s;
  for (int i = 0; i < n; ++i)
    s += Record(static_cast<uint8_t>(i), all_live || i % 2 == 0 ? 1 : 0, static_cast<int16_t>(i), i % 3 == 0,
                size);
  return s;
}

std::string LiveOnly(const std::string& users) {
  std::string s;
  for (size_t off = 0; off + kRec <= users.size(); off += kRec)
    if (users[off + PlayerRecord::kActive] == 1) s += users.substr(off, kRec);
  return s;
}

struct Child {
  pid_t pid = -1;
  int status = 0;
};

// Starts a built tool in dir with output to out_file; its own process group
// so a kill reaches its children too.
Child Start(const std::string& tool, const std::string& dir, const std::string& out_file,
            rlim_t file_limit = RLIM_INFINITY) {
  std::string bin = BinaryPath(tool);
  Child c;
  c.pid = fork();
  if (c.pid == 0) {
    setpgid(0, 0);
    if (chdir(dir.c_str()) != 0) _exit(126);
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    if (file_limit != RLIM_INFINITY) {
      signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
      struct rlimit rl {file_limit, file_limit};
      setrlimit(RLIMIT_FSIZE, &rl);
    }
    execl(bin.c_str(), bin.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  setpgid(c.pid, c.pid);  // before any kill of the group, whoever runs first
  return c;
}

int Wait(Child& c) {
  waitpid(c.pid, &c.status, 0);
  return WIFEXITED(c.status) ? WEXITSTATUS(c.status) : 1000 + WTERMSIG(c.status);
}

TEST(ToolsEndToEnd, WithoutATerminalTheScreensComeOutAsPlainText) {
  TempDir game;
  std::string users = Users(5);
  game.Write("data/users.dat", users);
  e2e::RunOptions options;
  options.cwd = game.Path();
  auto r = e2e::RunPiped({BinaryPath("dremmick")}, options);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("Dremmick 0.1"));
  EXPECT_THAT(r.out, HasSubstr(Pad("", 37) + "Bum Accounts [2]"));
  EXPECT_THAT(r.out, HasSubstr(Pad("", 37) + "[3] profile(s) Buffed."));
  EXPECT_THAT(r.out, HasSubstr("[2] bum account(s) removed."));
  EXPECT_THAT(r.out, ::testing::Not(HasSubstr("`")));
  EXPECT_TRUE(game.Read("data/users.dat") == LiveOnly(users));
  EXPECT_TRUE(game.Read("data/users.old") == users);
}

TEST(ToolsEndToEnd, OnnowfixRunsThePackToolInstalledBesideIt) {
  TempDir game;
  std::string users = Users(4);  // live: 0 (on line), 2
  game.Write("data/users.dat", users);
  game.Write("data/newp.0", "x");
  e2e::RunOptions options;
  options.cwd = game.Path();
  auto r = e2e::RunPiped({BinaryPath("onnowfix")}, options);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("[2] bum account(s) removed."));  // dremmick's report
  EXPECT_THAT(r.out, HasSubstr("[1] account(s) fixed, users database updated."));
  std::string after = game.Read("data/users.dat");
  ASSERT_EQ(after.size(), 2 * kRec);
  EXPECT_EQ(after[2619], 0);  // OnNow
  EXPECT_TRUE(after.substr(kRec) == users.substr(2 * kRec, kRec));
  EXPECT_FALSE(game.Exists("data/newp.0"));
}

TEST(ToolsEndToEnd, InATerminalTheReportsStandAtTheirRowsAndColumns) {
  TempDir pack_game, fix_game;
  pack_game.Write("data/users.dat", Users(3));
  fix_game.Write("data/users.dat", Users(3));
  e2e::TmuxOptions pack_options, fix_options;
  pack_options.cwd = pack_game.Path();
  fix_options.cwd = fix_game.Path();
  e2e::TmuxSession pack({BinaryPath("dremmick")}, pack_options);
  // onnowfix runs the pack in the same terminal first, then repairs.
  e2e::TmuxSession fix({BinaryPath("onnowfix")}, fix_options);
  ASSERT_TRUE(pack.Started()) << pack.Error();
  ASSERT_TRUE(fix.Started()) << fix.Error();

  // While the pack runs, its first rows; the report comes at its very end.
  ASSERT_TRUE(pack.WaitForText("packing file...", std::chrono::seconds(10))) << pack.Text();
  EXPECT_EQ(pack.Row(1), Pad("Dremmick 0.1", 37) + "Browsing Accounts in Users.Dat");
  ASSERT_TRUE(pack.WaitForExit(std::chrono::seconds(20))) << pack.Text();
  EXPECT_EQ(pack.ExitStatus(), 0);
  // The last screen stays in the terminal after the end.
  EXPECT_EQ(pack.Row(2), Pad("Opening up your Users.dat", 37) + "Removing crap and packing file...  100%");
  EXPECT_EQ(pack.Row(3), Pad("", 37) + "Bum Accounts [1]");
  EXPECT_EQ(pack.Row(4), Pad("", 37) + "All Done!");
  EXPECT_EQ(pack.Row(9), Pad("", 37) + "Old Users.Dat Filesize [10,122]");
  EXPECT_EQ(pack.Row(10), Pad("", 37) + "New Users.Dat Filesize [6,748]");
  EXPECT_EQ(pack.Row(11), Pad("", 37) + "[2] profile(s) Buffed.");
  EXPECT_EQ(pack.Row(12), Pad("", 37) + "[1] bum account(s) removed.");

  // The repair's report, during its last pause: whole rows, so nothing the
  // pack left on the terminal shows through once the repair has its screen.
  ASSERT_TRUE(fix.WaitForText("account(s) fixed", std::chrono::seconds(20))) << fix.Text();
  EXPECT_EQ(fix.Row(1), "Opening up Users.Dat...");
  EXPECT_EQ(fix.Row(2), "");
  EXPECT_EQ(fix.Row(3), "Checking On Now Status...");
  EXPECT_EQ(fix.Row(5), "..");
  EXPECT_EQ(fix.Row(6), "[1] account(s) fixed, users database updated.");
  ASSERT_TRUE(fix.WaitForExit(std::chrono::seconds(20))) << fix.Text();
  EXPECT_EQ(fix.ExitStatus(), 0);
  EXPECT_EQ(fix_game.Read("data/users.dat").size(), 2 * kRec);  // packed first
}

// A write that fails part-way (the file-size limit) ends with the run-time
// error report and its errno, users.dat is as it was and no part of the work
// file is left on the full disk; onnowfix stops after the pack that failed.
TEST(ToolsFaults, AFailedWriteLeavesUsersDatAsItWas) {
  struct Case {
    const char* tool;
    size_t record_size;
    rlim_t limit;
    const char* failing;  // the file whose write fails
  } cases[] = {
      {"dremmick", kRec, 30000, "user.dat"},                        // the backup is users.dat itself: no write
      {"plyrupg", PlayerRecord::kLegacySize, 65000, "user.dat"},    // 63,960 bytes in, 67,480 out
      {"onnowfix", kRec, 30000, "users.dat is not repaired"},       // the pack failed
  };
  for (const auto& c : cases) {
    TempDir game, logs;
    std::string users = Users(20, c.record_size, true);
    game.Write("data/users.dat", users);
    Child child = Start(c.tool, game.Path(), logs.File("out"), c.limit);
    EXPECT_EQ(Wait(child), EFBIG) << c.tool << ": " << logs.Read("out");
    std::string out = logs.Read("out");
    EXPECT_THAT(out, HasSubstr("Run-time error")) << c.tool;
    EXPECT_THAT(out, HasSubstr(c.failing)) << c.tool;
    EXPECT_THAT(out, HasSubstr("(error 27)")) << c.tool;
    EXPECT_TRUE(game.Read("data/users.dat") == users) << c.tool << ": users.dat changed";
    EXPECT_FALSE(game.Exists("user.dat")) << c.tool;
    EXPECT_FALSE(game.Exists("data/users.$$$")) << c.tool;
  }
}

// Killed at any moment, a tool leaves users.dat as the old or the new file.
TEST(ToolsFaults, AKillAtAnyPointLeavesTheOldOrTheNewFile) {
  using Clock = std::chrono::steady_clock;
  using std::chrono::milliseconds;
  const std::string users = Users(6000);  // 20 MB, so the copies take a while
  const std::string packed = LiveOnly(users);

  auto size_of = [](const std::string& path) -> long {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
  };
  struct Point {
    const char* tool;
    std::string what;
    std::function<bool(const TempDir&, Clock::duration)> now;
  };
  std::vector<Point> points;
  for (int ms : {0, 2, 20, 500, 990}) {
    points.push_back({"dremmick", std::to_string(ms) + " ms",
                      [ms](const TempDir&, Clock::duration t) { return t >= milliseconds(ms); }});
  }
  for (double f : {0.1, 0.5, 0.9}) {
    points.push_back({"dremmick", "users.old at " + std::to_string(f),
                      [&, f](const TempDir& g, Clock::duration) {
                        return size_of(g.File("data/users.old")) >= long(f * users.size());
                      }});
    points.push_back({"dremmick", "user.dat at " + std::to_string(f),
                      [&, f](const TempDir& g, Clock::duration) {
                        return size_of(g.File("user.dat")) >= long(f * packed.size());
                      }});
  }
  points.push_back({"dremmick", "user.dat moved", [&](const TempDir& g, Clock::duration) {
                      return size_of(g.File("user.dat")) < 0 &&
                             size_of(g.File("data/users.dat")) == long(packed.size());
                    }});
  for (double f : {0.0, 0.3, 0.7, 0.99}) {
    points.push_back({"onnowfix", "users.$$$ at " + std::to_string(f),
                      [&, f](const TempDir& g, Clock::duration) {
                        return size_of(g.File("data/users.$$$")) > long(f * packed.size());
                      }});
  }
  for (int ms : {5000, 5100}) {
    points.push_back({"onnowfix", std::to_string(ms) + " ms",
                      [ms](const TempDir&, Clock::duration t) { return t >= milliseconds(ms); }});
  }

  std::vector<std::string> results(points.size());
  std::vector<std::thread> runs;
  for (size_t i = 0; i < points.size(); ++i) {
    runs.emplace_back([&, i] {
      TempDir game, logs;
      game.Write("data/users.dat", users);
      Child c = Start(points[i].tool, game.Path(), logs.File("out"));
      auto start = Clock::now();
      bool killed = false;
      while (!killed) {
        if (waitpid(c.pid, &c.status, WNOHANG) == c.pid) break;
        if (points[i].now(game, Clock::now() - start)) {
          kill(-c.pid, SIGKILL);
          waitpid(c.pid, &c.status, 0);
          killed = true;
        }
      }
      std::string after = game.Read("data/users.dat");
      // onnowfix's own new file: the packed file with the on-line marks cleared.
      bool repaired = after.size() == packed.size() && after != packed && after[PlayerRecord::kOnNow] == 0;
      results[i] = after == users ? "old" : after == packed ? "packed" : repaired ? "repaired" : "BROKEN";
      if (!killed) results[i] += " (ended before the kill)";
    });
  }
  for (auto& t : runs) t.join();
  for (size_t i = 0; i < points.size(); ++i) {
    EXPECT_THAT(results[i], ::testing::Not(HasSubstr("BROKEN"))) << points[i].tool << " " << points[i].what;
    std::cout << points[i].tool << " killed at " << points[i].what << ": " << results[i] << "\n";
  }
}

}  // namespace
}  // namespace zep
