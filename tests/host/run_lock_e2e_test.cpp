// The run lock of a game directory with whole processes: a probe program that
// takes it as every tool does and logs its file work, and the built tools.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/run_piped.h"
#include "support/snapshot.h"

namespace zep {
namespace {

using e2e::BinaryPath;
using e2e::RunPiped;
using e2e::Snapshot;
using e2e::TempDir;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kWaiting[] = "Another run of the tools is working in \"";

e2e::RunOptions In(const TempDir& dir, std::vector<std::string> env = {}) {
  e2e::RunOptions options;
  options.cwd = dir.Path();
  options.env = std::move(env);
  return options;
}

// The lock held by the test itself, as another run would hold it.
class HeldLock {
 public:
  explicit HeldLock(const TempDir& dir) : HeldLock(dir.Path()) {}
  explicit HeldLock(const std::string& dir) : fd_(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(flock(fd_, LOCK_EX | LOCK_NB), 0);
  }
  ~HeldLock() { close(fd_); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

 private:
  int fd_;
};

// Polls until the file holds the text (true), or a minute passes: the runs
// are followed by what they wrote, however slow the build.
bool WaitForFileText(const TempDir& dir, const std::string& name, const std::string& text) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  for (;;) {
    if (dir.Exists(name) && dir.Read(name).find(text) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// The second run starts once the first holds the lock, and the first ends
// once the second has said that it waits. Also when both were given one open
// descriptor of the directory that holds no lock (a BBS program that keeps
// the game directory open): sharing it would let them in together.
TEST(RunLock, ARunStartedWhileAnotherWorksWaitsAndBothEndWell) {
  for (bool given_descriptor : {false, true}) {
    SCOPED_TRACE(given_descriptor ? "with a descriptor of the directory" : "alone");
    TempDir dir;
    const int open_dir = given_descriptor ? open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY) : -1;
    e2e::RunResult a, b;
    std::thread first([&] { a = RunPiped({BinaryPath("run_lock_probe"), "A", "go"}, In(dir)); });
    const bool first_holds = WaitForFileText(dir, "probe.log", "A start\n");
    // The second one's standard error goes to a file, read while it waits.
    std::thread second([&] {
      b = RunPiped({"/bin/sh", "-c", "exec \"$0\" B 0 2>b.err", BinaryPath("run_lock_probe")}, In(dir));
    });
    const bool second_waits = first_holds && WaitForFileText(dir, "b.err", "waiting for it to end");
    dir.Write("A.go", "");
    first.join();
    second.join();
    if (open_dir >= 0) close(open_dir);
    ASSERT_TRUE(first_holds);
    ASSERT_TRUE(second_waits) << dir.Read("probe.log");
    EXPECT_EQ(a.exit_code, 0) << a.err;
    EXPECT_EQ(b.exit_code, 0) << b.err;
    EXPECT_EQ(dir.Read("probe.log"), "A start\nA end\nB start\nB end\n");
    // The one that came second said that it waits, and that it goes on.
    EXPECT_EQ(dir.Read("b.err"), kWaiting + dir.Path() +
                                     "\"; waiting for it to end (at most 600 seconds).\n"
                                     "The other run has ended; going on.\n");
    EXPECT_EQ(a.err, "");
  }
}

TEST(RunLock, ARunKilledWhileHoldingItLeavesTheDirectoryFree) {
  TempDir dir;
  // The probe kills itself with SIGKILL in the middle of its work.
  auto killed = RunPiped({BinaryPath("run_lock_probe"), "A", "kill"}, In(dir));
  ASSERT_EQ(killed.signal, SIGKILL) << killed.err;
  // ZEP_LOCK_WAIT=0: a directory still locked would end the next run at once.
  auto next = RunPiped({BinaryPath("run_lock_probe"), "B", "0"}, In(dir, {"ZEP_LOCK_WAIT=0"}));
  EXPECT_EQ(next.exit_code, 0) << next.err;
  EXPECT_EQ(next.err, "");
  EXPECT_EQ(dir.Read("probe.log"), "A start\nB start\nB end\n");
}

TEST(RunLock, AfterTheWaitARunEndsWithALineAndTouchesNothing) {
  TempDir dir;
  HeldLock held(dir);
  const auto t0 = std::chrono::steady_clock::now();
  auto r = RunPiped({BinaryPath("run_lock_probe"), "A", "0"}, In(dir, {"ZEP_LOCK_WAIT=1"}));
  const auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_EQ(r.exit_code, 11);
  EXPECT_EQ(r.err, kWaiting + dir.Path() +
                       "\"; waiting for it to end (at most 1 second).\n"
                       "Another run of the tools is still working in \"" +
                       dir.Path() + "\" after 1 second; this run ends without touching a file.\n");
  EXPECT_EQ(r.out, "");
  EXPECT_GE(took, std::chrono::milliseconds(1000));
  EXPECT_FALSE(std::filesystem::exists(dir.File("probe.log")));
}

// A child of the run that holds the lock (onnowfix's pack, zepcfg's ddsetup,
// a script under flock(1)) holds it with its parent and never waits for it.
TEST(RunLock, AChildOfTheHolderDoesNotWaitForItsParent) {
  TempDir dir;
  auto probe = RunPiped({BinaryPath("run_lock_probe"), "A", "0", "child"}, In(dir, {"ZEP_LOCK_WAIT=0"}));
  EXPECT_EQ(probe.exit_code, 0) << probe.err;
  EXPECT_EQ(probe.err, "");
  EXPECT_EQ(dir.Read("probe.log"), "A start\nAc start\nAc end\nA end\n");

  auto wrapped = RunPiped({"flock", dir.Path(), BinaryPath("run_lock_probe"), "F", "0"}, In(dir, {"ZEP_LOCK_WAIT=0"}));
  EXPECT_EQ(wrapped.exit_code, 0) << wrapped.err;
  EXPECT_EQ(wrapped.err, "");

  // onnowfix runs the pack found beside it, with a player file to pack.
  std::filesystem::copy_file(BinaryPath("dremmick"), dir.File("dremmick"));
  dir.Write("data/users.dat", std::string(3374, 'x'));
  auto onnowfix = RunPiped({BinaryPath("onnowfix"), "--bench-free-ticks"}, In(dir, {"ZEP_LOCK_WAIT=0"}));
  EXPECT_EQ(onnowfix.exit_code, 0) << onnowfix.err;
  EXPECT_THAT(onnowfix.err, Not(HasSubstr("Another run")));
  EXPECT_TRUE(std::filesystem::exists(dir.File("data/users.old")));  // the pack ran
}

// The tools that work on the game's files wait; --help and --version, and the
// programs that work on files named to them, take no lock.
TEST(RunLock, TheToolsOfTheGameDirectoryWaitAndTheOthersDoNot) {
  TempDir dir;
  dir.Write("data/users.dat", std::string(2 * 3374, 'x'));
  dir.Write("names.txt", "a\r\n");
  dir.Write("weapons.txt", "b\r\n");
  dir.Write("phrases.txt", "c\r\n");
  dir.Write("site.dat", std::string(376, '\0'));
  dir.Write("ansi/.keep", "");
  HeldLock held(dir);
  const auto before = Snapshot(dir);
  const std::vector<std::vector<std::string>> locking = {
      {"dremmick"}, {"plyrupg"}, {"onnowfix"}, {"lgrank"}, {"npcgen"},
      {"zepcfg"},   {"ddsetup"}, {"zepibbs", "IN"}, {"zepibbs", "OUT"}};
  for (const auto& args : locking) {
    SCOPED_TRACE(args[0]);
    std::vector<std::string> argv = args;
    argv[0] = BinaryPath(args[0]);
    auto r = RunPiped(argv, In(dir, {"ZEP_LOCK_WAIT=0"}));
    EXPECT_EQ(r.exit_code, 11);
    EXPECT_THAT(r.err, HasSubstr("after 0 seconds; this run ends without touching a file.\n"));
    EXPECT_EQ(r.out, "");
    for (const char* option : {"--help", "--version"}) {
      auto info = RunPiped({argv[0], option}, In(dir, {"ZEP_LOCK_WAIT=0"}));
      EXPECT_EQ(info.exit_code, 0);
      EXPECT_EQ(info.err, "");
    }
  }
  EXPECT_EQ(Snapshot(dir), before);

  auto listed = RunPiped({BinaryPath("pkzip"), "-t", "none.zip"}, In(dir, {"ZEP_LOCK_WAIT=0"}));
  EXPECT_THAT(listed.err, Not(HasSubstr("Another run")));
  EXPECT_NE(listed.exit_code, 11);
  auto viewer = RunPiped({BinaryPath("viewer")}, In(dir, {"ZEP_LOCK_WAIT=0"}));
  EXPECT_THAT(viewer.err, Not(HasSubstr("Another run")));
  EXPECT_NE(viewer.exit_code, 11);

  // zepibbs STATUS, and READ once IBBS.CFG is there (without it READ would
  // make it), change nothing and take no lock.
  auto read_first = RunPiped({BinaryPath("zepibbs"), "READ"}, In(dir, {"ZEP_LOCK_WAIT=0"}));
  EXPECT_EQ(read_first.exit_code, 11);
  dir.Write("IBBS.CFG", "66:100/7\r\n66:100/0\r\nZUZAZOD & IVIVU\r\nNone\r\nNone\r\n" + dir.File("infiles") + "/\r\n" +
                            dir.File("outfiles") + "/\r\n" + dir.File("outzip") + "/\r\n" + dir.File("inzip") + "/\r\n");
  for (const char* mode : {"STATUS", "status", "READ"}) {
    SCOPED_TRACE(mode);
    auto r = RunPiped({BinaryPath("zepibbs"), mode}, In(dir, {"ZEP_LOCK_WAIT=0"}));
    EXPECT_THAT(r.err, Not(HasSubstr("Another run")));
    EXPECT_NE(r.exit_code, 11);
  }
}

// The lock covers every directory the path files lead to: a data directory
// outside the game directory, and a game directory copied with cp -a whose
// dpath.dat still names the original's data (with a line that says so).
TEST(RunLock, ItCoversTheDirectoriesThePathFilesLeadTo) {
  TempDir original;
  original.Write("dpath.dat", original.Path() + "/data\r\n");
  original.Write("data/users.dat", "");
  TempDir elsewhere;
  elsewhere.Write("ansi/.keep", "");
  TempDir copy;
  copy.Write("dpath.dat", original.Path() + "/data\r\n");
  copy.Write("apath.dat", elsewhere.Path() + "\\ANSI\\\r\n");  // DOS form, in another letter case
  const std::string other_line = "dpath.dat leads to \"" + original.Path() + "/data\" in another game directory, \"" +
                                 original.Path() + "\"; this run locks that directory too.\n";
  {
    HeldLock held(original);  // a zepcfg in the original, say
    auto r = RunPiped({BinaryPath("run_lock_probe"), "C", "0"}, In(copy, {"ZEP_LOCK_WAIT=0"}));
    EXPECT_EQ(r.exit_code, 11);
    EXPECT_THAT(r.err, HasSubstr(other_line));
    EXPECT_THAT(r.err, HasSubstr(kWaiting + original.Path() + "\""));
    EXPECT_FALSE(std::filesystem::exists(copy.File("probe.log")));
  }
  {
    HeldLock held(elsewhere.Path() + "/ansi");
    auto r = RunPiped({BinaryPath("run_lock_probe"), "C", "0"}, In(copy, {"ZEP_LOCK_WAIT=0"}));
    EXPECT_EQ(r.exit_code, 11);
    EXPECT_THAT(r.err, HasSubstr(kWaiting + elsewhere.Path() + "/ansi\""));
    // The original's own run locks its data directory: it waits for a run there.
    HeldLock data(original.Path() + "/data");
    auto o = RunPiped({BinaryPath("run_lock_probe"), "O", "0"}, In(original, {"ZEP_LOCK_WAIT=0"}));
    EXPECT_EQ(o.exit_code, 11);
    EXPECT_THAT(o.err, Not(HasSubstr("another game directory")));
  }
  auto free_run = RunPiped({BinaryPath("run_lock_probe"), "C", "0"}, In(copy, {"ZEP_LOCK_WAIT=0"}));
  EXPECT_EQ(free_run.exit_code, 0);
  EXPECT_EQ(free_run.err, other_line);
  EXPECT_EQ(copy.Read("probe.log"), "C start\nC end\n");
}

// The same for IBBS.CFG's league directories (lines 6 to 9) of a copy; the
// mailer's (lines 4 and 5) are not the game's.
TEST(RunLock, ItCoversTheLeagueDirectoriesOfIbbsCfg) {
  TempDir original;
  original.Write("dpath.dat", original.Path() + "/data\r\n");
  original.Write("infiles/.keep", "");
  TempDir mailer;
  mailer.Write("netmail/.keep", "");
  TempDir copy;
  copy.Write("IBBS.CFG", "66:100/7\r\n66:100/0\r\nZUZAZOD & IVIVU\r\n" + mailer.Path() + "/netmail\r\nNone\r\n" +
                             original.Path() + "/infiles/\r\n" + copy.Path() + "/outfiles/\r\n");
  {
    HeldLock held(mailer.Path() + "/netmail");
    auto r = RunPiped({BinaryPath("run_lock_probe"), "C", "0"}, In(copy, {"ZEP_LOCK_WAIT=0"}));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "IBBS.CFG line 6 leads to \"" + original.Path() + "/infiles\" in another game directory, \"" +
                         original.Path() + "\"; this run locks that directory too.\n");
  }
  HeldLock held(original.Path() + "/infiles");
  auto r = RunPiped({BinaryPath("run_lock_probe"), "C", "0"}, In(copy, {"ZEP_LOCK_WAIT=0"}));
  EXPECT_EQ(r.exit_code, 11);
  EXPECT_THAT(r.err, HasSubstr(kWaiting + original.Path() + "/infiles\""));
}

// The directories are taken in the order of their inode numbers, whichever
// is the game directory: a run whose game directory comes second holds the
// first while it waits for the second. (Two runs that took them in different
// orders could each hold one and wait for the other.)
TEST(RunLock, TheDirectoriesAreTakenInOneOrder) {
  TempDir a;
  TempDir b;
  const auto inode = [](const TempDir& d) {
    struct stat st {};
    stat(d.Path().c_str(), &st);
    return st.st_ino;
  };
  const TempDir& game = inode(a) > inode(b) ? a : b;
  const TempDir& first = inode(a) > inode(b) ? b : a;
  game.Write("dpath.dat", first.Path() + "\r\n");
  e2e::RunResult run;
  std::thread started;
  bool held_first = false;
  {
    HeldLock held(game);
    started = std::thread([&] { run = RunPiped({BinaryPath("run_lock_probe"), "G", "0"}, In(game, {"ZEP_LOCK_WAIT=5"})); });
    const int fd = open(first.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int tries = 0; tries < 200 && !held_first; ++tries) {
      if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        held_first = true;
      } else {
        flock(fd, LOCK_UN);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    close(fd);
  }
  started.join();
  EXPECT_TRUE(held_first);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, kWaiting + game.Path() +
                         "\"; waiting for it to end (at most 5 seconds).\n"
                         "The other run has ended; going on.\n");
}

}  // namespace
}  // namespace zep
