#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/time.h>

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>

#include "archivers.h"
#include "files/fault_file_system.h"
#include "files/test_dir.h"
#include "zip_test_util.h"

namespace zep {
namespace {

using ::testing::HasSubstr;
using ziptest::Get16;
using ziptest::Get32;
using ziptest::Q;
using ziptest::Sh;

// One central directory record. DosReadable fills it by position with a brace list, and the
// numbers all have the same type, so a field moved here without the same move there would swap
// values with no compile error.
struct Member {
  uint32_t method, flags, version_needed, made_by, extra, time, date, external;
  std::string name;
};

// Walks an archive as a DOS unzip does: local headers from the start, then
// the central directory and its end record. Fails the test on anything a
// 16-bit unzip would not read.
std::map<std::string, Member> DosReadable(const std::string& zip) {
  // A name that occurs twice in the archive collapses into one entry, so the size of the result
  // counts distinct names.
  std::map<std::string, Member> out;
  size_t at = 0;
  // A local header has 30 fixed bytes. Checking the length first keeps Get32 inside the string,
  // and any other signature ends the loop.
  while (at + 30 <= zip.size() && Get32(zip, at) == 0x04034b50) {
    uint32_t flags = Get16(zip, at + 6), method = Get16(zip, at + 8);
    EXPECT_LE(Get16(zip, at + 4), 20u) << "version needed";
    // Bit 0 marks encryption and bit 3 a data descriptor. With bit 3 set the sizes would follow
    // the data, and the step to the next header below could not rely on the size field.
    EXPECT_EQ(flags & 0x0009u, 0u) << "no encryption, no data descriptor";
    EXPECT_TRUE(method == 0 || method == 8) << method;
    EXPECT_EQ(Get16(zip, at + 28), 0u) << "local extra field";
    // Fixed part, name, extra field, then packed data: a five-letter name with a one-byte body
    // moves on by 30 + 5 + 0 + 1 = 36.
    at += 30 + Get16(zip, at + 26) + Get16(zip, at + 28) + Get32(zip, at + 18);
  }
  // The central directory has to start exactly where the last member's data ended, since the
  // position carries over from the first loop.
  while (at + 46 <= zip.size() && Get32(zip, at) == 0x02014b50) {
    Member m{Get16(zip, at + 10), Get16(zip, at + 8), Get16(zip, at + 6), Get16(zip, at + 4),
             Get16(zip, at + 30), Get16(zip, at + 12), Get16(zip, at + 14), Get32(zip, at + 38),
             zip.substr(at + 46, Get16(zip, at + 28))};
    EXPECT_EQ(m.extra, 0u) << "central extra field of " << m.name;
    // The high byte names the host system, 0 for DOS; the low byte is the version of the format
    // and is not checked.
    EXPECT_EQ(m.made_by >> 8, 0u) << "made by DOS";
    out[m.name] = m;
    at += 46 + Get16(zip, at + 28) + m.extra + Get16(zip, at + 32);
  }
  // This also catches a walk that stopped early: a damaged header leaves the position on something
  // other than the end record.
  EXPECT_EQ(Get32(zip, at), 0x06054b50u) << "end of central directory right after it";
  // The end record is 22 bytes when it has no comment, so an archive comment would fail here too.
  EXPECT_EQ(at + 22, zip.size()) << "nothing after the end record (no ZIP64 records)";
  // These are the signatures of the ZIP64 end record and, on the next line, of a data descriptor.
  EXPECT_EQ(zip.find("PK\x06\x06"), std::string::npos);
  EXPECT_EQ(zip.find("PK\x07\x08"), std::string::npos);
  return out;
}

class PkzipTest : public TestDir {
 protected:
  // Only the arguments change from call to call. Directory, console and clock stay those of the
  // fixture, so a second call in a test meets the files the first one left. The program name is
  // not among the arguments.
  int Zip(std::vector<std::string> args) {
    ctx.args = std::move(args);
    return Pkzip(ctx);
  }
  // Builds count records of size bytes, each opening with a 12-character name: PLAYER100000,
  // PLAYER100001 and so on. The six digits keep the name at 12, so the replacement does not change
  // the record length. The repeated fill makes the data shrink well under deflate.
  static std::string Records(char fill, size_t count, size_t size) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
      std::string rec(size, fill);
      rec.replace(0, 12, "PLAYER" + std::to_string(100000 + i));
      out += rec;
    }
    return out;
  }
};

