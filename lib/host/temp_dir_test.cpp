#include "host/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>

namespace zep {
namespace {

constexpr uid_t kNobody = 65534;

TEST(TempDir, HelpersMakeParentsAndSeeEntriesAsTheyAre) {
  TempDir dir("zep-tempdir");
  EXPECT_TRUE(dir.IsDir("."));
  EXPECT_EQ(dir.Names(), std::set<std::string>{});
  dir.Write("data/sub/users.dat", std::string("a\0b", 3));
  EXPECT_EQ(dir.Read("data/sub/users.dat"), std::string("a\0b", 3));
  dir.Write("data/sub/users.dat", "c");  // an existing file is truncated
  EXPECT_EQ(dir.Read("data/sub/users.dat"), "c");
  EXPECT_EQ(dir.Read("data/missing"), "");
  EXPECT_FALSE(dir.Exists("data/missing"));
  // A dangling link is an entry: tests of planted links must see it.
  ASSERT_EQ(symlink("/nonexistent/zep", dir.File("data/Link").c_str()), 0);
  EXPECT_TRUE(dir.Exists("data/Link"));
  EXPECT_EQ(dir.Names("data"), (std::set<std::string>{"Link", "sub"}));
  EXPECT_THROW(dir.Write("data/sub/users.dat/x", "y"), std::exception);
}

// The owner of a directory shut out of it (mode 000) or barred from its
// entries (mode 0500) cannot list or empty it; root can, so the removal runs
// in a child as an unprivileged user when the test runs as root.
TEST(TempDir, RemovesATreeItsOwnerWasShutOutOfAndNoLinkTarget) {
  TempDir outside("zep-tempdir-outside");
  outside.Write("keep/precious", "p");
  ASSERT_EQ(chmod(outside.Path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(outside.File("keep").c_str(), 0777), 0);

  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(3);
    try {
      auto dir = std::make_unique<TempDir>("zep-tempdir");
      const std::string path = dir->Path();
      dir->Write("a/shut/file", "x");
      dir->Write("a/read-only/file", "x");
      if (symlink(outside.File("keep").c_str(), dir->File("a/link").c_str()) != 0) _exit(4);
      if (chmod(dir->File("a/shut").c_str(), 0) != 0 || chmod(dir->File("a/read-only").c_str(), 0500) != 0 ||
          chmod(dir->File("a").c_str(), 0500) != 0) {
        _exit(5);
      }
      dir.reset();
      _exit(TempDir::ExistsAt(path) ? 1 : 0);
    } catch (...) {
      _exit(6);
    }
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the tree is left; 3-6: the child could not set it up";
  EXPECT_EQ(outside.Read("keep/precious"), "p");
}

}  // namespace
}  // namespace zep
