// The sending side under the cases a league meets: OUT run again before the
// tosser has taken the last packet, a run killed at any point, files that
// cannot be sent, several routes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <list>
#include <map>
#include <tuple>

#include "archivers.h"
#include "console/text.h"
#include "files/fault_file_system.h"
#include "files/file_system.h"
#include "host/fake_processes.h"
#include "ibbs/ibbs_test_util.h"
#include "ibbs/outbound.h"
#include "ibbs/zepibbs.h"

namespace zep {
namespace {

constexpr uint16_t kSentBit = 0x0008;
// Monday 21 December 2026, 12:00 UTC, taken in UTC (the tests set it):
// the day's archives are <base>.Z10 to <base>.Z1Z.
constexpr std::time_t kMonday = 1797854400;
constexpr std::time_t kDay = 24 * 60 * 60;

class OutboundRun : public IbbsBoard {
 protected:
  ScopedTimeZone utc{"UTC"};
  void SetUp() override {
    IbbsBoard::SetUp();
    clock.SetNow(kMonday);
  }
  // A run of zepibbs whose packer is our pkzip, run in this process, so
  // that every file call of the run goes through the file system layer.
  int Run(const std::string& mode, TestConsole& console) {
    FakeProcesses fake;
    fake.on_start = [&](const ProcessSpec& child) {
      packs.emplace_back(child.argv.begin() + 1, child.argv.end());
      TestConsole packer;
      Context zip{.con = packer, .clock = clock, .cwd = ctx.cwd,
                  .args = std::vector<std::string>(child.argv.begin() + 1, child.argv.end())};
      const int code = Pkzip(zip);
      std::string said = packer.AllText();
      for (size_t at = 0, end; at < said.size(); at = end + 1) {
        end = said.find('\n', at);
        if (end == std::string::npos) end = said.size();
        console.WriteLn(said.substr(at, end - at));
      }
      if (after_pack) after_pack();
      return ChildEnded(code);
    };
    Context run{.con = console, .clock = clock, .cwd = ctx.cwd, .args = {mode}, .env = ctx.env, .processes = fake};
    return Zepibbs(run);
  }
  int Run(const std::string& mode) {
    consoles.emplace_back();
    return Run(mode, consoles.back());
  }
  std::string Text() const { return consoles.empty() ? std::string() : consoles.back().AllText(); }

