#include "host/work_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/run_lock.h"
#include "host/signals.h"
#include "host/temp_dir.h"

namespace zep {
namespace {

class WorkFiles : public ::testing::Test {
 protected:
  std::string Make(const std::string& name) {
    std::string p = dir_ + "/" + name;
    int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) close(fd);
    return p;
  }
  static bool Exists(const std::string& p) { return TempDir::ExistsAt(p); }
  TempDir temp_{"zep-work"};
  std::string dir_ = temp_.Path();
};

TEST_F(WorkFiles, OnlyHeldGuardsAreRemoved) {
  std::string held = Make("users.$$$"), released = Make("user.dat"), dropped = Make("ibfem.$$$"),
              moved = Make("ibmal.$$$");
  WorkFileGuard a(held);
  WorkFileGuard b(released);
  b.Release();
  EXPECT_FALSE(b.Held());
  { WorkFileGuard c(dropped); }  // going out of scope forgets the file, leaves it
  WorkFileGuard d;
  {
    WorkFileGuard e(moved);
    d = std::move(e);
  }
  RemoveWorkFiles();
  EXPECT_FALSE(Exists(held));
  EXPECT_TRUE(Exists(released));
  EXPECT_TRUE(Exists(dropped));
  EXPECT_FALSE(Exists(moved));
  // Removed once: a file made again under the same name is not touched.
  Make("users.$$$");
  RemoveWorkFiles();
  EXPECT_TRUE(Exists(held));
}

// A forked process with the real signal rules: makes work files, reports
// ready through a pipe and waits to be signalled.
pid_t StartWaiter(const std::string& held, const std::string& released, int ready_fd) {
  pid_t pid = fork();
  if (pid == 0) {
    InstallSignalHandling();
    int fd = open(held.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) close(fd);
    fd = open(released.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) close(fd);
    WorkFileGuard g1(held);
    WorkFileGuard g2(released);
    g2.Release();
    if (write(ready_fd, "r", 1) != 1) _exit(3);
    for (;;) pause();
  }
  return pid;
}

TEST_F(WorkFiles, ATerminationSignalRemovesUnfinishedWorkFilesAndEndsByThatSignal) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    std::string held = dir_ + "/users.$$$", released = dir_ + "/users.old";
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    pid_t pid = StartWaiter(held, released, p[1]);
    char c;
    ASSERT_EQ(read(p[0], &c, 1), 1);
    close(p[0]);
    close(p[1]);
    ASSERT_EQ(kill(pid, sig), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_FALSE(Exists(held));
    EXPECT_TRUE(Exists(released));
    unlink(released.c_str());
  }
}

// Another run that holds a work file of its own, made from prefix + XXXXXX
// in dir: its name, and the process to end.
struct OtherRun {
  pid_t pid = -1;
  std::string path;
  OtherRun(const std::string& dir, const std::string& prefix) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(ready[0]);
      std::string work = dir + "/" + prefix + "XXXXXX";
      WorkFileGuard guard;
      if (CreateLockedWorkFile(work, guard) < 0) _exit(1);
      work += '\n';
      if (write(ready[1], work.data(), work.size()) < 0) _exit(1);
      pause();
      _exit(0);
    }
    close(ready[1]);
    char buf[4096];
    ssize_t n = read(ready[0], buf, sizeof buf);
    close(ready[0]);
    if (n > 1) path.assign(buf, static_cast<size_t>(n) - 1);
  }
  void End() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  ~OtherRun() { End(); }
};

TEST_F(WorkFiles, ASweepRemovesOnlyStaleWorkFilesOfItsOwnNames) {
  auto ours = [](std::string_view n) { return IsWorkFileName(n, ".pkunzip-"); };
  // Left by killed runs.
  const std::string stale1 = Make(".pkunzip-AbC123"), stale2 = Make(".pkunzip-zz9900");
  // Not ours: near names, another prefix, a link and a directory of our
  // names, and what they lead to.
  const std::string victim = Make("victim");
  std::vector<std::string> kept = {Make(".pkunzip-AbC12"), Make(".pkunzip-AbC1234"), Make(".pkunzip-AbC12!"),
                                   Make(".PKUNZIP-AbC123"), Make("x.pkunzip-AbC123"), Make("users.$$$"), victim};
  ASSERT_EQ(symlink(victim.c_str(), (dir_ + "/.pkunzip-Link00").c_str()), 0);
  ASSERT_EQ(mkdir((dir_ + "/.pkunzip-Dir000").c_str(), 0700), 0);
  kept.push_back(dir_ + "/.pkunzip-Link00");
  kept.push_back(dir_ + "/.pkunzip-Dir000");
  // A run still going, and one of this process.
  OtherRun other(dir_, ".pkunzip-");
  ASSERT_FALSE(other.path.empty());
  std::string mine = dir_ + "/.pkunzip-XXXXXX";
  WorkFileGuard my_guard;
  const int my_fd = CreateLockedWorkFile(mine, my_guard);
  ASSERT_GE(my_fd, 0);

  EXPECT_TRUE(WorkFileInUse(other.path));
  EXPECT_FALSE(WorkFileInUse(stale1));
  EXPECT_EQ(RemoveStaleWorkFiles(dir_, ours), 2);
  EXPECT_FALSE(Exists(stale1));
  EXPECT_FALSE(Exists(stale2));
  for (const std::string& k : kept) EXPECT_TRUE(Exists(k)) << k;
  EXPECT_TRUE(Exists(other.path));
  EXPECT_TRUE(Exists(mine));

  // The other run killed: its work file is stale now, and the next sweep
  // takes it; ours goes once it is released.
  other.End();
  EXPECT_EQ(RemoveStaleWorkFiles(dir_, ours), 1);
  EXPECT_FALSE(Exists(other.path));
  close(my_fd);
  EXPECT_TRUE(Exists(mine));
  my_guard.Release();
  EXPECT_EQ(RemoveStaleWorkFiles(dir_, ours), 1);
  for (const std::string& k : kept) EXPECT_TRUE(Exists(k)) << k;
}

