// The receiving side of the exchange as a league member and a hostile board
// meet it: messages and archives that cannot be taken yet, what each board
// may send, files the import refuses, case twins.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "console/text.h"
#include "files/dir_listing.h"
#include "files/fault_file_system.h"
#include "files/file_system.h"
#include "host/exit.h"
#include "ibbs/ibbs_test_util.h"
#include "ibbs/inbound.h"
#include "ibbs/zepibbs.h"

namespace zep {
namespace {

class Inbound : public IbbsBoard {
 protected:
  // An archive of our own packer with these files, at path.
  void Pack(const std::string& path, const std::map<std::string, std::string>& files) {
    std::filesystem::remove_all(P("pack"));
    Mkdir("pack");
    for (const auto& [name, data] : files) Write("pack/" + name, data);
    ASSERT_EQ(std::system(("cd '" + P("pack") + "' && '" + BuiltBinDir() + "/pkzip' '" + P(path) +
                           "' '*.*' >/dev/null")
                              .c_str()),
              0);
    std::filesystem::remove_all(P("pack"));
  }

  // What a board's archive brought, unpacked beside its sender's name.
  void Sent(const std::string& sender, const std::map<std::string, std::string>& files) {
    const std::string dir = "infiles/" + SenderDirName(sender);
    std::filesystem::create_directories(P(dir));
    for (const auto& [name, data] : files) Write(dir + "/" + name, data);
  }