  // What the archive holds: name to contents.
  std::map<std::string, std::string> Holds(const std::string& rel) {
    std::map<std::string, std::string> out;
    auto members = ReadArchiveMembers(P(rel));
    if (!members) return out;
    Mkdir("unpacked");
    for (const auto& m : *members) {
      EXPECT_EQ(std::system(("unzip -qo '" + P(rel) + "' '" + m.name + "' -d '" + P("unpacked") + "'").c_str()), 0)
          << m.name;
      out[m.name] = Read("unpacked/" + m.name);
    }
    std::filesystem::remove_all(P("unpacked"));
    return out;
  }
  NetMessage Message(const std::string& file) {
    NetMessage m;
    ReadNetMessage(ctx, P("net/" + file), m);
    return m;
  }
  void MarkSent(const std::string& file) {
    NetMessage m = Message(file);
    m.Attribute |= kSentBit;
    WriteNetMessage(ctx, P("net/" + file), m);
  }
  // The archive a message attaches, as a name in outzip.
  std::string Attaches(const std::string& file) {
    const std::string subject = Message(file).Subject;
    EXPECT_EQ(subject.substr(0, subject.rfind('/') + 1), P("outzip/")) << file;
    return subject.substr(subject.rfind('/') + 1);
  }
  // A file's modification time, so many seconds before the run's clock.
  void Age(const std::string& rel, std::time_t seconds) {
    const struct timespec times[2] = {{kMonday - seconds, 0}, {kMonday - seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, P(rel).c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << rel;
  }

  std::function<void()> after_pack;
  std::list<TestConsole> consoles;
  // The arguments of every pkzip run, in order.
  std::vector<std::vector<std::string>> packs;
};

TEST_F(OutboundRun, AnArchiveNotYetTakenIsAddedToNeverReplaced) {
  Write("outfiles/site.dat", "S");
  Write("outfiles/users1.dat", "old U1");
  ASSERT_EQ(Run("OUT"), 0);
  ASSERT_EQ(Names("net"), std::set<std::string>{"2.msg"});
  EXPECT_EQ(Message("2.msg").Subject, ctx.cwd + "/outzip/661001.Z10");
  const std::string first = Read("outzip/661001.Z10");

  // OUT again, nothing new: the archive and the message stay as they are
  // (a note for someone else beside a message of another letter case in
  // the netmail directory is no matter).
  Write("net/1.msg", "a note");
  Write("net/1.MSG", "another");
  ASSERT_EQ(Run("OUT"), 0);
  EXPECT_EQ(Read("outzip/661001.Z10"), first);
  std::filesystem::remove(P("net/1.msg"));
  std::filesystem::remove(P("net/1.MSG"));
  EXPECT_EQ(Names("net"), std::set<std::string>{"2.msg"});

  // New files join the archive (the newer users1.dat replaces the older);
  // the one message sends them all.
  Write("outfiles/USERS1.DAT", "new U1");
  Write("outfiles/ghetto1.dat", "G1");
  std::filesystem::remove(P("outfiles/users1.dat"));
  ASSERT_EQ(Run("OUT"), 0);
  EXPECT_EQ(Holds("outzip/661001.Z10"),
            (std::map<std::string, std::string>{{"site.dat", "S"}, {"USERS1.DAT", "new U1"}, {"ghetto1.dat", "G1"}}));
  EXPECT_EQ(Names("net"), std::set<std::string>{"2.msg"});
  EXPECT_EQ(Names("outfiles"), std::set<std::string>{});
  EXPECT_NE(Text().find("661001.Z10 has this run's files added: 2.msg sends it.\n"), std::string::npos) << Text();

  // A packer that fails leaves it as it is, and the outgoing files where
  // they are (even one the archive holds as it is).
  Write("outfiles/ghetto1.dat", "G1 again");
  Write("outfiles/site.dat", "S");
  const std::string now = Read("outzip/661001.Z10");
  FakeArchiver("pkzip", "exit 14");
  TestConsole failing;
  Context run = Other(failing);
  std::string report;
  EXPECT_EQ(ExitCode([&] { EXPECT_EQ(SendPacket(run, cfg, "661001", "66:100/0", true), SendResult::kFailed); }, &report),
            -1)
      << report;
  EXPECT_EQ(Read("outzip/661001.Z10"), now);
  EXPECT_EQ(Read("outfiles/ghetto1.dat"), "G1 again");
  EXPECT_EQ(Read("outfiles/site.dat"), "S");
  EXPECT_EQ(Names("net"), std::set<std::string>{"2.msg"});
  std::filesystem::remove(P("outfiles/site.dat"));

  // Once the tosser has taken the message (marked Sent, or deleted) the
  // next run builds a new archive under a name of its own, with a message
  // of its own: the first, which the tosser leaves in outzip and the hub
  // may not have taken in yet, stays as it was sent.
  const std::string sent = Read("outzip/661001.Z10");
  MarkSent("2.msg");
  ASSERT_EQ(Run("OUT"), 0);
  EXPECT_EQ(Names("net"), (std::set<std::string>{"2.msg", "3.msg"}));
  EXPECT_EQ(Attaches("3.msg"), "661001.Z11");
  EXPECT_EQ(Holds("outzip/661001.Z11"), (std::map<std::string, std::string>{{"ghetto1.dat", "G1 again"}}));
  EXPECT_EQ(Read("outzip/661001.Z10"), sent);
  EXPECT_NE(Text().find("Sending 661001.Z11 to 66:100/0\n"), std::string::npos) << Text();
  std::filesystem::remove(P("net/2.msg"));
  std::filesystem::remove(P("net/3.msg"));
  Write("outfiles/site.dat", "S2");
  Write("dpath.dat", ctx.cwd + "/data\r\n");
  ASSERT_EQ(Run("FULL"), 0);
  EXPECT_EQ(Names("net"), std::set<std::string>{"2.msg"});  // numbers start again at 2
  EXPECT_EQ(Attaches("2.msg"), "661001.Z12");
  EXPECT_EQ(Holds("outzip/661001.Z12"), (std::map<std::string, std::string>{{"site.dat", "S2"}}));
  EXPECT_EQ(Names("outzip"), (std::set<std::string>{"661001.Z10", "661001.Z11", "661001.Z12", "sent"}));

  // The tosser takes the message while this run adds to its archive: the
  // archive goes again under a name of its own, with a message of its own.
  Write("outfiles/late.dat", "L");
  after_pack = [&] { MarkSent("2.msg"); };
  ASSERT_EQ(Run("OUT"), 0);
  after_pack = nullptr;
  EXPECT_EQ(Names("net"), (std::set<std::string>{"2.msg", "3.msg"}));
  EXPECT_EQ(Attaches("3.msg"), "661001.Z13");
  EXPECT_EQ(Holds("outzip/661001.Z13"), (std::map<std::string, std::string>{{"site.dat", "S2"}, {"late.dat", "L"}}));
  EXPECT_TRUE(Exists("outzip/661001.Z12"));
  EXPECT_EQ(Names("outfiles"), std::set<std::string>{});
}

TEST_F(OutboundRun, EachBoardNamesItsArchiveAfterItsOwnAddress) {
  // Two members' archives meet in the hub's inbound: never under one name.
  const struct {
    const char* own;
    const char* name;
  } cases[] = {{"66:100/2", "661002.Z10"}, {"66:100/12.3", "66100123.Z10"}, {"1:2345/678", "12345678.Z10"}};
  for (const auto& c : cases) {
    std::filesystem::remove_all(P("outzip"));
    Configure(c.own, "66:100/0");
    Write("outfiles/site.dat", "S");
    ASSERT_EQ(Run("OUT"), 0);
    EXPECT_EQ(Names("outzip"), (std::set<std::string>{c.name, "sent"})) << c.own;
    EXPECT_NE(Text().find(std::string("Sending ") + c.name + " to 66:100/0"), std::string::npos) << Text();
  }
}

TEST_F(OutboundRun, WhatIsNotSentStaysAndWhatCanBeSentIsSent) {
  Write("secret", "root only");
  Write("outfiles/users1.dat", "U1");
  Write("outfiles/site.dat", "S");
  Mkdir("outfiles/sub");
  Write("outfiles/sub/x", "x");
  ASSERT_EQ(symlink(P("secret").c_str(), P("outfiles/ghetto1.dat").c_str()), 0);
  ASSERT_EQ(mkfifo(P("outfiles/fifo").c_str(), 0600), 0);
  {
    std::ofstream big(P("outfiles/big.dat"));
  }
  ASSERT_EQ(truncate(P("outfiles/big.dat").c_str(), off_t(1) << 32), 0);  // sparse: 4 GiB
  std::set<std::string> kept = {"sub", "ghetto1.dat", "fifo", "big.dat"};
  if (!RunningAsRoot()) {
    Write("outfiles/locked.dat", "L");
    chmod(P("outfiles/locked.dat").c_str(), 0);
    kept.insert("locked.dat");
  }
  ASSERT_EQ(Run("OUT"), 0);
  EXPECT_EQ(Names("net"), std::set<std::string>{"2.msg"});
  EXPECT_EQ(Holds("outzip/661001.Z10"), (std::map<std::string, std::string>{{"users1.dat", "U1"}, {"site.dat", "S"}}));
  EXPECT_EQ(Names("outfiles"), kept);
  EXPECT_EQ(Read("outfiles/sub/x"), "x");
  for (const std::string& name : kept) {
    EXPECT_NE(Text().find(name + " was not sent: it stays in the outgoing directory.\n"), std::string::npos)
        << name << "\n" << Text();
  }

  // A file written again while the run packed is kept for the next.
  Write("outfiles/users1.dat", "U1 v2");
  after_pack = [&] { Write("outfiles/users1.dat", "U1 v3"); };
  ASSERT_EQ(Run("OUT"), 0);
  after_pack = nullptr;
  EXPECT_EQ(Read("outfiles/users1.dat"), "U1 v3");
  EXPECT_EQ(Holds("outzip/661001.Z10")["users1.dat"], "U1 v2");
  ASSERT_EQ(Run("OUT"), 0);
  EXPECT_EQ(Holds("outzip/661001.Z10")["users1.dat"], "U1 v3");
  EXPECT_FALSE(Exists("outfiles/users1.dat"));
  EXPECT_EQ(Names("net"), std::set<std::string>{"2.msg"});
}

TEST_F(OutboundRun, AKillAtAnyPointLosesNoOutgoingFile) {
  // Killed at each call of OUT, with and without an archive that waits to
  // be sent: each outgoing file is in outfiles or in an archive that a
  // message of ours attaches, and the next run sends it all with one
  // message.
  // The record of the board's own files it sent (ownsent.dat) is whole at
  // every kill, and holds what any message of ours sends.
  const std::map<std::string, std::string> files = {
      {"users1.dat", std::string(30000, 'u')}, {"ghetto1.dat", std::string(20000, 'g')}, {"site.dat", "S"}};
  Sites({"66:100/0", "66:100/1"});
  auto line = [](const std::string& name, const std::string& data) {
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08lx", crc32(0L, reinterpret_cast<const Bytef*>(data.data()), data.size()));
    return name + " " + std::to_string(data.size()) + " " + crc + "\r\n";
  };
  const std::string sent_now = line("ghetto1.dat", files.at("ghetto1.dat")) + line("users1.dat", files.at("users1.dat"));
  for (const bool waiting : {false, true}) {
    const std::string sent_before = waiting ? line("users1.dat", "older U1") : "";
    auto prepare = [&] {
      for (const char* d : {"outfiles", "outzip", "net"}) {
        std::filesystem::remove_all(P(d));
        Mkdir(d);
      }
      std::filesystem::remove(P("ownsent.dat"));
      if (waiting) {
        Write("outfiles/users1.dat", "older U1");
        Write("outfiles/old.dat", "O");
        TestConsole first;
        ASSERT_EQ(Run("OUT", first), 0);
        ASSERT_EQ(Names("net"), std::set<std::string>{"2.msg"});
      }
      for (const auto& [name, data] : files) Write("outfiles/" + name, data);
    };
    std::map<std::string, std::string> all = files;
    if (waiting) all["old.dat"] = "O";
    int code = -1;
    CrashAtEveryCall({
        .prepare = prepare,
        .run =
            [&] {
              code = -1;
              TestConsole dying;
              code = Run("OUT", dying);
            },
        .whole =
            [&](FaultFileSystem& count) {
              ASSERT_EQ(code, 0);
              ASSERT_GT(count.ChangingCalls(), 5);
            },
        .check =
            [&](int k, FaultFileSystem&) {
              // The archive counts when a message that is not marked Sent attaches it.
              std::map<std::string, std::string> pending;
              for (const std::string& msg : Names("net")) {
                if (msg.size() > 4 && msg.substr(msg.size() - 4) == ".msg") pending = Holds("outzip/" + Attaches(msg));
              }
              for (const auto& [name, data] : all) {
                const bool kept = Exists("outfiles/" + name) && Read("outfiles/" + name) == data;
                EXPECT_TRUE(kept || pending[name] == data)
                    << (waiting ? "waiting, " : "") << "kill at " << k << ": " << name;
              }
              EXPECT_LE(Names("net").size(), 1u) << k;
              const std::string record = Exists("ownsent.dat") ? Read("ownsent.dat") : "";
              EXPECT_TRUE(record == sent_before || record == sent_now) << "kill at " << k << ": " << record;
              std::string of_pending;
              for (const char* name : {"ghetto1.dat", "users1.dat"}) {
                if (pending.count(name)) of_pending += line(name, pending[name]);
              }
              // Ahead of what a message sends only while the newer files
              // wait in outfiles.
              const bool newer_wait = Exists("outfiles/users1.dat") &&
                                      Read("outfiles/users1.dat") == files.at("users1.dat") &&
                                      Exists("outfiles/ghetto1.dat") &&
                                      Read("outfiles/ghetto1.dat") == files.at("ghetto1.dat");
              if (!pending.empty()) {
                EXPECT_TRUE(record == of_pending || (record == sent_now && newer_wait))
                    << "kill at " << k << ": " << record;
              }

              // An archive the kill left without a message is not sent again: the
              // next run's packet has a name of its own.
              TestConsole next;
              ASSERT_EQ(Run("OUT", next), 0) << k;
              const std::set<std::string> messages = Names("net");
              ASSERT_EQ(messages.size(), 1u) << k;
              EXPECT_EQ(Holds("outzip/" + Attaches(*messages.begin())), all) << k;
              EXPECT_EQ(Names("outfiles"), std::set<std::string>{}) << k;
              EXPECT_EQ(Read("ownsent.dat"), sent_now) << k;
            },
    });
  }
}

TEST_F(OutboundRun, HubAddsToEachRoutesWaitingArchiveAndDeletesWhatAllHold) {
  Write("ROUTE.CFG", "66:100/2;B2\r\n66:100/3;B3\r\n");
  Write("outfiles/users1.dat", "U1");
  ASSERT_EQ(Run("HUB"), 0);
  EXPECT_EQ(Names("net"), (std::set<std::string>{"2.msg", "3.msg"}));
  EXPECT_EQ(Names("outzip"), (std::set<std::string>{"B2.Z10", "B3.Z10", "sent"}));
  EXPECT_EQ(Names("outfiles"), std::set<std::string>{});

  // B3 has gone, B2 waits: B2 gets the new file added, B3 a new archive
  // under a new name; the one sent stays as it was.
  const std::string b3_sent = Read("outzip/B3.Z10");
  MarkSent("3.msg");
  Write("outfiles/users2.dat", "U2");
  ASSERT_EQ(Run("HUB"), 0);
  EXPECT_EQ(Holds("outzip/B2.Z10"), (std::map<std::string, std::string>{{"users1.dat", "U1"}, {"users2.dat", "U2"}}));
  EXPECT_EQ(Holds("outzip/B3.Z11"), (std::map<std::string, std::string>{{"users2.dat", "U2"}}));
  EXPECT_EQ(Read("outzip/B3.Z10"), b3_sent);
  EXPECT_EQ(Names("net"), (std::set<std::string>{"2.msg", "3.msg", "4.msg"}));
  EXPECT_EQ(Message("4.msg").DestNode, 3);
  EXPECT_EQ(Attaches("4.msg"), "B3.Z11");
  EXPECT_EQ(Names("outfiles"), std::set<std::string>{});

  // Both routes sent, HUB again before either board has taken its mail
  // in: every route's second packet has a name of its own.
  MarkSent("2.msg");
  MarkSent("4.msg");
  Write("outfiles/users4.dat", "U4");
  ASSERT_EQ(Run("HUB"), 0);
  EXPECT_EQ(Names("net"), (std::set<std::string>{"2.msg", "3.msg", "4.msg", "5.msg", "6.msg"}));
  EXPECT_EQ(Attaches("5.msg"), "B2.Z11");
  EXPECT_EQ(Attaches("6.msg"), "B3.Z12");
  EXPECT_EQ(Names("outzip"), (std::set<std::string>{"B2.Z10", "B2.Z11", "B3.Z10", "B3.Z11", "B3.Z12", "sent"}));
  EXPECT_EQ(Holds("outzip/B3.Z12"), (std::map<std::string, std::string>{{"users4.dat", "U4"}}));

  // A route's address changed while its archive waits for the old one:
  // nothing goes to the new address, nothing leaves outfiles.
  Write("ROUTE.CFG", "66:100/2;B2\r\n66:100/9;B3\r\n");
  Write("outfiles/users3.dat", "U3");
  ASSERT_EQ(Run("HUB"), 70);  // ECOMM: a route not sent
  EXPECT_NE(Text().find("B3.Z12 waits for 66:100/3 (6.msg): nothing sent to 66:100/9.\n"), std::string::npos)
      << Text();
  EXPECT_EQ(Names("net"), (std::set<std::string>{"2.msg", "3.msg", "4.msg", "5.msg", "6.msg"}));
  EXPECT_EQ(Read("outfiles/users3.dat"), "U3");

  // Two routes naming one archive would share it: refused before anything.
  Write("ROUTE.CFG", "66:100/2;B2\r\n66:100/3;b2\r\n");
  std::string report;
  TestConsole refused;
  EXPECT_EQ(ExitCode([&] { Run("HUB", refused); }, &report), 22);
  EXPECT_EQ(report, "zepibbs: ROUTE.CFG line 2: archive name \"b2\" is that of line 1 too; nothing sent");
  EXPECT_EQ(Read("outfiles/users3.dat"), "U3");
}

TEST_F(OutboundRun, HubPacksOnceAndEveryRouteGetsTheSameBytes) {
  Write("ROUTE.CFG", "66:100/2;B2\r\n66:100/3;B3\r\n66:100/4;B4\r\n");
  Write("outfiles/users1.dat", std::string(40000, 'u'));
  Write("outfiles/site.dat", "S");
  ASSERT_EQ(Run("HUB"), 0);
  // One pkzip run, into the work archive; each route its own archive of
  // those bytes and its own message.
  ASSERT_EQ(packs.size(), 1u);
  EXPECT_EQ(packs[0][0], "-EX");
  EXPECT_EQ(Names("outzip"), (std::set<std::string>{"B2.Z10", "B3.Z10", "B4.Z10", "sent"}));
  const std::string bytes = Read("outzip/B2.Z10");
  EXPECT_EQ(Read("outzip/B3.Z10"), bytes);
  EXPECT_EQ(Read("outzip/B4.Z10"), bytes);
  EXPECT_EQ(Holds("outzip/B4.Z10"),
            (std::map<std::string, std::string>{{"users1.dat", std::string(40000, 'u')}, {"site.dat", "S"}}));
  for (const auto& [msg, node, archive] : {std::tuple{"2.msg", 2, "B2.Z10"}, {"3.msg", 3, "B3.Z10"},
                                           {"4.msg", 4, "B4.Z10"}}) {
    EXPECT_EQ(Message(msg).DestNode, node) << msg;
    EXPECT_EQ(Attaches(msg), archive) << msg;
    EXPECT_NE(Text().find(std::string("Sending ") + archive + " to 66:100/" + std::to_string(node) + "\n"),
              std::string::npos)
        << Text();
  }
  EXPECT_EQ(Names("outfiles"), std::set<std::string>{});
  // A copy, not a second name of one file: the mailer or a packer writing
  // one route's archive leaves the others as they are.
  struct stat a, b;
  ASSERT_EQ(stat(P("outzip/B2.Z10").c_str(), &a), 0);
  ASSERT_EQ(stat(P("outzip/B3.Z10").c_str(), &b), 0);
  EXPECT_NE(a.st_ino, b.st_ino);
  EXPECT_EQ(a.st_nlink, 1u);
  EXPECT_EQ(a.st_mode, b.st_mode);

  // B3 waits (its message not taken yet), B2 and B4 went: B3's archive gets
  // the new files with pkzip -U, B2 and B4 one new pack between them.
  MarkSent("2.msg");
  MarkSent("4.msg");
  Write("outfiles/users2.dat", "U2");
  packs.clear();
  ASSERT_EQ(Run("HUB"), 0);
  ASSERT_EQ(packs.size(), 2u);
  EXPECT_EQ(packs[0][0], "-EX");
  EXPECT_EQ(packs[1][0], "-U");
  EXPECT_NE(packs[1][2].find("B3.Z10"), std::string::npos) << packs[1][2];
  EXPECT_EQ(Read("outzip/B4.Z11"), Read("outzip/B2.Z11"));
  EXPECT_EQ(Holds("outzip/B2.Z11"), (std::map<std::string, std::string>{{"users2.dat", "U2"}}));
  EXPECT_EQ(Holds("outzip/B3.Z10"), (std::map<std::string, std::string>{{"users1.dat", std::string(40000, 'u')},
                                                                        {"site.dat", "S"},
                                                                        {"users2.dat", "U2"}}));
  EXPECT_EQ(Read("outzip/B4.Z10"), bytes);  // as sent
  EXPECT_EQ(Names("net"), (std::set<std::string>{"2.msg", "3.msg", "4.msg", "5.msg", "6.msg"}));
  EXPECT_EQ(Attaches("5.msg"), "B2.Z11");
  EXPECT_EQ(Attaches("6.msg"), "B4.Z11");
  EXPECT_NE(Text().find("B3.Z10 has this run's files added: 3.msg sends it.\n"), std::string::npos) << Text();
  EXPECT_EQ(Names("outfiles"), std::set<std::string>{});
  EXPECT_EQ(Names("outzip"), (std::set<std::string>{"B2.Z10", "B2.Z11", "B3.Z10", "B4.Z10", "B4.Z11", "sent"}));

  // A file written again between the pack and a route's -U: the copies hold
  // the old one, the waiting archive the new, so it stays for the next run.
  MarkSent("5.msg");
  MarkSent("6.msg");
  Write("outfiles/users2.dat", "U2 v2");
  packs.clear();
  after_pack = [&] {
    if (packs.size() == 1) Write("outfiles/users2.dat", "U2 v3");
  };
  ASSERT_EQ(Run("HUB"), 0);
  after_pack = nullptr;
  EXPECT_EQ(packs.size(), 2u);
  EXPECT_EQ(Holds("outzip/B2.Z12")["users2.dat"], "U2 v2");
  EXPECT_EQ(Holds("outzip/B3.Z10")["users2.dat"], "U2 v3");
  EXPECT_EQ(Read("outfiles/users2.dat"), "U2 v3");
  EXPECT_NE(Text().find("users2.dat was not sent: it stays in the outgoing directory.\n"), std::string::npos)
      << Text();

  // Nothing to pack: no route sends anything, and pkzip is not run for
  // each of them.
  std::filesystem::remove(P("outfiles/users2.dat"));
  for (const std::string& msg : Names("net")) MarkSent(msg);
  packs.clear();
  const std::set<std::string> messages = Names("net");
  ASSERT_EQ(Run("HUB"), 0);
  EXPECT_LE(packs.size(), 1u);
  EXPECT_EQ(Names("net"), messages);
}

// More routes than the copies flushed together: every route, the last
// of each group of copies included, gets the pack's bytes and a message.
TEST_F(OutboundRun, HubWithManyRoutesGivesEachItsCopyAndMessage) {
  constexpr int kRoutes = 130;
  std::string routes;
  std::set<std::string> archives = {"sent"};
  for (int k = 0; k < kRoutes; ++k) {
    routes += "66:100/" + std::to_string(k + 2) + ";R" + std::to_string(k) + "\r\n";
    archives.insert("R" + std::to_string(k) + ".Z10");
  }
  Write("ROUTE.CFG", routes);
  Write("outfiles/users1.dat", std::string(5000, 'u'));
  ASSERT_EQ(Run("HUB"), 0);
  ASSERT_EQ(packs.size(), 1u);
  EXPECT_EQ(Names("outzip"), archives);  // no work file left
  const std::string bytes = Read("outzip/R0.Z10");
  std::set<std::string> attached = {"sent"};
  for (const std::string& msg : Names("net")) {
    const std::string archive = Attaches(msg);
    EXPECT_EQ(Read("outzip/" + archive), bytes) << msg;
    EXPECT_EQ("R" + std::to_string(Message(msg).DestNode - 2) + ".Z10", archive) << msg;
    attached.insert(archive);
  }
  EXPECT_EQ(attached, archives);
  EXPECT_EQ(Names("outfiles"), std::set<std::string>{});
}

TEST_F(OutboundRun, ARouteWhoseCopyFailsIsPackedForItself) {
  Write("ROUTE.CFG", "66:100/2;B2\r\n66:100/3;B3\r\n");
  Write("outfiles/users1.dat", "U1");
  {
    // The renames: pkzip's of the pack, then B2's copy, which fails.
    FaultFileSystem fs;
    ScopedFileSystem use(fs);
    fs.FailNth(FileSystem::Call::kRename, 2, ENOSPC);
    ASSERT_EQ(Run("HUB"), 0);
  }
  ASSERT_EQ(packs.size(), 2u);
  EXPECT_NE(packs[1][1].find("B2.Z10"), std::string::npos) << packs[1][1];
  EXPECT_EQ(Holds("outzip/B2.Z10"), (std::map<std::string, std::string>{{"users1.dat", "U1"}}));
  EXPECT_EQ(Holds("outzip/B3.Z10"), (std::map<std::string, std::string>{{"users1.dat", "U1"}}));
  EXPECT_EQ(Attaches("2.msg"), "B2.Z10");
  EXPECT_EQ(Attaches("3.msg"), "B3.Z10");
  EXPECT_EQ(Names("outzip"), (std::set<std::string>{"B2.Z10", "B3.Z10", "sent"}));
  EXPECT_EQ(Names("outfiles"), std::set<std::string>{});
}

TEST_F(OutboundRun, AKillAtAnyPointOfHubLosesNoOutgoingFile) {
  // Killed at each call of HUB with three routes, the last one's archive
  // waiting or none: each outgoing file is in outfiles or in each route's
  // waiting archive, and the next run gives every route all of them.
  const std::map<std::string, std::string> files = {{"users1.dat", std::string(30000, 'u')}, {"site.dat", "S"}};
  const std::vector<std::string> bases = {"B2", "B3", "B4"};
  for (const bool waiting : {false, true}) {
    auto prepare = [&] {
      for (const char* d : {"outfiles", "outzip", "net"}) {
        std::filesystem::remove_all(P(d));
        Mkdir(d);
      }
      std::filesystem::remove(P("ownsent.dat"));
      if (waiting) {
        Write("ROUTE.CFG", "66:100/4;B4\r\n");
        Write("outfiles/old.dat", "O");
        TestConsole first;
        ASSERT_EQ(Run("HUB", first), 0);
        ASSERT_EQ(Names("net"), std::set<std::string>{"2.msg"});
      }
      Write("ROUTE.CFG", "66:100/2;B2\r\n66:100/3;B3\r\n66:100/4;B4\r\n");
      for (const auto& [name, data] : files) Write("outfiles/" + name, data);
    };
    std::map<std::string, std::string> all = files;
    if (waiting) all["old.dat"] = "O";
    // The messages (not the work files of one a kill cut short).
    auto Messages = [&] {
      std::set<std::string> out;
      for (const std::string& n : Names("net")) {
        if (n.size() > 4 && n.substr(n.size() - 4) == ".msg") out.insert(n);
      }
      return out;
    };
    // The archives that messages not marked Sent attach, by base.
    auto waiting_archives = [&] {
      std::map<std::string, std::map<std::string, std::string>> out;
      for (const std::string& msg : Messages()) {
        const std::string archive = Attaches(msg);
        for (auto& [name, data] : Holds("outzip/" + archive)) out[archive.substr(0, 2)][name] = data;
      }
      return out;
    };
    int code = -1;
    std::string counted_text;
    CrashAtEveryCall({
        .prepare = prepare,
        .run =
            [&] {
              code = -1;
              TestConsole dying;
              code = Run("HUB", dying);
              counted_text = dying.AllText();
            },
        .whole =
            [&](FaultFileSystem& count) {
              ASSERT_EQ(code, 0);
              ASSERT_GT(count.ChangingCalls(), 10) << counted_text << packs.size();
            },
        .check =
            [&](int k, FaultFileSystem&) {
              const auto sent = waiting_archives();
              for (const auto& [name, data] : all) {
                const bool kept = Exists("outfiles/" + name) && Read("outfiles/" + name) == data;
                for (const std::string& base : bases) {
                  // old.dat went to B4 only, and stays until the others have it.
                  if (name == "old.dat" && base != "B4") continue;
                  const auto in = sent.find(base);
                  EXPECT_TRUE(kept || (in != sent.end() && in->second.count(name) && in->second.at(name) == data))
                      << (waiting ? "waiting, " : "") << "kill at " << k << ": " << name << " for " << base;
                }
              }
              EXPECT_LE(Messages().size(), 3u) << k;

              // The next run sends what is left; every route's waiting archive then
              // holds every file, outfiles is empty and no work file is left.
              TestConsole next;
              ASSERT_EQ(Run("HUB", next), 0) << k;
              const auto now = waiting_archives();
              for (const std::string& base : bases) {
                auto want = files;
                if (base == "B4" && waiting) want = all;
                ASSERT_EQ(now.count(base), 1u) << k << " " << base;
                for (const auto& [name, data] : want) {
                  EXPECT_EQ(now.at(base).count(name) ? now.at(base).at(name) : "", data)
                      << k << " " << base << " " << name;
                }
              }
              EXPECT_EQ(Messages().size(), 3u) << k;
              std::set<std::string> left = Names("outfiles");
              left.erase("old.dat");  // held by B4's archive alone when the kill came before the others had it
              EXPECT_EQ(left, std::set<std::string>{}) << k;
              for (const std::string& n : Names("outzip")) {
                EXPECT_TRUE(n == "sent" || (n.size() == 6 && n[2] == '.')) << k << ": " << n;
              }
            },
    });
  }
}

TEST_F(OutboundRun, SentArchivesOfOursGoAfterSixDaysAndNothingElse) {
  // A week ago: 661001.Z10 sent, 661001.Z11 still waiting for the tosser.
  Write("outfiles/a.dat", "A");
  ASSERT_EQ(Run("OUT"), 0);
  MarkSent("2.msg");
  Write("outfiles/b.dat", "B");
  ASSERT_EQ(Run("OUT"), 0);
  ASSERT_EQ(Attaches("3.msg"), "661001.Z11");
  // Beside them: an archive of an earlier version, ours in another letter
  // case, one of five days, and what is not of our naming.
  Write("outzip/661001.ZIP", "earlier version");
  Write("outzip/661001.z12", "ours");
  Write("outzip/661001.Z13", "five days");
  for (const char* other : {"661002.Z10", "661001.TXT", "661001.Z7A", "661001.Z10.Ab3dE9", "1661001.Z14", "notes"}) {
    Write(std::string("outzip/") + other, "not ours");
  }
  Mkdir("outzip/661001.Z15");
  for (const std::string& name : Names("outzip")) Age("outzip/" + name, 7 * kDay);
  for (const std::string& name : Names("outzip/sent")) Age("outzip/sent/" + name, 7 * kDay);
  Age("outzip/661001.Z13", 5 * kDay);

  Write("outfiles/c.dat", "C");
  ASSERT_EQ(Run("OUT"), 0);
  EXPECT_EQ(Names("outzip"), (std::set<std::string>{"661001.Z11", "661001.Z13", "661001.Z15", "661002.Z10",
                                                    "661001.TXT", "661001.Z7A", "661001.Z10.Ab3dE9", "1661001.Z14",
                                                    "notes", "sent"}));
  EXPECT_EQ(Holds("outzip/661001.Z11"), (std::map<std::string, std::string>{{"b.dat", "B"}, {"c.dat", "C"}}));

  // The names come round again: the first free one of the day is taken.
  MarkSent("3.msg");
  Write("outfiles/d.dat", "D");
  ASSERT_EQ(Run("OUT"), 0);
  EXPECT_EQ(Attaches("4.msg"), "661001.Z10");
  EXPECT_EQ(Holds("outzip/661001.Z10"), (std::map<std::string, std::string>{{"d.dat", "D"}}));
  EXPECT_TRUE(Exists("outzip/661001.Z11"));  // sent, but not six days old
  EXPECT_EQ(Names("outzip/sent"), std::set<std::string>{"661001.Z10"});

  // A mailer that deletes what it sent leaves no archive behind: the name
  // is not given again within the week all the same.
  MarkSent("4.msg");
  std::filesystem::remove(P("outzip/661001.Z10"));
  Write("outfiles/e.dat", "E");
  ASSERT_EQ(Run("OUT"), 0);
  EXPECT_EQ(Attaches("5.msg"), "661001.Z12");
  EXPECT_EQ(Names("outzip/sent"), (std::set<std::string>{"661001.Z10", "661001.Z12"}));
}

TEST_F(OutboundRun, ThirtySixPacketsADay) {
  // Each taken by the tosser before the next OUT: 36 names, then none.
  const std::string slots = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::set<std::string> archives;
  for (int i = 0; i < 36; ++i) {
    Write("outfiles/users1.dat", "U1 " + std::to_string(i));
    ASSERT_EQ(Run("OUT"), 0) << i;
    const std::string msg = std::to_string(2 + i) + ".msg";
    ASSERT_EQ(Attaches(msg), std::string("661001.Z1") + slots[i]) << Text();
    archives.insert(Attaches(msg));
    MarkSent(msg);
  }
  archives.insert("sent");
  EXPECT_EQ(Names("outzip"), archives);
  EXPECT_EQ(Holds("outzip/661001.Z1Z"), (std::map<std::string, std::string>{{"users1.dat", "U1 35"}}));

  Write("outfiles/users1.dat", "U1 36");
  ASSERT_EQ(Run("OUT"), 54);  // EXFULL
  // The line is longer than the screen is wide: compared without blanks
  // and line ends.
  auto bare = [](std::string t) {
    std::erase_if(t, [](char c) { return c == ' ' || c == '\n'; });
    return t;
  };
  EXPECT_NE(bare(Text()).find(
                bare("The 36 archive names of today (661001.Z10 to 661001.Z1Z) are all taken: nothing sent.")),
            std::string::npos)
      << Text();
  EXPECT_EQ(Names("outzip"), archives);
  EXPECT_EQ(Names("net").size(), 36u);
  EXPECT_EQ(Read("outfiles/users1.dat"), "U1 36");

  // The next day has names of its own.
  clock.SetNow(kMonday + kDay);
  ASSERT_EQ(Run("OUT"), 0);
  EXPECT_EQ(Attaches("38.msg"), "661001.Z20");
  EXPECT_FALSE(Exists("outfiles/users1.dat"));
}

// A packet that could not be built ends the run non-zero (70), sends
// nothing, keeps the outgoing files and uses up no name: the next run,
// with room again, sends under the day's first name.
TEST_F(OutboundRun, APacketThatCannotBeBuiltEndsNonZeroAndUsesNoName) {
  Write("ROUTE.CFG", "66:100/2;B2\r\n66:100/3;B3\r\n");
  Write("dpath.dat", ctx.cwd + "/data\r\n");
  const struct {
    const char* mode;
    int error;
    std::vector<std::string> archives;  // what the run after sends, in outzip
  } cases[] = {
      {"OUT", ENOSPC, {"661001.Z10"}},
      {"OUT", EFBIG, {"661001.Z10"}},
      {"FULL", ENOSPC, {"661001.Z10"}},
      {"HUB", ENOSPC, {"B2.Z10", "B3.Z10"}},
      {"HUB", EFBIG, {"B2.Z10", "B3.Z10"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.error));
    std::filesystem::remove_all(P("outzip"));
    std::filesystem::remove_all(P("net"));
    Mkdir("outzip");
    Mkdir("net");
    Write("outfiles/users1.dat", "U1");
    {
      FaultFileSystem fs;
      ScopedFileSystem use(fs);
      fs.FailAll(FileSystem::Call::kWrite, c.error);
      EXPECT_EQ(Run(c.mode), 70) << Text();
    }
    EXPECT_EQ(Names("net"), std::set<std::string>{});
    EXPECT_EQ(Read("outfiles/users1.dat"), "U1");
    EXPECT_FALSE(Exists("outzip/sent")) << "a name was recorded for a packet not built";
    ASSERT_EQ(Run(c.mode), 0) << Text();
    std::set<std::string> sent(c.archives.begin(), c.archives.end());
    EXPECT_EQ(Names("outzip/sent"), sent);
    sent.insert("sent");
    EXPECT_EQ(Names("outzip"), sent);
    EXPECT_EQ(Names("outfiles"), std::set<std::string>{});
  }
}

// Runs with nothing to send end with 0 and use up no name: three empty
// OUTs, then one with a file, sends 661001.Z10; so for HUB.
TEST_F(OutboundRun, NothingToSendUsesNoName) {
  Write("ROUTE.CFG", "66:100/2;B2\r\n");
  for (const char* mode : {"OUT", "OUT", "OUT", "HUB", "HUB"}) {
    EXPECT_EQ(Run(mode), 0) << mode;
    EXPECT_EQ(Names("net"), std::set<std::string>{}) << mode;
    EXPECT_EQ(Names("outzip"), std::set<std::string>{}) << mode << " " << Text();
  }
  EXPECT_NE(Flat(Text()).find(Flat(UpperCaseCp437(ctx.cwd) + "/OUTZIP/B2.Z10 doesn't exist!")), std::string::npos)
      << Text();
  Write("outfiles/users1.dat", "U1");
  ASSERT_EQ(Run("OUT"), 0);
  EXPECT_EQ(Attaches("2.msg"), "661001.Z10");
  EXPECT_EQ(Names("outzip/sent"), std::set<std::string>{"661001.Z10"});
  Write("outfiles/users1.dat", "U1 again");
  ASSERT_EQ(Run("HUB"), 0);
  EXPECT_EQ(Attaches("3.msg"), "B2.Z10");
}

// A board without a mailer (netmail None, as Enter at the first run's
// questions leaves it) has nothing to do while nothing waits to go out:
// OUT, FULL and HUB end with 0, as they do with a mailer. A file that waits
// and cannot go ends the run with 70 and stays.
TEST_F(OutboundRun, WithoutAMailerOnlyAFileToSendMakesAFailure) {
  const std::string d = ctx.cwd;
  Write("IBBS.CFG", "66:100/1\r\n66:100/0\r\nZuzazod & Ivivu\r\nNone\r\nNone\r\n" + d + "/infiles\r\n" + d +
                        "/outfiles\r\n" + d + "/outzip\r\n" + d + "/inzip\r\n");
  Write("ROUTE.CFG", "66:100/2;B2\r\n");
  Write("dpath.dat", d + "/data\r\n");
  Mkdir("outfiles/old");  // a subdirectory is never packed
  for (const char* mode : {"OUT", "FULL", "HUB"}) {
    EXPECT_EQ(Run(mode), 0) << mode << "\n" << Text();
    EXPECT_NE(Text().find("No netmail path in IBBS.CFG: nothing sent."), std::string::npos) << mode;
  }
  Write("outfiles/users1.dat", "U1");
  for (const char* mode : {"OUT", "FULL", "HUB"}) {
    EXPECT_EQ(Run(mode), 70) << mode << "\n" << Text();
    EXPECT_EQ(Read("outfiles/users1.dat"), "U1") << mode;
  }
  EXPECT_EQ(Names("outzip"), std::set<std::string>{});
}

// What else keeps a packet from going ends non-zero too: no ROUTE.CFG for
// HUB, a packer that cannot be started, a message that cannot be written.
TEST_F(OutboundRun, EveryOtherPacketNotSentEndsNonZero) {
  Write("outfiles/users1.dat", "U1");
  EXPECT_EQ(Run("HUB"), 70);  // no ROUTE.CFG
  EXPECT_NE(Text().find("ROUTE.CFG Does NOT exist!"), std::string::npos) << Text();
  Write("net/2147483647.msg", "another board's message");
  EXPECT_EQ(Run("OUT"), 70);
  EXPECT_NE(Text().find("No free message number"), std::string::npos) << Text();
  EXPECT_EQ(Read("outfiles/users1.dat"), "U1");

  // The name cannot be recorded (a file holds the record's name): the
  // archive built under it goes too.
  std::filesystem::remove(P("net/2147483647.msg"));
  std::filesystem::remove_all(P("outzip"));
  Mkdir("outzip");
  Write("outzip/sent", "not a directory");
  EXPECT_EQ(Run("OUT"), 70);
  EXPECT_NE(Flat(Text()).find(Flat("The name 661001.Z10 cannot be recorded in")), std::string::npos) << Text();
  EXPECT_EQ(Names("outzip"), std::set<std::string>{"sent"});
  EXPECT_EQ(Names("net"), std::set<std::string>{});
  EXPECT_EQ(Read("outfiles/users1.dat"), "U1");
}

}  // namespace
}  // namespace zep
