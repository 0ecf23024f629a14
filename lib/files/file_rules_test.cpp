// The rules every file operation follows: case twins, symbolic links,
// owners and modes, special files, odd names, and the kept listings.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dir_listing.h"
#include "dos_file.h"
#include "dos_path.h"
#include "fault_file_system.h"
#include "file_ops.h"
#include "file_system.h"
#include "host/context.h"
#include "test_dir.h"

namespace zep {
namespace {

using FileRules = TestDir;

// lstat, so a symbolic link gives its own mode, not that of the file it leads to. A path that
// cannot be read gives 0, which equals none of the modes expected below.
mode_t ModeOf(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Both a spelling that one twin has exactly and one that neither has must end the program before
// anything is touched. op is the word expected in the message and follows the inner step that met
// the twins: a copy fails as "open" on its source and as "create" on its target.
TEST_F(FileRules, CaseTwinsStopEveryReadReplaceAndDeleteAndChangeNothing) {
  Mkdir("data");
  struct Case {
    const char* what;
    std::function<void()> step;
    const char* op;
  } cases[] = {
      {"read", [&] { DosFile::Open(ctx, "data\\users.dat", DosFile::Mode::kRead); }, "open"},
      {"try read", [&] { DosFile::TryOpen(ctx, "DATA\\Users.Dat", DosFile::Mode::kRead); }, "open"},
      {"rewrite", [&] { DosFile::Open(ctx, "data\\users.dat", DosFile::Mode::kReadWrite); }, "open"},
      {"create", [&] { DosFile::Open(ctx, "data\\users.dat", DosFile::Mode::kCreate); }, "create"},
      {"work file", [&] { DosFile::Open(ctx, "data\\users.dat", DosFile::Mode::kCreateNew); }, "create"},
      {"replace", [&] { ReplaceFileContents(ctx, "data\\users.dat", "data\\users.$$$", "new"); }, "replace"},
      {"delete", [&] { DeleteIfExists(ctx, "data\\users.dat"); }, "delete"},
      {"size", [&] { FileSizeOf(ctx, "data\\users.dat"); }, "read"},
      {"copy from", [&] { CopyFile(ctx, "data\\users.dat", "data\\users.old"); }, "open"},
      {"copy to", [&] { CopyFile(ctx, "data\\lounge.dat", "data\\USERS.dat"); }, "create"},
  };
  for (const auto& c : cases) {
    Write("data/USERS.DAT", "twelve accounts");
    Write("data/users.dat", "");
    Write("data/lounge.dat", "chat");
    std::string report;
    EXPECT_EQ(ExitCode(c.step, &report), ENOTUNIQ) << c.what;
    // The twins are named as they stand on disk, in byte order: capitals sort before small
    // letters, so USERS.DAT comes first. 76 is ENOTUNIQ on Linux.
    EXPECT_EQ(report, std::string("Run-time error: cannot ") + c.op +
                          " \"data/USERS.DAT\" and \"data/users.dat\": one name held by 2 files in "
                          "different letter case; nothing changed (error 76)")
        << c.what;
    // The exact set also shows that no users.$$$ or users.old is left behind by a refused replace
    // or copy.
    EXPECT_EQ(Names("data"), (std::set<std::string>{"USERS.DAT", "lounge.dat", "users.dat"})) << c.what;
    EXPECT_EQ(Read("data/USERS.DAT"), "twelve accounts") << c.what;
    EXPECT_EQ(Read("data/users.dat"), "") << c.what;
  }
  // Three of them: all named.
  Write("data/Users.Dat", "");
  std::string report;
  EXPECT_EQ(ExitCode([&] { DosFile::Open(ctx, "data\\users.dat", DosFile::Mode::kRead); }, &report),
            ENOTUNIQ);
  // With three names a comma parts the first two. Users.Dat comes second because S sorts before s.
  EXPECT_NE(report.find("\"data/USERS.DAT\", \"data/Users.Dat\" and \"data/users.dat\": one name held by 3"),
            std::string::npos)
      << report;
}

TEST_F(FileRules, OneEntryInAnotherCaseIsTheOneReplaced) {
  Mkdir("DATA");
  struct Case {
    const char* what;
    std::function<void()> step;
  } cases[] = {
      {"create", [&] {
         DosFile f = DosFile::Open(ctx, "data\\users.dat", DosFile::Mode::kCreate);
         f.Append("new", 3);
         f.Close();
       }},
      {"replace", [&] { ReplaceFileContents(ctx, "data\\users.dat", "data\\users.$$$", "new"); }},
      {"copy", [&] {
         Write("src", "new");
         ASSERT_EQ(CopyFile(ctx, "src", "data\\users.dat"), 0);
         std::remove(P("src").c_str());
       }},
  };
  for (const auto& c : cases) {
    for (const auto& n : Names("DATA")) std::remove(P("DATA/" + n).c_str());
    Write("DATA/USERS.DAT", "old");
    chmod(P("DATA/USERS.DAT").c_str(), 0604);
    c.step();
    EXPECT_EQ(Names("DATA"), std::set<std::string>{"users.dat"}) << c.what;
    EXPECT_EQ(Read("DATA/users.dat"), "new") << c.what;
    EXPECT_EQ(ModeOf(P("DATA/users.dat")), 0604u) << c.what;
  }
}

// Links wait at both work file names. Writing through either would overwrite outside/victim, so
// the link has to go and a new file take its name.
TEST_F(FileRules, WorkFilesAreCreatedNewAndNeverThroughAPlantedLink) {
  Mkdir("outside");
  Write("outside/victim", "keep me");
  Mkdir("data");
  Write("data/users.dat", "players");
  ASSERT_EQ(symlink(P("outside/victim").c_str(), P("data/users.$$$").c_str()), 0);
  ASSERT_EQ(symlink(P("outside/victim").c_str(), P("user.dat").c_str()), 0);

  ReplaceFileContents(ctx, "data\\users.dat", "data\\users.$$$", "new players");
  DosFile w = DosFile::Open(ctx, "user.dat", DosFile::Mode::kCreateNew);
  // lstat shows a link as 0777 on Linux, so 0600 also means the link is already gone.
  EXPECT_EQ(ModeOf(P("user.dat")), 0600u);  // owner-only while it is written
  w.Append("work", 4);
  w.Close();

  EXPECT_EQ(Read("outside/victim"), "keep me");
  EXPECT_EQ(Read("data/users.dat"), "new players");
  EXPECT_EQ(Read("user.dat"), "work");
  struct stat st;
  ASSERT_EQ(lstat(P("user.dat").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(Names("data"), std::set<std::string>{"users.dat"});
}

// The link belongs to the user running the test, so it is followed. A plain rename onto
// data/users.dat would put a regular file in the link's place and leave store/users.dat with its
// old contents.
TEST_F(FileRules, ADataFileKeptAsALinkIsReplacedAtItsEndWhenTheLinkIsTrusted) {
  Mkdir("store");
  Mkdir("data");
  Write("store/users.dat", "old");
  chmod(P("store/users.dat").c_str(), 0640);
  ASSERT_EQ(symlink(P("store/users.dat").c_str(), P("data/users.dat").c_str()), 0);

  ReplaceFileContents(ctx, "data\\users.dat", "data\\users.$$$", "new");

  struct stat st;
  ASSERT_EQ(lstat(P("data/users.dat").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(Read("store/users.dat"), "new");
  EXPECT_EQ(ModeOf(P("store/users.dat")), 0640u);
  EXPECT_EQ(Names("store"), std::set<std::string>{"users.dat"});
  EXPECT_EQ(Names("data"), std::set<std::string>{"users.dat"});
}

// SeeOwner changes the owner that is reported, not the one on disk, so a foreign link can be acted
// out without root rights.
TEST_F(FileRules, ALinkOfAnotherUserIsRefusedForEveryWrite) {
  Mkdir("outside");
  Mkdir("data");
  Write("outside/victim", "keep me");
  ASSERT_EQ(symlink(P("outside/victim").c_str(), P("data/users.dat").c_str()), 0);
  FaultFileSystem fs;
  ScopedFileSystem use(fs);
  // Another user made the link, and owns its directory too: that user could
  // not write the file the link leads to.
  const uid_t other = geteuid() + 1000;
  fs.SeeOwner(P("data/users.dat"), other, getegid());
  fs.SeeOwner(P("data"), other, getegid());
  struct Case {
    const char* what;
    std::function<void()> step;
    const char* op;
  } cases[] = {
      {"replace", [&] { ReplaceFileContents(ctx, "data\\users.dat", "data\\users.$$$", "x"); }, "replace"},
      {"create", [&] { DosFile::Open(ctx, "data\\users.dat", DosFile::Mode::kCreate); }, "create"},
      {"rewrite", [&] { DosFile::Open(ctx, "data\\users.dat", DosFile::Mode::kReadWrite); }, "open"},
  };
  for (const auto& c : cases) {
    std::string report;
    EXPECT_EQ(ExitCode(c.step, &report), EACCES) << c.what;
    EXPECT_EQ(report, std::string("Run-time error: cannot ") + c.op + " \"data/users.dat\": a symbolic link of another user (" +
                          std::to_string(other) + ") to a file that user may not write itself (error 13)")
        << c.what;
    EXPECT_EQ(Read("outside/victim"), "keep me") << c.what;
    EXPECT_EQ(Names("data"), std::set<std::string>{"users.dat"}) << c.what;
  }
  // The file at its end and that file's directory are the link owner's:
  // followed, as that user could have written the file itself.
  fs.SeeOwner(P("outside/victim"), other, getegid());
  fs.SeeOwner(P("outside"), other, getegid());
  // The same call as the refused one above; only the owners reported for the target and its
  // directory differ.
  ReplaceFileContents(ctx, "data\\users.dat", "data\\users.$$$", "x");
  EXPECT_EQ(Read("outside/victim"), "x");
}

// Until Close, a kCreateNew file counts as unfinished and its destructor takes it off the disk.
// After Close the destructor must leave the name alone.
TEST_F(FileRules, AWorkFileGivenUpGoesButNotAFileThatTookItsNameSince) {
  {
    DosFile w = DosFile::Open(ctx, "user.dat", DosFile::Mode::kCreateNew);
    w.Append("half", 4);
  }  // the program ended early
  EXPECT_FALSE(Exists("user.dat"));
  {
    DosFile w = DosFile::Open(ctx, "user.dat", DosFile::Mode::kCreateNew);
    w.Append("whole", 5);
    w.Close();
    // Moved into place by a step of its own; another run's work file of the
    // same name comes after.
    ASSERT_EQ(rename(P("user.dat").c_str(), P("users.dat").c_str()), 0);
    // w is still in scope, so its destructor runs with another file under its old name. A removal
    // by name alone would delete that file.
    Write("user.dat", "another run's");
  }
  EXPECT_EQ(Read("users.dat"), "whole");
  EXPECT_EQ(Read("user.dat"), "another run's");
}

// Run as root, the owner is really carried over; otherwise it cannot be, and exactly one notice
// must say so. The mode must survive either way.
TEST_F(FileRules, ReplacementsCarryModeAndOwnerOrSaySo) {
  Write("users.dat", "old");
  chmod(P("users.dat").c_str(), 0640);
  FaultFileSystem fs;
  ScopedFileSystem use(fs);
  const uid_t uid = 4242;
  const gid_t gid = 4243;
  if (RunningAsRoot()) {
    ASSERT_EQ(chown(P("users.dat").c_str(), uid, gid), 0);
  }
  fs.SeeOwner(P("users.dat"), uid, gid);  // for an unprivileged run, the same owner seen
  const size_t notices = FileNotices().size();
  {
    // FileReplacement is used directly so that the work file can be looked at before Commit, while
    // its owner alone may read it.
    FileReplacement r(ctx, "users.dat", "users.$$$");
    EXPECT_EQ(ModeOf(P("users.$$$")), 0600u);
    r.File().Append("new", 3);
    r.Commit();
  }
  EXPECT_EQ(Read("users.dat"), "new");
  EXPECT_EQ(ModeOf(P("users.dat")), 0640u);
  struct stat st;
  ASSERT_EQ(stat(P("users.dat").c_str(), &st), 0);
  if (RunningAsRoot()) {
    EXPECT_EQ(st.st_uid, uid);
    EXPECT_EQ(st.st_gid, gid);
    EXPECT_EQ(FileNotices().size(), notices);
  } else {
    ASSERT_EQ(FileNotices().size(), notices + 1);
    // rfind from position 0 is a prefix test; the reason that follows the owner is left open.
    EXPECT_EQ(FileNotices().back().rfind("Notice: \"users.dat\" is replaced, but its owner 4242:4243 could not be kept", 0), 0u)
        << FileNotices().back();
  }

  // Not permitted to give the file away: replaced all the same, with the notice.
  Write("other.dat", "old");
  fs.SeeOwner(P("other.dat"), uid, gid);
  // Failing the call by hand makes this part run alike for root and for other users.
  fs.FailAll(FileSystem::Call::kChown, EPERM);
  size_t before = FileNotices().size();
  ReplaceFileContents(ctx, "other.dat", "other.$$$", "new");
  EXPECT_EQ(Read("other.dat"), "new");
  EXPECT_TRUE(con.Reports().empty());  // nothing in the middle of the screen
  ASSERT_EQ(FileNotices().size(), before + 1);
  EXPECT_EQ(FileNotices().back(),
            "Notice: \"other.dat\" is replaced, but its owner 4242:4243 could not be kept: Operation not permitted");

  // A new file gets what a plain create gives.
  mode_t mask = umask(022);
  // With the mask at 022 a plain create's 0666 becomes 0644, not the work file's 0600. The mask
  // holds for the whole process, so it is put back at once.
  ReplaceFileContents(ctx, "fresh.dat", "fresh.$$$", "x");
  umask(mask);
  EXPECT_EQ(ModeOf(P("fresh.dat")), 0644u);
}

TEST_F(FileRules, OnlyRegularFilesAreOpenedAndNothingBlocks) {
  Mkdir("data");
  ASSERT_EQ(mkfifo(P("data/users.dat").c_str(), 0600), 0);
  for (auto mode : {DosFile::Mode::kRead, DosFile::Mode::kReadWrite, DosFile::Mode::kCreate}) {
    int error = 0;
    EXPECT_FALSE(DosFile::TryOpen(ctx, "data\\users.dat", mode, &error));
    EXPECT_EQ(error, EINVAL);
    std::string report;
    EXPECT_EQ(ExitCode([&] { DosFile::Open(ctx, "data\\users.dat", mode); }, &report), EINVAL);
    EXPECT_EQ(report.substr(report.find('"')), "\"data/users.dat\": not a regular file but a FIFO (error 22)");
  }
  EXPECT_EQ(CopyFile(ctx, "data\\users.dat", "copy"), 2);
  Write("src", "x");
  EXPECT_EQ(CopyFile(ctx, "src", "data\\users.dat"), 3);
  EXPECT_FALSE(DosFile::TryOpen(ctx, "/dev/null", DosFile::Mode::kReadWrite));
}

TEST_F(FileRules, NamesHoldingANulByteAreRefused) {
  Mkdir("data");
  Write("data/users.dat", "players");
  const std::string bad("data\\users.dat\0.bak", 19);
  DeleteIfExists(ctx, bad);
  EXPECT_FALSE(FileExists(ctx, bad));
  int error = 0;
  EXPECT_FALSE(DosFile::TryOpen(ctx, bad, DosFile::Mode::kCreate, &error));
  EXPECT_EQ(error, EINVAL);
  EXPECT_EQ(ExitCode([&] { ReplaceFileContents(ctx, bad, "data\\x.$$$", "y"); }), EINVAL);
  EXPECT_EQ(CopyFile(ctx, "data\\users.dat", bad), 3);
  DeleteTree(ctx, std::string("data\0x", 6));
  EXPECT_EQ(Read("data/users.dat"), "players");
  EXPECT_EQ(Names("data"), std::set<std::string>{"users.dat"});
}

// 70 levels below work lie beyond the depth DeleteTree accepts; three below work2 lie within it.
TEST_F(FileRules, DeleteTreeStopsAtADepthNoTreeOfOursReaches) {
  std::string deep = "work";
  for (int i = 0; i < 70; ++i) deep += "/d";
  Mkdir(deep);
  EXPECT_EQ(ExitCode([&] { DeleteTree(ctx, "work"); }), ELOOP);
  Mkdir("work2/a/b/c");
  DeleteTree(ctx, "work2");
  EXPECT_FALSE(Exists("work2"));
}

// A star in the pattern must act as a wildcard even where the name has a star too. For "*x" and
// "*ax", pairing the stars as equal characters leaves "x" against "ax" and fails; letting the star
// take "*a" leaves "x" against "x".
TEST_F(FileRules, AStarInAPatternMatchesAStarInAName) {
  EXPECT_TRUE(MatchesWildcard("*x", "*ax"));
  EXPECT_TRUE(MatchesWildcard("*.dat", "we*ird.dat"));
  EXPECT_TRUE(MatchesWildcard("a*", "a*"));
  EXPECT_FALSE(MatchesWildcard("*b", "*ba"));
  Write("we*ird.dat", "");
  Write("plain.dat", "");
  EXPECT_EQ(ListMatching(ctx.cwd, "*.DAT"), (std::vector<std::string>{"plain.dat", "we*ird.dat"}));
}

// The first look-up lists the directory. Later deletes, creates and replaces have to show in the
// kept listing, so the kList count stays at 1.
TEST_F(FileRules, ListingsAreReadOnceAndFollowOurOwnChanges) {
  Mkdir("data");
  for (int i = 0; i < 50; ++i) Write("data/NEWP." + std::to_string(i), "x");
  FaultFileSystem fs;
  // Declared after fs, so it is destroyed first and the former file system is back before fs goes.
  ScopedFileSystem use(fs);
  // Found in another case, deleted, created, replaced: the directory is read once.
  for (int i = 0; i < 50; ++i) {
    EXPECT_TRUE(FileExists(ctx, "data\\newp." + std::to_string(i)));
    DeleteIfExists(ctx, "data\\newp." + std::to_string(i));
    EXPECT_FALSE(FileExists(ctx, "data\\newp." + std::to_string(i)));
  }
  ReplaceFileContents(ctx, "data\\users.dat", "data\\users.$$$", "a");
  DosFile::Open(ctx, "data\\Lounge.Dat", DosFile::Mode::kCreate).Close();
  EXPECT_EQ(fs.Count(FileSystem::Call::kList), 1);
  EXPECT_EQ(Names("data"), (std::set<std::string>{"Lounge.Dat", "users.dat"}));
  // What our own steps did, the next look-ups see.
  EXPECT_TRUE(FileExists(ctx, "data\\LOUNGE.DAT"));
  EXPECT_EQ(ListMatching(P("data"), "*.*"), (std::vector<std::string>{"Lounge.Dat", "users.dat"}));
  // users.$$$ was the work file of the replace above. The listing must have lost it again, and the
  // miss must cost no further read.
  EXPECT_EQ(ExitCode([&] { DosFile::Open(ctx, "data\\users.$$$", DosFile::Mode::kRead); }), ENOENT);
  EXPECT_EQ(fs.Count(FileSystem::Call::kList), 1);
}

// A kept listing must not hide what happens outside this code: first a second spelling appears,
// then one of the two goes.
TEST_F(FileRules, TwinsMadeByAnotherProgramAreSeen) {
  Mkdir("data");
  Write("data/users.dat", "");
  ASSERT_TRUE(FileExists(ctx, "data\\users.dat"));  // the listing is kept now
  Write("data/USERS.DAT", "accounts");                 // another program writes
  std::string report;
  EXPECT_EQ(ExitCode([&] { DosFile::Open(ctx, "data\\users.dat", DosFile::Mode::kRead); }, &report),
            ENOTUNIQ);
  std::remove(P("data/users.dat").c_str());
  DosFile f = DosFile::Open(ctx, "data\\users.dat", DosFile::Mode::kRead);
  EXPECT_EQ(f.Path(), P("data/USERS.DAT"));
  // And after a child program every listing is read again.
  uint64_t reads = DirectoryReads();
  ForgetDirectoryListings();
  EXPECT_TRUE(FileExists(ctx, "data\\Users.Dat"));
  EXPECT_EQ(DirectoryReads(), reads + 1);
}

// A long-lived process looking into many directories keeps only a few
// listings, the ones looked into most lately, and every look-up stays right.
TEST_F(FileRules, KeptListingsStayFewAndRight) {
  constexpr int kDirs = 200;
  Write("data/users.dat", "");
  for (int i = 0; i < kDirs; ++i) Write("d" + std::to_string(i) + "/File." + std::to_string(i), "x");
  ForgetDirectoryListings();
  const uint64_t reads = DirectoryReads();
  for (int i = 0; i < kDirs; ++i) {
    const std::string dir = "d" + std::to_string(i);
    EXPECT_TRUE(FileExists(ctx, dir + "\\FILE." + std::to_string(i))) << dir;
    // The next number up belongs, if anywhere, to the next directory, so listings mixed up between
    // directories would show here.
    EXPECT_FALSE(FileExists(ctx, dir + "\\FILE." + std::to_string(i + 1))) << dir;
    // The directory looked into between all the others stays kept.
    EXPECT_TRUE(FileExists(ctx, "data\\Users.Dat")) << dir;
    EXPECT_LE(KeptDirectoryListingCount(), kKeptDirectoryListings) << dir;
  }
  // With a limit of 200 or more nothing need have been dropped, and the checks below would prove
  // little.
  EXPECT_LT(KeptDirectoryListingCount(), static_cast<size_t>(kDirs));
  // One read for each of the 200 directories and one for data make 201. Dropping the listing of
  // data even once would raise the count.
  EXPECT_EQ(DirectoryReads(), reads + kDirs + 1);

  // A directory whose listing was dropped is read again when looked into,
  // and shows what changed meanwhile, by our own steps or another program's.
  DeleteIfExists(ctx, "d0\\file.0");
  Write("d1/FILE.1", "a twin");
  Write("d2/new.2", "y");
  EXPECT_FALSE(FileExists(ctx, "d0\\file.0"));
  // d1 now holds File.1 and FILE.1; a listing from before the second write would miss the twin.
  EXPECT_EQ(ExitCode([&] { DosFile::Open(ctx, "d1\\file.1", DosFile::Mode::kRead); }), ENOTUNIQ);
  EXPECT_EQ(ListMatching(P("d2"), "*.*"), (std::vector<std::string>{"File.2", "new.2"}));
  EXPECT_TRUE(FileExists(ctx, "d199\\file.199"));
  EXPECT_LE(KeptDirectoryListingCount(), kKeptDirectoryListings);
}

}  // namespace
}  // namespace zep
