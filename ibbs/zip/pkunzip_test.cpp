#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <sstream>

#include "archivers.h"
#include "files/test_dir.h"
#include "zip_test_util.h"

namespace zep {
namespace {

using ::testing::HasSubstr;
using ziptest::Q;
using ziptest::RawEntry;
using ziptest::RawZip;
using ziptest::Put16;
using ziptest::Put32;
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
  std::string stored = RawZip({{.name = "a.dat", .data = std::string(50, 'a'), .deflate = false}});
  const size_t central = stored.find("PK\x01\x02");
  std::string stored_empty = stored;
  for (size_t at : {size_t{14}, central + 16}) stored[at] ^= 1;  // the CRCs
  for (size_t at : {central + 20, central + 21}) stored_empty[at] = 0;  // compressed size
  struct Case {
    const char* what;
    std::string bytes;
    int code;
  } cases[] = {
      {"not a zip", "this is no archive at all", kUnzipDamaged},
      {"empty file", "", kUnzipDamaged},
      {"cut short", good.substr(0, good.size() / 2), kUnzipDamaged},
      {"bad crc", good, kUnzipDamaged},
      {"stored, both headers give a wrong crc", stored, kUnzipDamaged},
      {"stored, the central directory gives no data", stored_empty, kUnzipDamaged},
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

// Entries are inflated ahead, several at once, yet written and reported in
// the archive's order; a damaged one among them is said as such (read again
// the slow way) and the others come out whole.
TEST_F(PkunzipTest, ManyEntriesComeOutInOrderAndADamagedOneAmongThemIsSaid) {
  std::vector<RawEntry> entries;
  auto name_of = [](int i) { return std::string("g") + char('0' + i / 10) + char('0' + i % 10) + ".dat"; };
  auto data_of = [](int i) {
    std::string d;
    for (int k = 0; d.size() < 20000; ++k) d += "entry " + std::to_string(i) + " line " + std::to_string(k) + "\r\n";
    return d;
  };
  for (int i = 0; i < 40; ++i) entries.push_back({.name = name_of(i), .data = data_of(i), .deflate = i % 7 != 3});
  entries[30].declared = static_cast<int64_t>(entries[30].data.size()) - 1;  // more data than its size
  std::string zip = RawZip(entries);
  zip[zip.find(name_of(17)) + name_of(17).size() + 40] ^= 0x55;  // inside g17's deflated data
  Write("game/inzip/many.zip", zip);
  EXPECT_EQ(Unzip({"-E", "-O", "inzip/many.zip", "infiles"}), kUnzipDamaged);
  std::string order;
  std::istringstream text(con.AllText());
  for (std::string line; std::getline(text, line);) {
    for (int i = 0; i < 40; ++i) {
      if (line.find(name_of(i)) != std::string::npos) order += (line.find("Damaged") != std::string::npos ? "D" : "") +
                                                               std::to_string(i) + " ";
    }
  }
  std::string expected;
  for (int i = 0; i < 40; ++i) expected += (i == 17 || i == 30 ? "D" : "") + std::to_string(i) + " ";
  EXPECT_EQ(order, expected);
  for (int i = 0; i < 40; ++i) {
    if (i == 17 || i == 30) {
      EXPECT_FALSE(Exists("game/infiles/" + name_of(i))) << i;
    } else {
      EXPECT_TRUE(Read("game/infiles/" + name_of(i)) == data_of(i)) << i;
    }
  }
}

// The buffers entries are inflated into serve the next ones: entries of
// every size in turn (empty, under a page, past a buffer kept from the one
// before, larger than one write, stored or deflated) come out whole.
TEST_F(PkunzipTest, EntriesOfEverySizeInTurnComeOutWhole) {
  const size_t sizes[] = {70000, 5, 0, 300000, 4096, 1500000, 65536, 2656000, 12, 200000};
  std::vector<RawEntry> entries;
  for (size_t i = 0; i < std::size(sizes); ++i) {
    std::string data(sizes[i], '\0');
    for (size_t k = 0; k < data.size(); ++k) data[k] = static_cast<char>((k / 3 + i * 11 + k * k % 7) % 256);
    entries.push_back({.name = "f" + std::to_string(i) + ".dat", .data = data, .deflate = i % 3 != 1});
  }
  Write("game/inzip/sizes.zip", RawZip(entries));
  EXPECT_EQ(Unzip({"-E", "-O", "inzip/sizes.zip", "infiles"}), kZipOk) << con.AllText();
  for (const RawEntry& e : entries) EXPECT_TRUE(Read("game/infiles/" + e.name) == e.data) << e.name;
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

TEST_F(PkunzipTest, ArchivesWithDataDescriptorsUnpack) {
  Mkdir("src");
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + "\r\n";
  Write("src/users1.dat", std::string(3374 * 2, '\x01') + text);
  Write("src/ghetto1.dat", text);
  const std::string src = "cd " + Q(P("src")) + " && ";
  const std::string inzip = Q(P("game/inzip")) + "/";
  struct Case {
    const char* archive;
    std::string command;
    std::set<std::string> names;
  } cases[] = {
      {"fd.zip", src + "zip -q -fd " + inzip + "fd.zip users1.dat ghetto1.dat",
       {"users1.dat", "ghetto1.dat"}},
      {"pipe.zip", src + "zip -q - users1.dat ghetto1.dat | cat > " + inzip + "pipe.zip",
       {"users1.dat", "ghetto1.dat"}},
      {"stream.zip", src + "cat users1.dat | zip -q - - | cat > " + inzip + "stream.zip", {"-"}},
      // Not a descriptor, but also other software's: a comment that holds
      // the signature of the directory's end.
      {"comment.zip",
       src + "zip -q " + inzip + "comment.zip ghetto1.dat && printf 'PK\\005\\006 is not where the directory ends' | zip -qz " +
           inzip + "comment.zip",
       {"ghetto1.dat"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    ASSERT_EQ(Sh("(" + c.command + ")"), 0);
    const std::string archive = std::string("inzip/") + c.archive;
    std::filesystem::remove_all(P("game/infiles"));
    Mkdir("game/infiles");
    EXPECT_EQ(Unzip({"-t", archive}), 0);
    EXPECT_EQ(Unzip({"-E", "-O", archive, "infiles"}), 0) << con.AllText();
    EXPECT_EQ(Infiles(), c.names);
    for (const auto& name : c.names) {
      EXPECT_TRUE(Read("game/infiles/" + name) ==
                  Read(name == "-" ? "src/users1.dat" : "src/" + name))
          << name;
    }
  }
}

TEST_F(PkunzipTest, NamesThatDifferOnlyInLetterCaseLeaveOneFile) {
  Write("game/infiles/Site.Dat", "the copy from last week");
  EXPECT_EQ(UnzipRaw({{.name = "SITE.DAT", .data = "first"},
                      {.name = "users0.dat", .data = "u"},
                      {.name = "site.dat", .data = "second"},
                      {.name = "users0.dat", .data = "u again"}}),
            0)
      << con.AllText();
  EXPECT_EQ(Infiles(), (std::set<std::string>{"site.dat", "users0.dat"}));
  EXPECT_EQ(Read("game/infiles/site.dat"), "second");
  EXPECT_EQ(Read("game/infiles/users0.dat"), "u again");
  EXPECT_THAT(con.AllText(), HasSubstr("Replaced: SITE.DAT by a later entry of the same name"));
  EXPECT_THAT(con.AllText(), HasSubstr("Replaced: users0.dat by a later entry of the same name"));
}

// Archives laid out by hand: local headers of stored entries at chosen
// places and a central directory that points where a test says.
struct Placed {
  std::string name, data;
  uint32_t offset;  // of the local header the central entry points to
};
std::string LocalHeader(const std::string& name, const std::string& data) {
  std::string h;
  Put32(h, 0x04034b50);
  Put16(h, 10);
  Put16(h, 0);
  Put16(h, 0);  // stored
  Put16(h, 0);
  Put16(h, 0x2821);
  Put32(h, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()),
                                       static_cast<uInt>(data.size()))));
  Put32(h, static_cast<uint32_t>(data.size()));
  Put32(h, static_cast<uint32_t>(data.size()));
  Put16(h, static_cast<uint32_t>(name.size()));
  Put16(h, 0);
  return h + name;
}
std::string WithCentral(std::string body, const std::vector<Placed>& entries) {
  std::string central;
  for (const auto& e : entries) {
    std::string local = LocalHeader(e.name, e.data);
    Put32(central, 0x02014b50);
    Put16(central, 20);
    central += local.substr(4, 26);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, 0x20);
    Put32(central, e.offset);
    central += e.name;
  }
  std::string end;
  Put32(end, 0x06054b50);
  Put32(end, 0);
  Put16(end, static_cast<uint32_t>(entries.size()));
  Put16(end, static_cast<uint32_t>(entries.size()));
  Put32(end, static_cast<uint32_t>(central.size()));
  Put32(end, static_cast<uint32_t>(body.size()));
  Put16(end, 0);
  return body + central + end;
}

TEST_F(PkunzipTest, OverlappingEntriesAreRefusedWhole) {
  const std::string b = "bbbbbbbbbbbbbbbb";
  const std::string lb = LocalHeader("b.dat", b);
  const std::string la = LocalHeader("a.dat", lb + b);  // a's data holds b's header
  const auto la_size = static_cast<uint32_t>(la.size());
  const std::string one = LocalHeader("one.dat", b);
  struct Case {
    const char* what;
    std::string archive;
  } cases[] = {
      {"one entry's data holds another's header",
       WithCentral(la + lb + b, {{"a.dat", lb + b, 0}, {"b.dat", b, la_size}})},
      {"two entries share one header",
       WithCentral(one + b, {{"one.dat", b, 0}, {"one.dat", b, 0}})},
      {"an entry reaches into the central directory",
       WithCentral(one + b.substr(0, 4), {{"one.dat", b, 0}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Write("game/inzip/bomb.zip", c.archive);
    EXPECT_EQ(Unzip({"-E", "-O", "inzip/bomb.zip", "infiles"}), kUnzipDamaged);
    EXPECT_EQ(Unzip({"-t", "inzip/bomb.zip"}), kUnzipDamaged);
    EXPECT_TRUE(Infiles().empty());
    EXPECT_EQ(Sh("unzip -tqq " + Q(P("game/inzip/bomb.zip"))), 12) << "Info-ZIP refuses it too";
  }
  std::string said = con.AllText();
  std::erase(said, '\n');  // a long line wraps on the screen
  EXPECT_THAT(said, HasSubstr("overlapping entries (a zip bomb?): a.dat and b.dat"));
  // The same entries laid out one after the other unpack.
  Write("game/inzip/fine.zip", WithCentral(la + lb + b + lb + b,
                                           {{"a.dat", lb + b, 0},
                                            {"b.dat", b, la_size + static_cast<uint32_t>(lb.size() + b.size())}}));
  EXPECT_EQ(Unzip({"-E", "-O", "inzip/fine.zip", "infiles"}), 0) << con.AllText();
  EXPECT_EQ(Read("game/infiles/a.dat"), lb + b);
  EXPECT_EQ(Read("game/infiles/b.dat"), b);
}

}  // namespace
}  // namespace zep