TEST(WorkFileNames, AreThePrefixAndSixLettersOrDigits) {
  EXPECT_TRUE(IsWorkFileName("661000.ZIP.a1B2c3", "661000.ZIP."));
  EXPECT_FALSE(IsWorkFileName("661000.ZIP.a1B2c", "661000.ZIP."));
  EXPECT_FALSE(IsWorkFileName("661000.ZIP.a1B2c34", "661000.ZIP."));
  EXPECT_FALSE(IsWorkFileName("661000.ZIP.a1B-c3", "661000.ZIP."));
  EXPECT_FALSE(IsWorkFileName("661000.zip.a1B2c3", "661000.ZIP."));
  EXPECT_FALSE(IsWorkFileName("661001.ZIP.a1B2c3", "661000.ZIP."));
}

// A run holds the run lock of its game directory (an exclusive flock of the
// directory) while it makes work files there (IBBS.CFG's, site.dat's...):
// their directory lock must not wait for that run lock, in a child of the
// run either.
TEST(WorkDirLock, TheGameDirectoryOfOurOwnRunLockIsHeldAtOnce) {
  pid_t pid = fork();
  if (pid == 0) {
    TempDir game("run-locked");
    RunLockResult lock = TakeRunLock(game.Path(), std::chrono::milliseconds(0), nullptr);
    if (lock.fd < 0) _exit(10);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) {
      WorkDirLock shared(game.Path(), false);
      if (!shared.Held()) _exit(11);
    }
    std::string work = game.Path() + "/IBBS.CFG.XXXXXX";
    WorkFileGuard guard;
    const int fd = CreateLockedWorkFile(work, guard);
    if (fd < 0) _exit(12);
    close(fd);
    unlink(work.c_str());
    guard.Release();
    // Twenty locks and a work file in well under the second a lock that
    // waits for its own run would take each.
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(5)) _exit(13);
    // Another directory is locked as before.
    TempDir other("not-run-locked");
    if (!WorkDirLock(other.Path(), true).Held()) _exit(14);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Signals, AClosedPipeAndTheFileSizeLimitGiveErrorsInsteadOfEndingTheProcess) {
  pid_t pid = fork();
  if (pid == 0) {
    InstallSignalHandling();
    int p[2];
    if (pipe(p) != 0) _exit(10);
    close(p[0]);
    if (write(p[1], "x", 1) != -1 || errno != EPIPE) _exit(11);
    std::string file = (std::filesystem::temp_directory_path() / "zep-xfsz-XXXXXX").string();
    int fd = mkstemp(file.data());
    if (fd < 0) _exit(12);
    unlink(file.c_str());
    struct rlimit rl {4, 4};
    setrlimit(RLIMIT_FSIZE, &rl);
    if (write(fd, "12345678", 8) != 4) _exit(13);
    if (write(fd, "9", 1) != -1 || errno != EFBIG) _exit(14);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace zep

namespace zep {
namespace {

// A child of a run (pkzip started by zepibbs) makes its work files in a
// directory the run holds locked: the lock the child was given counts as
// its own, so it does not wait for it; a lock of an unrelated process is
// no lock of the child's.
TEST(WorkDirLockOfAChild, TheLockTheRunGaveItCountsAsItsOwn) {
  TempDir temp("zep-work");
  const std::string dir = temp.Path();
  for (bool given : {true, false}) {
    SCOPED_TRACE(given ? "the parent's lock, given" : "an unrelated lock");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = given ? 0 : fork();
    if (holder == 0 && !given) {  // an unrelated process holds the lock
      const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      const bool locked = fd >= 0 && flock(fd, LOCK_EX) == 0;
      if (write(ready[1], locked ? "y" : "n", 1) != 1) _exit(1);
      pause();
      _exit(0);
    }
    int held = -1;
    if (given) {  // this process holds it on a descriptor the child inherits
      held = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
      ASSERT_EQ(flock(held, LOCK_EX), 0);
    } else {
      char c = 0;
      ASSERT_EQ(read(ready[0], &c, 1), 1);
      ASSERT_EQ(c, 'y');
    }
    const pid_t child = fork();
    if (child == 0) {
      // The moment's lock of a work file's creation (shared).
      const WorkDirLock lock(dir, false);
      _exit(lock.Held() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), given ? 0 : 1);
    if (given) close(held);
    if (!given) {
      kill(holder, SIGKILL);
      waitpid(holder, &status, 0);
    }
    close(ready[0]);
    close(ready[1]);
  }
}

}  // namespace
}  // namespace zep
