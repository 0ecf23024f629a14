// npcgen and a run cut short: a crash at every changing call and a failed
// write leave ghetto.dat as the complete old or the complete new file.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "files/dir_listing.h"
#include "files/fault_file_system.h"
#include "files/file_system.h"
#include "files/test_dir.h"
#include "host/work_files.h"
#include "npcgen.h"
#include "records/gangster_record.h"

namespace zep {
namespace {

class NpcgenFault : public TestDir {
 protected:
  NpcgenFault() {
    std::string names, lists;
    for (int j = 1; j <= 137; ++j) names += "Name " + std::to_string(j) + "\r\n";
    for (int k = 1; k <= 54; ++k) lists += "Entry " + std::to_string(k) + "\r\n";
    Write("names.txt", names);
    Write("weapons.txt", lists);
    Write("phrases.txt", lists);
  }
  int Run() {
    return ExitCode([this] { NpcgenWith(ctx, [](int32_t lo, int32_t) { return lo; }); });
  }
  void Reset() {
    Write("data/ghetto.dat", old_);
    std::filesystem::remove(P("data/ghetto.$$$"));
    ForgetDirectoryListings();
  }
  // 3 old gangsters of recognisable bytes.
  const std::string old_ = std::string(3 * GangsterRecord::kSize, '\x5A');
};

TEST_F(NpcgenFault, EveryCrashPointLeavesTheOldOrTheNewGhetto) {
  Reset();
  ASSERT_EQ(Run(), -1);
  const std::string fresh = Read("data/ghetto.dat");
  ASSERT_EQ(fresh.size(), 137u * GangsterRecord::kSize);
  const int points = CrashAtEveryCall({
      .prepare = [&] { Reset(); },
      .run = [&] { Run(); },
      .arm = [](FaultFileSystem& fs) { fs.OnCrash(RemoveWorkFiles); },  // the kill's handler removes the work files
      .check =
          [&](int at, FaultFileSystem&) {
            const std::string now = Read("data/ghetto.dat");
            EXPECT_TRUE(now == old_ || now == fresh) << "crash at call " << at << ": " << now.size() << " bytes";
          },
      .past_the_end = true,
  });
  EXPECT_GT(points, 2);
}

TEST_F(NpcgenFault, AFullDiskEndsWithTheErrorAndTheOldGhettoWhole) {
  for (int error : {ENOSPC, EFBIG, EIO}) {
    SCOPED_TRACE(error);
    Reset();
    FaultFileSystem fs;
    ScopedFileSystem use(fs);
    fs.FailAll(FileSystem::Call::kWrite, error);
    EXPECT_EQ(Run(), error);
    EXPECT_EQ(Read("data/ghetto.dat"), old_);
    EXPECT_FALSE(Exists("data/ghetto.$$$"));
  }
}

}  // namespace
}  // namespace zep