TEST_F(PkzipTest, PacksEveryFileOfTheDirectoryDosReadableAndInfoZipAgrees) {
  Mkdir("out files");
  Mkdir("out files/sub");
  Mkdir("outzip");
  Write("out files/users0.dat", Records('\0', 200, 3374));
  Write("out files/GHETTO0.DAT", Records('G', 100, 2656));
  Write("out files/site.dat", std::string(376, 'S'));
  Write("out files/empty.txt", "");
  // Lies in a subdirectory, so it must not turn up: the member count of 4 below covers only the
  // files directly in the directory.
  Write("out files/sub/not-packed", "x");
  // 7 Mar 2026 14:05:08 local time: DOS time 14:05:08, date 2026-03-07.
  std::tm when{};
  // Years count from 1900 and months from 0, so 126 and 2 mean March 2026; -1 lets mktime find out
  // whether daylight saving applies.
  when.tm_year = 126, when.tm_mon = 2, when.tm_mday = 7, when.tm_hour = 14, when.tm_min = 5,
  when.tm_sec = 8, when.tm_isdst = -1;
  struct timeval tv[2] = {{std::mktime(&when), 0}, {std::mktime(&when), 0}};
  ASSERT_EQ(utimes(P("out files/site.dat").c_str(), tv), 0);

  // The paths mix the host's own separators with backslashes and hold a blank, and the archive
  // name has no extension, so .ZIP must be added.
  ASSERT_EQ(Zip({"-EX", ctx.cwd + "\\outzip\\661000", ctx.cwd + "\\out files\\*.*"}), 0);
  ASSERT_TRUE(Exists("outzip/661000.ZIP"));
  auto members = DosReadable(Read("outzip/661000.ZIP"));
  ASSERT_EQ(members.size(), 4u);
  for (const char* name : {"users0.dat", "GHETTO0.DAT", "site.dat", "empty.txt"}) {
    ASSERT_EQ(members.count(name), 1u) << name;
  }
  EXPECT_EQ(members["users0.dat"].method, 8u);
  EXPECT_EQ(members["users0.dat"].external & 0xFF, 0x20u);  // archive bit
  // DOS time holds hours from bit 11, minutes from bit 5 and seconds in steps of two, so 8 seconds
  // are stored as 4. An even second loses nothing to that.
  EXPECT_EQ(members["site.dat"].time, (14u << 11) | (5u << 5) | 4u);
  // DOS dates count years from 1980: 2026 gives 46, followed by month 3 and day 7.
  EXPECT_EQ(members["site.dat"].date, (46u << 9) | (3u << 5) | 7u);

  // DosReadable does not look at checksums; unzip -t unpacks each member and compares its CRC.
  EXPECT_EQ(Sh("unzip -t " + Q(P("outzip/661000.ZIP"))), 0);
  Mkdir("back");
  ASSERT_EQ(Sh("unzip -q " + Q(P("outzip/661000.ZIP")) + " -d " + Q(P("back"))), 0);
  EXPECT_EQ(Names("back"),
            (std::set<std::string>{"users0.dat", "GHETTO0.DAT", "site.dat", "empty.txt"}));
  for (const char* name : {"users0.dat", "GHETTO0.DAT", "site.dat", "empty.txt"}) {
    EXPECT_EQ(Read(std::string("back/") + name), Read(std::string("out files/") + name)) << name;
  }
}

TEST_F(PkzipTest, AnOldArchiveIsReplacedNeverUpdated) {
  Mkdir("out");
  Write("out/old.dat", "old");
  ASSERT_EQ(Zip({"-EX", "661000", "out/*.*"}), 0);
  ASSERT_TRUE(Exists("661000.ZIP"));
  // With the first file gone from disk, old.dat could only come from the earlier archive, so one
  // member proves that nothing was carried over.
  std::remove(P("out/old.dat").c_str());
  Write("out/new.dat", "new");
  ASSERT_EQ(Zip({"-EX", "661000", "out\\*.*"}), 0);
  auto members = DosReadable(Read("661000.ZIP"));
  EXPECT_EQ(members.size(), 1u);
  EXPECT_EQ(members.count("new.dat"), 1u);

  // A damaged leftover is replaced just the same, and so is a case twin.
  Write("661000.ZIP", "garbage");
  Write("661000.zip", "twin");
  // A bare directory stands for the files in it, and the option is accepted in lower case.
  ASSERT_EQ(Zip({"-ex", "661000", "out"}), 0);
  EXPECT_EQ(DosReadable(Read("661000.ZIP")).count("new.dat"), 1u);
  EXPECT_FALSE(Exists("661000.zip"));
  EXPECT_EQ(Names().count("661000.ZIP"), 1u);
  // The two names are the directory out and the archive.
  EXPECT_EQ(Names().size(), 2u) << "no work file left beside the archive";
}

