// onnowfix and the pack it runs, interrupted: by Ctrl+C in a terminal and by
// a termination sent to onnowfix's process id.
#include <fcntl.h>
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

// Polls up to 1000 times, 10 ms apart, so about 10 seconds. Callers must rule out the 0 it returns
// on failure before any kill: kill(0, sig) would signal the test's own process group.
pid_t WaitForPack(const TempDir& game) {
  for (int i = 0; i < 1000; ++i) {
    std::string pid = game.Read("pack.pid");
    // The shell creates pack.pid empty before echo writes to it, so only a text ending in a
    // newline is taken as a complete id.
    if (!pid.empty() && pid.back() == '\n') return static_cast<pid_t>(std::stol(pid));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

// Signal 0 delivers nothing and only tests whether the id can be signalled. A process that has
// ended still counts as there until it is reaped.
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
    // _exit keeps the forked child from running on into the rest of the test when execl fails.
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
  // The pack is no child of this test, so waitpid cannot wait for it; its id is polled for about 2
  // seconds.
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
  // 128 + 2 = 130, the shell convention for a death by SIGINT.
  EXPECT_EQ(s.ExitStatus(), 128 + SIGINT);
  EXPECT_TRUE(Gone(pack));
  EXPECT_TRUE(game.Read("data/users.dat") == users);
  EXPECT_FALSE(game.Exists("data/users.$$$"));
  // The leading space tells the mode switched on from "-icanon", which is how stty writes it
  // switched off.
  EXPECT_NE(s.LineModes().find(" icanon"), std::string::npos) << s.LineModes();
}

}  // namespace
}  // namespace zep
