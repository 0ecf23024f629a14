// npcgen as built, killed at random points of its run and stopped by the
// file-size limit: ghetto.dat is always the complete old or a complete new
// file, never a part. Without a terminal the run takes no pauses, so a whole
// run lasts milliseconds and a kill can land anywhere in it.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "records/gangster_record.h"
#include "support/run_piped.h"

namespace zep {
namespace {

using e2e::BinaryPath;
using e2e::TempDir;

class NpcgenKill : public ::testing::Test {
 protected:
  NpcgenKill() {
    for (const char* list : {"names.txt", "weapons.txt", "phrases.txt"}) {
      game_.Write(list, TempDir::ReadAt(std::string(ZEP_NPC_DATA_DIR) + "/" + list));
    }
    game_.Write("data/ghetto.dat", old_);
  }

  // Starts npcgen, its output to /dev/null (no terminal: no pauses); the file-size
  // limit in bytes when given.
  pid_t Start(rlim_t fsize = RLIM_INFINITY) {
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(game_.Path().c_str()) != 0) _exit(126);
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      if (fsize != RLIM_INFINITY) {
        struct rlimit limit = {fsize, fsize};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      std::string bin = BinaryPath("npcgen");
      execl(bin.c_str(), bin.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  }
  static int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
  }

  // The old file, or 137 whole gangsters of ours.
  void ExpectOldOrNew(const std::string& where) {
    const std::string now = game_.Read("data/ghetto.dat");
    if (now == old_) return;
    ASSERT_EQ(now.size(), 137u * GangsterRecord::kSize) << where;
    GangsterRecord last;
    std::memcpy(last.data(), now.data() + 136 * GangsterRecord::kSize, GangsterRecord::kSize);
    EXPECT_EQ(last.NpcTag(), "NPC") << where;
  }

  TempDir game_;
  const std::string old_ = std::string(5 * GangsterRecord::kSize, '\x5A');
};

TEST_F(NpcgenKill, KilledAnywhereTheGhettoIsTheOldOrTheNewFile) {
  const auto begin = std::chrono::steady_clock::now();
  ASSERT_EQ(Wait(Start()), 0);
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin);
  ASSERT_EQ(game_.Read("data/ghetto.dat").size(), 137u * GangsterRecord::kSize);

  std::mt19937 random(20261221);
  int killed = 0;
  // At least 60 rounds, and on until 20 runs were killed before their end:
  // on a loaded machine a run may take longer than the first one measured.
  for (int round = 0; round < 60 || (killed <= 20 && round < 400); ++round) {
    game_.Write("data/ghetto.dat", old_);
    const int signal = round % 3 == 0 ? SIGKILL : round % 3 == 1 ? SIGTERM : SIGINT;
    const auto at = std::chrono::microseconds(
        std::uniform_int_distribution<int64_t>(0, whole.count() + whole.count() / 4)(random));
    // A killed run's work file may be there from the round before.
    const bool stale = game_.Exists("data/ghetto.$$$");
    pid_t pid = Start();
    std::this_thread::sleep_for(at);
    kill(pid, signal);
    const int status = Wait(pid);
    const std::string where = "round " + std::to_string(round) + ", signal " + std::to_string(signal) +
                              " after " + std::to_string(at.count()) + " us";
    ExpectOldOrNew(where);
    if (WIFSIGNALED(status)) {
      ++killed;
      // A caught termination takes its work file with it.
      if (signal != SIGKILL && !stale) {
        EXPECT_FALSE(game_.Exists("data/ghetto.$$$")) << where;
      }
    }
  }
  EXPECT_GT(killed, 20);
  // A run after a kill leaves no work file behind.
  ASSERT_EQ(Wait(Start()), 0);
  EXPECT_FALSE(game_.Exists("data/ghetto.$$$"));
  ExpectOldOrNew("the last run");
}

TEST_F(NpcgenKill, TheFileSizeLimitEndsTheRunWithTheOldGhettoWhole) {
  const int status = Wait(Start(100 * 1024));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), EFBIG);
  EXPECT_EQ(game_.Read("data/ghetto.dat"), old_);
  EXPECT_FALSE(game_.Exists("data/ghetto.$$$"));
}

}  // namespace
}  // namespace zep
