// The plain console of a built program (zepsmoke) with its output in a
// file, as under cron or a BBS event: a child program's lines come after the
// screen lines written before it, and a termination while the program waits
// for a key still writes the screen it holds.
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/run_piped.h"

namespace zep {
namespace {

using e2e::BinaryPath;
using e2e::TempDir;

// zepsmoke's first screen as plain lines, up to its question on row 12.
std::string SmokeScreen(const std::string& row12) {
  std::string bar;
  for (int i = 0; i < 21; ++i) bar += "\u2550";
  return "Smoke: green red light blue blinking red grey\n\n"
         "\u2554" + bar + "\u2557\n"
         "\u2551 Code page 437 \u25A0 box \u2551\n"
         "\u255A" + bar + "\u255D\n"
         "\n\n\n\n" + std::string(29, ' ') + "At column 30, row 10\n\n" + row12 + "\n";
}

// Whether the process waits in a read of its standard input.
bool WaitsForInput(pid_t pid) {
  std::string line = TempDir::ReadAt("/proc/" + std::to_string(pid) + "/syscall");
  return line.rfind(std::to_string(SYS_read) + " 0x0 ", 0) == 0;
}

TEST(PlainConsoleProgram, AChildsLinesComeAfterTheLinesBeforeIt) {
  TempDir dir;
  e2e::RunOptions options;
  options.cwd = dir.Path();
  options.input = "hello\n";
  auto run = e2e::RunPiped({BinaryPath("zepsmoke"), "child"}, options);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, SmokeScreen("Running a child program") +
                         "child: type a line\nchild got hello\n"
                         "Back from the child, status 0\n\n\n\n\n\n\nSmoke done.\n");
}

TEST(PlainConsoleProgram, ATerminationWhileItWaitsWritesTheScreen) {
  TempDir dir;
  int keys[2];
  ASSERT_EQ(pipe(keys), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(dir.Path().c_str()) != 0) _exit(126);
    int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(keys[0], 0);
    dup2(out, 1);
    dup2(err, 2);
    close(keys[1]);
    std::string bin = BinaryPath("zepsmoke");
    execl(bin.c_str(), bin.c_str(), "ask", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(keys[0]);
  bool waiting = false;
  for (int i = 0; i < 1000 && !(waiting = WaitsForInput(pid)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(waiting) << "never waited for a key";
  EXPECT_EQ(dir.Read("out.txt"), "");  // the screen is still held
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  close(keys[1]);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(dir.Read("out.txt"), SmokeScreen("Is the screen right [Y/n]:"));
  EXPECT_EQ(dir.Read("err.txt"), "");
}

}  // namespace
}  // namespace zep
