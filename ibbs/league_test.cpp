// A league of many boards in one test: a hub and twenty members, each a game
// directory with its own IBBS.CFG, netmail and inbound directories. A small
// stand-in mailer moves each message and its attached archive to the board
// its identification line names; the test plays the game (it leaves each
// board's files in its outgoing directory and, on the hub, everything the
// hub took in). After one round every board holds every board's files byte
// for byte and lgrank writes the same bulletin everywhere.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>
#include <random>

#include "console/text.h"
#include "files/dos_path.h"
#include "host/clock.h"
#include "host/context.h"
#include "host/temp_dir.h"
#include "host/test_console.h"
#include "ibbs/net_message.h"
#include "ibbs/stand_in_mailer.h"
#include "ibbs/zepibbs.h"
#include "lgrank.h"
#include "records/fields.h"
#include "records/gangster_record.h"
#include "records/site_record.h"

namespace zep {
namespace {

namespace fs = std::filesystem;

constexpr int kMembers = 20;

std::string ReadAll(const fs::path& p) { return TempDir::ReadAt(p.string()); }
void WriteAll(const fs::path& p, const std::string& data) { TempDir::WriteAt(p.string(), data); }

struct Board {
  Board(const fs::path& root, int k)
      : index(k), address("7:100/" + std::to_string(k)), dir(root / ("board " + std::to_string(k))),
        ctx{.con = con, .clock = clock, .cwd = dir.string()} {
    for (const char* d : {"net", "in", "data", "ansi", "infiles", "outfiles", "outzip", "inzip"}) {
      fs::create_directories(dir / d);
    }
    const std::string d = dir.string();
    WriteAll(dir / "IBBS.CFG", address + "\r\n7:100/0\r\nZuzazod & Ivivu\r\n" + d + "/net\r\n" + d +
                                   "/in\r\n" + d + "/infiles\r\n" + d + "/outfiles\r\n" + d +
                                   "/outzip\r\n" + d + "/inzip\r\n");
    const char* bin = std::getenv("ZEP_BIN_DIR");
    ctx.env.Set("PATH", std::string(bin != nullptr ? bin : "") + ":/usr/bin:/bin");
  }

  int Run(const std::string& mode) {
    TestConsole fresh;
    Context run{.con = fresh, .clock = clock, .cwd = ctx.cwd, .args = {mode}, .env = ctx.env};
    return Zepibbs(run);
  }

