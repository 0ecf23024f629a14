// Root runs the built programs in a game directory that the BBS user owns
// (here nobody, uid 65534): each does its whole job as that user, so the
// directories and paths that user controls (directory links, IBBS.CFG,
// dpath.dat, hard links) lead root nowhere that user could not go, and every
// file made is that user's. The tests need root; without it they are
// skipped.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "records/player_record.h"
#include "records/site_record.h"
#include "support/game_dir.h"
#include "support/run_piped.h"

namespace zep {
namespace {

namespace fs = std::filesystem;
using e2e::BinaryPath;
using e2e::TempDir;

constexpr uid_t kBbs = 65534;
constexpr gid_t kBbsGroup = 65534;
const std::string kSecret = "root only: the sysop's own letters";

std::string Player(int seed, uint8_t active) {
  PlayerRecord r;
  for (size_t i = 0; i < PlayerRecord::kSize; ++i) r.bytes[i] = static_cast<uint8_t>(i * 7 + seed);
  r.SetName("Player " + std::to_string(seed));
  r.SetActive(active);
  return std::string(reinterpret_cast<const char*>(r.data()), PlayerRecord::kSize);
}

std::string Sites(int n) {
  std::string out;
  for (int k = 0; k < n; ++k) {
    SiteRecord s;
    s.SetBbsName("Board " + std::to_string(k));
    s.SetNodeNumber("66:100/" + std::to_string(k));
    out.append(reinterpret_cast<const char*>(s.data()), SiteRecord::kSize);
  }
  return out;
}

// Every entry under dir: its kind, bytes, mode and owner, links not followed.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> all;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    struct stat st {};
    lstat(e.path().c_str(), &st);
    std::string what = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + ":" +
                       std::to_string(st.st_gid);
    if (S_ISREG(st.st_mode)) what += " " + TempDir::ReadAt(e.path().string());
    all[fs::relative(e.path(), dir).string()] = what;
  }
  return all;
}

// Whether any regular file under dir, other than a second name of a file
// under `besides`, holds these bytes.
bool AnyFileHolds(const std::string& dir, const std::string& bytes, const std::string& besides) {
  std::set<std::pair<dev_t, ino_t>> skip;
  for (const auto& e : fs::recursive_directory_iterator(besides)) {
    struct stat st {};
    if (lstat(e.path().c_str(), &st) == 0) skip.insert({st.st_dev, st.st_ino});
  }
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    struct stat st {};
    if (lstat(e.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || skip.count({st.st_dev, st.st_ino})) continue;
    if (TempDir::ReadAt(e.path().string()).find(bytes) != std::string::npos) return true;
  }
  return false;
}

uid_t OwnerOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st.st_uid;
}

void GiveTree(const std::string& dir, uid_t uid, gid_t gid) {
  ASSERT_EQ(lchown(dir.c_str(), uid, gid), 0);
  for (const auto& e : fs::recursive_directory_iterator(dir)) ASSERT_EQ(lchown(e.path().c_str(), uid, gid), 0);
}