TEST_F(PkzipTest, NothingToPackLeavesAnArchiveThereAsItIs) {
  // The archive may be one a message still attaches: it is not ours to
  // take away, with -u or without.
  Mkdir("outfiles");
  Mkdir("outzip");
  Write("outzip/661000.ZIP", "archive of an earlier run");
  EXPECT_EQ(Zip({"-EX", "outzip/661000", "outfiles/*.*"}), kZipNothingToDo);
  // The file there is not a ZIP archive, yet the answer is kZipNothingToDo and not kZipBadArchive:
  // having no input outranks the state of the archive.
  EXPECT_EQ(Zip({"-U", "-EX", "outzip/661000", "outfiles/*.*"}), kZipNothingToDo);
  Mkdir("outfiles/sub");  // a directory is not packed: nothing to pack either
  EXPECT_EQ(Zip({"-EX", "outzip/661000", "outfiles/*.*"}), kZipNothingToDo);
  EXPECT_EQ(Read("outzip/661000.ZIP"), "archive of an earlier run");
  EXPECT_THAT(con.AllText(), HasSubstr("Nothing to do"));
}

TEST_F(PkzipTest, UpdateAddsToTheArchiveAndReplacesAFileOfTheSameName) {
  Mkdir("out");
  Write("out/users1.dat", "old U1");
  Write("out/site.dat", "S");
  ASSERT_EQ(Zip({"-EX", "661001", "out/*.*"}), 0);
  // Both files go, so site.dat can only survive by being copied from the old archive, and
  // users1.dat comes back under a name that differs in case.
  std::filesystem::remove(P("out/site.dat"));
  std::filesystem::remove(P("out/users1.dat"));
  Write("out/USERS1.DAT", "new U1, longer");
  Write("out/ghetto1.dat", "G1");
  ASSERT_EQ(Zip({"-U", "-EX", "661001", "out/*.*"}), 0);
  auto members = DosReadable(Read("661001.ZIP"));
  // Names are matched without regard to case and the new spelling wins; an exact match would have
  // left four members.
  EXPECT_EQ(members.size(), 3u);
  for (const char* name : {"USERS1.DAT", "ghetto1.dat", "site.dat"}) EXPECT_EQ(members.count(name), 1u) << name;
  Mkdir("back");
  ASSERT_EQ(Sh("unzip -q " + Q(P("661001.ZIP")) + " -d " + Q(P("back"))), 0);
  EXPECT_EQ(Read("back/USERS1.DAT"), "new U1, longer");
  EXPECT_EQ(Read("back/site.dat"), "S");
  EXPECT_EQ(Names().size(), 3u) << "no work file left beside the archive";

  // -u without an archive builds one; -u on what is no archive changes
  // nothing and says so.
  ASSERT_EQ(Zip({"-u", "fresh", "out/*.dat"}), 0);
  EXPECT_EQ(DosReadable(Read("fresh.ZIP")).size(), 2u);
  Write("bad.ZIP", "not a zip archive");
  EXPECT_EQ(Zip({"-U", "-EX", "bad", "out/*.*"}), kZipBadArchive);
  EXPECT_EQ(Read("bad.ZIP"), "not a zip archive");
}

