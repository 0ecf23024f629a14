#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "archivers.h"
#include "files/test_dir.h"
#include "zip_test_util.h"

namespace zep {
namespace {

using ::testing::HasSubstr;
using ziptest::Q;
using ziptest::RawEntry;
using ziptest::RawZip;
using ziptest::Sh;

constexpr uint32_t kUnixFile = 0100644u << 16, kUnixLink = 0120777u << 16,
                   kUnixDir = 0040755u << 16, kUnixCharDevice = 0020644u << 16;

// Each test unpacks into game/infiles; "outside" is the directory that
// holds game/, where nothing may ever appear.
class PkunzipTest : public TestDir {
 protected:
  PkunzipTest() {
    Mkdir("game/infiles");
    Mkdir("game/inzip");
  }
  // Runs a program with game/ as the current directory.
  int InGame(std::vector<std::string> args, const std::function<int()>& program) {
    std::string top = ctx.cwd;
    ctx.cwd = P("game");
    ctx.args = std::move(args);
    int code = program();
    ctx.cwd = top;
    return code;
  }
  int Unzip(std::vector<std::string> args, const UnpackLimits& limits = kUnpackLimits) {
    return InGame(std::move(args), [&] { return PkunzipWithLimits(ctx, limits); });
  }
  int UnzipRaw(const std::vector<RawEntry>& entries, const UnpackLimits& limits = kUnpackLimits) {
    Write("game/inzip/hostile.zip", RawZip(entries));
    return Unzip({"-E", "-O", P("game") + "\\inzip\\hostile.zip", P("game") + "\\infiles\\"},
                 limits);
  }
  std::set<std::string> Infiles() const { return Names("game/infiles"); }
  std::set<std::string> Outside() const { return Names("."); }
};

TEST_F(PkunzipTest, UnpacksInfoZipArchivesWithDosUpperCaseNames) {
  Mkdir("dos");
  Write("dos/USERS3.DAT", std::string(3374 * 3, 'u'));
  Write("dos/GHETTO3.DAT", std::string(2656, '\0') + "end");
  Write("dos/SITE.DAT", std::string(376, 'S'));
  ASSERT_EQ(Sh("cd " + Q(P("dos")) + " && zip -q -9 ../game/inzip/DOSBOARD.ZIP USERS3.DAT "
               "GHETTO3.DAT SITE.DAT"),
            0);
  Write("game/infiles/users3.dat", "older copy under a lower-case name");

  EXPECT_EQ(Unzip({"-E", "-O", "inzip\\dosboard.zip", "infiles\\"}), 0);
  EXPECT_EQ(Infiles(), (std::set<std::string>{"USERS3.DAT", "GHETTO3.DAT", "SITE.DAT"}));
  for (const char* name : {"USERS3.DAT", "GHETTO3.DAT", "SITE.DAT"}) {
    EXPECT_EQ(Read(std::string("game/infiles/") + name), Read(std::string("dos/") + name));
  }
  // The second form, as the upgrade batch runs it; the default target is here.
  EXPECT_EQ(Unzip({"-o", "inzip/DOSBOARD"}), 0);
  EXPECT_TRUE(Exists("game/SITE.DAT"));
}

TEST_F(PkunzipTest, RoundTripsOurOwnArchivesAndKeepsTheirDates) {
  Mkdir("game/outfiles");
  std::string bytes;
  for (int i = 0; i < 256 * 40; ++i) bytes += static_cast<char>(i * 7 % 251);
  Write("game/outfiles/ghetto0.dat", bytes);
  Write("game/outfiles/site.dat", std::string(376 * 4, '\xFE'));
  Mkdir("game/outzip");
  ASSERT_EQ(InGame({"-EX", "outzip/661000", "outfiles/*.*"}, [&] { return Pkzip(ctx); }), 0);
  struct stat src;
  ASSERT_EQ(stat(P("game/outfiles/ghetto0.dat").c_str(), &src), 0);

  EXPECT_EQ(Unzip({"-t", "outzip/661000.ZIP"}), 0);
  EXPECT_TRUE(Infiles().empty()) << "testing writes nothing";
  EXPECT_EQ(Unzip({"-E", "-O", "outzip/661000.ZIP", "infiles"}), 0);
  EXPECT_EQ(Read("game/infiles/ghetto0.dat"), bytes);
  EXPECT_EQ(Read("game/infiles/site.dat"), std::string(376 * 4, '\xFE'));
  struct stat got;
  ASSERT_EQ(stat(P("game/infiles/ghetto0.dat").c_str(), &got), 0);
  EXPECT_LE(std::abs(got.st_mtime - src.st_mtime), 2) << "DOS time has two-second steps";
  EXPECT_EQ(Infiles().size(), 2u) << "no work file left";
}

TEST_F(PkunzipTest, WithoutOverwriteAFileThatIsThereStays) {
  Write("game/infiles/SITE.DAT", "mine");
  EXPECT_EQ(UnzipRaw({{.name = "site.dat", .data = "theirs"}, {.name = "new.dat", .data = "n"}}),
            0);  // UnzipRaw overwrites
  EXPECT_EQ(Infiles(), (std::set<std::string>{"site.dat", "new.dat"}));
  Write("game/infiles/site.dat", "mine");
  EXPECT_EQ(Unzip({"inzip/hostile.zip", "infiles"}), kUnzipRefused);
  EXPECT_EQ(Read("game/infiles/site.dat"), "mine");
  EXPECT_THAT(con.AllText(), HasSubstr("exists"));
}

TEST_F(PkunzipTest, DamagedMissingAndUnreadableArchivesGiveALineAndTheirCode) {
  std::string good = RawZip({{.name = "a.dat", .data = std::string(5000, 'a')}});
  struct Case {
    const char* what;
    std::string bytes;
    int code;
  } cases[] = {
      {"not a zip", "this is no archive at all", kUnzipDamaged},
      {"empty file", "", kUnzipDamaged},
      {"cut short", good.substr(0, good.size() / 2), kUnzipDamaged},
      {"bad crc", good, kUnzipDamaged},
  };
  cases[3].bytes[40] ^= 0x55;  // inside the compressed data
  for (const auto& c : cases) {
    Write("game/inzip/x.zip", c.bytes);
    size_t lines = con.Transcript().size();
    EXPECT_EQ(Unzip({"-E", "-O", "inzip/x.zip", "infiles"}), c.code) << c.what;
    EXPECT_TRUE(Infiles().empty()) << c.what << ": nothing half-written";
    (void)lines;
  }
  EXPECT_THAT(con.AllText(), HasSubstr("not a ZIP archive or damaged"));
  EXPECT_EQ(Unzip({"-o", "inzip/none.zip", "infiles"}), kUnzipNotFound);
  EXPECT_EQ(Unzip({"-o", "inzip/x.zip", "nowhere"}), kUnzipNoTarget);
  EXPECT_EQ(Unzip({"-o"}), kUnzipBadCommand);
  EXPECT_EQ(Unzip({"-x", "inzip/x.zip"}), kUnzipBadCommand);
  if (!RunningAsRoot()) {
    Write("game/inzip/x.zip", good);
    chmod(P("game/inzip/x.zip").c_str(), 0);
    EXPECT_EQ(Unzip({"-o", "inzip/x.zip", "infiles"}), kUnzipNotFound);
  }
}

TEST_F(PkunzipTest, HostileNamesLandInsideUnderTheirLastComponentOrAreRefused) {
  int code = UnzipRaw({
      {.name = "../../zipslip.txt", .data = "slip"},
      {.name = "..\\..\\dosslip.txt", .data = "dos slip"},
      {.name = P("absolute.txt"), .data = "absolute"},
      {.name = "C:\\AUTOEXEC.BAT", .data = "drive"},
      {.name = "subdir/", .data = "", .deflate = false, .external = 0x10},
      {.name = "..", .data = "dots"},
      {.name = "", .data = "nameless"},
      {.name = "fine.dat", .data = "fine"},
  });
  EXPECT_EQ(code, kUnzipRefused);
  EXPECT_EQ(Infiles(), (std::set<std::string>{"zipslip.txt", "dosslip.txt", "absolute.txt",
                                               "AUTOEXEC.BAT", "fine.dat"}));
  EXPECT_EQ(Read("game/infiles/zipslip.txt"), "slip");
  EXPECT_EQ(Outside(), (std::set<std::string>{"game"}));
  EXPECT_EQ(Names("game"), (std::set<std::string>{"infiles", "inzip"}));
  EXPECT_THAT(con.AllText(), HasSubstr("Refused: subdir/ (a directory)"));
  EXPECT_THAT(con.AllText(), HasSubstr("Refused: .. (no usable file name)"));
}

TEST_F(PkunzipTest, LinksDevicesAndDirectoriesAreNeverCreated) {
  int code = UnzipRaw({
      {.name = "link", .data = "/etc/passwd", .deflate = false, .made_by_host = 3,
       .external = kUnixLink},
      {.name = "dev", .data = "", .made_by_host = 3, .external = kUnixCharDevice},
      {.name = "dir", .data = "", .made_by_host = 3, .external = kUnixDir},
      {.name = "plain", .data = "p", .made_by_host = 3, .external = kUnixFile},
  });
  EXPECT_EQ(code, kUnzipRefused);
  EXPECT_EQ(Infiles(), (std::set<std::string>{"plain"}));
  EXPECT_THAT(con.AllText(), HasSubstr("Refused: link (a symbolic link)"));

  // A link that is already there is replaced, never followed.
  Write("victim", "untouched");
  ASSERT_EQ(symlink(P("victim").c_str(), P("game/infiles/site.dat").c_str()), 0);
  EXPECT_EQ(UnzipRaw({{.name = "site.dat", .data = "new"}}), 0);
  EXPECT_EQ(Read("victim"), "untouched");
  struct stat st;
  ASSERT_EQ(lstat(P("game/infiles/site.dat").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  // A directory in the way stays, and the entry is refused.
  Mkdir("game/infiles/users0.dat");
  EXPECT_EQ(UnzipRaw({{.name = "users0.dat", .data = "u"}}), kUnzipRefused);
  EXPECT_TRUE(IsDir("game/infiles/users0.dat"));
}

TEST_F(PkunzipTest, WhatOneArchiveMayUnpackIsBounded) {
  // The headers promise more than the bound: refused before anything is written.
  EXPECT_EQ(UnzipRaw({{.name = "a.dat", .data = "a"},
                      {.name = "bomb.dat", .data = std::string(1000, '\0'),
                       .declared = static_cast<int64_t>(kUnpackLimits.bytes) + 1},
                      {.name = "c.dat", .data = "c"}}),
            kUnzipRefused);
  EXPECT_EQ(Infiles(), (std::set<std::string>{"a.dat"}));
  EXPECT_THAT(con.AllText(), HasSubstr("Stopped: the archive unpacks to more than 1073741824"));

  // The headers lie: 100 bytes declared, 4 MB of zeros inside.
  EXPECT_NE(UnzipRaw({{.name = "liar.dat", .data = std::string(4 << 20, '\0'), .declared = 100}}),
            0);
  EXPECT_EQ(Infiles(), (std::set<std::string>{"a.dat"}));

  // Entries each within the bound that together go past it: what came
  // before the one that crosses it stays.
  UnpackLimits small{2500, 100};
  EXPECT_EQ(UnzipRaw({{.name = "1.dat", .data = std::string(1000, '1')},
                      {.name = "2.dat", .data = std::string(1000, '2')},
                      {.name = "3.dat", .data = std::string(1000, '3')}},
                     small),
            kUnzipRefused);
  EXPECT_EQ(Infiles(), (std::set<std::string>{"a.dat", "1.dat", "2.dat"}));
  UnpackLimits few{1 << 20, 2};
  EXPECT_EQ(UnzipRaw({{.name = "x.dat", .data = "x"},
                      {.name = "y.dat", .data = "y"},
                      {.name = "z.dat", .data = "z"}},
                     few),
            kUnzipRefused);
  EXPECT_FALSE(Exists("game/infiles/z.dat"));
  EXPECT_THAT(con.AllText(), HasSubstr("more than 2 entries"));
}

}  // namespace
}  // namespace zep