// Whether the BBS user may run the built programs where they are.
bool BbsUserReaches(const std::string& program) {
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setresgid(kBbsGroup, kBbsGroup, kBbsGroup) != 0 ||
        setresuid(kBbs, kBbs, kBbs) != 0) {
      _exit(2);
    }
    _exit(access(program.c_str(), X_OK) == 0 ? 0 : 1);
  }
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A game directory of the BBS user beside a directory of root's that only
// root may enter (root's files: a letter, a player file, a ZIP archive).
class RootAsOwner : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: root runs the programs in a directory of another user";
    if (!BbsUserReaches(BinaryPath("pkzip")))
      GTEST_SKIP() << "the user 65534 cannot run the built programs where they are";
    e2e::SetUpGame(game);
    TempDir::MkdirAt(game.File("net"));
    const std::string g = game.Path();
    game.Write("IBBS.CFG", "66:100/1\r\n66:100/0\r\nZUZAZOD & IVIVU\r\n" + g + "/net\r\nNone\r\n" + g +
                               "/infiles/\r\n" + g + "/outfiles/\r\n" + g + "/outzip/\r\n" + g + "/inzip/\r\n");
    game.Write("site.dat", Sites(3));
    // An archive another board sent, waiting in inzip.
    TempDir pack("zep-owner-pack");
    pack.Write("ghetto2.dat", std::string(2656, 'h'));
    e2e::RunOptions here;
    here.cwd = pack.Path();
    ASSERT_EQ(e2e::RunPiped({BinaryPath("pkzip"), "-ex", pack.File("661002"), pack.Path() + "/*.*"}, here).exit_code,
              0);
    received = pack.Read("661002.ZIP");
    ASSERT_FALSE(received.empty());
    GiveTree(g, kBbs, kBbsGroup);

    ResetRoot();
  }

  // Root's directory with root's files as they are at the start.
  void ResetRoot() {
    for (const auto& e : fs::directory_iterator(root.Path())) fs::remove_all(e.path());
    ASSERT_EQ(chmod(root.Path().c_str(), 0700), 0);
    root.Write("letters.txt", kSecret);
    root.Write("users.dat", Player(1, 1) + Player(2, 0));
    std::string ghetto(2656, 'g');
    ghetto.replace(0, 5, std::string("\x01\x03" "Abc", 5));  // in use, named "Abc"
    root.Write("ghetto.dat", ghetto);
    // An archive of root's, such as IN would unpack and delete.
    root.Write("pack/treasure.txt", kSecret);
    e2e::RunOptions here;
    here.cwd = root.Path();
    ASSERT_EQ(e2e::RunPiped({BinaryPath("pkzip"), "-ex", root.File("661000"), root.File("pack") + "/*.*"}, here)
                  .exit_code,
              0);
    ASSERT_TRUE(root.Exists("661000.ZIP"));
    fs::remove_all(root.File("pack"));
    for (const auto& e : fs::directory_iterator(root.Path())) ASSERT_EQ(chmod(e.path().c_str(), 0600), 0);
    root_before = Snapshot(root.Path());
  }

  e2e::RunResult Run(const std::vector<std::string>& args, const std::string& input = "") {
    e2e::RunOptions options;
    options.cwd = game.Path();
    options.input = input;
    const std::string bin = fs::path(BinaryPath("pkzip")).parent_path().string();
    options.env = {"PATH=" + bin + ":/usr/bin:/bin", "ZEP_LOCK_WAIT=0"};
    std::vector<std::string> argv = args;
    argv[0] = BinaryPath(args[0]);
    return e2e::RunPiped(argv, options);
  }

  // A name of the game directory made a link of the BBS user to `to`.
  void LinkAs(const std::string& name, const std::string& to) {
    fs::remove_all(game.File(name));
    ASSERT_EQ(symlink(to.c_str(), game.File(name).c_str()), 0);
    ASSERT_EQ(lchown(game.File(name).c_str(), kBbs, kBbsGroup), 0);
  }

  // Root's files as they were, and none of root's bytes in the game.
  void ExpectRootUntouched() {
    EXPECT_EQ(Snapshot(root.Path()), root_before);
    EXPECT_FALSE(AnyFileHolds(game.Path(), kSecret, root.Path()));
  }

  std::string received;  // the archive of another board
  TempDir game{"zep-owner-game"};
  TempDir root{"zep-owner-root"};
  std::map<std::string, std::string> root_before;
};

TEST_F(RootAsOwner, TheBbsUsersDirectoriesAndPathsLeadRootNowhereThatUserCouldNotGo) {
  const std::string g = game.Path(), r = root.Path();
  const std::string cfg = TempDir::ReadAt(game.File("IBBS.CFG"));
  auto with_line = [&](int line, const std::string& value) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < cfg.size();) {
      const size_t end = cfg.find("\r\n", at);
      lines.push_back(cfg.substr(at, end - at));
      at = end + 2;
    }
    lines[static_cast<size_t>(line - 1)] = value;
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    game.Write("IBBS.CFG", out);
    ASSERT_EQ(lchown(game.File("IBBS.CFG").c_str(), kBbs, kBbsGroup), 0);
  };
  struct Case {
    const char* what;
    std::function<void()> plant;
    const char* mode;
  } const cases[] = {
      {"outfiles a link to root's directory", [&] { LinkAs("outfiles", r); }, "OUT"},
      {"IBBS.CFG line 7 naming root's directory", [&] { with_line(7, r + "/"); }, "OUT"},
      {"outzip a link to root's directory", [&] { LinkAs("outzip", r); }, "OUT"},
      {"IBBS.CFG line 8 naming root's directory", [&] { with_line(8, r + "/"); }, "OUT"},
      {"inzip a link to root's directory", [&] { LinkAs("inzip", r); }, "LIN"},
      {"IBBS.CFG line 9 naming root's directory", [&] { with_line(9, r + "/"); }, "LIN"},
      {"infiles a link to root's directory", [&] { LinkAs("infiles", r); }, "LIN"},
      {"IBBS.CFG line 6 naming root's directory", [&] { with_line(6, r + "/"); }, "LIN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetRoot();
    game.Write("outfiles/users1.dat", Player(5, 1));
    game.Write("inzip/661002.Z10", received);
    GiveTree(g, kBbs, kBbsGroup);
    c.plant();
    const auto run = Run({"zepibbs", c.mode});
    (void)run;  // refused or not, what counts is what it did
    ExpectRootUntouched();
    // Back to the game as it was.
    for (const char* d : {"outfiles", "outzip", "inzip", "infiles", "net"}) {
      fs::remove_all(game.File(d));
      fs::create_directories(game.File(d));
    }
    game.Write("IBBS.CFG", cfg);
  }
}