TEST_F(PkzipTest, TheArchiveIsTheNameGivenAndZipOnlyWithoutAnExtension) {
  // zepibbs names each packet <base>.Z<day><slot>: that name exactly, new
  // or updated; ".ZIP" is added to a name without an extension only.
  Mkdir("out");
  Write("out/a.dat", "A");
  // The cases share one directory and run in order: the second updates the archive the first one
  // made.
  const struct {
    std::vector<std::string> args;
    std::string archive;
  } cases[] = {
      {{"-EX", "661001.Z10", "out/*.*"}, "661001.Z10"},
      {{"-U", "-EX", "661001.Z10", "out/*.*"}, "661001.Z10"},
      {{"-EX", "661001.z1a", "out/*.*"}, "661001.z1a"},
      {{"-EX", "B2", "out/*.*"}, "B2.ZIP"},
      {{"-EX", "x.zip", "out/*.*"}, "x.zip"},
  };
  std::set<std::string> made = {"out"};
  for (const auto& c : cases) {
    EXPECT_EQ(Zip(c.args), 0) << c.archive;
    made.insert(c.archive);
    // The whole listing is compared, so a wrongly named archive such as 661001.Z10.ZIP or a
    // leftover work file fails as well.
    EXPECT_EQ(Names(), made) << c.archive;
    EXPECT_EQ(DosReadable(Read(c.archive)).count("a.dat"), 1u) << c.archive;
  }
}

TEST_F(PkzipTest, AKillAtAnyCallOfAnUpdateLeavesTheOldOrTheNewArchiveWhole) {
  Mkdir("out");
  Write("out/a.dat", std::string(5000, 'a'));
  ASSERT_EQ(Zip({"-EX", "661001", "out/*.*"}), 0);
  const std::string before = Read("661001.ZIP");
  Write("out/a.dat", std::string(6000, 'A'));
  Write("out/b.dat", std::string(7000, 'b'));
  int code = -1;
  std::string after;
  CrashAtEveryCall({
      .prepare = [&] { Write("661001.ZIP", before); },
      .run =
          [&] {
            code = -1;
            TestConsole dying;
            Context run{.con = dying, .clock = clock, .cwd = ctx.cwd, .args = {"-U", "-EX", "661001", "out/*.*"}};
            code = Pkzip(run);
          },
      .whole =
          [&](FaultFileSystem& count) {
            ASSERT_EQ(code, 0);
            after = Read("661001.ZIP");
            ASSERT_GT(count.ChangingCalls(), 3);
          },
      .check =
          [&](int k, FaultFileSystem&) {
            const std::string now = Read("661001.ZIP");
            EXPECT_TRUE(now == before || now == after) << k;
            for (const auto& name : Names()) {
              // The work file a kill leaves.
              if (name != "661001.ZIP" && name != "out") std::filesystem::remove(P(name));
            }
          },
  });
}

TEST_F(PkzipTest, PatternsMatchInAnyCaseAndTheArchiveIsNeverPackedIntoItself) {
  Write("USERS1.DAT", "u");
  Write("ghetto1.dat", "g");
  Write("notes.txt", "n");
  Write("BOARD.ZIP", "old");
  ASSERT_EQ(Zip({"-EX", "board", "*.dat"}), 0);
  auto members = DosReadable(Read("board.ZIP"));
  EXPECT_EQ(members.size(), 2u);
  EXPECT_EQ(members.count("USERS1.DAT"), 1u);
  EXPECT_FALSE(Exists("BOARD.ZIP")) << "the twin in another case is replaced";

  ASSERT_EQ(Zip({"-EX", "all.zip"}), 0);  // no pattern: every file here
  members = DosReadable(Read("all.zip"));
  EXPECT_EQ(members.size(), 4u);  // the three files and board.ZIP, not all.zip
  EXPECT_EQ(members.count("all.zip"), 0u);
}

