/*
 * Checks FileDeletion on files in a test directory: those queued by Add are gone once Wait or the
 * destructor is done, the kept directory listings agree with the disk, and case twins or failing
 * deletes leave the files in place. FaultFileSystem counts the file system calls and makes chosen
 * ones fail.
 */
#include "file_deletion.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "files/dir_listing.h"
#include "files/fault_file_system.h"
#include "files/file_ops.h"
#include "files/file_system.h"
#include "files/test_dir.h"
#include "host/context.h"

namespace zep {
namespace {

class FileDeletionTest : public TestDir {
 protected:
  // n player files, every third in capitals as a DOS copy leaves them.
  std::vector<std::string> MakeFiles(int n) {
    Mkdir("data");
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) {
      // For n = 5 the disk holds NEWP.0, newp.1, newp.2, NEWP.3 and newp.4, while the names
      // returned are all in small letters, so the look-up must ignore case.
      std::string on_disk = (i % 3 == 0 ? "NEWP." : "newp.") + std::to_string(i);
      Write("data/" + on_disk, "waiting");
      names.push_back("data\\newp." + std::to_string(i));
    }
    return names;
  }
};

TEST_F(FileDeletionTest, DeletesEveryFileFoundAndTheNextLookUpsKnowWithoutAScan) {
  // One worker per 32 queued files: 5 files give none and are deleted inside Wait, 300 give 9 once
  // both batches are queued.
  for (int n : {5, 300}) {  // on this thread, and on workers
    std::filesystem::remove_all(P("data"));
    ForgetDirectoryListings();
    std::vector<std::string> names = MakeFiles(n);
    Mkdir("data/newp.dir");
    names.push_back("data\\newp.dir");      // a directory is left alone
    names.push_back("data\\newp.missing");  // nothing to do
    names.push_back(names.front());         // named twice
    Write("data/users.dat", "kept");
    FaultFileSystem fs;
    ScopedFileSystem use(fs);
    {
      // In two batches, the second looked up while the first is deleted.
      FileDeletion deletion(ctx);
      const auto half = names.begin() + static_cast<ptrdiff_t>(names.size() / 2);
      deletion.Add(std::vector<std::string>(names.begin(), half));
      deletion.Add(std::vector<std::string>(half, names.end()));
    }
    EXPECT_EQ(Names("data"), (std::set<std::string>{"newp.dir", "users.dat"})) << n;
    const uint64_t reads = DirectoryReads();
    for (int i = 0; i < n; ++i) EXPECT_FALSE(FileExists(ctx, "data\\NEWP." + std::to_string(i))) << n << " " << i;
    EXPECT_TRUE(FileExists(ctx, "data\\USERS.DAT")) << n;
    EXPECT_EQ(DirectoryReads(), reads) << n;
    EXPECT_LE(fs.Count(FileSystem::Call::kList), 2) << n;  // once more for the second batch at most
  }
}

TEST_F(FileDeletionTest, CaseTwinsEndTheProgramBeforeAnythingIsDeleted) {
  std::vector<std::string> names = MakeFiles(100);
  // 50 % 3 is 2, so MakeFiles wrote newp.50 in small letters and this is a second file. The names
  // before it are found by then, but Add queues nothing until its whole batch is looked up.
  Write("data/NEWP.50", "a twin of newp.50");
  const std::set<std::string> before = Names("data");
  std::string report;
  EXPECT_EQ(ExitCode([&] {
    FileDeletion deletion(ctx);
    deletion.Add(names);
  }, &report), ENOTUNIQ);
  EXPECT_NE(report.find("newp.50"), std::string::npos) << report;
  EXPECT_EQ(Names("data"), before);
}

TEST_F(FileDeletionTest, FilesThatCannotBeDeletedStayAndAreStillFound) {
  std::vector<std::string> names = MakeFiles(100);
  FaultFileSystem fs;
  ScopedFileSystem use(fs);
  // A failed Unlink leaves the item's deleted flag false, so Wait does not report the file to the
  // listing as removed.
  fs.FailAll(FileSystem::Call::kUnlink, EACCES);
  {
    FileDeletion deletion(ctx);
    deletion.Add(names);
    deletion.Wait();
  }
  EXPECT_EQ(Names("data").size(), 100u);
  for (const std::string& n : names) EXPECT_TRUE(FileExists(ctx, n)) << n;
}

}  // namespace
}  // namespace zep
