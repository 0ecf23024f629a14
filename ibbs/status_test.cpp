#include "status.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <map>
#include <filesystem>

#include "host/exit.h"
#include "ibbs_test_util.h"
#include "net_message.h"
#include "zepibbs.h"

namespace zep {
namespace {

namespace fs = std::filesystem;

constexpr std::time_t kNow = 1797811200;  // 2026-12-21 00:00 UTC
constexpr std::time_t kDay = 86400;

class LeagueStatus : public IbbsBoard {
 protected:
  ScopedTimeZone utc{"UTC"};
  void SetUp() override {
    IbbsBoard::SetUp();
    clock.SetNow(kNow);
  }
  void Aged(const std::string& rel, const std::string& bytes, std::time_t age) {
    Write(rel, bytes);
    Touch(rel, age);
  }
  void Touch(const std::string& rel, std::time_t age) {
    const timeval tv[2] = {{kNow - age, 0}, {kNow - age, 0}};
    ASSERT_EQ(utimes(P(rel).c_str(), tv), 0);
  }
  int Run(std::vector<std::string> args) {
    ctx.args = std::move(args);
    return RunTool(ctx, Zepibbs);
  }
  // Every entry under the game directory: its size and time.
  std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> Tree() const {
    std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> out;
    for (const auto& e : fs::recursive_directory_iterator(ctx.cwd)) {
      out[e.path().string()] = {e.is_regular_file() ? e.file_size() : 0, e.last_write_time()};
    }
    return out;
  }
};

// Three boards of different ages, this board among them; archives waiting
// for the tosser, taken by it and kept from before, files in outfiles; mail
// the tosser has not taken from the mailer's inbound, a message for us
// whose archive has arrived and one for another board, archives in inzip
// and files in infiles, each with why it waits.
TEST_F(LeagueStatus, ShowsEveryBoardAndWhatWaits) {
  Sites({"66:100/0 ", "66:100/1", "66:100/2", "66:100/3", "66:100/4"});  // nothing ever came from 4
  Aged("data/users0.dat", std::string(3374 * 12, '\0'), kDay);  // a player record is 3374 bytes
  Aged("data/ghetto0.dat", std::string(2656 * 137, '\0'), 2 * kDay);  // a gangster 2656
  Aged("data/ghetto2.dat", std::string(2656 * 5 + 100, '\0'), 8 * kDay);  // quiet for 8 days
  Aged("data/users3.dat", std::string(3374, '\0'), 400 * kDay);           // last year
  Aged("outzip/661001.ZIP", std::string(1234, 'z'), 2 * 3600);
  Aged("outzip/OLD.ZIP", "zz", 3 * kDay);
  Write("outfiles/ghetto1.dat", std::string(2656, '\0'));
  Write("outfiles/users1.dat", std::string(3374, '\0'));
  NetMessage out;
  out.FromName = out.ToName = "Zuzazod & Ivivu";
  out.Subject = P("outzip/661001.ZIP");
  out.Attribute = kMsgFileAttached | kMsgLocal;
  out.LineCount = 1;
  out.Line(1) = "\x01IBBS: 66:100/0 66:100/1\r";
  WriteNetMessage(ctx, P("net/2.msg"), out);
  Aged("outzip/SENT.ZIP", "zzz", 5 * kDay);
  out.Subject = P("outzip/SENT.ZIP");
  out.Attribute |= 0x0008;  // Sent
  WriteNetMessage(ctx, P("net/6.msg"), out);
  Touch("net/6.msg", 4 * kDay);  // the tosser marked it Sent then
  GameMessage("3.msg", "66:100/0", "C:\\HUB\\OUTZIP\\661000.ZIP");
  Write("in/661000.ZIP", "PK");
  GameMessage("4.msg", "66:100/0", "/x/661000.ZIP", "66:100/9");  // for another board
  GameMessage("5.msg", "66:100/2", "/x/661002.ZIP");              // its file has not come
  Write("inzip/661003.ZIP", std::string(10, 'p'));
  Mkdir("inzip/.from-66-100-2");
  Write("inzip/.from-66-100-2/661002.Z10", std::string(7, 'p'));
  // The mailer's inbound: two packets and a day's bundle not yet tossed,
  // the oldest 3 hours old; neither the archive nor a note is mail.
  Aged("in/0000abcd.pkt", "p", 3 * 3600);
  Aged("in/1234abcd.PKT", "p", 60);
  Aged("in/00ff00ff.mo1", "b", 600);
  Write("in/readme.txt", "r");
  // Unpacked and not yet imported: from a board whose number site.dat does
  // not list yet, from one it lists, and one the sysop put there.
  Mkdir("infiles/.from-66-100-0");
  Write("infiles/.from-66-100-0/users7.dat", "U7");
  Write("infiles/.from-66-100-0/ghetto2.dat", "G2");
  Write("infiles/hand.dat", "H");
  Mkdir("infiles/refused");
  Write("infiles/refused/users1.dat", "R");
  const auto before = Tree();

  ASSERT_EQ(Run({"status"}), 0);

  EXPECT_EQ(Tree(), before);  // nothing changed
  const std::string text = con.AllText();
  for (const std::string& line : std::vector<std::string>{
           "[Dadiviz] League status of 66:100/1 (Zuzazod & Ivivu), 12-21-2026 00:00",
           "  N Board              Address       users<N>.dat      ghetto<N>.dat",
           "  0 Board 0            66:100/0      12-20 00:00    12 12-19 00:00   137",
           "  1 Board 1            66:100/1      --                --                 us",
           "  2 Board 2            66:100/2      --                12-13 00:00     5 *",
           "  3 Board 3            66:100/3      11-16-2025      1 --                *",
           "  4 Board 4            66:100/4      --                --                *",
           "  * nothing came for more than 7 days (3 boards)",
           "Waiting to go out",
           "  661001.ZIP       1,234 bytes  waits for the tosser 2 h: 2.msg to 66:100/0\n",
           "  OLD.ZIP              2 bytes  kept from before, 3 d old (no message)\n",
           "  SENT.ZIP             3 bytes  Sent by the tosser 4 d ago: 6.msg to 66:100/0\n",
           "  2 files in the outgoing directory, 6,030 bytes, for the next OUT or HUB",
           "Waiting to come in",
           "  3.msg        from 66:100/0       661000.ZIP     received, to take in",
           "  5.msg        from 66:100/2       661002.ZIP     its file not received yet",
           "  661003.ZIP          10 bytes  in inzip by hand: for the next IN or LIN\n",
           "  661002.Z10           7 bytes  in inzip from 66:100/2, not unpacked yet\n",
           "  In infiles:\n"
           "    hand.dat       no recorded sender: for zepibbs LIN\n",
           "    users7.dat     from 66:100/0       waits for a site.dat listing board 7\n",
           "    ghetto2.dat    from 66:100/0       to import by the next IN\n",
           "  1 file refused by the import, kept in infiles/refused\n",
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n--- shown:\n" << text;
  }
  EXPECT_EQ(text.find("4.msg"), std::string::npos) << text;
  // The path may wrap at the screen's edge.
  EXPECT_NE(Flat(text).find(Flat("  3 mail packets not yet tossed (the oldest 3 h) in " + ctx.cwd + "/in/\n")),
            std::string::npos)
      << text;

  // A longer quiet limit marks only the board of last year and the one
  // from which nothing came.
  const size_t shown = text.size();
  ASSERT_EQ(Run({"STATUS", "30"}), 0);
  EXPECT_NE(con.AllText().find("  * nothing came for more than 30 days (2 boards)", shown), std::string::npos);
}

// A hub's many archives kept from before are one line; those that wait
// for the tosser or that it took stay one line each.
TEST_F(LeagueStatus, AHubsKeptArchivesAreOneLine) {
  for (int i = 0; i < 8; ++i) {
    Aged("outzip/B" + std::to_string(i) + ".Z10", std::string(100, 'z'), kDay + i * 3600);
    Aged("outzip/B" + std::to_string(i) + ".Z60", std::string(100, 'z'), 5 * kDay);
  }
  Aged("outzip/B9.Z10", "zz", 600);
  NetMessage out;
  out.FromName = out.ToName = "Zuzazod & Ivivu";
  out.Subject = P("outzip/B9.Z10");
  out.Attribute = kMsgFileAttached | kMsgLocal;
  out.LineCount = 1;
  out.Line(1) = "\x01IBBS: 66:100/9 66:100/1\r";
  WriteNetMessage(ctx, P("net/2.msg"), out);
  ASSERT_EQ(Run({"STATUS"}), 0);
  const std::string text = con.AllText();
  EXPECT_NE(text.find("  B9.Z10               2 bytes  waits for the tosser 10 min: 2.msg to 66:100/9\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  16 archives 1,600 bytes  kept from before, 1 d to 5 d old (no message)\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("B0.Z10"), std::string::npos) << text;
}

TEST_F(LeagueStatus, BadDaysAndNoBoardChangeNothing) {
  for (const char* days : {"0", "x", "-3", "3651", "99999"}) {
    EXPECT_EQ(Run({"STATUS", days}), 1) << days;
  }
  fs::remove(P("IBBS.CFG"));
  const auto before = Tree();
  EXPECT_EQ(Run({"STATUS"}), 2);
  EXPECT_EQ(Tree(), before);  // no IBBS.CFG made, no question asked
  EXPECT_EQ(QuietDaysFrom(""), 7);
  EXPECT_EQ(QuietDaysFrom("3650"), 3650);
}

// Where ARRIVAL.CFG gives a link its own arrival directory, its mail not
// yet tossed is counted there, and its message's archive is looked for
// there, not in the mailer's directory of received files.
TEST_F(LeagueStatus, EachArrivalDirectoryIsLookedAt) {
  Sites({"66:100/0", "66:100/1", "66:100/2"});
  Mkdir("inbound-from/2");
  Write("ARRIVAL.CFG", "; links\r\n66:100/2 " + P("inbound-from/2") + "\r\n66:100/0 " + P("in") + "\r\n");
  Aged("inbound-from/2/00000002.pkt", "p", kDay);
  Aged("inbound-from/2/00000003.SA4", "p", 600);
  Aged("in/00000001.pkt", "p", 60);
  GameMessage("3.msg", "66:100/2", "/x/661002.Z10");
  Write("inbound-from/2/661002.Z10", "PK");
  Write("in/661002.Z11", "PK");  // not where 66:100/2's files arrive
  GameMessage("4.msg", "66:100/2", "/x/661002.Z11");
  ASSERT_EQ(Run({"STATUS"}), 0);
  const std::string flat = Flat(con.AllText());
  for (const std::string& line : std::vector<std::string>{
           "  1 mail packet not yet tossed (the oldest 1 min) in " + ctx.cwd + "/in/\n",
           "  2 mail packets not yet tossed (the oldest 1 d) in " + P("inbound-from/2") + "\n",
           "  3.msg        from 66:100/2       661002.Z10     received, to take in\n",
           "  4.msg        from 66:100/2       661002.Z11     its file not received yet\n",
       }) {
    EXPECT_NE(flat.find(Flat(line)), std::string::npos) << line << "\n--- shown:\n" << con.AllText();
  }
  // The mailer's directory once, though ARRIVAL.CFG names it too: as often
  // as the one line of 3.msg (the record holds the screen more than once).
  auto times = [&](const std::string& text) {
    size_t n = 0;
    for (size_t at = flat.find(Flat(text)); at != std::string::npos; at = flat.find(Flat(text), at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(times("1 mail packet not yet tossed"), times("3.msg from 66:100/2"));
}

}  // namespace
}  // namespace zep