TEST_F(PkzipTest, CommandLineErrorsAndUnreadableFiles) {
  EXPECT_EQ(Zip({}), kZipBadCommand);
  EXPECT_EQ(Zip({"-q", "x", "*.*"}), kZipBadCommand);
  EXPECT_FALSE(Exists("x.ZIP"));
  Write("a.dat", "a");
  // The directory for the archive does not exist, which is a write failure and not a command
  // error.
  EXPECT_EQ(Zip({"-EX", "nodir/x", "a.dat"}), kZipWriteFailed);
  // A named file that is missing costs only a warning; a.dat is still packed.
  EXPECT_EQ(Zip({"-EX", "x", "a.dat", "missing.dat"}), kZipWarning);
  EXPECT_EQ(DosReadable(Read("x.ZIP")).size(), 1u);
  {
    // One file that cannot be read is left out; the rest are packed (the
    // first file's open fails, as one the user may not read would).
    Write("b.dat", "b");
    FaultFileSystem fs;
    ScopedFileSystem use(fs);
    // The first open of the run must be that of a.dat, which the message below confirms by name.
    fs.FailNth(FileSystem::Call::kOpen, 1, EACCES);
    EXPECT_EQ(Zip({"-EX", "z", "*.dat"}), kZipWarning);
    EXPECT_THAT(con.AllText(), HasSubstr("  Left out: a.dat (cannot be read: Permission denied)\n"));
  }
  EXPECT_EQ(DosReadable(Read("z.ZIP")).size(), 1u);
  EXPECT_EQ(DosReadable(Read("z.ZIP")).count("b.dat"), 1u);
  std::filesystem::remove(P("b.dat"));
  // Root may read a file whatever its mode, so chmod 0 would not make the open fail.
  if (!RunningAsRoot()) {
    Write("secret.dat", "s");
    chmod(P("secret.dat").c_str(), 0);
    EXPECT_EQ(Zip({"-EX", "y", "*.dat"}), kZipWarning);
    EXPECT_EQ(DosReadable(Read("y.ZIP")).count("a.dat"), 1u);
    EXPECT_EQ(DosReadable(Read("y.ZIP")).size(), 1u);
    EXPECT_THAT(con.AllText(), HasSubstr("  Left out: secret.dat (cannot be read: Permission denied)"));
  }
}

TEST_F(PkzipTest, OnlyRegularFilesArePackedNeverThroughALink) {
  Mkdir("out");
  Mkdir("out/sub");
  Write("secret", "root only");
  Write("out/users1.dat", "U1");
  ASSERT_EQ(symlink(P("secret").c_str(), P("out/site.dat").c_str()), 0);
  ASSERT_EQ(symlink(P("out/sub").c_str(), P("out/linkdir").c_str()), 0);
  // Opening a FIFO to read normally blocks until a writer comes, so a run that opened this one
  // would hang.
  ASSERT_EQ(mkfifo(P("out/fifo").c_str(), 0600), 0);
  EXPECT_EQ(Zip({"-EX", "661001", "out/*.*"}), kZipWarning);
  auto members = DosReadable(Read("661001.ZIP"));
  EXPECT_EQ(members.size(), 1u);
  EXPECT_EQ(members.count("users1.dat"), 1u);
  EXPECT_EQ(Read("661001.ZIP").find("root only"), std::string::npos);
  for (const char* line : {"  Left out: site.dat (a link: never followed)\n", "  Left out: linkdir (a link: never followed)\n",
                           "  Left out: fifo (not a regular file)\n"}) {
    EXPECT_THAT(con.AllText(), HasSubstr(line));
  }
  // A link named on the command line is not followed either.
  EXPECT_EQ(Zip({"-EX", "one", "out/site.dat"}), kZipNothingToDo);
  EXPECT_FALSE(Exists("one.ZIP"));
}

TEST_F(PkzipTest, NamesArePackedAsTheirBytesAndNothingNeedsZip64) {
  Mkdir("out");
  const std::string utf8 = "caf\xc3\xa9.dat", cp437 = "\x82t\x82.dat";
  Write("out/" + utf8, "U");
  Write("out/" + cp437, "C");
  Write("out/small.dat", "s");
  // A sparse file of 4 GiB: no ZIP64 archive is built for it.
  {
    std::ofstream big(P("out/big.dat"));
  }
  // The length is 4294967296, one more than a 32-bit size field can hold. The cast comes before
  // the shift because an int cannot be shifted by 32.
  ASSERT_EQ(truncate(P("out/big.dat").c_str(), off_t(1) << 32), 0);
  EXPECT_EQ(Zip({"-EX", "661001", "out/*.*"}), kZipWarning);
  auto members = DosReadable(Read("661001.ZIP"));
  EXPECT_EQ(members.size(), 3u);
  for (const std::string& name : {utf8, cp437, std::string("small.dat")}) {
    ASSERT_EQ(members.count(name), 1u) << name;
    // Bit 11 declares a name to be UTF-8. It stays clear even for the name that is valid UTF-8.
    EXPECT_EQ(members[name].flags & 0x0800u, 0u) << "no UTF-8 flag";
  }
  EXPECT_THAT(con.AllText(), HasSubstr("  Left out: big.dat (4 GiB or more: too large for the archive)\n"));
}