TEST_F(RootAsOwner, ADataPathOfTheBbsUserLeadsRootNowhereThatUserCouldNotGo) {
  game.Write("dpath.dat", root.Path() + "\r\n");
  GiveTree(game.Path(), kBbs, kBbsGroup);
  std::string down15;
  for (int i = 0; i < 15; ++i) down15 += "\033[B";
  struct Case {
    const char* what;
    std::vector<std::string> run;
    std::string input;
  } const cases[] = {
      // The README's score reset: Down 4 times, Enter, Y, a key, Esc.
      {"the score reset", {"zepcfg"}, "\033[B\033[B\033[B\033[B\nY \033"},
      // The gangster editor (entry 16): Edit, the name cleared and typed,
      // Enter on the other fields, saved; Esc twice.
      {"the gangster editor",
       {"zepcfg"},
       down15 + "\nE" + std::string(60, '\x7f') + "Nobody" + std::string(15, '\r') + "y\033\033"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetRoot();
    const auto r = Run(c.run, c.input);
    if (std::string(c.what) == "the score reset") {
      EXPECT_THAT(r.out, ::testing::HasSubstr("could not access file: " + root.Path() + "/users.dat"));
    }
    ExpectRootUntouched();
  }
}

// The BBS user cannot make a hard link to a file of root's unless
// fs.protected_hardlinks is 0; root makes it here, which leaves the game
// directory as that user would.
TEST_F(RootAsOwner, AHardLinkToARootOnlyFileIsNeitherReadNorWritten) {
  const std::string target = root.File("letters.txt");
  struct Case {
    const char* what;
    const char* name;
    std::vector<std::string> run;
    std::string input;
  } const cases[] = {
      {"the pack", "data/users.dat", {"dremmick"}, ""},
      {"the score reset", "data/users.dat", {"zepcfg"}, "\033[B\033[B\033[B\033[B\nY \033"},
      {"OUT", "outfiles/users1.dat", {"zepibbs", "OUT"}, ""},
      {"the gangster list", "data/ghetto.dat", {"npcgen"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetRoot();
    fs::remove(game.File(c.name));
    ASSERT_EQ(link(target.c_str(), game.File(c.name).c_str()), 0);
    Run(c.run, c.input);
    ExpectRootUntouched();
    fs::remove(game.File(c.name));
  }
}

TEST_F(RootAsOwner, EveryFileMadeIsTheBbsUsersAndTheChildrenWorkAsItToo) {
  game.Write("data/users.dat", Player(1, 1) + Player(2, 0));
  game.Write("infiles/users2.dat", Player(3, 1));
  for (const char* list : {"names.txt", "weapons.txt", "phrases.txt"}) {
    std::string lines;
    for (int i = 0; i < 140; ++i) lines += std::string(list, 4) + std::to_string(i) + "\r\n";
    game.Write(list, lines);
  }
  game.Write("outfiles/ghetto1.dat", std::string(2656, 'g'));
  GiveTree(game.Path(), kBbs, kBbsGroup);
  struct Case {
    std::vector<std::string> run;
    std::vector<std::string> made;
    std::vector<std::string> gone;
  } const cases[] = {
      // onnowfix runs the pack, which makes users.old.
      {{"onnowfix"}, {"data/users.old", "data/users.dat"}, {}},
      {{"zepibbs", "LIN"}, {"data/users2.dat"}, {"infiles/users2.dat"}},
      {{"npcgen"}, {"data/ghetto.dat"}, {}},
      {{"lgrank"}, {"ansi/ibtops.ans"}, {}},
      // pkzip, run by OUT, makes the archive.
      {{"zepibbs", "OUT"}, {}, {"outfiles/ghetto1.dat"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.run[0] + (c.run.size() > 1 ? " " + c.run[1] : ""));
    const auto r = Run(c.run);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    for (const auto& name : c.made) {
      ASSERT_TRUE(game.Exists(name)) << name;
      EXPECT_EQ(OwnerOf(game.File(name)), kBbs) << name;
    }
    for (const auto& name : c.gone) EXPECT_FALSE(game.Exists(name)) << name;
  }
  for (const auto& e : fs::recursive_directory_iterator(game.Path())) {
    EXPECT_EQ(OwnerOf(e.path().string()), kBbs) << e.path();
  }
}

TEST_F(RootAsOwner, InADirectoryOfRootsRootStaysRoot) {
  TempDir own("zep-owner-roots");
  own.Write("data/users.dat", Player(1, 1) + Player(2, 0));
  e2e::RunOptions options;
  options.cwd = own.Path();
  const auto r = e2e::RunPiped({BinaryPath("dremmick")}, options);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(OwnerOf(own.File("data/users.old")), 0u);
}

// A pack refused for a planted users.dat link changes nothing first: the
// backup is kept as it was. The link leads to a file of root's that everyone
// may read, in a directory of root's; in the BBS user's game directory the
// run works as that user, in root's it is the link rule that refuses.
TEST_F(RootAsOwner, ARefusedPackKeepsTheBackupAsItWas) {
  TempDir open_dir("zep-owner-open");
  ASSERT_EQ(chmod(open_dir.Path().c_str(), 0755), 0);
  open_dir.Write("users.dat", Player(7, 1) + Player(8, 0));
  ASSERT_EQ(chmod(open_dir.File("users.dat").c_str(), 0644), 0);
  const auto open_before = Snapshot(open_dir.Path());

  TempDir roots("zep-owner-roots");
  ASSERT_EQ(chmod(roots.Path().c_str(), 0755), 0);
  roots.Mkdir("data");
  ASSERT_EQ(chown(roots.File("data").c_str(), kBbs, kBbsGroup), 0);
  for (const std::string& dir : {game.Path(), roots.Path()}) {
    SCOPED_TRACE(dir == game.Path() ? "the BBS user's game directory" : "root's game directory");
    const std::string data = dir + "/data";
    TempDir::WriteAt(data + "/users.old", "the last backup");
    ASSERT_EQ(lchown((data + "/users.old").c_str(), kBbs, kBbsGroup), 0);
    fs::remove(data + "/users.dat");
    ASSERT_EQ(symlink(open_dir.File("users.dat").c_str(), (data + "/users.dat").c_str()), 0);
    ASSERT_EQ(lchown((data + "/users.dat").c_str(), kBbs, kBbsGroup), 0);
    e2e::RunOptions options;
    options.cwd = dir;
    const auto r = e2e::RunPiped({BinaryPath("dremmick")}, options);
    EXPECT_EQ(r.exit_code, 13) << r.out << r.err;
    EXPECT_TRUE(TempDir::ReadAt(data + "/users.old") == "the last backup");
    EXPECT_EQ(OwnerOf(data + "/users.old"), kBbs);
    EXPECT_EQ(Snapshot(open_dir.Path()), open_before);
    EXPECT_FALSE(TempDir::ExistsAt(dir + "/user.dat"));
  }
}

TEST(OwnerHelp, EveryProgramsHelpSaysItWorksAsTheOwner) {
  for (const char* tool : {"dremmick", "plyrupg", "onnowfix", "lgrank", "npcgen", "zepcfg", "viewer", "ddsetup",
                           "zepibbs", "pkzip", "pkunzip"}) {
    const auto help = e2e::RunPiped({BinaryPath(tool), "--help"});
    EXPECT_EQ(help.exit_code, 0) << tool;
    EXPECT_THAT(help.out,
                ::testing::HasSubstr("\nRun by root in a game directory another user owns, it works as that user.\n"))
        << tool;
  }
}

}  // namespace
}  // namespace zep
