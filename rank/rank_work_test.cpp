// lgrank and the work files a killed run leaves: a kill between the swap of
// a rank file and the removal of the old one leaves the old rank file under
// its work name. The next run, which finds the same winners and so replaces
// nothing, removes it all the same; a work file that another run holds
// stays.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "files/dir_listing.h"
#include "files/fault_file_system.h"
#include "files/file_system.h"
#include "files/test_dir.h"
#include "host/work_files.h"
#include "lgrank.h"
#include "records/fields.h"
#include "records/gangster_record.h"
#include "records/site_record.h"

namespace zep {
namespace {

class RankWorkFiles : public TestDir {
 protected:
  RankWorkFiles() {
    Mkdir("data");
    Mkdir("ansi");
    SiteRecord site;
    site.SetBbsName("Night Owl");
    Write("site.dat", std::string(reinterpret_cast<const char*>(site.data()), SiteRecord::kSize));
    GangsterRecord r;
    SetU8(r.data(), GangsterRecord::kInUse, 1);
    SetString(r.data(), GangsterRecord::kName, 60, "Rosa");
    SetString(r.data(), GangsterRecord::kSex, 6, "FEMALE");
    SetI32(r.data(), GangsterRecord::kKills1, 30);
    Write("data/ghetto0.dat", std::string(reinterpret_cast<const char*>(r.data()), GangsterRecord::kSize));
  }
  int Run() {
    ForgetDirectoryListings();
    return ExitCode([this] { Lgrank(ctx); });
  }
};

TEST_F(RankWorkFiles, AKillBetweenTheSwapAndTheRemovalLeavesNothingForLong) {
  Write("data/ibfem.dat", "the old winner\r\n");
  // Killed outright (no handler runs) at each changing call in turn, until
  // a run leaves the old rank file under its work name.
  bool left = false;
  for (int at = 1; at < 400 && !left; ++at) {
    Write("data/ibfem.dat", "the old winner\r\n");
    std::filesystem::remove(P("data/ibfem.$$$"));
    ForgetDirectoryListings();
    FaultFileSystem fs;
    {
      ScopedFileSystem use(fs);
      fs.CrashAt(at);
      Run();
    }
    if (!fs.Crashed()) break;
    left = Exists("data/ibfem.$$$") && Read("data/ibfem.$$$") == "the old winner\r\n";
  }
  ASSERT_TRUE(left) << "no crash point between the swap and the removal";
  const std::string winner = Read("data/ibfem.dat");
  EXPECT_NE(winner, "the old winner\r\n");

  // The next run finds the same winner and replaces nothing, and the stale
  // work file is gone.
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(Read("data/ibfem.dat"), winner);
  EXPECT_FALSE(Exists("data/ibfem.$$$"));
  for (const std::string& name : Names("data")) EXPECT_EQ(name.find(".$$$"), std::string::npos) << name;
}

TEST_F(RankWorkFiles, StaleWorkFilesGoAndOnlyThose) {
  for (const char* f : {"data/ibmal.$$$", "data/topbbs.$$$", "ansi/ibtops.$$$"}) Write(f, "stale");
  for (const char* f : {"data/users.$$$", "data/IBMAL.$$$", "data/ibmal.$$$.bak", "ansi/ibfem.$$$"}) Write(f, "not ours");
  // A run still going holds its work file locked.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const std::string held = P("data/ibboss.$$$");
  Write("data/ibboss.$$$", "being written");
  pid_t other = fork();
  if (other == 0) {
    int fd = open(held.c_str(), O_RDWR);
    WorkFileGuard guard(held);
    if (fd < 0 || !guard.Lock(fd) || write(ready[1], "x", 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);

  EXPECT_EQ(Run(), -1);
  kill(other, SIGKILL);
  waitpid(other, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_FALSE(Exists("data/ibmal.$$$"));
  EXPECT_FALSE(Exists("data/topbbs.$$$"));
  EXPECT_FALSE(Exists("ansi/ibtops.$$$"));
  EXPECT_EQ(Read("data/ibboss.$$$"), "being written");
  for (const char* f : {"data/users.$$$", "data/IBMAL.$$$", "data/ibmal.$$$.bak", "ansi/ibfem.$$$"}) {
    EXPECT_EQ(Read(f), "not ours") << f;
  }
}

}  // namespace
}  // namespace zep