// A file too large to be read whole is deflated (or stored) as it is read;
// an update copies the entries it keeps as they are.
TEST_F(PkzipTest, LargeFilesArePackedAsTheyAreReadAndKeptByAnUpdate) {
  Mkdir("out");
  std::string big;
  for (long i = 0; big.size() < (9u << 20); ++i) big += "gangster " + std::to_string(i * 7919 % 100003) + "\r\n";
  Write("out/big.dat", big);
  const struct {
    const char* level;
    uint32_t method;
  } cases[] = {{"-EX", 8}, {"-E0", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    std::filesystem::remove(P("661001.ZIP"));
    ASSERT_EQ(Zip({c.level, "661001", "out/*.*"}), 0);
    Write("out2/small.dat", "s");
    ASSERT_EQ(Zip({"-U", c.level, "661001", "out2/*.*"}), 0);
    const std::string zip = Read("661001.ZIP");
    auto members = DosReadable(zip);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members["big.dat"].method, c.method);
    if (c.method == 8) {
      EXPECT_LT(zip.size(), big.size() / 4);
    }
    std::filesystem::remove_all(P("back"));
    Mkdir("back");
    ASSERT_EQ(Sh("unzip -q " + Q(P("661001.ZIP")) + " -d " + Q(P("back"))), 0);
    EXPECT_TRUE(Read("back/big.dat") == big);
    EXPECT_EQ(Read("back/small.dat"), "s");
  }
}

// A file read whole is deflated in several pieces (one stream to any
// unzip); one that deflate cannot make smaller is stored.
TEST_F(PkzipTest, FilesReadWholeAreDeflatedInPiecesOrStoredWhenThatDoesNotPay) {
  Mkdir("out");
  std::string records;
  for (long i = 0; records.size() < (3u << 20) + 12345; ++i) records += "gangster " + std::to_string(i * 7919 % 100003) + "\r\n";
  std::string noise(1u << 20, '\0');
  uint32_t x = 2463534242u;
  for (char& c : noise) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = static_cast<char>(x);
  }
  Write("out/records.dat", records);
  Write("out/noise.dat", noise);
  ASSERT_EQ(Zip({"-EX", "661002", "out/*.*"}), 0);
  auto members = DosReadable(Read("661002.ZIP"));
  EXPECT_EQ(members["records.dat"].method, 8u);
  EXPECT_EQ(members["noise.dat"].method, 0u);
  EXPECT_EQ(Sh("unzip -tq " + Q(P("661002.ZIP"))), 0);
  Mkdir("back");
  ASSERT_EQ(Sh("unzip -q " + Q(P("661002.ZIP")) + " -d " + Q(P("back"))), 0);
  EXPECT_TRUE(Read("back/records.dat") == records);
  EXPECT_TRUE(Read("back/noise.dat") == noise);
}

// A Linux name that a board would unpack as another (a '\\' is a directory
// to DOS and to our pkunzip, a ':' a drive) is left out, never stored as it
// is; what pkunzip makes of what pkzip packs is the name itself.
TEST_F(PkzipTest, NamesABoardWouldReadAsPathsAreLeftOut) {
  Mkdir("out");
  const struct {
    const char* name;
    bool packed;
  } cases[] = {
      {"a\\b.dat", false}, {"ends\\", false}, {"c:d.dat", false}, {"plain.dat", true}, {"x y.dat", true},
  };
  for (const auto& c : cases) Write(std::string("out/") + c.name, c.name);
  EXPECT_EQ(Zip({"-EX", "661001", "out/*.*"}), kZipWarning);
  const auto members = DosReadable(Read("661001.ZIP"));
  for (const auto& c : cases) {
    EXPECT_EQ(members.count(c.name), c.packed ? 1u : 0u) << c.name;
    if (!c.packed) {
      EXPECT_THAT(con.AllText(), HasSubstr(std::string("  Left out: ") + c.name + " (")) << c.name;
    }
  }
  Mkdir("back");
  ASSERT_EQ(Sh("unzip -q " + Q(P("661001.ZIP")) + " -d " + Q(P("back"))), 0);
  EXPECT_EQ(Read("back/plain.dat"), "plain.dat");
  EXPECT_EQ(Read("back/x y.dat"), "x y.dat");
}

}  // namespace
}  // namespace zep
