// A league of many boards in one test: a hub and twenty members, each a game
// directory with its own IBBS.CFG, netmail and inbound directories. A small
// stand-in mailer moves each message and its attached archive to the board
// its identification line names; the test plays the game (it leaves each
// board's files in its outgoing directory and, on the hub, everything the
// hub took in). After one round every board holds every board's files byte
// for byte and lgrank writes the same bulletin everywhere; after rounds in
// each of which one run of one board is killed at some point, and a clean
// round, every board holds every board's latest files, and no board sent an
// archive twice.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <set>

#include "console/text.h"
#include "files/dos_path.h"
#include "files/fault_file_system.h"
#include "files/file_system.h"
#include "host/exit.h"
#include "host/clock.h"
#include "host/context.h"
#include "host/temp_dir.h"
#include "host/test_console.h"
#include "ibbs/net_message.h"
#include "ibbs/dos_board.h"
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
    try {
      return Zepibbs(run);
    } catch (const ProgramExit& e) {
      return e.code;
    }
  }
  // The run killed at its crash_at-th changing file call (0: never):
  // nothing it does from there on reaches the disk. calls is set to the
  // number of changing calls it made.
  int RunCounted(const std::string& mode, int crash_at, int* calls) {
    FaultFileSystem fs;
    ScopedFileSystem use(fs);
    if (crash_at > 0) fs.CrashAt(crash_at);
    const int code = Run(mode);
    *calls = fs.ChangingCalls();
    return fs.Crashed() ? -1 : code;
  }

  int index;
  std::string address;
  fs::path dir;
  TestConsole con;
  VirtualClock clock;
  Context ctx;
};

// The stand-in mailer (ibbs/stand_in_mailer.h) between the boards; each
// archive delivered is handed to sent (sender, receiver, archive bytes).
using SentFn = std::function<void(const Board& from, const Board& to, const std::string& archive)>;