  int index;
  std::string address;
  fs::path dir;
  TestConsole con;
  VirtualClock clock;
  Context ctx;
};

// The stand-in mailer (ibbs/stand_in_mailer.h) between the boards.
int DeliverAll(std::vector<std::unique_ptr<Board>>& boards) {
  std::vector<MailerBoard> mailer;
  for (auto& b : boards) mailer.push_back({b->address, b->dir.string()});
  return DeliverAll(mailer);
}

std::string Gangsters(int board, std::mt19937& rng) {
  std::string out;
  for (int g = 0; g < 6; ++g) {
    GangsterRecord r;
    for (auto& byte : r.bytes) byte = static_cast<uint8_t>(rng());
    SetU8(r.data(), GangsterRecord::kInUse, 1);
    SetString(r.data(), GangsterRecord::kName, 60, "Gang " + std::to_string(board) + "-" + std::to_string(g));
    SetString(r.data(), GangsterRecord::kSex, 6, g % 2 ? "FEMALE" : "MALE");
    SetI32(r.data(), GangsterRecord::kKills1, static_cast<int32_t>(rng() % 1000));
    SetI32(r.data(), GangsterRecord::kKills2, static_cast<int32_t>(rng() % 1000));
    SetReal48(r.data(), GangsterRecord::kGold, static_cast<double>(rng() % 100000));
    SetI32(r.data(), GangsterRecord::kPower, static_cast<int32_t>(rng() % 5000));
    SetU8(r.data(), GangsterRecord::kIsBoss, g == 0 ? 1 : 0);
    SetI32(r.data(), GangsterRecord::kRaceWins, static_cast<int32_t>(rng() % 50));
    SetString(r.data(), GangsterRecord::kNpcTag, 5, "");
    out.append(reinterpret_cast<const char*>(r.data()), GangsterRecord::kSize);
  }
  return out;
}

TEST(League, OneRoundGivesEveryBoardEveryBoardsFiles) {
  TempDir league_dir("zep-league");
  const fs::path root = league_dir.Path();
  std::vector<std::unique_ptr<Board>> boards;
  for (int k = 0; k <= kMembers; ++k) boards.push_back(std::make_unique<Board>(root, k));

  std::string sites, routes = "; every member of the league\r\n";
  for (int k = 0; k <= kMembers; ++k) {
    SiteRecord s;
    s.SetBbsName("Board " + std::to_string(k));
    s.SetNodeNumber(" 7:100/" + std::to_string(k) + " ");
    sites.append(reinterpret_cast<const char*>(s.data()), SiteRecord::kSize);
    if (k > 0) routes += "7:100/" + std::to_string(k) + ";B" + std::to_string(k) + "\r\n";
  }
  WriteAll(boards[0]->dir / "ROUTE.CFG", routes);

  // The game on each board: its own files in data and in outfiles.
  std::mt19937 rng(8);
  std::map<std::string, std::string> league;  // file name -> contents
  for (auto& b : boards) {
    WriteAll(b->dir / "site.dat", sites);
    const std::string k = std::to_string(b->index);
    std::string users(3374 * 3, '\0');
    for (char& c : users) c = static_cast<char>(rng());
    league["users" + k + ".dat"] = users;
    league["ghetto" + k + ".dat"] = Gangsters(b->index, rng);
    for (const char* kind : {"users", "ghetto"}) {
      const std::string name = kind + k + ".dat";
      WriteAll(b->dir / "data" / name, league[name]);
      if (b->index > 0) WriteAll(b->dir / "outfiles" / name, league[name]);
    }
  }

  for (int k = 1; k <= kMembers; ++k) ASSERT_EQ(boards[k]->Run("OUT"), 0);
  ASSERT_EQ(DeliverAll(boards), kMembers);
  Board& hub = *boards[0];
  ASSERT_EQ(hub.Run("IN"), 0);
  EXPECT_TRUE(fs::is_empty(hub.dir / "net"));
  EXPECT_TRUE(fs::is_empty(hub.dir / "inzip"));
  // The game on the hub sends on everything it holds.
  for (const auto& [name, data] : league) WriteAll(hub.dir / "outfiles" / name, ReadAll(hub.dir / "data" / name));
  ASSERT_EQ(hub.Run("HUB"), 0);
  EXPECT_TRUE(fs::is_empty(hub.dir / "outfiles"));
  ASSERT_EQ(DeliverAll(boards), kMembers);
  for (int k = 1; k <= kMembers; ++k) ASSERT_EQ(boards[k]->Run("IN"), 0);

  std::string bulletin;
  for (auto& b : boards) {
    SCOPED_TRACE(b->address);
    for (const auto& [name, data] : league) {
      ASSERT_EQ(ReadAll(b->dir / "data" / name), data) << name;
    }
    EXPECT_TRUE(fs::is_empty(b->dir / "infiles"));
    EXPECT_TRUE(fs::is_empty(b->dir / "net"));
    TestConsole con;
    VirtualClock clock;
    Context rank{.con = con, .clock = clock, .cwd = b->dir.string()};
    ASSERT_EQ(Lgrank(rank), 0);
    const std::string ans = ReadAll(b->dir / "ansi" / "ibtops.ans");
    EXPECT_NE(ans.find("Gang "), std::string::npos);
    if (bulletin.empty()) bulletin = ans;
    EXPECT_EQ(ans, bulletin);
  }
}

}  // namespace
}  // namespace zep
