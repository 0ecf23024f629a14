/*
 * Checks how DOS names become host paths, how wildcards match and how look-ups treat names that
 * differ only in letter case. The first two tests are tables of pure string cases and create no
 * entries. The others share the TestDir fixture: each makes its own files and directories, then
 * compares the paths found with the case used on disk, so they need a file system that keeps case
 * twins apart.
 */
#include "dos_path.h"

#include <gtest/gtest.h>

#include "test_dir.h"

namespace zep {
namespace {

TEST(HostPath, SeparatorsDrivesAndRelativeNames) {
  TestConsole con;
  VirtualClock clock;
  Context ctx{.con = con, .clock = clock, .cwd = "/bbs/zep"};
  struct Case {
    const char* dos;
    const char* host;
  } cases[] = {
      {"site.dat", "/bbs/zep/site.dat"},
      {"data\\users.dat", "/bbs/zep/data/users.dat"},
      {".\\netmail\\", "/bbs/zep/netmail"},
      {"C:\\FD\\NETMAIL\\", "/FD/NETMAIL"},
      {"d:/Fd//Inbound", "/Fd/Inbound"},
      {"z:", "/"},
      {"\\", "/"},
      {"/srv/zep/data", "/srv/zep/data"},
      {"", "/bbs/zep"},
      {"/srv/zep/data\\hack.dat", "/srv/zep/data/hack.dat"},
      {"..\\other", "/bbs/zep/../other"},
  };
  for (const auto& c : cases) EXPECT_EQ(HostPath(ctx, c.dos), c.host) << c.dos;
}

TEST(MatchesWildcard, DosPatterns) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "README", true},
      {"*.*", "a.b.c", true},
      {"*.*", ".hidden", true},
      {"*.MSG", "12.msg", true},
      {"*.MSG", "12.MSG", true},
      {"*.MSG", "12.msg.bak", false},
      {"*.MSG", "MSG", false},
      {"?.MSG", "1.MSG", true},
      {"?.MSG", "12.MSG", false},
      {"USERS?.DAT", "users0.dat", true},
      {"users?.dat", "users.dat", false},
      {"site.*", "SITE", true},
      {"site.*", "site.dat", true},
      {"site.*", "sites.dat", false},
      {"*", "anything.at.all", true},
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},
      {"SITE.DAT", "site.dat", true},
      {"SITE.DAT", "site.da", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
  }
}

using DosPath = TestDir;

TEST_F(DosPath, FindsNamesInAnyLetterCaseComponentByComponent) {
  Mkdir("DATA");
  Write("DATA/USERS0.DAT", "u");
  Write("SITE.DAT", "s");
  EXPECT_EQ(FindEntry(P("site.dat")), P("SITE.DAT"));
  EXPECT_EQ(FindEntry(P("data/users0.dat")), P("DATA/USERS0.DAT"));
  EXPECT_EQ(FindEntry(P("Data/Users0.Dat/")), P("DATA/USERS0.DAT"));
  EXPECT_EQ(FindEntry(P("data")), P("DATA"));
  EXPECT_FALSE(FindEntry(P("data/users1.dat")));
  EXPECT_FALSE(FindEntry(P("site.dat/x")));
  // The exact name wins over a twin; among twins the choice is stable.
  Write("site.dat", "exact");
  Write("Site.Dat", "other");
  EXPECT_EQ(FindEntry(P("site.dat")), P("site.dat"));
  // No exact name exists here, so byte order decides: capitals sort before small letters, which
  // puts SITE.DAT ahead of Site.Dat and site.dat.
  EXPECT_EQ(FindEntry(P("sITE.dAT")), P("SITE.DAT"));
}

TEST_F(DosPath, CreatesInTheWrittenCaseInsideTheDirectoryAsOnDisk) {
  Mkdir("DATA");
  Write("DATA/USERS.DAT", "old");
  Write("DATA/Users.dat", "older");
  Mkdir("DATA/users.DAT");  // a directory twin is never removed
  std::string path = PathToCreate(P("data/users.dat"));
  EXPECT_EQ(path, P("DATA/users.dat"));
  Write("DATA/users.dat", "new");
  // The path ends in users.dat, so USERS.DAT and Users.dat go, while the file just written and the
  // directory users.DAT stay.
  RemoveCaseTwins(path);
  EXPECT_EQ(Names("DATA"), (std::set<std::string>{"users.dat", "users.DAT"}));
  EXPECT_EQ(Read("DATA/users.dat"), "new");
  // A missing directory is left to the create to report.
  EXPECT_EQ(PathToCreate(P("nodir/x.dat")), P("nodir/x.dat"));
}

TEST_F(DosPath, ListsAPatternWithItsDirectory) {
  Mkdir("NetMail");
  Write("NetMail/2.MSG", "");
  Write("NetMail/1.msg", "");
  Write("NetMail/note.txt", "");
  Mkdir("NetMail/3.MSG");
  EXPECT_EQ(ListMatching(P("netmail"), "*.msg"),
            (std::vector<std::string>{"1.msg", "2.MSG", "3.MSG"}));
  EXPECT_EQ(ListPattern(ctx, "netmail\\*.MSG"),
            (std::vector<std::string>{P("NetMail/1.msg"), P("NetMail/2.MSG"), P("NetMail/3.MSG")}));
  // A pattern without a wildcard still matches in any letter case and gives the name as it is on
  // disk.
  EXPECT_EQ(ListPattern(ctx, "NETMAIL\\NOTE.TXT"),
            (std::vector<std::string>{P("NetMail/note.txt")}));
  EXPECT_TRUE(ListPattern(ctx, "missing\\*.*").empty());
  EXPECT_EQ(ListMatching(P("netmail"), "*.*").size(), 4u);  // "." and ".." never
}

TEST_F(DosPath, GameSubdirUsesTheCaseOnDisk) {
  Mkdir("DATA");
  EXPECT_EQ(GameSubdir(ctx, "data"), P("DATA/"));
  EXPECT_EQ(GameSubdir(ctx, "ansi"), P("ansi/"));
}

}  // namespace
}  // namespace zep