int DeliverAll(std::vector<std::unique_ptr<Board>>& boards, const SentFn& sent = {}) {
  std::vector<MailerBoard> mailer;
  std::map<std::string, const Board*> by_address;
  for (auto& b : boards) {
    mailer.push_back({b->address, b->dir.string()});
    by_address[b->address] = b.get();
  }
  SentArchiveFn each;
  if (sent) {
    each = [&](const MailerBoard& from, const MailerBoard& to, const std::string& bytes) {
      sent(*by_address.at(from.address), *by_address.at(to.address), bytes);
    };
  }
  return DeliverAll(mailer, each);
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

// The kill rounds rest on OUT and HUB keeping an archive that a message not
// yet sent attaches and adding to it, and on IN deleting a message only once
// its archive is in inzip.
TEST(League, KilledRunsLoseNothingAndSendNothingTwice) {
  const char* seed_env = std::getenv("ZEP_LEAGUE_SEED");
  const unsigned seed = seed_env != nullptr ? static_cast<unsigned>(std::strtoul(seed_env, nullptr, 10))
                                            : std::random_device{}();
  SCOPED_TRACE("ZEP_LEAGUE_SEED=" + std::to_string(seed));
  std::mt19937 rng(seed);
  constexpr int kRounds = 4;

  TempDir league_dir("zep-league");
  const fs::path root = league_dir.Path();
  std::vector<std::unique_ptr<Board>> boards;
  for (int k = 0; k <= kMembers; ++k) boards.push_back(std::make_unique<Board>(root, k));
  Board& hub = *boards[0];
  std::string sites, routes;
  for (int k = 0; k <= kMembers; ++k) {
    SiteRecord s;
    s.SetBbsName("Board " + std::to_string(k));
    s.SetNodeNumber("7:100/" + std::to_string(k));
    sites.append(reinterpret_cast<const char*>(s.data()), SiteRecord::kSize);
    if (k > 0) routes += "7:100/" + std::to_string(k) + ";B" + std::to_string(k) + "\r\n";
  }
  WriteAll(hub.dir / "ROUTE.CFG", routes);
  for (auto& b : boards) WriteAll(b->dir / "site.dat", sites);

  // The latest version of every board's files, as its game wrote them, and
  // the round of every version written.
  std::map<std::string, std::string> latest;
  std::map<std::string, int> version_round;  // file name + bytes -> round
  auto game_writes = [&](Board& b, int round) {
    const std::string k = std::to_string(b.index);
    std::string users(3374 * 2, '\0');
    for (char& c : users) c = static_cast<char>(rng());
    latest["users" + k + ".dat"] = users;
    latest["ghetto" + k + ".dat"] = Gangsters(b.index, rng);
    for (const char* kind : {"users", "ghetto"}) {
      const std::string name = kind + k + ".dat";
      version_round[name + latest[name]] = round;
      WriteAll(b.dir / "data" / name, latest[name]);
      if (b.index > 0) WriteAll(b.dir / "outfiles" / name, latest[name]);
    }
  };
  for (auto& b : boards) game_writes(*b, 0);

  int round = 0;
  // A board never goes back to an older version of a file it held: an
  // archive sent again, or rebuilt from what a killed run left, would.
  std::map<std::string, int> held;  // board address + file name -> round
  auto check_versions = [&](const Board& b) {
    for (const auto& [name, data] : latest) {
      const fs::path p = b.dir / "data" / name;
      if (!fs::exists(p)) continue;
      const auto v = version_round.find(name + ReadAll(p));
      ASSERT_NE(v, version_round.end()) << b.address << ": " << name << " is no version a game wrote";
      int& was = held[b.address + name];
      EXPECT_GE(v->second, was) << b.address << ": " << name << " went back from round " << was
                                << " to round " << v->second << " in round " << round;
      was = std::max(was, v->second);
    }
  };
  // Every archive a member delivered to the hub, by its bytes, and the
  // messages of each delivery. A killed OUT may leave in outfiles what its
  // message took along (what it had not yet deleted when it died), and the
  // next OUT sends that again: only such a board may send an archive again.
  // No board writes two messages to one board before the mailer runs.
  std::map<std::string, std::string> delivered;  // bytes -> "sender in round"
  std::set<std::string> killed_senders;
  int delivery = 0;
  std::map<std::pair<int, std::string>, int> messages;  // (delivery, from -> to) -> count
  auto record = [&](const Board& from, const Board& to, const std::string& archive) {
    const std::string link = from.address + " -> " + to.address;
    EXPECT_EQ((++messages[{delivery, link}]), 1) << link << ": a second message in round " << round;
    if (&to != &hub) return;
    const std::string what = from.address + " in round " + std::to_string(round);
    auto [at, fresh] = delivered.emplace(archive, what);
    EXPECT_TRUE(fresh || killed_senders.count(from.address) > 0)
        << what << " sent again the archive of " << at->second;
  };
  // One round: every member sends (one of them twice, as cron and a BBS
  // event both do), the hub takes in and sends the league on, every member
  // takes in. The kill names the run that dies and where; it falls within
  // the calls that a run of that mode made before.
  struct Kill {
    int board = -1;
    std::string mode;
    int at = 0;
  };
  std::map<std::string, int> calls_of = {{"OUT", 20}, {"IN", 20}, {"HUB", 20}};
  auto play = [&](const Kill& kill, int twice) {
    auto run = [&](Board& b, const std::string& mode) {
      const bool dies = b.index == kill.board && mode == kill.mode;
      int calls = 0;
      const int code = b.RunCounted(mode, dies ? kill.at : 0, &calls);
      if (dies && code == -1 && mode != "IN") killed_senders.insert(b.address);
      if (!dies) {
        EXPECT_EQ(code, 0) << b.address << " " << mode;
        calls_of[mode] = std::max(calls_of[mode], calls);
      }
    };
    for (int k = 1; k <= kMembers; ++k) {
      run(*boards[k], "OUT");
      if (k == twice) run(*boards[k], "OUT");
    }
    ++delivery;
    DeliverAll(boards, record);
    run(hub, "IN");
    check_versions(hub);
    // The hub's game sends on everything it holds.
    for (const auto& [name, data] : latest) {
      if (fs::exists(hub.dir / "data" / name)) WriteAll(hub.dir / "outfiles" / name, ReadAll(hub.dir / "data" / name));
    }
    run(hub, "HUB");
    ++delivery;
    DeliverAll(boards, record);
    for (int k = 1; k <= kMembers; ++k) {
      run(*boards[k], "IN");
      check_versions(*boards[k]);
    }
  };

  for (round = 1; round <= kRounds; ++round) {
    // Some members' games write new files.
    for (int k = 1; k <= kMembers; ++k) {
      if (rng() % 3 == 0) game_writes(*boards[k], round);
    }
    Kill kill;
    kill.board = static_cast<int>(rng() % (kMembers + 1));
    kill.mode = kill.board == 0 ? (rng() % 2 ? "IN" : "HUB") : (rng() % 2 ? "IN" : "OUT");
    kill.at = 1 + static_cast<int>(rng() % calls_of[kill.mode]);
    const int twice = 1 + static_cast<int>(rng() % kMembers);
    SCOPED_TRACE("round " + std::to_string(round) + ": " + boards[kill.board]->address + " " + kill.mode +
                 " killed at its changing call " + std::to_string(kill.at) + ", " +
                 boards[twice]->address + " ran OUT twice");
    play(kill, twice);
  }
  // A clean round brings everything everywhere.
  play(Kill{}, 0);
  for (auto& b : boards) {
    SCOPED_TRACE(b->address);
    for (const auto& [name, data] : latest) {
      EXPECT_TRUE(ReadAll(b->dir / "data" / name) == data) << name << " is not the latest";
    }
    EXPECT_TRUE(fs::is_empty(b->dir / "outfiles")) << "files were left unsent";
  }
}

// Two members are boards built to the original rules (ibbs/dos_board.h):
// both send the hub 71000.ZIP every time, with upper-case 8.3 entries and
// the original message; they take what our hub sends by the bare names a
// tosser leaves in the subject, finding files without regard to letter
// case. The mailer delivers each round's messages in a shuffled order, and
// (late_and_twice) holds some back, or delivers them a second time, for a
// round or two, so that they arrive after newer ones of the same sender
// were taken in. Some members send twice a round.
// Our boards never go back to an older version of a file; after the held
// messages have gone and a clean round, every board holds every board's
// latest files.
void MixedLeague(bool late_and_twice) {
  const char* seed_env = std::getenv("ZEP_LEAGUE_SEED");
  const unsigned seed = seed_env != nullptr ? static_cast<unsigned>(std::strtoul(seed_env, nullptr, 10))
                                            : std::random_device{}();
  SCOPED_TRACE("ZEP_LEAGUE_SEED=" + std::to_string(seed));
  std::mt19937 rng(seed);
  constexpr int kBoards = 9;              // the hub and eight members
  const std::set<int> original = {4, 7};  // built to the original rules
  TempDir league_dir("zep-league");
  const fs::path root = league_dir.Path();
  std::vector<std::unique_ptr<Board>> boards;
  for (int k = 0; k < kBoards; ++k) boards.push_back(std::make_unique<Board>(root, k));
  Board& hub = *boards[0];
  auto parts_of = [&](const Board& b) {
    return parts::Board{.own = b.address, .to = "7:100/0", .door = "Zuzazod & Ivivu", .game = b.dir,
                        .netmail = b.dir / "net", .incoming = b.dir / "in"};
  };
  std::string sites, routes;
  for (int k = 0; k < kBoards; ++k) {
    SiteRecord s;
    s.SetBbsName("Board " + std::to_string(k));
    s.SetNodeNumber("7:100/" + std::to_string(k));
    sites.append(reinterpret_cast<const char*>(s.data()), SiteRecord::kSize);
    if (k > 0) routes += "7:100/" + std::to_string(k) + ";B" + std::to_string(k) + "\r\n";
  }
  WriteAll(hub.dir / "ROUTE.CFG", routes);
  for (auto& b : boards) WriteAll(b->dir / "site.dat", sites);

  // A board's file of this name in any letter case (a board built to the
  // original rules keeps DOS names).
  auto find = [](const fs::path& dir, const std::string& name) -> fs::path {
    for (const auto& e : fs::directory_iterator(dir)) {
      std::string n = e.path().filename().string();
      for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (n == name) return e.path();
    }
    return {};
  };
  std::map<std::string, std::string> latest;
  std::map<std::string, int> version_of;  // file name + bytes -> its number, rising
  int versions = 0;
  // The league's time: a minute goes by at every version a game writes, so
  // that a later version's files, packets and messages are later (one
  // Wednesday afternoon).
  std::time_t league_time = 1798632000;  // 30 Dec 2026 12:00 UTC
  auto game_writes = [&](Board& b) {
    league_time += 60;
    const std::string k = std::to_string(b.index);
    const bool dos = original.count(b.index) > 0;
    for (const char* kind : {"users", "ghetto"}) {
      const std::string name = kind + k + ".dat";
      std::string bytes = std::string(kind) == "users" ? std::string(3374 * 2, '\0') : Gangsters(b.index, rng);
      if (std::string(kind) == "users") {
        for (char& c : bytes) c = static_cast<char>(rng());
      }
      latest[name] = bytes;
      version_of[name + bytes] = ++versions;
      std::string stored = name;
      if (dos) {
        for (char& c : stored) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      }
      if (fs::path old = find(b.dir / "data", name); !old.empty()) fs::remove(old);
      WriteAll(b.dir / "data" / stored, bytes);
      if (b.index > 0) {
        WriteAll(b.dir / "outfiles" / stored, bytes);
        const timespec times[2] = {{league_time, 0}, {league_time, 0}};
        utimensat(AT_FDCWD, (b.dir / "outfiles" / stored).c_str(), times, 0);
      }
    }
  };
  for (auto& b : boards) game_writes(*b);

  std::map<std::string, int> held;  // board address + file name -> version
  auto check_versions = [&](const Board& b, const std::string& when) {
    if (original.count(b.index) > 0) return;  // the original rules replace blindly
    for (const auto& [name, data] : latest) {
      // A board's own files coming back from the hub: the test below.
      if (name == "users" + std::to_string(b.index) + ".dat" || name == "ghetto" + std::to_string(b.index) + ".dat") {
        continue;
      }
      const fs::path p = find(b.dir / "data", name);
      if (p.empty()) continue;
      const auto v = version_of.find(name + ReadAll(p));
      ASSERT_NE(v, version_of.end()) << b.address << ": " << name << " is no version a game wrote";
      int& was = held[b.address + name];
      EXPECT_GE(v->second, was) << b.address << ": " << name << " went back " << when;
      was = std::max(was, v->second);
    }
  };
  auto send = [&](Board& b) {
    for (auto& each : boards) each->clock.SetNow(league_time);
    if (original.count(b.index) > 0) {
      parts::Send(parts_of(b), parts::ArchiveBase("7:100/0"), "7:100/0", league_time);
    } else {
      EXPECT_EQ(b.Run("OUT"), 0) << b.address;
    }
  };
  auto take_in = [&](Board& b, const std::string& when) {
    if (original.count(b.index) > 0) {
      parts::TakeIn(parts_of(b));
    } else {
      EXPECT_EQ(b.Run("IN"), 0) << b.address;
    }
    check_versions(b, when);
  };
  std::vector<MailerBoard> mailer;
  for (auto& b : boards) mailer.push_back({b->address, b->dir.string()});
  // What the tosser leaves for a board built to the original rules, the
  // board takes: an 8.3 name in the subject, without a path.
  const std::regex dos_name("[A-Za-z0-9_]{1,8}\\.[A-Za-z0-9_]{3}");
  // Held messages, each with the delivery it goes with: two to four
  // deliveries later, so that a newer one of its sender was taken in first.
  std::vector<std::pair<int, Parcel>> late;
  int deliveries = 0;
  auto deliver = [&](bool clean) {
    ++deliveries;
    std::vector<Parcel> now = Collect(mailer);
    for (const Parcel& p : now) {
      EXPECT_TRUE(std::regex_match(p.name, dos_name)) << p.name << " is no DOS file name";
    }
    std::vector<Parcel> go;
    for (auto it = late.begin(); it != late.end();) {
      if (clean || it->first <= deliveries) {
        go.push_back(std::move(it->second));
        it = late.erase(it);
      } else {
        ++it;
      }
    }
    for (Parcel& p : now) {
      const unsigned fate = clean || !late_and_twice ? 0 : rng() % 6;
      const int when = deliveries + 2 + static_cast<int>(rng() % 3);
      if (fate == 1) {
        late.emplace_back(when, std::move(p));  // late
      } else {
        if (fate == 2) late.emplace_back(when, p);  // twice: now and late
        go.push_back(std::move(p));
      }
    }
    if (!clean) std::shuffle(go.begin(), go.end(), rng);
    for (const Parcel& p : go) Deliver(p, true);
  };
  auto play = [&](const std::string& when, bool clean) {
    for (int k = 1; k < kBoards; ++k) {
      send(*boards[k]);
      if (!clean && rng() % 4 == 0) {
        game_writes(*boards[k]);
        send(*boards[k]);
      }
    }
    deliver(clean);
    take_in(hub, "at the hub " + when);
    // The hub's game writes what it sends on at its time.
    league_time += 60;
    for (const auto& [name, data] : latest) {
      if (fs::path p = find(hub.dir / "data", name); !p.empty()) {
        WriteAll(hub.dir / "outfiles" / name, ReadAll(p));
        const timespec times[2] = {{league_time, 0}, {league_time, 0}};
        utimensat(AT_FDCWD, (hub.dir / "outfiles" / name).c_str(), times, 0);
      }
    }
    hub.clock.SetNow(league_time);
    EXPECT_EQ(hub.Run("HUB"), 0);
    deliver(clean);
    for (int k = 1; k < kBoards; ++k) take_in(*boards[k], when);
  };
  for (int round = 1; round <= 4; ++round) {
    for (int k = 1; k < kBoards; ++k) {
      if (rng() % 2 == 0) game_writes(*boards[k]);
    }
    play("in round " + std::to_string(round), false);
  }
  // What was held back goes; the messages left in a shuffled delivery's
  // wake are taken; then a clean round.
  deliver(true);
  take_in(hub, "when the held messages came");
  for (int k = 1; k < kBoards; ++k) take_in(*boards[k], "when the held messages came");
  play("in the clean round", true);
  for (auto& b : boards) {
    SCOPED_TRACE(b->address);
    for (const auto& [name, data] : latest) {
      const fs::path p = find(b->dir / "data", name);
      ASSERT_FALSE(p.empty()) << name << " is missing";
      EXPECT_TRUE(ReadAll(p) == data) << name << " is not the latest";
    }
    EXPECT_TRUE(fs::is_empty(b->dir / "outfiles")) << "files were left unsent";
    EXPECT_TRUE(fs::is_empty(b->dir / "inzip")) << "an archive was left unpacked";
  }
}

TEST(League, BoardsBuiltToTheOriginalRulesTakeAndAreTakenInAShuffledDelivery) { MixedLeague(false); }

TEST(League, MessagesDeliveredLateOrTwiceNeverTakeABoardBackToOlderFiles) { MixedLeague(true); }

// A member's delivery to the hub is late: the hub sends the league on
// with the member's older files, packed at the hub's time, later than the
// member's game wrote its newer ones. The member keeps its own newer files.
TEST(League, AMembersOwnFilesDoNotComeBackOlderFromTheHub) {
  TempDir league_dir("zep-league");
  const fs::path root = league_dir.Path();
  std::vector<std::unique_ptr<Board>> boards;
  for (int k = 0; k <= 2; ++k) boards.push_back(std::make_unique<Board>(root, k));
  Board& hub = *boards[0];
  Board& member = *boards[1];
  std::string sites;
  for (int k = 0; k <= 2; ++k) {
    SiteRecord s;
    s.SetBbsName("Board " + std::to_string(k));
    s.SetNodeNumber("7:100/" + std::to_string(k));
    sites.append(reinterpret_cast<const char*>(s.data()), SiteRecord::kSize);
  }
  WriteAll(hub.dir / "ROUTE.CFG", "7:100/1;B1\r\n7:100/2;B2\r\n");
  for (auto& b : boards) WriteAll(b->dir / "site.dat", sites);
  std::time_t now = 1798632000;  // 30 Dec 2026 12:00 UTC
  auto stamp = [&](const fs::path& p) {
    const timespec times[2] = {{now, 0}, {now, 0}};
    utimensat(AT_FDCWD, p.c_str(), times, 0);
  };
  auto game_writes = [&](Board& b, const std::string& users) {
    now += 60;
    const std::string name = "users" + std::to_string(b.index) + ".dat";
    WriteAll(b.dir / "data" / name, users);
    WriteAll(b.dir / "outfiles" / name, users);
    stamp(b.dir / "outfiles" / name);
  };
  std::vector<MailerBoard> mailer;
  for (auto& b : boards) mailer.push_back({b->address, b->dir.string()});
  auto hub_sends = [&] {
    now += 60;
    for (int k = 1; k <= 2; ++k) {
      const std::string name = "users" + std::to_string(k) + ".dat";
      if (!fs::exists(hub.dir / "data" / name)) continue;
      WriteAll(hub.dir / "outfiles" / name, ReadAll(hub.dir / "data" / name));
      stamp(hub.dir / "outfiles" / name);
    }
    hub.clock.SetNow(now);
    ASSERT_EQ(hub.Run("HUB"), 0);
  };
  const std::string v1(3374, '1'), v2(3374, '2');
  game_writes(member, v1);
  game_writes(*boards[2], std::string(3374, 'x'));
  for (int k = 1; k <= 2; ++k) {
    boards[k]->clock.SetNow(now);
    ASSERT_EQ(boards[k]->Run("OUT"), 0);
  }
  ASSERT_EQ(DeliverAll(mailer), 2);
  ASSERT_EQ(hub.Run("IN"), 0);
  ASSERT_NO_FATAL_FAILURE(hub_sends());
  ASSERT_EQ(DeliverAll(mailer), 2);
  ASSERT_EQ(member.Run("IN"), 0);
  ASSERT_EQ(ReadAll(member.dir / "data/users1.dat"), v1);

  // The member's next version; its message is held up on the way.
  game_writes(member, v2);
  member.clock.SetNow(now);
  ASSERT_EQ(member.Run("OUT"), 0);
  std::vector<Parcel> held = Collect(mailer);
  ASSERT_EQ(held.size(), 1u);
  ASSERT_NO_FATAL_FAILURE(hub_sends());
  ASSERT_EQ(DeliverAll(mailer), 2);
  ASSERT_EQ(member.Run("IN"), 0);
  EXPECT_TRUE(ReadAll(member.dir / "data/users1.dat") == v2)
      << "the hub's older copy of the member's own players replaced the newer ones";
  // The held message comes; the league goes round again and holds v2.
  Deliver(held[0]);
  ASSERT_EQ(hub.Run("IN"), 0);
  ASSERT_NO_FATAL_FAILURE(hub_sends());
  ASSERT_EQ(DeliverAll(mailer), 2);
  for (int k = 1; k <= 2; ++k) ASSERT_EQ(boards[k]->Run("IN"), 0);
  for (auto& b : boards) EXPECT_TRUE(ReadAll(b->dir / "data/users1.dat") == v2) << b->address;
}

}  // namespace
}  // namespace zep
