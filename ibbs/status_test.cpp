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

// Three boards of different ages, this board among them; two archives
// waiting to go out (one attached by a message the mailer has not sent yet),
// files in outfiles, a message for us whose archive has arrived and one for
// another board, an archive in inzip.
TEST_F(LeagueStatus, ShowsEveryBoardAndWhatWaits) {
  Sites({"66:100/0 ", "66:100/1", "66:100/2", "66:100/3"});
  Aged("data/users0.dat", std::string(3374 * 12, '\0'), kDay);  // a player record is 3374 bytes
  Aged("data/ghetto0.dat", std::string(2656 * 137, '\0'), 2 * kDay);  // a gangster 2656
  Aged("data/ghetto2.dat", std::string(2656 * 5 + 100, '\0'), 8 * kDay);  // quiet for 8 days
  Aged("data/users3.dat", std::string(3374, '\0'), 400 * kDay);           // last year
  Write("outzip/661001.ZIP", std::string(1234, 'z'));
  Write("outzip/OLD.ZIP", "zz");
  Write("outfiles/ghetto1.dat", std::string(2656, '\0'));
  Write("outfiles/users1.dat", std::string(3374, '\0'));
  NetMessage out;
  out.FromName = out.ToName = "Zuzazod & Ivivu";
  out.Subject = P("outzip/661001.ZIP");
  out.Attribute = kMsgFileAttached | kMsgLocal;
  out.LineCount = 1;
  out.Line(1) = "\x01IBBS: 66:100/0 66:100/1\r";
  WriteNetMessage(ctx, P("net/2.msg"), out);
  Write("outzip/SENT.ZIP", "zzz");
  out.Subject = P("outzip/SENT.ZIP");
  out.Attribute |= 0x0008;  // Sent
  WriteNetMessage(ctx, P("net/6.msg"), out);
  GameMessage("3.msg", "66:100/0", "C:\\HUB\\OUTZIP\\661000.ZIP");
  Write("in/661000.ZIP", "PK");
  GameMessage("4.msg", "66:100/0", "/x/661000.ZIP", "66:100/9");  // for another board
  GameMessage("5.msg", "66:100/2", "/x/661002.ZIP");              // its file has not come
  Write("inzip/661003.ZIP", std::string(10, 'p'));
  const auto before = Tree();

  ASSERT_EQ(Run({"status"}), 0);

  EXPECT_EQ(Tree(), before);  // nothing changed
  const std::string text = con.AllText();
  for (const char* line : {
           "[Dadiviz] League status of 66:100/1 (Zuzazod & Ivivu), 12-21-2026 00:00",
           "  N Board              Address       users<N>.dat      ghetto<N>.dat",
           "  0 Board 0            66:100/0      12-20 00:00    12 12-19 00:00   137",
           "  1 Board 1            66:100/1      --                --                 us",
           "  2 Board 2            66:100/2      --                12-13 00:00     5 *",
           "  3 Board 3            66:100/3      11-16-2025      1 --                *",
           "  * nothing came for more than 7 days (2 boards)",
           "Waiting to go out",
           "  661001.ZIP       1,234 bytes  2.msg to 66:100/0, not yet sent",
           "  OLD.ZIP              2 bytes  no message of ours attaches it",
           "  SENT.ZIP             3 bytes  6.msg to 66:100/0, sent",
           "  2 files in the outgoing directory, 6,030 bytes, for the next OUT or HUB",
           "Waiting to come in",
           "  3.msg        from 66:100/0       661000.ZIP     received, to take in",
           "  5.msg        from 66:100/2       661002.ZIP     its file not received yet",
           "  661003.ZIP          10 bytes  in inzip, to unpack",
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n--- shown:\n" << text;
  }
  EXPECT_EQ(text.find("4.msg"), std::string::npos) << text;

  // A longer quiet limit marks only the board of last year.
  const size_t shown = text.size();
  ASSERT_EQ(Run({"STATUS", "30"}), 0);
  EXPECT_NE(con.AllText().find("  * nothing came for more than 30 days (1 board)", shown), std::string::npos);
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

}  // namespace
}  // namespace zep
