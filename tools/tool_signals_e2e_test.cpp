// The built tools and signals: onnowfix and the pack it runs interrupted by
// Ctrl+C in a terminal and by a termination sent to its process id; a write
// past the file-size limit; a closed standard output.
#include <fcntl.h>
#include <sys/resource.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/run_piped.h"
#include "support/tmux_session.h"

namespace zep {
namespace {

using e2e::BinaryPath;
using e2e::TempDir;

// A game directory whose pack tool (found in the current directory first)
// writes its process id and then waits.
std::string SlowPackGame(const TempDir& game) {
  std::string users(3 * 3374, '\x01');
  game.Write("data/users.dat", users);
  game.Write("dremmick.exe", "#!/bin/sh\necho $$ > pack.pid\nexec sleep 30\n");
  chmod(game.File("dremmick.exe").c_str(), 0755);
  return users;
}

pid_t WaitForPack(const TempDir& game) {
  for (int i = 0; i < 1000; ++i) {
    std::string pid = game.Read("pack.pid");
    if (!pid.empty() && pid.back() == '\n') return static_cast<pid_t>(std::stol(pid));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

bool Gone(pid_t pid) { return kill(pid, 0) != 0; }

TEST(OnnowfixSignals, KilledByItsProcessIdItLeavesNoPackRunning) {
  TempDir game;
  const std::string users = SlowPackGame(game);
  pid_t fix = fork();
  if (fix == 0) {
    if (chdir(game.Path().c_str()) != 0) _exit(126);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::string bin = BinaryPath("onnowfix");
    execl(bin.c_str(), bin.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  pid_t pack = WaitForPack(game);
  ASSERT_NE(pack, 0);
  ASSERT_EQ(kill(fix, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(waitpid(fix, &status, 0), fix);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  bool gone = false;
  for (int i = 0; i < 200 && !(gone = Gone(pack)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(gone) << "the pack still runs";
  if (!gone) kill(pack, SIGKILL);
  EXPECT_TRUE(game.Read("data/users.dat") == users);
  EXPECT_FALSE(game.Exists("data/users.$$$"));
}

TEST(OnnowfixSignals, CtrlCDuringThePackEndsOnnowfixToo) {
  TempDir game;
  const std::string users = SlowPackGame(game);
  e2e::TmuxOptions options;
  options.cwd = game.Path();
  e2e::TmuxSession s({BinaryPath("onnowfix")}, options);
  ASSERT_TRUE(s.Started()) << s.Error();
  pid_t pack = WaitForPack(game);
  ASSERT_NE(pack, 0);
  s.SendKeys({"C-c"});
  ASSERT_TRUE(s.WaitForExit()) << s.Text();
  EXPECT_EQ(s.ExitStatus(), 128 + SIGINT);
  EXPECT_TRUE(Gone(pack));
  EXPECT_TRUE(game.Read("data/users.dat") == users);
  EXPECT_FALSE(game.Exists("data/users.$$$"));
  EXPECT_NE(s.LineModes().find(" icanon"), std::string::npos) << s.LineModes();
}

// Starts dremmick in dir with the given standard output and file-size limit
// (and SIGXFSZ, SIGPIPE at their defaults, as a shell leaves them); its exit
// status.
int RunDremmick(const TempDir& game, int out_fd, rlim_t file_limit) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(game.Path().c_str()) != 0) _exit(126);
    signal(SIGXFSZ, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    int null = open("/dev/null", O_RDWR);
    int err = open(game.File("err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, 0);
    dup2(out_fd, 1);
    dup2(err, 2);
    struct rlimit rl {file_limit, file_limit};
    if (file_limit != RLIM_INFINITY) setrlimit(RLIMIT_FSIZE, &rl);
    std::string bin = BinaryPath("dremmick");
    execl(bin.c_str(), bin.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// Past the file-size limit a write fails with EFBIG (27), which is the
// run-time error report, not a death by SIGXFSZ; the player file stays.
TEST(ToolSignals, AWritePastTheFileSizeLimitIsTheRunTimeErrorReport) {
  TempDir game;
  std::string users(40 * 3374, '\x01');
  game.Write("data/users.dat", users);
  int null = open("/dev/null", O_WRONLY);
  int status = RunDremmick(game, null, 3374 * 10);
  close(null);
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 27);
  EXPECT_NE(game.Read("err.txt").find("27"), std::string::npos) << game.Read("err.txt");
  EXPECT_TRUE(game.Read("data/users.dat") == users);
}

// Standard output closed by its reader (as `dremmick | head -1` does) never
// stops the job.
TEST(ToolSignals, AClosedStandardOutputNeverStopsTheJob) {
  TempDir game;
  std::string users;
  for (int i = 0; i < 6; ++i) users += std::string(3374, i % 2 == 0 ? '\x01' : '\x00');
  game.Write("data/users.dat", users);
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  close(p[0]);
  int status = RunDremmick(game, p[1], RLIM_INFINITY);
  close(p[1]);
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(game.Read("data/users.dat").size(), 3u * 3374);
  EXPECT_TRUE(game.Read("data/users.old") == users);
}

}  // namespace
}  // namespace zep
