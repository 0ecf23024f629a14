// pkzip and pkunzip and the work files a killed run leaves beside the
// archive (661000.ZIP.XXXXXX) and in the directory it unpacks into
// (.pkunzip-XXXXXX): a run removes those of its own names, and nothing
// else: not the work file of a run still going, not a name that only looks
// like one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "archivers.h"
#include "files/test_dir.h"
#include "host/work_files.h"
#include "zip_test_util.h"

namespace zep {
namespace {

// Another run holding a work file it made from prefix + XXXXXX: its path.
class OtherRun {
 public:
  explicit OtherRun(const std::string& prefix) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      std::string work = prefix + "XXXXXX";
      WorkFileGuard guard;
      if (CreateLockedWorkFile(work, guard) < 0 || write(ready[1], work.data(), work.size()) < 0) _exit(1);
      pause();
      _exit(0);
    }
    close(ready[1]);
    char buf[4096];
    ssize_t n = read(ready[0], buf, sizeof buf);
    close(ready[0]);
    if (n > 0) path_.assign(buf, static_cast<size_t>(n));
  }
  ~OtherRun() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& Path() const { return path_; }

 private:
  pid_t pid_ = -1;
  std::string path_;
};

using ZipWorkFiles = TestDir;

TEST_F(ZipWorkFiles, PkunzipRemovesItsStaleWorkFilesOnly) {
  Mkdir("game/infiles");
  Write("game/inzip/661000.zip", ziptest::RawZip({{"users3.dat", "players"}}));
  Write("game/infiles/.pkunzip-Ab12Cd", "killed run");
  const char* const others[] = {"game/infiles/.pkunzip-Ab12C", "game/infiles/.pkunzip-Ab12Cd.x",
                                "game/infiles/pkunzip-Ab12Cd", "game/inzip/.pkunzip-Ab12Cd"};
  for (const char* f : others) Write(f, "not ours");
  OtherRun other(P("game/infiles/.pkunzip-"));
  ASSERT_FALSE(other.Path().empty());

  ctx.cwd = P("game");
  ctx.args = {"-E", "-O", "inzip\\661000.zip", "infiles\\"};
  EXPECT_EQ(Pkunzip(ctx), 0);
  ctx.cwd = temp_dir.Path();
  EXPECT_EQ(Read("game/infiles/users3.dat"), "players");
  EXPECT_FALSE(Exists("game/infiles/.pkunzip-Ab12Cd"));
  EXPECT_TRUE(TempDir::ExistsAt(other.Path()));
  for (const char* f : others) EXPECT_EQ(Read(f), "not ours") << f;
}

TEST_F(ZipWorkFiles, PkzipRemovesTheStaleWorkFilesOfItsArchiveOnly) {
  Write("out/users3.dat", "players");
  Write("661000.ZIP.Ab12Cd", "killed run");
  const char* const others[] = {"661001.ZIP.Ab12Cd", "661000.ZIP.Ab12C", "661000.zip.Ab12Cd", "661000.ZIP.Ab-2Cd"};
  for (const char* f : others) Write(f, "not ours");
  OtherRun other(P("661000.ZIP."));
  ASSERT_FALSE(other.Path().empty());

  ctx.args = {"-EX", "661000", "out\\*.*"};
  EXPECT_EQ(Pkzip(ctx), 0);
  EXPECT_TRUE(Exists("661000.ZIP"));
  EXPECT_FALSE(Exists("661000.ZIP.Ab12Cd"));
  EXPECT_TRUE(TempDir::ExistsAt(other.Path()));
  for (const char* f : others) EXPECT_EQ(Read(f), "not ours") << f;
}

}  // namespace
}  // namespace zep