  bool Shown(const TestConsole& c, const std::string& line) const {
    return Flat(c.AllText()).find(Flat(line)) != std::string::npos;
  }
};

TEST(SenderDir, NamesEveryAddressAndOnlyAddresses) {
  EXPECT_EQ(SenderDirName("66:100/1"), ".from-66-100-1");
  EXPECT_EQ(SenderDirName("1:2345/678.9"), ".from-1-2345-678-9");
  EXPECT_EQ(SenderDirName("66:100/1 "), "");
  EXPECT_EQ(SenderDirName("../x"), "");
  EXPECT_EQ(SenderOfDir(".from-1-2345-678-9"), "1:2345/678.9");
  EXPECT_EQ(SenderOfDir(".from-66-100-1"), "66:100/1");
  for (const char* bad : {".from-66-100", ".from-66-100-1-2-3", "from-66-100-1", ".from-6a-100-1", "refused"}) {
    EXPECT_EQ(SenderOfDir(bad), std::nullopt) << bad;
  }
}

// The archive cannot be put into inzip: the message stays, with a line, and
// the next run takes it.
TEST_F(Inbound, AMessageStaysUntilItsArchiveIsInInzip) {
  Pack("in/661000.ZIP", {{"users0.dat", "U0"}});
  // A read-only inzip: the copy into it cannot be created.
  struct ReadOnlyInzip : RealFileSystem {
    int Open(const std::string& path, int flags, mode_t mode) override {
      if ((flags & O_CREAT) != 0 && path.find("/inzip/") != std::string::npos) return errno = EROFS, -1;
      return RealFileSystem::Open(path, flags, mode);
    }
  };
  struct Case {
    const char* name;
    FileSystem::Call call;  // every call of the kind fails with error
    int error;
    const char* why;
  } cases[] = {
      {"disk full", FileSystem::Call::kWrite, ENOSPC, "the disk is full"},
      {"file size limit", FileSystem::Call::kWrite, EFBIG, "its archive could not be copied into"},
      {"read-only inzip", FileSystem::Call::kOpen, EROFS, "its archive could not be copied into"},
      {"inzip not writable", FileSystem::Call::kMkdir, EACCES, "its archive could not be copied into"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameMessage("2.msg", "66:100/0", "661000.ZIP");
    {
      FaultFileSystem faults;
      ReadOnlyInzip read_only;
      const bool ro = c.call == FileSystem::Call::kOpen;
      if (!ro) faults.FailAll(c.call, c.error);
      ScopedFileSystem use(ro ? static_cast<FileSystem&>(read_only) : faults);
      TestConsole run_con;
      Context run = Other(run_con);
      ScanNetmail(run, cfg);
      EXPECT_TRUE(Exists("net/2.msg"));
      EXPECT_TRUE(Exists("in/661000.ZIP"));
      EXPECT_EQ(run_con.AllText().find("Killing:"), std::string::npos) << run_con.AllText();
      EXPECT_TRUE(Shown(run_con, std::string("2.msg stays (") + c.why)) << run_con.AllText();
      EXPECT_TRUE(Shown(run_con, "): the next run takes it again.")) << run_con.AllText();
    }
    TestConsole next_con;
    Context next = Other(next_con);
    ScanNetmail(next, cfg);
    EXPECT_FALSE(Exists("net/2.msg"));
    EXPECT_EQ(Read("infiles/.from-66-100-0/users0.dat"), "U0");
    std::filesystem::remove_all(P("infiles/.from-66-100-0"));
  }
}

// What lies in the inbound in the archive's place is named for what it is;
// nothing will ever be taken from it, so the message goes.
TEST_F(Inbound, AnEntryThatIsNoFileIsNamedForWhatItIs) {
  ASSERT_EQ(mkfifo(P("in/fifo.zip").c_str(), 0600), 0);
  Write("secret", "root's");
  std::filesystem::create_symlink(P("secret"), P("in/link.zip"));
  Mkdir("in/dir.zip");
  GameMessage("2.msg", "66:100/0", "fifo.zip");
  GameMessage("3.msg", "66:100/0", "link.zip");
  GameMessage("4.msg", "66:100/0", "dir.zip");
  ScanNetmail(ctx, cfg);
  const std::string in = UpperCaseCp437(ctx.cwd) + "/IN/";
  EXPECT_TRUE(Shown(con, in + "FIFO.ZIP is a FIFO, not a received file: not taken")) << con.AllText();
  EXPECT_TRUE(Shown(con, in + "LINK.ZIP is a symbolic link, not a received file: not taken"));
  EXPECT_TRUE(Shown(con, in + "DIR.ZIP is a directory, not a received file: not taken"));
  EXPECT_EQ(con.AllText().find("Return Code"), std::string::npos);
  EXPECT_EQ(con.AllText().find("doesn't exist"), std::string::npos);
  for (const char* m : {"net/2.msg", "net/3.msg", "net/4.msg"}) EXPECT_FALSE(Exists(m)) << m;
  EXPECT_FALSE(Exists("inzip/.from-66-100-0"));
}

// Two messages whose names differ only in letter case: each is read and
// judged by its own name, the one for someone else left as it is.
TEST_F(Inbound, MessagesOfOneNameInTwoLetterCases) {
  Pack("in/661000.ZIP", {{"users0.dat", "U0"}});
  GameMessage("2.MSG", "66:100/0", "661000.ZIP");
  NetMessage note;
  note.FromName = "Sysop";
  note.ToName = "Someone Else";
  note.Subject = "hello";
  note.LineCount = 1;
  note.Line(1) = "A note.";
  WriteNetMessage(ctx, P("note.msg"), note);  // (written as 2.msg it would replace 2.MSG)
  std::filesystem::rename(P("note.msg"), P("net/2.msg"));
  const std::string kept = Read("net/2.msg");

  ctx.args = {"READ"};
  con.Type("  ");
  EXPECT_EQ(Zepibbs(ctx), 0);
  EXPECT_NE(con.AllText().find("To  : Zuzazod & Ivivu"), std::string::npos) << con.AllText();
  EXPECT_NE(con.AllText().find("To  : Someone Else"), std::string::npos);

  TestConsole in_con;
  Context in = Other(in_con);
  in.args = {"IN"};
  EXPECT_EQ(Zepibbs(in), 0);
  EXPECT_FALSE(Exists("net/2.MSG"));
  EXPECT_EQ(Read("net/2.msg"), kept);
  EXPECT_TRUE(Shown(in_con, "Killing: " + UpperCaseCp437(ctx.cwd) + "/NET/2.MSG")) << in_con.AllText();
}

// The door name as the editor stores it (upper case) or with blanks around
// it matches the name a board sends, in the name field and the TID line; a
// longer name in the TID line is another door.
TEST_F(Inbound, DoorNamesMatchWithoutLetterCaseOrBlanks) {
  struct Case {
    const char* mine;
    const char* sent;
    const char* tid;
    bool taken;
  } cases[] = {
      {"ZUZAZOD & IVIVU", "Zuzazod & Ivivu", "Zuzazod & Ivivu", true},
      {"Zuzazod & Ivivu", "ZUZAZOD & IVIVU", "ZUZAZOD & IVIVU", true},
      {"  Zuzazod & Ivivu ", "Zuzazod & Ivivu", "Zuzazod & Ivivu  ", true},
      {"Zuzazod & Ivivu", " zuzazod & ivivu", "  zuzazod & ivivu", true},
      {"Zuzazod & Ivivu", "Zuzazod & Ivivu", "Zuzazod & Ivivu II", false},
      {"Zuzazod & Ivivu", "Zuzazod & Ivivu", "Other Door", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mine) + " / " + c.sent + " / " + c.tid);
    Pack("in/661000.ZIP", {{"users0.dat", "U0"}});
    IbbsConfig mine = cfg;
    mine.DoorName = c.mine;
    GameMessage("2.msg", "66:100/0", "661000.ZIP", "66:100/1", c.sent, c.tid);
    TestConsole run_con;
    Context run = Other(run_con);
    ScanNetmail(run, mine);
    EXPECT_EQ(Exists("net/2.msg"), !c.taken);
    EXPECT_EQ(Exists("infiles/.from-66-100-0/users0.dat"), c.taken);
    std::filesystem::remove_all(P("infiles/.from-66-100-0"));
    std::filesystem::remove(P("net/2.msg"));
  }
}

// Root runs the tools in the BBS user's game directory: the directories a
// run makes there belong to the user, whose own runs must empty them.
TEST_F(Inbound, DirectoriesMadeByRootBelongToTheGameDirectorysOwner) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root";
  const uid_t bbs = 4242;
  const gid_t group = 4343;
  for (const char* d : {"inzip", "infiles"}) ASSERT_EQ(chown(P(d).c_str(), bbs, group), 0);
  Pack("in/661000.ZIP", {{"users0.dat", "U0"}, {"stray.txt", "S"}});
  GameMessage("2.msg", "66:100/0", "661000.ZIP");
  FakeArchiver("pkunzip", "exit 3");  // the unpack fails: the archive stays in its directory
  ScanNetmail(ctx, cfg);
  struct stat st;
  ASSERT_EQ(lstat(P("inzip/.from-66-100-0").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, bbs);
  EXPECT_EQ(st.st_gid, group);
  ctx.env.Set("PATH", BuiltBinDir() + ":/usr/bin:/bin");
  UnpackArchives(ctx, cfg, false);
  Sites({"66:100/0"});
  ImportLeagueData(ctx, &cfg, ImportRun::kMail);
  EXPECT_EQ(Read("data/users0.dat"), "U0");
  ASSERT_EQ(lstat(P("infiles/refused").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, bbs);
  EXPECT_EQ(st.st_gid, group);
}

// Installed, the archivers lie in lib/zep-tools beside the programs' bin,
// off PATH; one in the current directory, on PATH or beside zepibbs comes first.
TEST_F(Inbound, TheArchiversAreFoundWhereThePackageKeepsThem) {
  ctx.env.Set("PATH", P("nothing-here"));
  ctx.program_dir = P("usr/bin");
  auto program = [&](const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(P(path)).parent_path());
    Write(path, "#!/bin/sh\n");
    chmod(P(path).c_str(), 0755);
  };
  EXPECT_EQ(ArchiverName(ctx, "PKZIP.EXE"), "");
  program("usr/lib/zep-tools/pkzip");
  program("usr/lib/zep-tools/pkunzip");
  EXPECT_EQ(ArchiverName(ctx, "PKZIP.EXE"), P("usr/lib/zep-tools/pkzip"));
  EXPECT_EQ(ArchiverName(ctx, "PKUNZIP.EXE"), P("usr/lib/zep-tools/pkunzip"));
  program("usr/bin/pkzip");
  EXPECT_EQ(ArchiverName(ctx, "PKZIP.EXE"), P("usr/bin/pkzip"));
  FakeArchiver("pkzip", "exit 0");
  EXPECT_EQ(ArchiverName(ctx, "PKZIP.EXE"), P("fake/pkzip"));
}

// --- What each board may send --------------------------------------------

class Roles : public Inbound {
 protected:
  void SetUp() override {
    Inbound::SetUp();
    Sites({"66:100/0", "66:100/1", "66:100/2"});
    sites = Read("site.dat");
    Write("data/users.dat", "our players");
    Write("data/users1.dat", "old U1");
    Write("zep.exe", "our program");
  }
  std::string sites;
};

TEST_F(Roles, EachBoardSendsOnlyWhatItsRoleAllows) {
  Pack("pack.zip", {{"users.dat", "forged players"}, {"words.dat", "W2"}});
  const std::string pack = Read("pack.zip");
  // A member sends its own files, and what only the hub or another board
  // may send.
  Sent("66:100/2", {{"users2.dat", "U2"},
                    {"ghetto2.dat", "G2"},
                    {"site.dat", "SITE.DAT\r\n\x1a"},
                    {"users1.dat", "forged U1"},
                    {"ZEP.EXE", "forged program"},
                    {"data.frn", pack},
                    {"zepansi.frn", pack}});
  // The hub relays every board's files.
  Sent("66:100/0", {{"users0.dat", "U0"}, {"ghetto1.dat", "G1"}});
  ImportLeagueData(ctx, &cfg, ImportRun::kMail);

  EXPECT_EQ(Read("data/users2.dat"), "U2");
  EXPECT_EQ(Read("data/ghetto2.dat"), "G2");
  EXPECT_EQ(Read("data/users0.dat"), "U0");
  EXPECT_EQ(Read("data/ghetto1.dat"), "G1");
  EXPECT_EQ(Read("data/users1.dat"), "old U1");
  EXPECT_EQ(Read("data/users.dat"), "our players");
  EXPECT_FALSE(Exists("data/words.dat"));
  EXPECT_FALSE(Exists("ansi/words.dat"));
  EXPECT_EQ(Read("site.dat"), sites);
  EXPECT_EQ(Read("zep.exe"), "our program");
  EXPECT_FALSE(Exists("zepup.bat"));
  // Refused: out of the data directory, kept aside under the sender's name,
  // one line each naming the file, the sender and the rule.
  EXPECT_EQ(Names("infiles"), std::set<std::string>{"refused"});
  EXPECT_EQ(Names("infiles/refused"),
            (std::set<std::string>{"66-100-2_site.dat", "66-100-2_users1.dat", "66-100-2_ZEP.EXE",
                                   "66-100-2_data.frn", "66-100-2_zepansi.frn"}));
  EXPECT_EQ(Read("infiles/refused/66-100-2_users1.dat"), "forged U1");
  for (const char* line : {
           "Refused site.dat from 66:100/2: site.dat comes only from the hub.",
           "Refused users1.dat from 66:100/2: users1.dat comes only from board 1 of site.dat or from the hub.",
           "Refused ZEP.EXE from 66:100/2: the game's programs come only from the hub.",
           "Refused data.frn from 66:100/2: packs come only from the hub.",
           "Refused zepansi.frn from 66:100/2: packs come only from the hub.",
       }) {
    EXPECT_TRUE(Shown(con, line)) << line << "\n" << con.AllText();
  }
}

TEST_F(Roles, TheHubsSiteUpgradesAndPacksComeInButNeverOverTheBoardsOwnFiles) {
  Sites({"66:100/0", "66:100/1", "66:100/2", "66:100/3"});
  const std::string new_sites = Read("site.dat");
  Write("site.dat", sites);
  Write("pass.dat", "secret");
  Pack("pack.zip", {{"users.dat", "forged players"},
                    {"USERS.OLD", "forged backup"},
                    {"users.001", "forged backup"},
                    {"pass.dat", "forged"},
                    {"zep.ctl", "forged"},
                    {"IBBS.CFG", "forged"},
                    {"route.cfg", "forged"},
                    {"words.dat", "W2"}});
  // users3.dat is judged by the site.dat that comes with it.
  Sent("66:100/0", {{"site.dat", new_sites}, {"users3.dat", "U3"}, {"zep.exe", "new program"},
                    {"data.frn", Read("pack.zip")}});
  const std::string ibbs_cfg = Read("IBBS.CFG");
  ImportLeagueData(ctx, &cfg, ImportRun::kMail);

  EXPECT_EQ(Read("site.dat"), new_sites);
  EXPECT_EQ(Read("data/users3.dat"), "U3");
  EXPECT_EQ(Read("zep.exe"), "new program");
  EXPECT_EQ(Read("data/words.dat"), "W2");
  EXPECT_EQ(Read("data/users.dat"), "our players");
  EXPECT_EQ(Read("pass.dat"), "secret");
  EXPECT_EQ(Read("IBBS.CFG"), ibbs_cfg);
  EXPECT_EQ(Names("data"), (std::set<std::string>{"users.dat", "users1.dat", "users3.dat", "words.dat"}));
  for (const char* name : {"users.dat", "USERS.OLD", "users.001", "pass.dat", "zep.ctl", "IBBS.CFG", "route.cfg"}) {
    EXPECT_TRUE(Shown(con, std::string("Refused ") + name + " of a pack from 66:100/0: a pack never replaces the "
                                                               "board's own " + name + "."))
        << name << "\n" << con.AllText();
  }
  EXPECT_EQ(Names("infiles"), std::set<std::string>{"refused"});
}

TEST_F(Roles, AHubTakesNoSiteUpgradeOrPackFromItsMembers) {
  Configure("66:100/0", "66:100/0");
  Sent("66:100/1", {{"site.dat", "forged"}, {"zepcfg.exe", "forged"}, {"users1.dat", "U1 new"}});
  ImportLeagueData(ctx, &cfg, ImportRun::kMail);
  EXPECT_EQ(Read("site.dat"), sites);
  EXPECT_FALSE(Exists("zepcfg.exe"));
  EXPECT_EQ(Read("data/users1.dat"), "U1 new");
  EXPECT_TRUE(Shown(con, "Refused site.dat from 66:100/1: site.dat comes only from the hub."));
  EXPECT_TRUE(Shown(con, "Refused zepcfg.exe from 66:100/1: the game's programs come only from the hub."));
}

// Files in infiles itself have no recorded sender: IN leaves them for the
// sysop, LIN takes them and says so.
TEST_F(Roles, FilesWithoutARecordedSenderWaitForTheSysop) {
  Write("infiles/users2.dat", "U2");
  Write("infiles/site.dat", sites);
  ImportLeagueData(ctx, &cfg, ImportRun::kMail);
  EXPECT_EQ(Names("infiles"), (std::set<std::string>{"users2.dat", "site.dat"}));
  EXPECT_FALSE(Exists("data/users2.dat"));
  EXPECT_TRUE(Shown(con, "2 file(s) in infiles have no recorded sender: they stay for zepibbs LIN, run by the sysop."))
      << con.AllText();

  TestConsole lin_con;
  Context lin = Other(lin_con);
  ImportLeagueData(lin, &cfg, ImportRun::kSysop);
  EXPECT_EQ(Read("data/users2.dat"), "U2");
  EXPECT_EQ(Names("infiles"), std::set<std::string>{});
  EXPECT_TRUE(Shown(lin_con, "Taken without a recorded sender (LIN): 2 file(s) of infiles.")) << lin_con.AllText();
}

// The whole way through zepibbs: IN, and FULL (which unpacks without
// importing) followed by IN; the sender is known at the import both times.
TEST_F(Roles, TheSenderIsKnownThroughInAndThroughFullThenIn) {
  Write("dpath.dat", ctx.cwd + "/data\r\n");
  for (const char* first : {"IN", "FULL"}) {
    SCOPED_TRACE(first);
    Pack("in/661002.ZIP", {{"users2.dat", std::string("U2 ") + first}, {"site.dat", "forged"}});
    GameMessage("2.msg", "66:100/2", "661002.ZIP");
    TestConsole run_con;
    Context run = Other(run_con);
    run.args = {first};
    EXPECT_EQ(Zepibbs(run), 0);
    if (std::string(first) == "FULL") {
      EXPECT_EQ(Read("infiles/.from-66-100-2/users2.dat"), "U2 FULL");
      TestConsole in_con;
      Context in = Other(in_con);
      in.args = {"IN"};
      EXPECT_EQ(Zepibbs(in), 0);
    }
    EXPECT_EQ(Read("data/users2.dat"), std::string("U2 ") + first);
    EXPECT_EQ(Read("site.dat"), sites);
    EXPECT_EQ(Read("infiles/refused/66-100-2_site.dat"), "forged");
    EXPECT_FALSE(Exists("infiles/.from-66-100-2"));
    EXPECT_FALSE(Exists("inzip/.from-66-100-2"));
  }
}

// A board's files that come before the site.dat that adds the board wait
// for it, and are taken by the run that brings it.
TEST_F(Roles, FilesOfABoardNotYetInSiteDatWaitForIt) {
  Sent("66:100/0", {{"users3.dat", "U3"}, {"ghetto3.dat", "G3"}});
  Sent("66:100/2", {{"users3.dat", "forged U3"}});
  ImportLeagueData(ctx, &cfg, ImportRun::kMail);
  EXPECT_FALSE(Exists("data/users3.dat"));
  EXPECT_EQ(Read("infiles/.from-66-100-0/users3.dat"), "U3");
  EXPECT_EQ(Read("infiles/.from-66-100-0/ghetto3.dat"), "G3");
  EXPECT_EQ(Read("infiles/.from-66-100-2/users3.dat"), "forged U3");
  EXPECT_TRUE(Shown(con, "users3.dat from 66:100/0 waits: site.dat has no board 3 yet.")) << con.AllText();

  Sites({"66:100/0", "66:100/1", "66:100/2", "66:100/3"});
  const std::string four = Read("site.dat");
  Write("site.dat", sites);
  Sent("66:100/0", {{"site.dat", four}});
  TestConsole next_con;
  Context next = Other(next_con);
  ImportLeagueData(next, &cfg, ImportRun::kMail);
  EXPECT_EQ(Read("site.dat"), four);
  EXPECT_EQ(Read("data/users3.dat"), "U3");
  EXPECT_EQ(Read("data/ghetto3.dat"), "G3");
  // Board 3's files come only from board 3 or the hub, once it is known.
  EXPECT_EQ(Read("infiles/refused/66-100-2_users3.dat"), "forged U3");
}

// The hub relays the board's own files back to it; one that is not what the
// board sent last (ownsent.dat: name, size, CRC-32) is what it sent before,
// and goes without a line in refused. Other boards' files, and the board's
// own files of which nothing is recorded, are taken as always.
TEST_F(Roles, TheBoardsOwnFileIsTakenBackOnlyAsItWasSentLast) {
  const std::string v2_sent = "users1.dat 5 f7b9e172\r\n";  // "U1 v2"
  struct Case {
    const char* what;
    const char* own_site;  // board 1's address in site.dat
    std::string record;    // ownsent.dat, or none
    const char* relayed;   // the users1.dat that comes
    bool from_hub;         // else in infiles itself, taken by the sysop's LIN
    bool taken;
  } cases[] = {
      {"nothing recorded", "66:100/1", "", "U1 v1", true, true},
      {"the one sent last", "66:100/1", v2_sent, "U1 v2", true, true},
      {"an earlier one, same size", "66:100/1", v2_sent, "U1 v1", true, false},
      {"the same CRC, another size", "66:100/1", "users1.dat 6 f7b9e172\r\n", "U1 v2", true, false},
      {"site.dat names the board with .0", "66:100/1.0", v2_sent, "U1 v1", true, false},
      {"an upper-case record line", "66:100/1", "USERS1.DAT 5 F7B9E172\r\n", "U1 v1", true, false},
      {"a record line that is none", "66:100/1", "users1.dat 5 nocrc\r\n", "U1 v1", true, true},
      {"put into infiles by the sysop", "66:100/1", v2_sent, "U1 v1", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(P("infiles"));
    Mkdir("infiles");
    std::filesystem::remove(P("ownsent.dat"));
    std::filesystem::remove(P("data/ghetto1.dat"));
    std::filesystem::remove(P("data/users2.dat"));
    Write("data/users1.dat", "old U1");
    Sites({"66:100/0", c.own_site, "66:100/2"});
    if (!c.record.empty()) Write("ownsent.dat", c.record);
    const std::map<std::string, std::string> files = {{"users1.dat", c.relayed}, {"ghetto1.dat", "G1"}, {"users2.dat", "U2"}};
    if (c.from_hub) {
      Sent("66:100/0", files);
    } else {
      for (const auto& [name, data] : files) Write("infiles/" + name, data);
    }
    TestConsole run_con;
    Context run = Other(run_con);
    EXPECT_TRUE(ImportLeagueData(run, &cfg, c.from_hub ? ImportRun::kMail : ImportRun::kSysop));
    EXPECT_EQ(Read("data/users1.dat"), c.taken ? c.relayed : "old U1");
    EXPECT_EQ(Read("data/ghetto1.dat"), "G1");
    EXPECT_EQ(Read("data/users2.dat"), "U2");
    EXPECT_EQ(Names("infiles"), std::set<std::string>{}) << run_con.AllText();
    EXPECT_EQ(Shown(run_con, "Skipped users1.dat from 66:100/0: it is not the users1.dat this board sent last; "
                             "that one comes later."),
              !c.taken)
        << run_con.AllText();
    EXPECT_EQ(Exists("ownsent.dat") ? Read("ownsent.dat") : "", c.record);  // the import never writes it
  }
}

// A pack's file name is judged as the copy reads it: a name that a DOS path
// reads as a path step, a drive or ".." never puts a file anywhere.
TEST_F(Roles, APacksFileNamesAreNeverPathSteps) {
  Write("data/users.old", "our backup");
  Write("pass.dat", "our password");
  Write("data/C:words.dat", "ours");
  Sent("66:100/0", {{"data.frn", "a pack"}});
  Write("infiles/pass.dat", "forged");  // what "..\\pass.dat" of the stage reads as a DOS path
  // Stands in for an unpacker that writes the names as they are stored.
  FakeArchiver("pkunzip",
               "[ -f \"$2\" ] || exit 0\n"
               "printf forged > \"$3/\\\\USERS.OLD\"\n"
               "printf forged > \"$3/users.old\"\n"
               "printf forged > \"$3/..\\\\pass.dat\"\n"
               "printf forged > \"$3/C:words.dat\"\n"
               "printf W > \"$3/words.dat\"");
  ImportLeagueData(ctx, &cfg, ImportRun::kMail);
  EXPECT_EQ(Read("data/users.old"), "our backup");
  EXPECT_EQ(Read("pass.dat"), "our password");
  EXPECT_EQ(Read("data/C:words.dat"), "ours");
  EXPECT_EQ(Read("data/words.dat"), "W");
  for (const char* name : {"\\USERS.OLD", "..\\pass.dat", "C:words.dat"}) {
    EXPECT_TRUE(Shown(con, std::string("Refused ") + name +
                               " of a pack from 66:100/0: a pack's file name holds no path, drive or \"..\"."))
        << name << "\n" << con.AllText();
    EXPECT_EQ(Read(std::string("infiles/refused/") + name), "forged");
  }
}

// --- Refused files --------------------------------------------------------

TEST_F(Roles, FilesTheImportDoesNotTakeGoAsideOnceAndTheFolderStaysBounded) {
  Write("infiles/ghetto-1.dat", "G-1");
  Write("infiles/users9.dat", "U9");
  Write("infiles/USERS01.DAT", "U01");
  Write("infiles/readme.txt", "hi");
  ImportLeagueData(ctx);
  // users9.dat waits for the site.dat that adds board 9.
  EXPECT_EQ(Names("infiles"), (std::set<std::string>{"refused", "users9.dat"}));
  EXPECT_EQ(Names("infiles/refused"), (std::set<std::string>{"ghetto-1.dat", "USERS01.DAT", "readme.txt"}));
  EXPECT_TRUE(Shown(con, "users9.dat (no recorded sender) waits: site.dat has no board 9 yet."));
  EXPECT_TRUE(Shown(con, "Refused ghetto-1.dat (no recorded sender): it is no file of the league."));

  // The next run has nothing to say about them.
  TestConsole next_con;
  Context next = Other(next_con);
  ImportLeagueData(next);
  EXPECT_EQ(next_con.AllText().find("Refused"), std::string::npos);
  std::filesystem::remove(P("infiles/users9.dat"));

  // The folder keeps the newest files: one more refused, the oldest goes.
  std::filesystem::remove_all(P("infiles/refused"));
  Mkdir("infiles/refused");
  for (size_t i = 0; i < kRefusedKept; ++i) {
    const std::string name = "infiles/refused/old" + std::to_string(i);
    Write(name, "x");
    struct timeval times[2] = {{static_cast<time_t>(1000000 + i), 0}, {static_cast<time_t>(1000000 + i), 0}};
    ASSERT_EQ(utimes(P(name).c_str(), times), 0);
  }
  Write("infiles/stray.dat", "S");
  ForgetDirectoryListings();  // written by "another program" within one clock tick
  TestConsole bound_con;
  Context bound = Other(bound_con);
  ImportLeagueData(bound);
  const auto kept = Names("infiles/refused");
  EXPECT_EQ(kept.size(), kRefusedKept);
  EXPECT_EQ(kept.count("stray.dat"), 1u);
  EXPECT_EQ(kept.count("old0"), 0u);
  EXPECT_EQ(kept.count("old1"), 1u);
}

// --- Case twins -----------------------------------------------------------

// A twin where the import writes stops it before anything is changed, with
// one line and ENOTUNIQ; names in two letter cases among what a board sent
// are refused, the rest taken.
TEST_F(Roles, CaseTwinsStopTheImportBeforeItsFirstChange) {
  struct Case {
    const char* name;
    std::vector<std::string> twins;
  } cases[] = {
      {"a player file", {"data/users2.dat", "data/USERS2.DAT"}},
      {"the data directory", {"DATA/users2.dat"}},
      {"a program file", {"ZEP.EXE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(P("infiles"));
    Mkdir("infiles");
    for (const std::string& t : c.twins) {
      std::filesystem::create_directories(std::filesystem::path(P(t)).parent_path());
      Write(t, "twin");
    }
    Write("infiles/site.dat", sites);
    Write("infiles/users0.dat", "U0");
    Write("infiles/users2.dat", "U2");
    Write("infiles/zep.exe", "new program");
    const auto before_data = Names("data");
    TestConsole run_con;
    Context run = Other(run_con);
    std::string report;
    EXPECT_EQ(ExitCode([&] { ImportLeagueData(run); }, &report), ENOTUNIQ);
    EXPECT_NE(report.find("in different letter case; nothing changed"), std::string::npos) << report;
    EXPECT_EQ(Names("infiles"), (std::set<std::string>{"site.dat", "users0.dat", "users2.dat", "zep.exe"}));
    EXPECT_EQ(Read("zep.exe"), "our program");
    EXPECT_EQ(Names("data"), before_data);
    for (const std::string& t : c.twins) EXPECT_EQ(Read(t), "twin");
    std::filesystem::remove_all(P("DATA"));
    for (const std::string& t : c.twins) std::filesystem::remove(P(t));
  }
  // A program file held twice is no twin to an import that brings no
  // program.
  Write("ZEP.EXE", "twin");
  std::filesystem::remove(P("infiles/zep.exe"));
  ImportLeagueData(ctx);
  EXPECT_EQ(Read("data/users2.dat"), "U2");
  std::filesystem::remove(P("ZEP.EXE"));
  std::filesystem::remove(P("data/users2.dat"));

  Sent("66:100/2", {{"users2.dat", "U2"}, {"USERS2.DAT", "U2 again"}, {"ghetto2.dat", "G2"}});
  ImportLeagueData(ctx, &cfg, ImportRun::kMail);
  EXPECT_EQ(Read("data/ghetto2.dat"), "G2");
  EXPECT_FALSE(Exists("data/users2.dat"));
  EXPECT_EQ(Read("infiles/refused/66-100-2_USERS2.DAT"), "U2 again");
  EXPECT_TRUE(Shown(con, "Refused users2.dat from 66:100/2: the name is held by files in different letter case."));
}

}  // namespace
}  // namespace zep

namespace zep {
namespace {

// The sender a message names, and where its archive arrived.
class Senders : public Inbound {
 protected:
  void SetUp() override {
    Inbound::SetUp();
    Sites({"66:100/0", "66:100/1", "66:100/2"});
    Write("data/users1.dat", "our U1");
  }
  // A message of 66:100/2 patched to pose as another board: the
  // identification line and the header's origin as given, INTL as given.
  void Patched(const std::string& file, const std::string& ident_from, int16_t orig_node,
               const std::string& intl_from, const std::string& subject) {
    NetMessage m;
    m.FromName = m.ToName = "Zuzazod & Ivivu";
    m.Subject = subject;
    m.OrigNet = m.DestNet = 100;
    m.OrigNode = orig_node;
    m.DestNode = 1;
    m.LineCount = 3;
    m.Line(1) = "\x01IBBS: 66:100/1 " + ident_from + " \n\r";
    m.Line(2) = "\x01INTL 66:100/1 " + intl_from + " \n\r";
    m.Line(3) = "\x01TID: IBBS / Zuzazod & Ivivu\n\r";
    WriteNetMessage(ctx, P("net/" + file), m);
  }
  void NothingTaken() {
    EXPECT_EQ(Read("data/users1.dat"), "our U1");
    EXPECT_FALSE(Exists("data/site.dat"));
    EXPECT_FALSE(Exists("inzip/.from-66-100-0"));
    EXPECT_FALSE(Exists("inzip/.from-66-100-1"));
    EXPECT_FALSE(Exists("infiles/.from-66-100-0"));
    EXPECT_FALSE(Exists("infiles/.from-66-100-1"));
  }
};

// A member posing as another board, in both forms: refused with one line,
// kept aside in the netmail directory, nothing of it imported.
TEST_F(Senders, AMessageWhoseThreeSendersDisagreeIsKeptAside) {
  const std::string site = Read("site.dat");
  Pack("in/forged1.zip", {{"users1.dat", "forged U1"}});
  Pack("in/forged0.zip", {{"site.dat", "forged site"}});
  // Header and identification line patched to 66:100/1, INTL left.
  Patched("2.msg", "66:100/1", 1, "66:100/2", "forged1.zip");
  // Header and INTL say 66:100/2, the identification line the hub.
  Patched("3.msg", "66:100/0", 2, "66:100/2", "forged0.zip");
  const std::string msg2 = Read("net/2.msg"), msg3 = Read("net/3.msg");
  ctx.args = {"IN"};
  EXPECT_EQ(Zepibbs(ctx), 0);
  NothingTaken();
  EXPECT_EQ(Read("site.dat"), site);
  EXPECT_EQ(Names("net"), std::set<std::string>{"refused"});
  EXPECT_EQ(Read("net/refused/2.msg"), msg2);
  EXPECT_EQ(Read("net/refused/3.msg"), msg3);
  EXPECT_TRUE(Exists("in/forged1.zip"));
  for (const char* line : {
           "Refused 2.msg: it names 66:100/1 as its sender, but its INTL line says 66:100/2; nothing of it "
           "taken in, kept aside as refused/2.msg.",
           "Refused 3.msg: it names 66:100/0 as its sender, but its INTL line says 66:100/2; nothing of it "
           "taken in, kept aside as refused/3.msg.",
       }) {
    EXPECT_TRUE(Shown(con, line)) << line << "\n" << con.AllText();
  }
  // A second refused message of a name already kept aside keeps both.
  Patched("2.msg", "66:100/1", 2, "66:100/1", "forged1.zip");
  TestConsole again_con;
  Context again = Other(again_con);
  ScanNetmail(again, cfg);
  EXPECT_EQ(Read("net/refused/2.msg"), msg2);
  EXPECT_TRUE(Exists("net/refused/1~2.msg"));
  EXPECT_TRUE(Shown(again_con, "but its header says 66:100/2")) << again_con.AllText();
}

// A refused message that cannot be moved aside (no room for the refused
// directory, a read-only netmail directory) stays where it is, still never
// taken, and says so.
TEST_F(Senders, ARefusedMessageThatCannotBeMovedAsideStays) {
  Pack("in/forged1.zip", {{"users1.dat", "forged U1"}});
  Patched("2.msg", "66:100/1", 1, "66:100/2", "forged1.zip");
  for (const FileSystem::Call call : {FileSystem::Call::kRename, FileSystem::Call::kMkdir}) {
    SCOPED_TRACE(call == FileSystem::Call::kRename ? "rename fails" : "mkdir fails");
    std::filesystem::remove_all(P("net/refused"));
    FaultFileSystem faults;
    faults.FailAll(call, EACCES);
    ScopedFileSystem use(faults);
    TestConsole run_con;
    Context run = Other(run_con);
    run.args = {"IN"};
    EXPECT_EQ(Zepibbs(run), 0);
    EXPECT_TRUE(Exists("net/2.msg"));
    EXPECT_FALSE(Exists("net/refused/2.msg"));
    NothingTaken();
    EXPECT_TRUE(Shown(run_con, "but its INTL line says 66:100/2; nothing of it taken in, and it could not be "
                               "moved aside: it stays."))
        << run_con.AllText();
  }
}

// With ARRIVAL.CFG, the archive is taken only from the arrival directory of
// the board the message names; one found in another link's directory or in
// the common inbound proves nothing, and the message is kept aside.
TEST_F(Senders, ArrivalDirectoriesProveTheSender) {
  Mkdir("in/from-0");
  Mkdir("in/from-2");
  Write("ARRIVAL.CFG", "; binkd's inbound-from\r\n66:100/0 " + P("in/from-0") + "\r\n66:100/2 " +
                           P("in/from-2/") + "\r\n");
  // 66:100/2's own file, in its own directory: taken.
  Pack("in/from-2/662.zip", {{"users2.dat", "U2"}});
  GameMessage("2.msg", "66:100/2", "662.zip");
  // A message consistently claiming the hub, whose archive came in over
  // 66:100/2's session; one claiming the hub with the archive only in the
  // common inbound; one from 66:100/1, which has no arrival directory.
  Pack("in/from-2/forged.zip", {{"site.dat", "forged site"}, {"users1.dat", "forged U1"}});
  GameMessage("3.msg", "66:100/0", "forged.zip");
  Pack("in/common.zip", {{"users1.dat", "forged U1"}});
  GameMessage("4.msg", "66:100/0", "common.zip");
  GameMessage("5.msg", "66:100/1", "common.zip");
  const std::string site = Read("site.dat");
  ctx.args = {"IN"};
  EXPECT_EQ(Zepibbs(ctx), 0);
  EXPECT_EQ(Read("data/users2.dat"), "U2");
  NothingTaken();
  EXPECT_EQ(Read("site.dat"), site);
  EXPECT_EQ(Names("net"), std::set<std::string>{"refused"});
  EXPECT_EQ(Names("net/refused"), (std::set<std::string>{"3.msg", "4.msg", "5.msg"}));
  const std::string from0 = P("in/from-0");
  for (const std::string& line : {
           "Refused 3.msg: its archive forged.zip is not in the arrival directory of 66:100/0 (" + from0 +
               "); nothing of it taken in, kept aside as refused/3.msg.",
           "Refused 4.msg: its archive common.zip is not in the arrival directory of 66:100/0 (" + from0 + ")",
           std::string("Refused 5.msg: it comes from 66:100/1, but ARRIVAL.CFG names no arrival directory for "
                       "66:100/1"),
       }) {
    EXPECT_TRUE(Shown(con, line)) << line << "\n" << con.AllText();
  }
}

// Two members that name their packets after the hub (661000.ZIP) in one
// round: each archive in its own arrival directory, both taken at the hub.
TEST_F(Senders, TwoMembersPacketsOfOneNameBothArriveAtTheHub) {
  Configure("66:100/0", "66:100/0");
  Mkdir("in/from-1");
  Mkdir("in/from-2");
  Write("ARRIVAL.CFG", "66:100/1 " + P("in/from-1") + "\n66:100/2 " + P("in/from-2") + "\n");
  Pack("in/from-1/661000.ZIP", {{"users1.dat", "U1"}, {"ghetto1.dat", "G1"}});
  Pack("in/from-2/661000.ZIP", {{"users2.dat", "U2"}, {"ghetto2.dat", "G2"}});
  GameMessage("2.msg", "66:100/1", "661000.ZIP", "66:100/0");
  GameMessage("3.msg", "66:100/2", "661000.ZIP", "66:100/0");
  ctx.args = {"IN"};
  EXPECT_EQ(Zepibbs(ctx), 0);
  EXPECT_EQ(Read("data/users1.dat"), "U1");
  EXPECT_EQ(Read("data/ghetto1.dat"), "G1");
  EXPECT_EQ(Read("data/users2.dat"), "U2");
  EXPECT_EQ(Read("data/ghetto2.dat"), "G2");
  EXPECT_EQ(Names("net"), std::set<std::string>{});
}

// A malformed ARRIVAL.CFG stops IN with one line before anything is taken.
TEST_F(Senders, AMalformedArrivalCfgStopsIn) {
  Pack("in/662.zip", {{"users2.dat", "U2"}});
  GameMessage("2.msg", "66:100/2", "662.zip");
  Write("ARRIVAL.CFG", "66:100/2 " + P("in") + "\r\n");  // the common inbound
  ctx.args = {"IN"};
  EXPECT_EQ(RunTool(ctx, Zepibbs), 22);
  EXPECT_TRUE(Exists("net/2.msg"));
  EXPECT_FALSE(Exists("inzip/.from-66-100-2"));
  EXPECT_FALSE(Exists("data/users2.dat"));
}

// Two archives of one sender whose names differ only in letter case: both
// are staged, both unpacked, both messages go only then.
TEST_F(Senders, ArchivesOfOneSenderInTwoLetterCasesBothArrive) {
  Pack("upper.zip", {{"users2.dat", "U2"}});
  Pack("lower.zip", {{"ghetto2.dat", "G2"}});
  std::filesystem::rename(P("upper.zip"), P("in/ARCH.ZIP"));
  std::filesystem::rename(P("lower.zip"), P("in/arch.zip"));
  GameMessage("2.msg", "66:100/2", "ARCH.ZIP");
  GameMessage("3.msg", "66:100/2", "arch.zip");
  // The first unpack fails: both wait in inzip, neither over the other.
  FakeArchiver("PKUNZIP.EXE", "exit 1");
  ScanNetmail(ctx, cfg);
  EXPECT_EQ(Names("inzip/.from-66-100-2"), (std::set<std::string>{"ARCH.ZIP", "1~arch.zip"}));
  EXPECT_EQ(Read("inzip/.from-66-100-2/ARCH.ZIP"), Read("in/ARCH.ZIP"));
  EXPECT_EQ(Read("inzip/.from-66-100-2/1~arch.zip"), Read("in/arch.zip"));
  EXPECT_FALSE(Exists("net/2.msg"));
  EXPECT_FALSE(Exists("net/3.msg"));
  ctx.env.Set("PATH", BuiltBinDir() + ":/usr/bin:/bin");
  TestConsole next_con;
  Context next = Other(next_con);
  next.args = {"IN"};
  EXPECT_EQ(Zepibbs(next), 0);
  EXPECT_EQ(Read("data/users2.dat"), "U2");
  EXPECT_EQ(Read("data/ghetto2.dat"), "G2");
}

// The week's turn: Saturday's packet 661002.Z6A and Sunday's 661002.Z0A
// of one board; whichever order they come in, are tossed in or unpacked
// in, the board ends with Sunday's files.
class WeeksTurn : public Senders {
 protected:
  // pkzip (run here) and pkunzip (run by zepibbs) read the entries' local
  // times in one time zone.
  void SetUp() override {
    Senders::SetUp();
    ctx.env.Set("TZ", "UTC");
  }
  ScopedTimeZone utc_{"UTC"};
  static constexpr time_t kSaturday = 1798545600;  // 2026-12-26 12:00 UTC
  static constexpr time_t kSunday = kSaturday + 86400;
  // One board's archive in the mailer's inbound: its files as they were
  // when packed at that time.
  void PackedAt(const std::string& archive, time_t when, const std::string& day) {
    std::filesystem::remove_all(P("pack"));
    Mkdir("pack");
    for (const char* name : {"users2.dat", "ghetto2.dat"}) {
      Write(std::string("pack/") + name, day + " " + name);
      const timeval tv[2] = {{when, 0}, {when, 0}};
      ASSERT_EQ(utimes(P(std::string("pack/") + name).c_str(), tv), 0);
    }
    ASSERT_EQ(std::system(("cd '" + P("pack") + "' && '" + BuiltBinDir() + "/pkzip' '" + P("in/" + archive) +
                           "' '*.*' >/dev/null")
                              .c_str()),
              0);
    std::filesystem::remove_all(P("pack"));
  }
  int In() {
    TestConsole fresh;
    Context run = Other(fresh);
    run.args = {"IN"};
    const int code = Zepibbs(run);
    shown += fresh.AllText();
    return code;
  }
  // The board before a week's turn: nothing in the mailer's inbound and
  // the work directories, no record of what was taken, Friday's users2.dat.
  void FreshBoard() {
    for (const char* d : {"net", "in", "inzip", "infiles"}) {
      std::filesystem::remove_all(P(d));
      Mkdir(d);
    }
    std::filesystem::remove(P("taken.dat"));
    Write("data/users2.dat", "Friday users2.dat");
    std::filesystem::remove(P("data/ghetto2.dat"));
  }
  void HoldsSunday() {
    EXPECT_EQ(Read("data/users2.dat"), "Sunday users2.dat");
    EXPECT_EQ(Read("data/ghetto2.dat"), "Sunday ghetto2.dat");
  }
  std::string shown;
};

TEST_F(WeeksTurn, BothInOneRunInEitherOrder) {
  for (bool sunday_first : {true, false}) {
    SCOPED_TRACE(sunday_first ? "Sunday's message first" : "Saturday's message first");
    PackedAt("661002.Z6A", kSaturday, "Saturday");
    PackedAt("661002.Z0A", kSunday, "Sunday");
    GameMessage(sunday_first ? "2.msg" : "3.msg", "66:100/2", "661002.Z0A");
    GameMessage(sunday_first ? "3.msg" : "2.msg", "66:100/2", "661002.Z6A");
    EXPECT_EQ(In(), 0);
    HoldsSunday();
    EXPECT_NE(Flat(shown).find(Flat("Skipped users2.dat from 66:100/2: packed earlier than the one of that "
                                    "board that waits to be taken in.")),
              std::string::npos)
        << shown;
    std::filesystem::remove(P("data/users2.dat"));
    std::filesystem::remove(P("data/ghetto2.dat"));
    std::filesystem::remove(P("taken.dat"));
    shown.clear();
  }
}

// Sunday's packet taken first; Saturday's comes in a later run (a mailer
// that delivers late): skipped with a line, kept aside, never taken.
TEST_F(WeeksTurn, ALaterOlderPacketIsNeverTaken) {
  PackedAt("661002.Z0A", kSunday, "Sunday");
  GameMessage("2.msg", "66:100/2", "661002.Z0A");
  EXPECT_EQ(In(), 0);
  HoldsSunday();
  EXPECT_EQ(Read("taken.dat"), "66:100/2 ghetto2.dat " + std::to_string(kSunday) + "\r\n66:100/2 users2.dat " +
                                   std::to_string(kSunday) + "\r\n");
  PackedAt("661002.Z6A", kSaturday, "Saturday");
  GameMessage("3.msg", "66:100/2", "661002.Z6A");
  EXPECT_EQ(In(), 0);
  HoldsSunday();
  EXPECT_EQ(Read("infiles/refused/66-100-2_users2.dat"), "Saturday users2.dat");
  EXPECT_NE(Flat(shown).find(Flat("Refused users2.dat from 66:100/2: it was packed earlier than the users2.dat "
                                  "last taken from that board.")),
            std::string::npos)
      << shown;
  // The same files again (a packet delivered twice) are taken: nothing older.
  PackedAt("661002.Z0B", kSunday, "Sunday");
  GameMessage("4.msg", "66:100/2", "661002.Z0B");
  shown.clear();
  EXPECT_EQ(In(), 0);
  HoldsSunday();
  EXPECT_EQ(shown.find("Refused"), std::string::npos) << shown;
  EXPECT_FALSE(Exists("infiles/.from-66-100-2"));
}

// IN killed at any changing call while it takes the week's turn in: the
// board never holds Saturday's files, and the next run ends with Sunday's.
TEST_F(WeeksTurn, AKillAtAnyPointNeverLeavesOlderData) {
  Write("data/users2.dat", "Friday users2.dat");
  auto prepare = [&] {
    FreshBoard();
    PackedAt("661002.Z6A", kSaturday, "Saturday");
    PackedAt("661002.Z0A", kSunday, "Sunday");
    GameMessage("2.msg", "66:100/2", "661002.Z0A");
    GameMessage("3.msg", "66:100/2", "661002.Z6A");
  };
  int code = -1;
  // Killed at each call, and then (power_loss) what was not synced is lost.
  for (bool power_loss : {false, true}) {
    CrashAtEveryCall({
        .prepare = prepare,
        .run = [&] { code = In(); },
        .whole =
            [&](FaultFileSystem& count) {
              EXPECT_EQ(code, 0);
              HoldsSunday();
              ASSERT_GT(count.ChangingCalls(), 10);
            },
        .check =
            [&](int k, FaultFileSystem& fs) {
              if (power_loss) fs.DropUnsyncedData();
              for (const char* name : {"users2.dat", "ghetto2.dat"}) {
                if (Exists(std::string("data/") + name)) {
                  EXPECT_EQ(Read(std::string("data/") + name).rfind("Saturday", 0), std::string::npos)
                      << k << " " << name;
                }
              }
              EXPECT_EQ(In(), 0) << k;
              HoldsSunday();
            },
    });
  }
}

// Sunday's packet taken in by a run killed anywhere (a power failure on
// top), then Saturday's: the board never goes back to Saturday.
TEST_F(WeeksTurn, AKillAfterSundayNeverLetsSaturdayIn) {
  auto prepare = [&] {
    FreshBoard();
    PackedAt("661002.Z0A", kSunday, "Sunday");
    GameMessage("2.msg", "66:100/2", "661002.Z0A");
  };
  int code = -1;
  for (bool power_loss : {false, true}) {
    CrashAtEveryCall({
        .prepare = prepare,
        .run = [&] { code = In(); },
        .whole = [&](FaultFileSystem&) { EXPECT_EQ(code, 0); },
        .check =
            [&](int k, FaultFileSystem& fs) {
              if (power_loss) fs.DropUnsyncedData();
              PackedAt("661002.Z6A", kSaturday, "Saturday");
              GameMessage("3.msg", "66:100/2", "661002.Z6A");
              In();
              EXPECT_EQ(In(), 0) << k;
              HoldsSunday();
            },
    });
  }
}

}  // namespace
}  // namespace zep
