// The link rule with real owners: root runs the tools in a game directory
// that the BBS user owns, and links that the BBS user made lead root's
// writes, and reads, only where the BBS user could go itself. These tests
// need root (chown to other users); without it they are skipped.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dir_listing.h"
#include "dos_file.h"
#include "file_ops.h"
#include "test_dir.h"

namespace zep {
namespace {

constexpr uid_t kBbs = 4242, kAlice = 4343;

class LinkRuleAsRoot : public TestDir {
 protected:
  void SetUp() override {
    if (!RunningAsRoot()) GTEST_SKIP() << "needs root to give files to other users";
    // The test directory is root's; game/ and game/data/ are the BBS user's.
    Mkdir("root");
    Mkdir("bbs");
    Mkdir("alice");
    Mkdir("game/data");
    Own("bbs", kBbs);
    Own("alice", kAlice);
    Own("game", kBbs);
    Own("game/data", kBbs);
    Write("root/secret", "root only");
    chmod(P("root/secret").c_str(), 0600);
    Write("root/shared", "everyone reads");
    chmod(P("root/shared").c_str(), 0644);
    Write("bbs/users.dat", "bbs players");
    Own("bbs/users.dat", kBbs);
    Write("root/bbs-file", "bbs file in root dir");
    Own("root/bbs-file", kBbs);
    Write("alice/file", "alice's");
    Own("alice/file", kAlice);
    chmod(P("alice").c_str(), 0700);
  }
  void Own(const std::string& rel, uid_t uid) { ASSERT_EQ(lchown(P(rel).c_str(), uid, uid), 0) << rel; }
  void Link(const std::string& to, const std::string& at, uid_t owner) {
    ASSERT_EQ(symlink(to.c_str(), P(at).c_str()), 0) << at;
    Own(at, owner);
  }
};

TEST_F(LinkRuleAsRoot, ALinkOfTheBbsUserLeadsOnlyWhereThatUserCouldGo) {
  struct Case {
    const char* what;
    std::string to;  // what game/data/users.dat leads to
    uid_t link_owner;
    bool write, read;
  } const cases[] = {
      {"to a root-only file", P("root/secret"), kBbs, false, false},
      {"to a file everyone reads in root's directory", P("root/shared"), kBbs, false, true},
      {"to its own file in its own directory", P("bbs/users.dat"), kBbs, true, true},
      {"to its own file in root's directory", P("root/bbs-file"), kBbs, false, true},
      {"through root's link to its own file", P("root/to-bbs"), kBbs, true, true},
      {"through another user's link", P("alice/link"), kBbs, false, false},
      {"that leads nowhere", P("bbs/none"), kBbs, false, false},
      {"of root, to a root-only file", P("root/secret"), 0, true, true},
  };
  Link(P("bbs/users.dat"), "root/to-bbs", 0);
  Link(P("alice/file"), "alice/link", kAlice);
  const std::string link = "game/data/users.dat";
  ctx.cwd = P("game");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto reset = [&] {
      std::filesystem::remove(temp_dir.Path() + "/" + link);
      ASSERT_EQ(symlink(c.to.c_str(), (temp_dir.Path() + "/" + link).c_str()), 0);
      ASSERT_EQ(lchown((temp_dir.Path() + "/" + link).c_str(), c.link_owner, c.link_owner), 0);
      ForgetDirectoryListings();
    };
    struct Step {
      const char* op;
      std::function<void()> run;
    } const writes[] = {
        {"replace", [&] { ReplaceFileContents(ctx, "data\\users.dat", "data\\users.$$$", "written"); }},
        {"create", [&] { DosFile::Open(ctx, "data\\users.dat", DosFile::Mode::kCreate).Append("written", 7); }},
        {"open", [&] { DosFile::Open(ctx, "data\\users.dat", DosFile::Mode::kReadWrite).WriteAt(0, "written", 7); }},
    };
    for (const Step& w : writes) {
      SCOPED_TRACE(w.op);
      reset();
      const std::string end = std::filesystem::weakly_canonical(c.to).string();
      const std::string before = TempDir::ExistsAt(end) ? TempDir::ReadAt(end) : "";
      std::string report;
      const int code = ExitCode(w.run, &report);
      if (c.write) {
        EXPECT_EQ(code, -1) << report;
        EXPECT_EQ(TempDir::ReadAt(end).substr(0, 7), "written");
      } else {
        EXPECT_EQ(code, EACCES);
        EXPECT_EQ(report.rfind(std::string("Run-time error: cannot ") + w.op + " \"data/users.dat\": a symbolic link of another user (4242) ", 0), 0u) << report;
        EXPECT_TRUE(!TempDir::ExistsAt(end) || TempDir::ReadAt(end) == before);
        EXPECT_FALSE(TempDir::ExistsAt(end + ".$$$"));
      }
      // The link stays a link, in its place.
      struct stat st;
      ASSERT_EQ(lstat(P("data/users.dat").c_str(), &st), 0);
      EXPECT_TRUE(S_ISLNK(st.st_mode));
      EXPECT_EQ(Names("data"), std::set<std::string>{"users.dat"});
    }
    reset();
    int error = 0;
    EXPECT_EQ(DosFile::TryOpen(ctx, "data\\users.dat", DosFile::Mode::kRead, &error).has_value(), c.read);
    EXPECT_TRUE(c.read || error == EACCES) << error;
  }
}

TEST_F(LinkRuleAsRoot, TheBbsUsersPlantedLinksLeaveRootsFilesAsTheyAre) {
  // What a whole program does with a planted link: a copy reads through it
  // and writes where root chose, and both ends are held to the rule.
  Link(P("root/secret"), "game/data/users.dat", kBbs);
  Link(P("root/secret"), "game/backup.dat", kBbs);
  ctx.cwd = P("game");
  EXPECT_EQ(CopyFile(ctx, "data\\users.dat", "copy.dat"), 2);
  EXPECT_FALSE(Exists("copy.dat"));
  Write("plain.dat", "bbs data");
  EXPECT_EQ(CopyFile(ctx, "plain.dat", "backup.dat"), 3);
  EXPECT_EQ(TempDir::ReadAt(temp_dir.Path() + "/root/secret"), "root only");
}

TEST_F(LinkRuleAsRoot, ADirectoryLinkOfTheBbsUserIsHeldToTheSameRule) {
  // game/data itself is the BBS user's link: to a directory of root's, then
  // to one of its own.
  Mkdir("root/data");
  Write("root/data/users.dat", "root's players");
  std::filesystem::remove_all(P("game/data"));
  Link(P("root/data"), "game/data", kBbs);
  ctx.cwd = P("game");
  struct Step {
    const char* what;
    std::function<void()> run;
  } const steps[] = {
      {"replace", [&] { ReplaceFileContents(ctx, "data\\users.dat", "data\\users.$$$", "written"); }},
      {"empty", [&] { DosFile::Open(ctx, "data\\users.dat", DosFile::Mode::kCreate); }},
      {"rewrite", [&] { DosFile::Open(ctx, "data\\users.dat", DosFile::Mode::kReadWrite); }},
      {"create", [&] { DosFile::Open(ctx, "data\\new.dat", DosFile::Mode::kCreate); }},
      {"work file", [&] { DosFile::Open(ctx, "data\\user.$$$", DosFile::Mode::kCreateNew); }},
      {"new by replacement", [&] { ReplaceFileContents(ctx, "data\\ibfem.dat", "data\\ibfem.$$$", "x"); }},
  };
  for (const Step& step : steps) {
    std::string report;
    EXPECT_EQ(ExitCode(step.run, &report), EACCES) << step.what << ": " << report;
    EXPECT_NE(report.find("a symbolic link of another user (4242)"), std::string::npos) << report;
  }
  ctx.cwd = temp_dir.Path();
  EXPECT_EQ(Read("root/data/users.dat"), "root's players");
  EXPECT_EQ(Names("root/data"), std::set<std::string>{"users.dat"});

  // Its own directory: followed, as it could write there itself.
  Mkdir("bbs/data");
  Write("bbs/data/users.dat", "bbs players");
  Own("bbs/data", kBbs);
  Own("bbs/data/users.dat", kBbs);
  std::filesystem::remove(P("game/data"));
  Link(P("bbs/data"), "game/data", kBbs);
  ctx.cwd = P("game");
  ForgetDirectoryListings();
  ReplaceFileContents(ctx, "data\\users.dat", "data\\users.$$$", "written");
  DosFile::Open(ctx, "data\\new.dat", DosFile::Mode::kCreate).Close();
  ctx.cwd = temp_dir.Path();
  EXPECT_EQ(Read("bbs/data/users.dat"), "written");
  EXPECT_EQ(Names("bbs/data"), (std::set<std::string>{"new.dat", "users.dat"}));
}

}  // namespace
}  // namespace zep
