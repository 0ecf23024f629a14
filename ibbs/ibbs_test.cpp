#include <fcntl.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include "archivers.h"
#include "console/keyboard.h"
#include "console/text.h"
#include "files/fault_file_system.h"
#include "files/file_system.h"
#include "host/exit.h"
#include "host/fake_processes.h"
#include "host/work_files.h"
#include "ibbs/ibbs_test_util.h"
#include "ibbs/inbound.h"
#include "ibbs/outbound.h"
#include "ibbs/zepibbs.h"

namespace zep {
namespace {

// --- Inbound -------------------------------------------------------------

class InboundTest : public IbbsBoard {
 protected:
  // An archive made by Info-ZIP in the mailer's inbound directory.
  void Received(const std::string& archive, const std::map<std::string, std::string>& files) {
    // A scratch directory holds the files so that zip, started inside it, stores bare names
    // without a path. It is removed again at the end, so a second call in one test does not pack
    // the files of the first.
    Mkdir("pack");
    std::string names;
    for (const auto& [name, data] : files) {
      Write("pack/" + name, data);
      // Single quotes protect blanks and shell characters in a name, but a name that itself holds
      // a single quote would break the command.
      names += " '" + name + "'";
    }
    // ASSERT_EQ returns only from this helper, which is why it must be void: the calling test goes
    // on after a failed zip. The -X option leaves out extra file attributes, so the archive holds
    // little more than names and data.
    ASSERT_EQ(std::system(("cd '" + P("pack") + "' && zip -qX '" + P("in/" + archive) + "'" + names).c_str()), 0);
    std::filesystem::remove_all(P("pack"));
  }
};

// The plain successful path: the message names an archive, the archive is copied from in/ to
// inzip, unpacked into a directory named after the sender, and only then is the message deleted.
TEST_F(InboundTest, AMessageFromTheHubIsFetchedUnpackedAndKilled) {
  Received("661000.ZIP", {{"users3.dat", "U3"}, {"GHETTO3.DAT", "G3"}});
  // The subject carries the sending board's own DOS path. Only its last part, 661000.ZIP, matters
  // here: that is the file present in in/.
  GameMessage("5.msg", "66:100/0", "C:\\OUT\\661000.ZIP");
  ScanNetmail(ctx, cfg);

  EXPECT_FALSE(Exists("net/5.msg"));
  EXPECT_TRUE(Exists("in/661000.ZIP"));  // the mailer's copy stays
  EXPECT_EQ(Names("inzip"), std::set<std::string>{});  // unpacked, then deleted
  // Beside the name of its sender, for the import.
  EXPECT_EQ(Read("infiles/.from-66-100-0/users3.dat"), "U3");
  // The name keeps its upper case through unpacking; lower-casing is left to the import, as the
  // import tests show for GHETTO1.DAT.
  EXPECT_EQ(Read("infiles/.from-66-100-0/GHETTO3.DAT"), "G3");
  // Flat is applied to both the screen and the expected text, so the sought string can run
  // consecutive screen lines together. Finding it as one piece also proves the order: copy, return
  // code, then kill.
  const std::string t = Flat(con.AllText());
  const std::string up = UpperCaseCp437(ctx.cwd);
  EXPECT_NE(t.find(Flat("Message: 5.msg[Dadiviz] Running IBBS InboundCopying " + up + "/IN/661000.ZIP to " +
                        up + "/INZIP/.FROM-66-100-0/661000.ZIPReturn Code: 0Killing: " + up + "/NET/5.MSG")),
            std::string::npos)
      << t;
}

TEST_F(InboundTest, AMessageThatCannotBeDeletedIsNotReportedKilled) {
  Received("661000.ZIP", {{"users3.dat", "U3"}});
  GameMessage("5.msg", "66:100/0", "661000.ZIP");
  // Refuses to delete messages but passes other deletions on, so copying and unpacking still work
  // as usual. The comma expression sets errno first and then returns -1, as a failed system call
  // would.
  struct MessagesStay : RealFileSystem {
    int Unlink(const std::string& path) override {
      if (path.ends_with(".msg")) return errno = EACCES, -1;
      return RealFileSystem::Unlink(path);
    }
  } fs;
  // Declared after fs, so it is destroyed first and the program never holds a file system that is
  // already gone.
  ScopedFileSystem use(fs);
  ScanNetmail(ctx, cfg);
  EXPECT_TRUE(Exists("net/5.msg"));
  const std::string t = con.AllText();
  EXPECT_EQ(t.find("Killing:"), std::string::npos) << t;
  EXPECT_NE(t.find("5.msg could not be deleted: it is read again next run.\n"), std::string::npos) << t;
}

TEST_F(InboundTest, OnlyGameMessagesForThisBoardFromTheLeague) {
  Sites({"66:100/0", "  66:100/7  "});
  Received("x.zip", {{"a.dat", "A"}});
  struct Case {
    const char* file;
    std::string sender, to, door, tid, subject;
    bool taken;
    const char* line;  // a screen line that says why, if any
  } cases[] = {
      {"2.msg", "66:100/7", "66:100/1", "zuzazod & IVIVU", "Zuzazod & Ivivu", "x.zip", true, nullptr},
      {"3.msg", "66:100/7", "66:100/1", "Other Door", "Other Door", "x.zip", false, nullptr},
      {"4.msg", "66:100/7", "66:100/1", "Zuzazod & Ivivu", "Other Door", "x.zip", false, nullptr},
      // Addresses compare as parsed: ".0" is no point, ".5" is another board.
      {"5.msg", "66:100/7", "66:100/1.0", "Zuzazod & Ivivu", "Zuzazod & Ivivu", "x.zip", true, nullptr},
      {"11.msg", "66:100/7", "66:100/1.5", "Zuzazod & Ivivu", "Zuzazod & Ivivu", "x.zip", false, nullptr},
      {"6.msg", "66:100/9", "66:100/1", "Zuzazod & Ivivu", "Zuzazod & Ivivu", "x.zip", false,
       "6.msg comes from 66:100/9, no board of site.dat and not the hub: it stays where it is."},
      {"7.msg", "66:100/0", "66:100/1", "Zuzazod & Ivivu", "Zuzazod & Ivivu", "C:\\OUT\\", false,
       "7.msg names no file to receive (C:\\OUT\\): it stays where it is."},
      {"8.msg", "66:100/0", "66:100/1", "Zuzazod & Ivivu", "Zuzazod & Ivivu", "..", false,
       "8.msg names no file to receive (..): it stays where it is."},
      // A name the archiver's argument string would split, or a control
      // character in it.
      {"9.msg", "66:100/0", "66:100/1", "Zuzazod & Ivivu", "Zuzazod & Ivivu", "C:\\OUT\\a\" -t \"x.zip", false,
       "9.msg names no file to receive (C:\\OUT\\a\" -t \"x.zip): it stays where it is."},
      {"10.msg", "66:100/0", "66:100/1", "Zuzazod & Ivivu", "Zuzazod & Ivivu", "x\x1b.zip", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TestConsole fresh;
    Context run = Other(fresh);
    GameMessage(c.file, c.sender, c.subject, c.to, c.door, c.tid);
    ScanNetmail(run, cfg);
    EXPECT_EQ(Exists(std::string("net/") + c.file), !c.taken);
    const std::string got = "infiles/" + SenderDirName(c.sender) + "/a.dat";
    EXPECT_EQ(Exists(got), c.taken);
    if (c.line != nullptr) {
      EXPECT_NE(Flat(fresh.AllText()).find(Flat(c.line)), std::string::npos) << fresh.AllText();
    }
    std::filesystem::remove(P(got));
    std::filesystem::remove(P(std::string("net/") + c.file));
  }
}

// A door name of IBBS.CFG longer than a stored message's name field: the
// sending board writes its first 35 characters, and the whole name in the
// TID line. The message is the game's.
TEST_F(InboundTest, ADoorNameLongerThanTheNameFieldStillMatches) {
  // Cut to 35 characters this is "Zuzazod & Ivivu of the Old Ghetto L", so a plain comparison of
  // the name field with the configured door name would reject the message.
  const std::string door = "Zuzazod & Ivivu of the Old Ghetto League";  // 40
  Configure("66:100/1", "66:100/0", door);
  Received("x.zip", {{"a.dat", "A"}});
  // The door is passed twice, once for the name field and once for the TID line, the latter being
  // where the full 40 characters can be found.
  GameMessage("2.msg", "66:100/0", "x.zip", "66:100/1", door, door);
  ScanNetmail(ctx, cfg);
  EXPECT_FALSE(Exists("net/2.msg"));
  EXPECT_EQ(Read("infiles/.from-66-100-0/a.dat"), "A");
}

// A subject is text from another board, so its directory part must have no influence on where
// files are read or written. Both kinds of separator are tried.
TEST_F(InboundTest, HostileSubjectsStayInsideTheGameDirectory) {
  Write("x.zip", "outside");  // what ..\..\x would name from inzip
  Received("x.zip", {{"a.dat", "A"}});
  // Reduced to its last part this is x.zip, which does exist in in/, so the message is served
  // normally from there instead of being refused.
  GameMessage("2.msg", "66:100/0", "..\\..\\x.zip");
  GameMessage("3.msg", "66:100/0", "../../../../etc/passwd");
  ScanNetmail(ctx, cfg);
  EXPECT_EQ(Read("x.zip"), "outside");
  EXPECT_EQ(Read("infiles/.from-66-100-0/a.dat"), "A");  // the archive named x.zip came from in/
  EXPECT_FALSE(Exists("net/2.msg"));
  EXPECT_FALSE(Exists("net/3.msg"));  // passwd is not in in/: reported, deleted
  EXPECT_NE(Flat(con.AllText()).find(Flat("/IN/PASSWD doesn't exist!")), std::string::npos);
}

// A ZIP archive of stored entries with any names, symbolic links included
// (the Unix mode in the external attributes), as a hostile board sends it.
std::string HostileZip(const std::vector<std::tuple<std::string, std::string, bool>>& entries) {
  // ZIP numbers are stored low byte first, whatever the machine: 0x0102 is written as 02 01.
  auto u16 = [](std::string& s, uint32_t v) { s += char(v & 0xFF), s += char((v >> 8) & 0xFF); };
  // The low half goes first, so the signature 0x04034b50 comes out as the bytes 50 4B 03 04, which
  // begin with "PK".
  auto u32 = [&](std::string& s, uint32_t v) { u16(s, v & 0xFFFF), u16(s, v >> 16); };
  std::string out, central;
  for (const auto& [name, data, link] : entries) {
    const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size()));
    // Taken before the entry's header is added, because the central directory must point at the
    // start of that header.
    const uint32_t offset = uint32_t(out.size());
    // The local header: signature, version needed, flags, method 0 (stored), time and date. The
    // date 0x21 is 33, that is month 1 times 32 plus day 1 with year 0, or 1 January 1980, the
    // earliest valid ZIP date.
    u32(out, 0x04034b50), u16(out, 10), u16(out, 0), u16(out, 0), u16(out, 0), u16(out, 0x21);
    // Stored data is not compressed, so the compressed and the uncompressed size are the same
    // number. A reader that found them unequal could reject the entry for the wrong reason.
    u32(out, crc), u32(out, uint32_t(data.size())), u32(out, uint32_t(data.size()));
    u16(out, uint16_t(name.size())), u16(out, 0);
    out += name + data;
    // The central record repeats the header's values. In the "made by" field 0x031E the high byte
    // 3 means Unix, which tells an unpacker to read a file mode from the external attributes;
    // without it the link entry would look like an ordinary file.
    u32(central, 0x02014b50), u16(central, 0x031E), u16(central, 10), u16(central, 0), u16(central, 0);
    u16(central, 0), u16(central, 0x21), u32(central, crc), u32(central, uint32_t(data.size()));
    u32(central, uint32_t(data.size())), u16(central, uint16_t(name.size())), u16(central, 0);
    // After comment length, disk number and internal attributes comes the Unix mode in the upper
    // 16 bits: 0120777 marks a symbolic link, whose data is its target, and 0100644 a regular
    // file.
    u16(central, 0), u16(central, 0), u16(central, 0), u32(central, (link ? 0120777u : 0100644u) << 16);
    u32(central, offset);
    central += name;
  }
  // The central directory starts where the last entry ends. This must be read before it is
  // appended, since the end record needs that offset.
  const uint32_t at = uint32_t(out.size());
  out += central;
  // The end record: signature, two disk numbers, the entry count for this disk and in total, size
  // and offset of the central directory, and an empty comment.
  u32(out, 0x06054b50), u16(out, 0), u16(out, 0), u16(out, uint16_t(entries.size()));
  u16(out, uint16_t(entries.size())), u32(out, uint32_t(central.size())), u32(out, at), u16(out, 0);
  return out;
}

TEST_F(InboundTest, AHostileArchiveWritesNothingOutsideTheGameDirectory) {
  // A path beside the game directory, not in it. The process number keeps two test runs at the
  // same time from seeing each other's file.
  const std::string outside = P("../zep-slip-" + std::to_string(getpid()));
  // Three ways of escaping, namely climbing with "..", an absolute name and a link to a file
  // elsewhere, come before one harmless entry in the same archive.
  Write("in/evil.zip", HostileZip({{"../../zep-slip-" + std::to_string(getpid()), "slip", false},
                                   {outside, "absolute", false},
                                   {"link", "/etc/passwd", true},
                                   {"good.dat", "good", false}}));
  GameMessage("2.msg", "66:100/0", "evil.zip");
  ScanNetmail(ctx, cfg);
  EXPECT_FALSE(std::filesystem::exists(outside));
  EXPECT_FALSE(Exists("infiles/.from-66-100-0/link"));
  struct stat st;
  for (const auto& e : std::filesystem::recursive_directory_iterator(ctx.cwd)) {
    // lstat looks at the entry itself. With stat a link would be followed and reported as its
    // target, and the check below could not fail.
    ASSERT_EQ(lstat(e.path().c_str(), &st), 0);
    EXPECT_FALSE(S_ISLNK(st.st_mode)) << e.path();
  }
  // Refused entries make the unpack fail: the archive stays in inzip.
  EXPECT_TRUE(Exists("inzip/.from-66-100-0/evil.zip"));
  // The message is finished once its archive has been copied to inzip. A failed unpack is retried
  // from there, so keeping the message would only fetch the same archive again.
  EXPECT_FALSE(Exists("net/2.msg"));
  // Clears up if the escape did succeed, so that one failing run does not also spoil a later one.
  std::filesystem::remove(outside);
}

TEST_F(InboundTest, MissingArchiveIsReportedAndTheMessageKilled) {
  GameMessage("2.msg", "66:100/0", "661000.ZIP");
  ScanNetmail(ctx, cfg);
  EXPECT_FALSE(Exists("net/2.msg"));
  const std::string t = con.AllText();
  // The two texts directly follow each other: a missing archive is reported and the message is
  // then deleted anyway, so it is not complained about on each run.
  EXPECT_NE(Flat(t).find(Flat(UpperCaseCp437(ctx.cwd) + "/IN/661000.ZIP doesn't exist!Killing: ")), std::string::npos);
  // Then the plain unpack finds nothing.
  EXPECT_EQ(con.Bells(), 2);
  EXPECT_NE(t.find("[Dadiviz] Running IBBS Inbound\n\n\n\xfe Error NO FILES FOUND IN DIR [" + ctx.cwd +
                   "/inzip/]\n"),
            std::string::npos)
      << t;
}

TEST_F(InboundTest, ArchiverFailures) {
  // Left directly in inzip, as an archive from an earlier run would be. The same file serves the
  // three attempts below, which works only because none of them may delete it.
  Write("inzip/bad.zip", "not a zip");
  // PKUNZIP runs and fails: the archive stays for a later run.
  FakeArchiver("pkunzip", "echo \"$@\" > '" + P("args") + "'; exit 3");
  UnpackArchives(ctx, cfg, true);
  EXPECT_TRUE(Exists("inzip/bad.zip"));
  // echo joins the arguments with blanks, so this shows their order but not where one ends and the
  // next begins; TheArchiversGetEachPathWhole checks that.
  EXPECT_EQ(Read("args"), "-E -O " + ctx.cwd + "/inzip/bad.zip " + ctx.cwd + "/infiles/\n");
  EXPECT_NE(con.AllText().find("PKUNZIP could not unpack BAD.ZIP (exit code 3): it stays for a later run."),
            std::string::npos);
  EXPECT_NE(con.AllText().find("\xfe DONE"), std::string::npos);

  // PKUNZIP is nowhere: the error code, a pause, the archive stays.
  TestConsole none;
  Context run = Other(none);
  // The search path names a directory that this test does not make, so no archiver can be found
  // even if one is installed on the machine.
  run.env.Set("PATH", P("nothing"));
  UnpackArchives(run, cfg, false);
  EXPECT_TRUE(Exists("inzip/bad.zip"));
  EXPECT_NE(none.AllText().find("\xfe  ERROR:  Errorcode:= 2\n"), std::string::npos) << none.AllText();
  EXPECT_EQ(none.Bells(), 2);
  // The total is exactly one pause: a packer that cannot be started waits for the reader, while
  // the run that ended with code 3 above added no waiting.
  EXPECT_EQ(clock.TicksWaited(), uint64_t(PauseTicks(2500)));

  // The real PKUNZIP refuses a damaged archive.
  TestConsole real;
  Context again = Other(real);
  again.env.Set("PATH", BuiltBinDir());
  UnpackArchives(again, cfg, false);
  EXPECT_TRUE(Exists("inzip/bad.zip"));
  // Nothing half unpacked may remain in infiles, since the import would take it for league data.
  EXPECT_EQ(Names("infiles"), std::set<std::string>{});
}

// These directories are emptied or written to during a run, so an empty or root setting must stop
// the work before the message is touched.
TEST_F(InboundTest, EmptyOrRootWorkDirectoriesTakeNothingIn) {
  Received("661000.ZIP", {{"a.dat", "A"}});
  GameMessage("2.msg", "66:100/0", "661000.ZIP");
  for (const char* dir : {"/", "\\", ""}) {
    // A fresh copy of the good settings for each value, changed in one directory at a time, so the
    // refusal can be put down to that directory.
    IbbsConfig bad = cfg;
    bad.InzipDir = dir;
    ScanNetmail(ctx, bad);
    UnpackArchives(ctx, bad, true);
    // Restores the good inzip directory before infiles is spoiled.
    bad = cfg;
    bad.InfilesDir = dir;
    ScanNetmail(ctx, bad);
  }
  // The message has outlived two scans for each of the three values, so it is still there for a
  // run with correct settings.
  EXPECT_TRUE(Exists("net/2.msg"));
  EXPECT_EQ(Names("inzip"), std::set<std::string>{});
  EXPECT_NE(con.AllText().find("The inzip or infiles directory of IBBS.CFG is empty or a root: nothing"),
            std::string::npos);
}

// The results follow the DOS codes where those fit: 0 done, 2 file not found, 3 path not found.
// Other failures give 1, including a target directory that is missing.
TEST_F(InboundTest, CopyWithAttributesCodes) {
  Write("src", "data");
  // The two files get different modes, 0600 and 0640, because only then can the result show whose
  // bits survived the copy.
  chmod(P("src").c_str(), 0600);
  Write("dst", "old");
  chmod(P("dst").c_str(), 0640);
  EXPECT_EQ(CopyWithAttributes(ctx, "src", "dst"), 0);
  EXPECT_EQ(Read("dst"), "data");
  struct stat st;
  stat(P("dst").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // the replaced file's bits
  EXPECT_EQ(CopyWithAttributes(ctx, "nofile", "dst"), 2);
  EXPECT_EQ(CopyWithAttributes(ctx, "nodir/nofile", "dst"), 3);
  EXPECT_EQ(CopyWithAttributes(ctx, "src", "nodir/dst"), 1);
  EXPECT_EQ(CopyWithAttributes(ctx, "data", "dst"), 1);  // a directory is no file
  ASSERT_EQ(symlink(P("src").c_str(), P("link").c_str()), 0);
  EXPECT_EQ(CopyWithAttributes(ctx, "link", "copy"), 1);  // nor is a link to one
  EXPECT_FALSE(Exists("copy"));
  // The failed copies above must leave the target as it was, and the next check looks for a work
  // file left beside it.
  EXPECT_EQ(Read("dst"), "data");
  EXPECT_EQ(Names().count("dst.$$$"), 0u);
  // A link planted where the work file goes is not written through.
  Write("victim", "keep");
  // Opening dst.$$$ for writing in the ordinary way would follow this link and overwrite victim.
  // The copy must still succeed, with the link gone afterwards.
  ASSERT_EQ(symlink(P("victim").c_str(), P("dst.$$$").c_str()), 0);
  EXPECT_EQ(CopyWithAttributes(ctx, "src", "dst"), 0);
  EXPECT_EQ(Read("victim"), "keep");
  EXPECT_EQ(Read("dst"), "data");
  EXPECT_EQ(Names().count("dst.$$$"), 0u);
}

TEST_F(InboundTest, ACopyKeepsTheOwnerOfTheFileItReplaces) {
  // A run as root must leave the game's files to the game's user.
  Write("src", "new");
  Write("data/users1.dat", "old");
  const uid_t uid = 4242;
  const gid_t gid = 4243;
  // Only root can give a file away, so the real change of owner is made only then. Other runs rely
  // on the pretended owner set below.
  if (RunningAsRoot()) {
    ASSERT_EQ(chown(P("data/users1.dat").c_str(), uid, gid), 0);
  }
  FaultFileSystem fs;
  ScopedFileSystem use(fs);
  fs.SeeOwner(P("data/users1.dat"), uid, gid);  // an unprivileged run sees the same owner
  EXPECT_EQ(CopyWithAttributes(ctx, "src", "data/users1.dat"), 0);
  EXPECT_EQ(Read("data/users1.dat"), "new");
  // Checks the request itself, which works with or without root. The owner on disk is compared
  // further down only where the change can really take effect.
  EXPECT_EQ(fs.LastChown(), std::make_pair(uid, gid));
  struct stat st;
  ASSERT_EQ(stat(P("data/users1.dat").c_str(), &st), 0);
  if (RunningAsRoot()) {
    EXPECT_EQ(st.st_uid, uid);
    EXPECT_EQ(st.st_gid, gid);
  }
}

// The termination handler's step, taken in the middle of the second write
// of a copy: the work file must be among the files it removes.
class SignalAtSecondWrite : public FaultFileSystem {
 public:
  ssize_t Write(int fd, const void* buf, size_t n, int64_t off) override {
    // At the second write the work file already holds data, so this is a copy interrupted halfway
    // and not one that had yet to begin.
    if (++writes_ == 2) RemoveWorkFiles();
    return FaultFileSystem::Write(fd, buf, n, off);
  }
  // A copy inside the kernel is one call: the signal comes as it runs.
  ssize_t CopyRange(int in, int64_t* in_off, int out, size_t n) override {
    if (++copies_ == 1) RemoveWorkFiles();
    return FaultFileSystem::CopyRange(in, in_off, out, n);
  }

 private:
  int writes_ = 0;
  int copies_ = 0;
};

// ... and as the create of the work file finishes, before the open returns.
struct SignalAtCreate : RealFileSystem {
  int Open(const std::string& path, int flags, mode_t mode) override {
    int fd = RealFileSystem::Open(path, flags, mode);
    // Only a successful open with O_CREAT counts, so opening the source for reading does not
    // trigger it. A work file recorded only after Open returned would be missed at this moment and
    // stay behind.
    if (fd >= 0 && (flags & O_CREAT) != 0) RemoveWorkFiles();
    return fd;
  }
};

TEST_F(InboundTest, ACopyEndedByASignalLeavesNoWorkFile) {
  // Large enough that a copy through a smaller buffer needs more than one write; a short file
  // would never reach the second.
  Write("src", std::string(200000, 'x'));
  SignalAtSecondWrite in_the_copy;
  SignalAtCreate at_create;
  // The casts give both list elements the same type, without which the loop could not deduce one
  // for the list.
  for (FileSystem* fs : {static_cast<FileSystem*>(&in_the_copy), static_cast<FileSystem*>(&at_create)}) {
    {
      ScopedFileSystem use(*fs);
      // With its work file removed the copy cannot be completed, and it must say so instead of
      // returning 0.
      EXPECT_NE(CopyWithAttributes(ctx, "src", "data/dst"), 0);
    }
    EXPECT_EQ(Names("data"), std::set<std::string>{});
  }
}

// --- Import ----------------------------------------------------------------

using ImportTest = IbbsBoard;

TEST_F(ImportTest, LeagueFilesOfKnownSitesComeIn) {
  Sites({"66:100/0", "66:100/1"});
  std::string new_site = Read("site.dat");
  Write("site.dat", "old");
  Write("infiles/site.dat", new_site);
  Write("infiles/users0.dat", "U0");
  Write("infiles/GHETTO1.DAT", "G1 from a DOS board");
  Write("infiles/users7.dat", "U7");  // no site 7
  Write("data/ghetto1.dat", "old G1");
  ImportLeagueData(ctx);

  EXPECT_EQ(Read("site.dat"), new_site);
  EXPECT_EQ(Read("data/users0.dat"), "U0");
  EXPECT_EQ(Read("data/ghetto1.dat"), "G1 from a DOS board");
  EXPECT_EQ(Names("data"), (std::set<std::string>{"users0.dat", "ghetto1.dat"}));
  // No site 7 yet: it waits for the site.dat that adds it.
  EXPECT_EQ(Names("infiles"), std::set<std::string>{"users7.dat"});
  EXPECT_EQ(Read("infiles/users7.dat"), "U7");
  EXPECT_EQ(Names().count("site.dat.$$$"), 0u);
  const std::string t = con.AllText();
  EXPECT_NE(t.find("DADIVIZ [INTERBBS] 1.1 INBOUND UTILITY\n\nImporting New Users Data from Board 0\n"
                   "Importing New Ghetto Data from Board 1\nImported a brand NEW Site.dat\n"),
            std::string::npos)
      << t;
  EXPECT_EQ(clock.TicksWaited(), 0u);  // no pause per file
}

// Without a table there is no telling which boards are known, so the files are left waiting in
// infiles and not moved to refused.
TEST_F(ImportTest, WithoutSiteDatNothingIsImported) {
  Write("infiles/users0.dat", "U0");
  ImportLeagueData(ctx);
  EXPECT_EQ(Names("infiles"), std::set<std::string>{"users0.dat"});
  EXPECT_EQ(con.AllText(), "DADIVIZ [INTERBBS] 1.1 INBOUND UTILITY\n");
}

TEST_F(ImportTest, UpgradesAndPacks) {
  Sites({"66:100/0"});
  Write("ZEP.EXE", "old program");
  Write("infiles/zep.exe", "new program");
  Write("infiles/ZEPCFG.EXE", "new editor");
  // A data pack made by our own archiver, and a document to move.
  Mkdir("pack");
  Write("pack/words.dat", "W");
  ASSERT_EQ(std::system(("cd '" + P("pack") + "' && '" + BuiltBinDir() + "/pkzip' -EX ../infiles/data *.* >/dev/null").c_str()), 0);
  std::filesystem::rename(P("infiles/data.ZIP"), P("infiles/data.frn"));
  Write("README.TXT", "doc");
  ImportLeagueData(ctx);

  EXPECT_EQ(Read("ZEP.EXE"), "new program");  // replaced under its name on disk
  EXPECT_FALSE(Exists("zep.exe"));
  EXPECT_EQ(Read("zepcfg.exe"), "new editor");
  EXPECT_EQ(Read("data/words.dat"), "W");
  EXPECT_EQ(Read("docs/README.TXT"), "doc");
  EXPECT_EQ(Names("infiles"), std::set<std::string>{});
  const std::string script = Read("zepup.bat");
  // The packs unpack aside first; what they hold then goes into data and ansi.
  // A pack that does not unpack sets bit 1 (ansi) or 2 (data) of the exit code.
  EXPECT_NE(script.find("[ ! -f '" + ctx.cwd + "/infiles/data.frn' ] || '" + BuiltBinDir() + "/pkunzip' -o '" +
                        ctx.cwd + "/infiles/data.frn' '" + ctx.cwd + "/infiles/.pack-data' || s=$((s | 2))\n"),
            std::string::npos)
      << script;
  EXPECT_NE(script.find("zepansi.frn' '" + ctx.cwd + "/infiles/.pack-ansi' || s=$((s | 1))\n"), std::string::npos);
  EXPECT_EQ(script.substr(script.size() - 8), "exit $s\n");
  const std::string t = con.AllText();
  EXPECT_NE(t.find("Upgrading ZEP.EXE\n"), std::string::npos);
  EXPECT_NE(t.find("Upgrading ZEPCFG.EXE\n"), std::string::npos);
  EXPECT_NE(t.find("Upgraded One or more [data] files.\n"), std::string::npos);
  EXPECT_EQ(con.RowText(1), "****************************");
  EXPECT_EQ(con.RowText(2), "*   League data imported   *");
}

// A pack that pkunzip cannot unpack stays in infiles for the next run and
// nothing of it is put in place; the other pack still comes in.
TEST_F(ImportTest, APackThatDoesNotUnpackIsKept) {
  Sites({"66:100/0"});
  Mkdir("pack");
  Write("pack/words.dat", "W");
  ASSERT_EQ(std::system(("cd '" + P("pack") + "' && '" + BuiltBinDir() + "/pkzip' -EX ../infiles/zepansi *.* >/dev/null").c_str()), 0);
  std::filesystem::rename(P("infiles/zepansi.ZIP"), P("infiles/zepansi.frn"));
  Write("infiles/data.frn", "PK\x03\x04 torn");
  ImportLeagueData(ctx);

  EXPECT_EQ(Read("ansi/words.dat"), "W");
  EXPECT_EQ(Names("infiles"), std::set<std::string>{"data.frn"});
  EXPECT_EQ(Read("infiles/data.frn"), "PK\x03\x04 torn");
  const std::string t = con.AllText();
  EXPECT_NE(t.find("data.frn could not be unpacked; it is kept for the next run.\n"), std::string::npos) << t;
  EXPECT_NE(t.find("Upgraded your [Ansi] files.\n"), std::string::npos) << t;
  EXPECT_EQ(t.find("Upgraded One or more [data] files."), std::string::npos) << t;
}

TEST_F(ImportTest, AKillAtAnyPointLeavesWholeFilesAndTheNextRunFinishes) {
  Sites({"66:100/0", "66:100/1", "66:100/2"});
  const std::string sites = Read("site.dat");
  std::map<std::string, std::string> sent;
  for (int i = 0; i < 3; ++i) {
    sent["users" + std::to_string(i) + ".dat"] = std::string(60000 + i, static_cast<char>('u' + i));
    sent["ghetto" + std::to_string(i) + ".dat"] = std::string(70000 + i, static_cast<char>('g' + i));
  }
  auto prepare = [&] {
    std::filesystem::remove_all(P("data"));
    std::filesystem::remove_all(P("infiles"));
    Mkdir("data");
    Mkdir("infiles");
    Write("site.dat", sites);
    Write("infiles/site.dat", sites);
    for (const auto& [name, data] : sent) Write("infiles/" + name, data);
    Write("data/users1.dat", "old U1");
  };
  int code = 0;
  // Killed at each call, and then (power_loss) what was not synced is lost.
  for (bool power_loss : {false, true}) {
    CrashAtEveryCall({
        .prepare = prepare,
        .run =
            [&] {
              TestConsole dying;
              Context run = Other(dying);
              code = ExitCode([&] { ImportLeagueData(run); });
            },
        .whole =
            [&](FaultFileSystem& count) {
              EXPECT_EQ(code, -1);  // the whole run returns
              ASSERT_GT(count.ChangingCalls(), 12);
            },
        .check =
            [&](int k, FaultFileSystem& fs) {
              if (power_loss) fs.DropUnsyncedData();
              // Killed at call k: each league file in data is the old one or the new
              // one whole; what is not in place is still in infiles.
              for (const auto& [name, data] : sent) {
                const bool in_place = Exists("data/" + name) && Read("data/" + name) == data;
                if (!in_place) {
                  EXPECT_EQ(Read("infiles/" + name), data) << k << " " << name;
                  if (Exists("data/" + name)) {
                    EXPECT_EQ(Read("data/" + name), "old U1") << k << " " << name;
                  }
                }
              }
              EXPECT_EQ(Read("site.dat"), sites) << k;
              // The next run brings everything in and leaves no work file.
              TestConsole next;
              Context run = Other(next);
              ImportLeagueData(run);
              for (const auto& [name, data] : sent) EXPECT_EQ(Read("data/" + name), data) << k << " " << name;
              EXPECT_EQ(Names("data").size(), sent.size()) << k;
              EXPECT_EQ(Names("infiles"), std::set<std::string>{}) << k;
            },
    });
  }
}

// --- Outbound --------------------------------------------------------------

class OutboundTest : public IbbsBoard {
 protected:
  void SetUp() override {
    IbbsBoard::SetUp();
    clock.SetNow(1797854400);  // Monday 21 December 2026, 12:00 UTC: the archives are <base>.Z1<n>
  }
  ScopedTimeZone utc{"UTC"};
  NetMessage Message(const std::string& file) {
    NetMessage m;
    ReadNetMessage(ctx, P("net/" + file), m);
    return m;
  }
};

TEST(ArchiveNameFor, DropsSeparatorsAndCuts) {
  EXPECT_EQ(ArchiveNameFor("66:100/0"), "661000");
  // Without its separators the address is 123456789, nine digits, which is cut to the eight that a
  // DOS file name allows.
  EXPECT_EQ(ArchiveNameFor("1:2345/678.9"), "12345678");
  EXPECT_EQ(ArchiveNameFor(""), "");
}

TEST_F(OutboundTest, OutPacksSendsAndEmpties) {
  Write("outfiles/users1.dat", "U1");
  Write("outfiles/ghetto1.dat", "G1");
  // An empty message with an upper-case extension still occupies its number, so the new one must
  // become 6.msg.
  Write("net/5.MSG", "");
  // The mode word is accepted in lower case, and the surplus argument is ignored.
  ctx.args = {"out", "extra"};
  EXPECT_EQ(Zepibbs(ctx), 0);

  EXPECT_EQ(Names("outzip"), (std::set<std::string>{"661001.Z10", "sent"}));  // this board's own address
  EXPECT_EQ(Names("outfiles"), std::set<std::string>{});
  ASSERT_TRUE(Exists("net/6.msg"));
  NetMessage m = Message("6.msg");
  EXPECT_EQ(m.FromName, "Zuzazod & Ivivu");
  EXPECT_EQ(m.ToName, "Zuzazod & Ivivu");
  EXPECT_EQ(m.Subject, ctx.cwd + "/outzip/661001.Z10");  // exactly as on disk
  EXPECT_EQ(m.DestNet, 100);
  EXPECT_EQ(m.DestNode, 0);
  EXPECT_EQ(m.OrigNet, 100);
  EXPECT_EQ(m.OrigNode, 1);
  EXPECT_EQ(m.Cost, 11);
  EXPECT_EQ(m.Attribute, 0x0193);
  const std::string f = Read("net/6.msg");
  // The text starts after 190 bytes of header. "\x01" and "FLAGS" are separate literals because F
  // is a hexadecimal digit and would be read as part of the escape. The final zero byte is added
  // by itself, since one inside the literal would end the string.
  EXPECT_EQ(f.substr(190), std::string("\x01IBBS: 66:100/0 66:100/1 \n\r\x01INTL 66:100/0 66:100/1 \n\r"
                                       "\x01" "FLAGS DIR KFS\n\r\x01TID: IBBS / Zuzazod & Ivivu\n\r") +
                               '\0');
  // Info-ZIP's unzip tests the archive, so the check does not depend on the project's own unpacker
  // agreeing with its packer.
  EXPECT_EQ(std::system(("unzip -tq '" + P("outzip/661001.Z10") + "' >/dev/null").c_str()), 0);
  EXPECT_NE(con.AllText().find("[Dadiviz] Running IBBS outbound\n\n\nSending 661001.Z10 to 66:100/0\n"),
            std::string::npos);
}

TEST_F(OutboundTest, EmptyingKeepsTheOutgoingDirectoryItself) {
  // The game's user writes into outfiles: a run as root must leave it so.
  Write("outfiles/users1.dat", "U1");
  Write("outfiles/.hidden", "h");
  Mkdir("outfiles/sub/deeper");
  Write("outfiles/sub/deeper/x", "x");
  chmod(P("outfiles").c_str(), 0770);
  if (RunningAsRoot()) {
    ASSERT_EQ(chown(P("outfiles").c_str(), 4242, 4243), 0);
  }
  struct stat before;
  ASSERT_EQ(stat(P("outfiles").c_str(), &before), 0);
  ctx.args = {"OUT"};
  EXPECT_EQ(Zepibbs(ctx), 0);
  EXPECT_EQ(Names("net"), std::set<std::string>{"2.msg"});
  // The packer took only plain files, so only those may be deleted. Removing the subdirectory
  // would lose files that were sent to nobody.
  EXPECT_EQ(Names("outfiles"), std::set<std::string>{"sub"});  // not sent: kept
  struct stat after;
  ASSERT_EQ(stat(P("outfiles").c_str(), &after), 0);
  // The same inode shows that the directory was emptied in place and not deleted and made again,
  // which would also have changed its mode or owner.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & 07777, 0770u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
}

TEST_F(OutboundTest, PointAddressAndAGameDirectoryWithABlank) {
  // The whole board in a directory whose path holds a blank.
  Mkdir("my game");
  // The working directory has to change before Configure and Write run, as the board's files
  // belong in the new place.
  ctx.cwd = P("my game");
  Configure("66:100/1.5", "66:100/0");
  Write("outfiles/site.dat", "S");
  ctx.args = {"OUT"};
  EXPECT_EQ(Zepibbs(ctx), 0);
  NetMessage m;
  ReadNetMessage(ctx, "net/2.msg", m);
  // The header field holds only node 1. The point number 5 travels in the IBBS line and in the
  // archive name 6610015.
  EXPECT_EQ(m.OrigNode, 1);
  EXPECT_EQ(m.Line(1), "\x01IBBS: 66:100/0 66:100/1.5 ");
  EXPECT_EQ(m.Subject, ctx.cwd + "/outzip/6610015.Z10");
  EXPECT_TRUE(Exists("outzip/6610015.Z10"));
}

TEST_F(OutboundTest, TheArchiversGetEachPathWhole) {
  // What is started, seen through a fake process runner, in a game
  // directory whose path holds blanks.
  Mkdir("a game dir");
  ctx.cwd = P("a game dir");
  Configure("66:100/1", "66:100/0");
  FakeArchiver("pkzip", "exit 0");
  FakeArchiver("pkunzip", "exit 0");
  FakeProcesses fake;
  fake.on_start = [&](const ProcessSpec& child) {  // the packer runs here
    // Anything that is not the packer ends at once with success and does no work. The packer has
    // to produce a real archive, because a message is sent only if one exists.
    if (child.argv.size() < 2 || child.argv[1] != "-EX") return ChildEnded(0);
    TestConsole packer;
    // The packer runs inside the test with its own console, so its output does not mix with that
    // of zepibbs. The first argument is the program name and is left out.
    Context zip{.con = packer, .clock = clock, .cwd = ctx.cwd,
                .args = std::vector<std::string>(child.argv.begin() + 1, child.argv.end())};
    return ChildEnded(Pkzip(zip));
  };
  Context run{.con = con, .clock = clock, .cwd = ctx.cwd, .args = {"OUT"}, .env = ctx.env, .processes = fake};
  Write("outfiles/users1.dat", "U1");
  EXPECT_EQ(Zepibbs(run), 0);
  // An assertion and not an expectation, since the lines below index into the list.
  ASSERT_EQ(fake.started.size(), 1u);
  const std::string d = ctx.cwd;
  EXPECT_EQ(fake.started[0].program, P("fake") + "/pkzip");
  // argv[0] is compared with itself and so left open. The pattern *.* must arrive unexpanded as
  // one argument together with the path and its blanks: no shell may come between.
  EXPECT_EQ(fake.started[0].argv, (std::vector<std::string>{fake.started[0].argv[0], "-EX", d + "/outzip/661001.Z10",
                                                            d + "/outfiles/*.*"}));
  EXPECT_TRUE(Exists("net/2.msg"));

  Write("inzip/661000.ZIP", "zip");
  run.args = {"LIN"};
  EXPECT_EQ(Zepibbs(run), 0);
  ASSERT_EQ(fake.started.size(), 2u);
  // The archive and the target directory are separate arguments, so blanks in the game directory
  // do not split them.
  EXPECT_EQ(fake.started[1].argv, (std::vector<std::string>{fake.started[1].argv[0], "-E", "-O",
                                                            d + "/inzip/661000.ZIP", d + "/infiles/"}));
  // The fake unpacker did nothing but report success, so the exit code alone decides whether the
  // archive is deleted.
  EXPECT_FALSE(Exists("inzip/661000.ZIP"));  // unpacked: deleted
}

TEST_F(OutboundTest, NothingToPackOrNoPackerSendsNothing) {
  // Empty outgoing directory: no archive, no message.
  EXPECT_EQ(SendPacket(ctx, cfg, "661000", "66:100/0", true), SendResult::kNothing);
  EXPECT_EQ(Names("net"), std::set<std::string>{});
  EXPECT_NE(Flat(con.AllText()).find(Flat(UpperCaseCp437(ctx.cwd) + "/OUTZIP/661000.Z10 doesn't exist!")),
            std::string::npos);

  // PKZIP is nowhere: error code, pause, outgoing files untouched, and an
  // archive left from an earlier run is not sent again.
  Write("outfiles/users1.dat", "U1");
  Write("outzip/661000.Z10", "stale");
  TestConsole none;
  Context run = Other(none);
  run.env.Set("PATH", P("nothing"));
  EXPECT_EQ(SendPacket(run, cfg, "661000", "66:100/0", true), SendResult::kFailed);
  EXPECT_EQ(Read("outfiles/users1.dat"), "U1");
  EXPECT_EQ(Names("net"), std::set<std::string>{});
  EXPECT_NE(none.AllText().find("\xfe  ERROR:  Errorcode:= 2\n"), std::string::npos);
  EXPECT_EQ(none.Bells(), 2);
  EXPECT_EQ(clock.TicksWaited(), uint64_t(PauseTicks(2500)));
}

TEST_F(OutboundTest, AMessageThatCannotBeWrittenKeepsTheOutgoingFiles) {
  Write("outfiles/users1.dat", "U1");
  // A directory under that name makes creating the work file fail, also for root, whom file
  // permissions would not stop.
  Mkdir("net/2.$$$");  // the message's work file cannot be made
  ctx.args = {"OUT"};
  std::string report;
  EXPECT_GT(ExitCode([&] { Zepibbs(ctx); }, &report), 0);
  EXPECT_NE(report.find("2.$$$"), std::string::npos) << report;
  // Order matters: the outgoing files may be deleted only once the message is written, otherwise
  // this failure would lose them.
  EXPECT_EQ(Read("outfiles/users1.dat"), "U1");  // packed, but not sent: kept

  // The next run packs them again and sends them.
  std::filesystem::remove(P("net/2.$$$"));
  TestConsole again;
  Context run = Other(again);
  run.args = {"OUT"};
  EXPECT_EQ(Zepibbs(run), 0);
  EXPECT_EQ(Names("net"), std::set<std::string>{"2.msg"});
  EXPECT_EQ(Names("outfiles"), std::set<std::string>{});
}

TEST_F(OutboundTest, TheLastMessageNumberIsNeverWrittenOver) {
  Write("outfiles/users1.dat", "U1");
  Write("net/2147483647.msg", "another board's message");
  EXPECT_EQ(SendPacket(ctx, cfg, "661000", "66:100/0", true), SendResult::kFailed);
  EXPECT_EQ(Read("net/2147483647.msg"), "another board's message");
  EXPECT_EQ(Names("net"), std::set<std::string>{"2147483647.msg"});
  EXPECT_EQ(Read("outfiles/users1.dat"), "U1");
  EXPECT_NE(con.AllText().find("No free message number (2147483647.msg is there): no message written.\n"),
            std::string::npos)
      << con.AllText();
}

TEST_F(OutboundTest, RefusedSettings) {
  Write("outfiles/users1.dat", "U1");
  struct Case {
    std::string own, outfiles, netmail, name;
  } cases[] = {
      {"66-100-1", cfg.OutfilesDir, cfg.NetmailPath, "661000"},
      {"66:100/1", "/", cfg.NetmailPath, "661000"},
      {"66:100/1", "\\", cfg.NetmailPath, "661000"},
      {"66:100/1", cfg.OutfilesDir, "None", "661000"},
      {"66:100/1", cfg.OutfilesDir, cfg.NetmailPath, ""},
      {"66:100/1", cfg.OutfilesDir, cfg.NetmailPath, "../x"},
  };
  for (const Case& c : cases) {
    IbbsConfig bad = cfg;
    bad.OwnAddress = c.own;
    bad.OutfilesDir = c.outfiles;
    bad.NetmailPath = c.netmail;
    EXPECT_EQ(SendPacket(ctx, bad, c.name, "66:100/0", true), SendResult::kFailed) << c.own << c.outfiles;
    EXPECT_EQ(Read("outfiles/users1.dat"), "U1");
    EXPECT_EQ(Names("outzip"), std::set<std::string>{});
    EXPECT_EQ(Names("net"), std::set<std::string>{});
  }
}

TEST_F(OutboundTest, HubSendsToEveryRouteThenEmptiesOnce) {
  Write("outfiles/users1.dat", "U1");
  // Of these lines, the comment, the blank line and the commented-out route to 66:100/9 count for
  // nothing, and the third field of the B3 line is ignored. Three routes remain, giving messages 2
  // to 4.
  Write("ROUTE.CFG",
        "; the league\r\n66:100/2;B2\r\n\r\n;66:100/9;B9\r\n66:100/3;B3;ignored\r\n66:100/4;B4\r\n");
  ctx.args = {"hub"};
  EXPECT_EQ(Zepibbs(ctx), 0);
  EXPECT_EQ(Names("outzip"), (std::set<std::string>{"B2.Z10", "B3.Z10", "B4.Z10", "sent"}));
  EXPECT_EQ(Names("net"), (std::set<std::string>{"2.msg", "3.msg", "4.msg"}));
  // Messages are numbered in the order of the routes, so the second route, to node 3, is 3.msg.
  EXPECT_EQ(Message("3.msg").DestNode, 3);
  EXPECT_EQ(Names("outfiles"), std::set<std::string>{});

  // One route that cannot be packed keeps the outgoing files for all: B2's
  // waiting archive cannot be added to.
  Write("outfiles/users1.dat", "U1");
  Write("ROUTE.CFG", "66:100/2;B2\r\n66:100/5;B5\r\n");
  // Fails only when B2's archive appears among the arguments and otherwise hands over to the real
  // packer, so B5 can still be packed. One failure is enough to keep the outgoing files, since B2
  // has yet to get them.
  FakeArchiver("pkzip", "case \"$*\" in *B2.Z10*) exit 14;; esac\nexec '" + BuiltBinDir() + "/pkzip' \"$@\"");
  SendRoutes(ctx, cfg);
  EXPECT_EQ(Read("outfiles/users1.dat"), "U1");
}

TEST_F(OutboundTest, ABadRouteLineStopsTheHubBeforeAnythingIsSent) {
  Write("outfiles/users1.dat", "U1");
  const struct {
    std::string route_cfg, report;
  } cases[] = {
      {"66:100/2;B2\r\n; note\r\n66:100;B3\r\n",
       "zepibbs: ROUTE.CFG line 3: \"66:100\" is not a net address (zone:net/node or "
       "zone:net/node.point, numbers 0 to 32767); nothing sent"},
      {"66:100/2;B2\r\n66:100/5\r\n",
       "zepibbs: ROUTE.CFG line 2: archive name \"\" is not 1 to 8 characters of a file name (no "
       "extension, path or wildcard); nothing sent"},
      {"66:100/2;..\\x\r\n", "zepibbs: ROUTE.CFG line 1: archive name \"..\\x\""},
      {"66:100/2;B2\" -x\r\n", "zepibbs: ROUTE.CFG line 1: archive name \"B2\" -x\""},
      {"66:100/2;ABCDEFGHI\r\n", "zepibbs: ROUTE.CFG line 1: archive name \"ABCDEFGHI\""},
      {"\x1b[2J\a1:1/1;B1\r\n", "zepibbs: ROUTE.CFG line 1: \"\\x1B[2J\\x071:1/1\""},
  };
  for (const auto& c : cases) {
    Write("ROUTE.CFG", c.route_cfg);
    std::string report;
    ctx.args = {"HUB"};
    // 22 is EINVAL on Linux, the code this program also uses for a bad setting in IBBS.CFG.
    EXPECT_EQ(ExitCode([&] { Zepibbs(ctx); }, &report), 22) << c.route_cfg;
    // Only the beginning is compared, so a case can give just the part that matters. Control
    // characters appear there as \x1B and \x07 and so cannot act on the terminal.
    EXPECT_EQ(report.substr(0, c.report.size()), c.report);
    EXPECT_EQ(Names("outzip"), std::set<std::string>{});
    EXPECT_EQ(Names("net"), std::set<std::string>{});
    EXPECT_EQ(Read("outfiles/users1.dat"), "U1");
  }
}

TEST_F(OutboundTest, RouteFields) {
  // The reader only splits fields: a leading blank stays in the address, a missing second field
  // gives an empty name, and in "1:2/6;;Y" the name is empty because Y is the third field. Judging
  // the values is left to the sender.
  Write("ROUTE.CFG", ";c\r\n 1:2/3;AB\r\n1:2/4\r\n;\r\n;1:2/5;X\r\n1:2/6;;Y\r\n");
  auto routes = ReadRoutes(ctx);
  ASSERT_TRUE(routes);
  ASSERT_EQ(routes->size(), 3u);
  EXPECT_EQ((*routes)[0].address, " 1:2/3");
  EXPECT_EQ((*routes)[0].name, "AB");
  EXPECT_EQ((*routes)[1].address, "1:2/4");
  EXPECT_EQ((*routes)[1].name, "");
  EXPECT_EQ((*routes)[2].name, "");

  std::filesystem::remove(P("ROUTE.CFG"));
  // A missing file gives no list at all, which differs from a file without routes. SendRoutes
  // needs that difference to print its error.
  EXPECT_FALSE(ReadRoutes(ctx));
  SendRoutes(ctx, cfg);
  EXPECT_EQ(con.Bells(), 2);
  EXPECT_NE(con.AllText().find("\xfe  ERROR:  ROUTE.CFG Does NOT exist!\n"), std::string::npos);
  EXPECT_EQ(clock.TicksWaited(), uint64_t(PauseTicks(2500)));
}

// --- The command line ------------------------------------------------------

using ZepibbsTest = IbbsBoard;

TEST_F(ZepibbsTest, UsageScreen) {
  const std::string lines =
      "\xfe  Usage:  ZEPIBBS IN    (Process incoming *.MSG files)\n"
      "\xfe  Usage:  ZEPIBBS OUT   (Process outgoing *.MSG files, send to\n"
      "                               \"To Address\" in IBBS.CFG)\n"
      "\xfe  Usage:  ZEPIBBS LIN   (Quickly scans ur inzip dir and unzips all\n"
      "                                ZIPPED files to the infiles dir)\n"
      "\xfe  Usage:  ZEPIBBS HUB   (Process outgoing *.MSG files, send to all\n"
      "                               \"To Addresses\" in ROUTE.CFG)\n"
      "\xfe  Usage:  ZEPIBBS FULL  (Runs both inbound and outbound\n"
      "\xfe  Usage:  ZEPIBBS READ  (Read all *.MSG files, that are in\n"
      "                                The Netmail Dir)\n"
      "\xfe  Usage:  ZEPIBBS STATUS [days]  (Every board's last files, a mark on\n"
      "                                boards quiet for days (7), what waits)\n";
  ctx.args = {};
  EXPECT_EQ(Zepibbs(ctx), 1);
  EXPECT_EQ(con.Bells(), 2);
  EXPECT_EQ(con.AllText(), "\nDadiviz Interbbs Utility\n\n\xfe  ERROR:   Insuffecient Parameters\n\n" + lines);
  // The text comparison says nothing of colours, so three cells of the screen are examined for
  // their foreground.
  EXPECT_EQ(AttrForeground(con.At(1, 4).attr), 14);
  EXPECT_EQ(AttrForeground(con.At(4, 4).attr), 15);
  EXPECT_EQ(AttrForeground(con.At(11, 4).attr), 4);

  TestConsole other;
  Context run = Other(other);
  run.args = {"sideways"};
  EXPECT_EQ(Zepibbs(run), 1);
  EXPECT_EQ(other.AllText(), "\nDadiviz Interbbs Utility\n\n\xfe  ERROR: Invalid Parameters\n\n" + lines);
  EXPECT_EQ(Names("outzip"), std::set<std::string>{});
}

// One wrong line in IBBS.CFG at a time, in a mode that needs that line. The run must end with a
// report that names the line, before it makes a directory, reads a message or packs a file.
TEST_F(ZepibbsTest, ABadSettingEndsTheRunBeforeAnythingIsTouched) {
  const std::string d = ctx.cwd;
  Write("file", "x");
  Write("outfiles/users1.dat", "U1");
  Sites({"66:100/0"});
  // A message and an archive are waiting, so a run that got past the bad setting would visibly
  // change something.
  GameMessage("5.msg", "66:100/0", "661000.ZIP");
  Write("in/661000.ZIP", "zip");
  // The nine settings in file order, so line n of IBBS.CFG is good[n - 1].
  const std::string good[9] = {"66:100/1", "66:100/0", "Zuzazod & Ivivu", d + "/net/", d + "/in/",
                               d + "/infiles", d + "/outfiles", d + "/outzip", d + "/inzip"};
  // The codes are Linux error numbers: 2 for a path that does not exist, 20 for one that is not a
  // directory, 22 for a value that is invalid in itself.
  struct Case {
    const char* mode;
    int line;  // of IBBS.CFG, 0 for none
    std::string value;
    int code;
    std::string report;  // how it begins
  } cases[] = {
      {"OUT", 1, "None66:100/1", 22,
       "zepibbs: IBBS.CFG line 1 (Your Net Address): \"None66:100/1\" is not a net address "
       "(zone:net/node or zone:net/node.point, numbers 0 to 32767); nothing done"},
      {"FULL", 2, "66:100", 22, "zepibbs: IBBS.CFG line 2 (The To Net Address): \"66:100\" is not a net"},
      {"IN", 1, "", 22, "zepibbs: IBBS.CFG line 1 (Your Net Address): \"\" is not a net address"},
      {"HUB", 1, "\x1b[2J66:100/1", 22, "zepibbs: IBBS.CFG line 1 (Your Net Address): \"\\x1B[2J66:100/1\""},
      {"OUT", 4, "None66:100/0", 22,
       "zepibbs: IBBS.CFG line 4 (Netmail Path): \"None66:100/0\" is not an absolute path (the mailer's "
       "directory by its full path, or None without a mailer); nothing done"},
      {"OUT", 4, "", 22, "zepibbs: IBBS.CFG line 4 (Netmail Path): \"\" is empty"},
      {"OUT", 4, d + "/gone/", 2,
       "zepibbs: IBBS.CFG line 4 (Netmail Path): \"" + d + "/gone/\" does not exist; nothing done"},
      {"HUB", 4, d + "/file", 20, "zepibbs: IBBS.CFG line 4 (Netmail Path): \"" + d + "/file\" is not a directory"},
      {"READ", 4, d + "/gone", 2, "zepibbs: IBBS.CFG line 4 (Netmail Path): \"" + d + "/gone\" does not exist"},
      {"IN", 5, d + "/gone", 2, "zepibbs: IBBS.CFG line 5 (Incoming File Path): \"" + d + "/gone\" does not"},
      {"FULL", 5, "in", 22, "zepibbs: IBBS.CFG line 5 (Incoming File Path): \"in\" is not an absolute path"},
      {"IN", 4, "/", 22, "zepibbs: IBBS.CFG line 4 (Netmail Path): \"/\" is the root directory"},
      {"OUT", 1, std::string(200, 'x'), 22,
       "zepibbs: IBBS.CFG line 1 (Your Net Address): \"" + std::string(100, 'x') + "\"... is not"},
      // A garbled line is not made into a directory of the game's.
      {"LIN", 6, "in\x01\x02" "files", 22,
       "zepibbs: IBBS.CFG line 6 (Name Of Directory To Decompress Incoming Files To): "
       "\"in\\x01\\x02files/\" holds control characters (a garbled file?); nothing done"},
      {"HUB", 8, "zip\x7f", 22, "zepibbs: IBBS.CFG line 8 (Name Of Directory Holding Compressed Outgoing"},
  };
  // HUB needs its routes and FULL its data path. Both are supplied so that neither ends the run
  // before the bad setting is found.
  Write("ROUTE.CFG", "66:100/2;B2\r\n");
  Write("dpath.dat", d + "/data\r\n");
  // Taken when the files are complete, so any directory made later for a setting shows up as a
  // difference.
  const std::set<std::string> game = Names();
  for (const Case& c : cases) {
    std::string lines[9];
    std::copy(std::begin(good), std::end(good), lines);
    lines[c.line - 1] = c.value;
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    Write("IBBS.CFG", text);
    TestConsole run_con;
    Context run = Other(run_con);
    run.args = {c.mode};
    std::string report;
    EXPECT_EQ(ExitCode([&] { Zepibbs(run); }, &report), c.code) << c.mode << " " << c.value;
    EXPECT_EQ(report.substr(0, c.report.size()), c.report) << c.mode;
    EXPECT_EQ(Names(), game) << c.mode << " " << c.value;  // no directory made for a setting
    EXPECT_EQ(Names("net"), std::set<std::string>{"5.msg"});
    EXPECT_EQ(Names("outzip"), std::set<std::string>{});
    EXPECT_EQ(Names("inzip"), std::set<std::string>{});
    EXPECT_EQ(Read("outfiles/users1.dat"), "U1");
  }

  // Without a mailer: nothing to take in or send, and no error.
  std::string lines[9];
  std::copy(std::begin(good), std::end(good), lines);
  lines[3] = lines[4] = "None";
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  Write("IBBS.CFG", text);
  for (const char* mode : {"IN", "OUT", "READ"}) {
    TestConsole run_con;
    Context run = Other(run_con);
    run.args = {mode};
    // In contrast to the codes above, -1 here stands for a run that came back without ending in an
    // error exit.
    EXPECT_EQ(ExitCode([&] { Zepibbs(run); }), -1) << mode;
  }
  EXPECT_EQ(Read("outfiles/users1.dat"), "U1");
  EXPECT_EQ(Names("net"), std::set<std::string>{"5.msg"});

  // LIN takes no address and no mailer directory.
  lines[0] = "bad";
  text.clear();
  for (const std::string& l : lines) text += l + "\r\n";
  Write("IBBS.CFG", text);
  ctx.args = {"LIN"};
  EXPECT_EQ(Zepibbs(ctx), 0);
}

TEST_F(ZepibbsTest, FullNeedsTheDataPath) {
  std::string report;
  ctx.args = {"FULL"};
  // No dpath.dat is written here, unlike in the settings test, and the run ends with code 2, the
  // number for a missing file.
  EXPECT_EQ(ExitCode([&] { Zepibbs(ctx); }, &report), 2);
  EXPECT_NE(con.AllText().find("ERROR I CAN'T LOCATE THE PATH TO THE DATA FILES."), std::string::npos);
}

// Unpacking and importing are independent steps: files already in infiles, perhaps from an
// interrupted run, come in even when inzip is empty.
TEST_F(ZepibbsTest, LinWithNothingToUnpackStillImports) {
  Sites({"66:100/0"});
  Write("infiles/users0.dat", "U0");
  ctx.args = {"LIN"};
  EXPECT_EQ(Zepibbs(ctx), 0);
  EXPECT_EQ(Read("data/users0.dat"), "U0");
  EXPECT_NE(con.AllText().find("NO FILES FOUND IN DIR"), std::string::npos);
}

TEST_F(ZepibbsTest, ReadWithoutKeysEndsAsInputEnds) {
  GameMessage("2.msg", "66:100/0", "x.zip");
  ctx.args = {"read"};
  // The test console has no keys prepared, so the first request for one throws. The message must
  // already be on the screen by then.
  EXPECT_THROW(Zepibbs(ctx), KeyScriptEmpty);
  EXPECT_NE(con.AllText().find("Message: 2.msg"), std::string::npos);
}

}  // namespace
}  // namespace zep
