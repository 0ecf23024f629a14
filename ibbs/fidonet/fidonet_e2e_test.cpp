// A league over real FidoNet software: a hub and three member boards, each
// a game directory with its own netmail, inbound and outbound directories,
// its own crashmail settings and its own binkd on a free loopback port with
// session passwords, all made by league-node.sh (the template the league
// guide shows, with the hub's first site.dat). The members send with zepibbs
// OUT, crashmail scans, binkd carries, the toss command of league-node.sh
// tosses; the hub takes them in with zepibbs IN and sends the whole league
// back with HUB; the members take it in; lgrank on every board then names
// the league's true leaders. Each case ends with such a round, after which
// every board holds every board's latest files byte for byte.
//
// crashmail and binkd exit 0 when they fail, and zepibbs reports on the
// screen, so every step is checked by what it left in the directories.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ibbs/dos_board.h"
#include "records/gangster_record.h"
#include "records/site_record.h"
#include "support/game_records.h"
#include "support/run_piped.h"
#include "support/tmux_session.h"

extern char** environ;

namespace zep {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::Gangster;

const char* const kDoor = "Zuzazod & Ivivu";

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The entry of a directory with this name in any letter case, as the
// programs find it; empty when there is none.
fs::path FindAnyCase(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (Lower(e.path().filename().string()) == Lower(name)) return e.path();
  }
  return {};
}

std::set<std::string> Names(const fs::path& dir, const std::string& ending = "") {
  std::set<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    std::string n = e.path().filename().string();
    if (ending.empty() || (n.size() >= ending.size() &&
                           Lower(n.substr(n.size() - ending.size())) == ending)) {
      out.insert(n);
    }
  }
  return out;
}

// Free loopback ports: bound all at once so that they differ, then let go.
std::vector<int> FreePorts(int count) {
  std::vector<int> sockets, ports;
  for (int i = 0; i < count; ++i) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    sockets.push_back(s);
    ports.push_back(ntohs(a.sin_port));
  }
  for (int s : sockets) close(s);
  return ports;
}

// A binkd server in a process group of its own, stopped (the whole group,
// by its id) when the object goes.
class Server {
 public:
  Server(const std::vector<std::string>& argv, const std::string& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (posix_spawnp(&pid_, args[0], &actions, &attr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  ~Server() { Stop(); }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  bool Running() const { return pid_ > 0; }
  void Stop() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGTERM);
    auto until = std::chrono::steady_clock::now() + 3s;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > until) {
        kill(-pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(20ms);
    }
    // Session children left behind in the group.
    kill(-pid_, SIGKILL);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// Waits (bounded) until a condition holds.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 15s) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// A player file of some records, different on every board and version.
std::string Players(int board, int count, char version = 'a') {
  std::string out;
  for (int i = 0; i < count; ++i) {
    std::string rec(3374, static_cast<char>(version + board));
    rec.replace(10, 8, "PLAYER" + std::to_string(board) + std::to_string(i % 10));
    out += rec;
  }
  return out;
}

struct Board {
  int site;            // its record in site.dat
  std::string name;    // BbsName
  std::string address;
  int port = 0;
  std::string password{};  // of its link with the hub
  bool dos_names = false;  // its files carry DOS-style upper-case names
  bool original = false;   // built to the original rules (ibbs/dos_board.h), not ours
  fs::path node{}, game{};
  std::string ghetto{}, users{};  // its own files, the latest version

  std::string GhettoName() const {
    return (dos_names ? "GHETTO" : "ghetto") + std::to_string(site) + (dos_names ? ".DAT" : ".dat");
  }
  std::string UsersName() const {
    return (dos_names ? "USERS" : "users") + std::to_string(site) + (dos_names ? ".DAT" : ".dat");
  }
};

class FidonetLeague : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"binkd", "crashmail", "zip", "unzip"}) {
      auto r = e2e::RunPiped({"/bin/sh", "-c", std::string("command -v ") + tool});
      ASSERT_EQ(r.exit_code, 0) << tool << " is not installed (scripts/deps.sh installs it)";
    }
    for (const char* program : {"zepibbs", "pkzip", "pkunzip", "lgrank"}) {
      ASSERT_TRUE(fs::exists(e2e::BinaryPath(program))) << program << " is not built";
    }
    bin_ = fs::path(e2e::BinaryPath("zepibbs")).parent_path().string();
    root_ = root_dir_.Path();
    auto ports = FreePorts(4);
    boards_ = {
        {.site = 0, .name = "Rusty Tap", .address = "66:100/0"},
        {.site = 1, .name = "Night Owl", .address = "66:100/1"},
        {.site = 2, .name = "Bent Spoon", .address = "66:100/2"},
        {.site = 3, .name = "DOS Hideout", .address = "66:100/3"},
    };
    for (size_t i = 0; i < boards_.size(); ++i) {
      Board& b = boards_[i];
      b.port = ports[i];
      b.password = "pw" + std::to_string(i) + "x" + std::to_string(getpid() % 100000);
      b.node = root_ / ("node" + std::to_string(i));
      b.game = root_ / ("game" + std::to_string(i));
    }
    boards_[3].dos_names = true;
    // Who leads what (values as lgrank writes them are checked at the end);
    // an NPC with more of everything never counts.
    boards_[0].ghetto = Gangster("Fat Tony", "MALE", 120, 5000000, 3000, false, 10) +
                        Gangster("Speedy Sue", "FEMALE", 40, 1000, 900, false, 77);
    boards_[1].ghetto = Gangster("Goldie", "FEMALE", 60, 9999999, 1200, false, 3) +
                        Gangster("Don Lupo", "MALE", 400, 20000, 2500, true, 1) +
                        Gangster("Robo Rat", "MALE", 99999, 99999999, 99999, true, 9999, "NPC");
    boards_[2].ghetto = Gangster("Vera Vex", "FEMALE", 500, 3000, 4000, false, 5) +
                        Gangster("Brick", "MALE", 150, 7000, 7000, false, 2);
    boards_[3].ghetto = Gangster("Mack Steel", "MALE", 900, 40000, 5000, false, 4) +
                        Gangster("Iron Ida", "FEMALE", 200, 8000, 8000, false, 6);
    for (auto& b : boards_) b.users = Players(b.site, 5 + b.site);

    for (auto& b : boards_) ASSERT_NO_FATAL_FAILURE(MakeBoard(b));
    // The hub's own player file, which no pack may replace.
    WriteAll(Hub().game / "data/users.dat", "the hub's own players");
  }

  void TearDown() override {
    servers_.clear();
    if (HasFailure()) {
      for (const auto& b : boards_) {
        for (const char* log : {"log/crashmail.log", "log/binkd.log", "log/binkd-server.out"}) {
          std::string text = ReadAll(b.node / log);
          if (text.size() > 3000) text = "..." + text.substr(text.size() - 3000);
          if (!text.empty()) std::cerr << "=== " << b.name << " " << log << "\n" << text << "\n";
        }
      }
      std::cerr << transcript_;
    }
  }

  Board& Hub() { return boards_[0]; }
  std::vector<Board*> Members() {
    std::vector<Board*> out;
    for (size_t i = 1; i < boards_.size(); ++i) out.push_back(&boards_[i]);
    return out;
  }

  void MakeBoard(Board& b) {
    std::vector<std::string> argv = {"bash", LeagueNodeScript(), b.node.string(), b.game.string(),
                                     b.address, "127.0.0.1:" + std::to_string(b.port),
                                     Hub().address};
    if (&b == &Hub()) {
      for (Board* m : Members()) argv.push_back(Link(*m) + "," + m->name);
    } else {
      argv.push_back(Link(Hub(), b.password));
    }
    e2e::RunOptions options;
    options.env = {"SYSNAME=" + b.name};
    auto r = e2e::RunPiped(argv, options);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ASSERT_TRUE(fs::exists(b.game / "IBBS.CFG"));
    ASSERT_TRUE(fs::exists(b.node / "etc/binkd.cfg"));
    // The game's own files: its gangsters and players in data.
    WriteAll(b.game / "data" / b.GhettoName(), b.ghetto);
    WriteAll(b.game / "data" / b.UsersName(), b.users);
  }

  // The link to the hub as a member sees it, or to a member as the hub does.
  static std::string Link(const Board& to, const std::string& password = "") {
    return to.address + ",127.0.0.1:" + std::to_string(to.port) + "," +
           (password.empty() ? to.password : password);
  }

  static std::string LeagueNodeScript() { return ZEP_LEAGUE_NODE_SCRIPT; }

  e2e::RunOptions Options(const fs::path& cwd) const {
    e2e::RunOptions options;
    options.cwd = cwd.string();
    options.env = {"PATH=" + bin_ + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin")};
    options.env.insert(options.env.end(), extra_env_.begin(), extra_env_.end());
    options.timeout = 30s;
    return options;
  }
  void Record(const Board& b, const std::vector<std::string>& argv, const e2e::RunResult& r) {
    transcript_ += "=== " + b.name + ": ";
    for (const auto& a : argv) transcript_ += a + " ";
    transcript_ += (r.timed_out ? "(timed out) exit " : "exit ") + std::to_string(r.exit_code) + "\n" +
                   r.out + r.err;
  }
  // Runs a program with the built programs first on PATH; its output goes
  // to the transcript shown when the test fails.
  e2e::RunResult Run(const Board& b, const std::vector<std::string>& argv, const fs::path& cwd) {
    auto r = e2e::RunPiped(argv, Options(cwd));
    Record(b, argv, r);
    return r;
  }
  e2e::RunResult Zepibbs(const Board& b, const std::string& mode) {
    return Run(b, {e2e::BinaryPath("zepibbs"), mode}, b.game);
  }
  void Crashmail(const Board& b, const std::string& what) {
    Run(b, {"crashmail", "SETTINGS", (b.node / "etc/crashmail.prefs").string(), what}, b.node);
  }
  // What binkd received, tossed by the command league-node.sh wrote.
  void Toss(const Board& b) { Run(b, {"/bin/sh", (b.node / "etc/toss").string()}, b.node); }
  void Lgrank(const Board& b) { Run(b, {e2e::BinaryPath("lgrank")}, b.game); }
  std::vector<std::string> PollArgs(const Board& m) {
    return {"binkd", "-p", "-P", Hub().address, (m.node / "etc/binkd.cfg").string()};
  }

  // Starts a board's binkd server and waits until it listens.
  void StartServer(const Board& b) {
    fs::path out = b.node / "log/binkd-server.out";
    servers_.push_back(std::make_unique<Server>(
        std::vector<std::string>{"binkd", "-s", (b.node / "etc/binkd.cfg").string()}, out.string()));
    ASSERT_TRUE(servers_.back()->Running());
    ASSERT_TRUE(WaitFor([&] { return ReadAll(out).find("listen") != std::string::npos; }, 5s))
        << b.name << "'s binkd does not listen";
  }

  // The game's part on a member: its latest files lie in its outgoing
  // directory (which the game may fill again before anything was sent).
  void GameLeavesOwnFiles(const Board& m) {
    WriteAll(m.game / "data" / m.GhettoName(), m.ghetto);
    WriteAll(m.game / "data" / m.UsersName(), m.users);
    WriteAll(m.game / "outfiles" / m.GhettoName(), m.ghetto);
    WriteAll(m.game / "outfiles" / m.UsersName(), m.users);
  }

  // The archive a board's last OUT or HUB wrote (or added to) under base
  // ("661001" for 66:100/1, a route's name): <base>.Z<weekday><slot>, the
  // newest of them, as outzip keeps those of the last six days (and
  // outzip/sent the names given).
  static fs::path Newest(const fs::path& outzip, const std::string& base) {
    fs::path best;
    fs::file_time_type best_time{};
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(outzip, ec)) {
      const std::string n = e.path().filename().string();
      if (!e.is_regular_file() || n.size() != base.size() + 4 || Lower(n.substr(0, base.size() + 2)) != Lower(base + ".z")) {
        continue;
      }
      const auto t = e.last_write_time();
      if (best.empty() || t > best_time || (t == best_time && n > best.filename().string())) {
        best = e.path();
        best_time = t;
      }
    }
    return best;
  }
  fs::path Outgoing(const Board& m) {
    if (m.original) return m.game / "outzip" / (parts::ArchiveBase(Hub().address) + ".ZIP");
    std::string own;
    for (char c : m.address) own += c == ':' || c == '/' || c == '.' ? "" : std::string(1, c);
    return Newest(m.game / "outzip", own.substr(0, 8));
  }

  // A member sends: OUT, then crashmail scans.
  void MemberSends(const Board& m) {
    if (m.original) {
      parts::Send(OriginalOf(m), parts::ArchiveBase(Hub().address), Hub().address, time(nullptr));
    } else {
      Zepibbs(m, "OUT");
    }
    ASSERT_FALSE(Outgoing(m).empty()) << m.name << ": zepibbs OUT left no archive";
    ASSERT_EQ(Names(m.node / "netmail", ".msg").size(), 1u) << m.name << ": zepibbs OUT wrote no message";
    Scan(m);
  }
  void Scan(const Board& m) {
    Crashmail(m, "SCAN");
    ASSERT_FALSE(Names(m.node / "outbound", ".clo").empty()) << m.name << ": crashmail queued nothing";
    EXPECT_TRUE(Names(m.node / "netmail", ".msg").empty()) << m.name << ": crashmail left the message";
  }

  // Members call the hub (all in the same second when together); each
  // delivery is there once the member's outbound has emptied (binkd has
  // the hub's word for every file) and its archive lies in the hub's
  // inbound. Where its packet went is the settings' business: the toss
  // finds it, or a message is missing.
  void Poll(const std::vector<Board*>& members, bool together = false) {
    std::vector<std::string> sent;
    for (Board* m : members) sent.push_back(ReadAll(Outgoing(*m)));
    if (together) {
      // Members whose cron scanned in the same second: their packets carry
      // one time, and the polls start in one second, so binkd names them
      // alike.
      const auto scanned = fs::file_time_type::clock::now();
      for (Board* m : members) {
        for (const auto& name : Names(m->node / "outbound", ".cut")) {
          fs::last_write_time(m->node / "outbound" / name, scanned);
        }
      }
      auto now = std::chrono::system_clock::now();
      std::this_thread::sleep_until(std::chrono::ceil<std::chrono::seconds>(now) + 20ms);
      std::vector<e2e::RunResult> results(members.size());
      std::vector<std::thread> threads;
      for (size_t i = 0; i < members.size(); ++i) {
        threads.emplace_back([&, i] { results[i] = e2e::RunPiped(PollArgs(*members[i]), Options(members[i]->node)); });
      }
      for (auto& t : threads) t.join();
      for (size_t i = 0; i < members.size(); ++i) Record(*members[i], PollArgs(*members[i]), results[i]);
    } else {
      for (Board* m : members) Run(*m, PollArgs(*m), m->node);
    }
    for (size_t i = 0; i < members.size(); ++i) {
      const Board& m = *members[i];
      const fs::path archive = Arrival(m) / Outgoing(m).filename();
      ASSERT_TRUE(WaitFor([&] {
        return Names(m.node / "outbound", ".clo").empty() &&
               ReadAll(archive) == sent[i];
      })) << "binkd did not carry " << m.name << "'s archive and packet to the hub";
    }
    EXPECT_TRUE(Names(Hub().node / "inbound-insecure").empty());
  }

  // The directory a link's files arrive in: on the hub, a member's
  // (Arrival); on a member, the hub's (FromHub).
  static std::string Dotted(std::string address) {
    std::replace(address.begin(), address.end(), ':', '.');
    std::replace(address.begin(), address.end(), '/', '.');
    return address;
  }
  fs::path Arrival(const Board& m) { return Hub().node / "inbound-from" / Dotted(m.address); }
  fs::path FromHub(const Board& m) const { return m.node / "inbound-from" / Dotted(boards_[0].address); }

  // The hub tosses and takes in what arrived.
  void HubTakesIn(size_t messages) {
    Board& hub = Hub();
    auto before = Names(hub.node / "netmail", ".msg");
    Toss(hub);
    ASSERT_EQ(Names(hub.node / "netmail", ".msg").size(), before.size() + messages)
        << "crashmail did not toss every member's message on the hub";
    Zepibbs(hub, "IN");
    EXPECT_TRUE(Names(hub.game / "inzip").empty()) << "the unpacked archive is deleted";
  }

  // The hub's game puts the whole league into its outgoing directory, HUB
  // sends it to every board of ROUTE.CFG, the hub calls every member and
  // they take it in; a member that is down (its binkd not running) gets
  // nothing, and its packets wait in the hub's outbound.
  void HubSendsLeague(const std::set<const Board*>& down = {}) {
    Board& hub = Hub();
    WriteAll(hub.game / "outfiles/site.dat", ReadAll(hub.game / "site.dat"));
    for (const auto& b : boards_) {
      for (const std::string& name : {b.GhettoName(), b.UsersName()}) {
        fs::path p = FindAnyCase(hub.game / "data", name);
        ASSERT_FALSE(p.empty()) << "the hub lacks " << name;
        fs::copy_file(p, hub.game / "outfiles" / p.filename(), fs::copy_options::overwrite_existing);
      }
    }
    auto before = Names(hub.node / "netmail", ".msg");
    Zepibbs(hub, "HUB");
    ASSERT_EQ(Names(hub.node / "netmail", ".msg").size(), before.size() + Members().size())
        << "zepibbs HUB wrote no message per route";
    EXPECT_TRUE(Names(hub.game / "outfiles").empty());
    Crashmail(hub, "SCAN");
    ASSERT_EQ(Names(hub.node / "outbound", ".clo").size(), Members().size()) << "crashmail queued nothing";

    for (Board* m : Members()) {
      if (down.count(m) == 0) {
        ASSERT_NO_FATAL_FAILURE(StartServer(*m));
      }
    }
    Run(hub, {"binkd", "-p", (hub.node / "etc/binkd.cfg").string()}, hub.node);
    for (Board* m : Members()) {
      if (down.count(m) > 0) continue;
      const fs::path archive = Newest(hub.game / "outzip", "66100" + std::to_string(m->site));
      ASSERT_FALSE(archive.empty()) << "zepibbs HUB left no archive for " << m->name;
      const std::string name = archive.filename().string();
      std::string sent = ReadAll(archive);
      auto carried = [&] { return ReadAll(FromHub(*m) / name) == sent && !Names(FromHub(*m), ".pkt").empty(); };
      if (!down.empty() && !WaitFor(carried, 5s)) {
        // A call that failed (the member that is down) may end the hub's
        // poll before it called the others: the next poll, as cron's next
        // run, calls them.
        Run(hub, {"binkd", "-p", (hub.node / "etc/binkd.cfg").string()}, hub.node);
      }
      ASSERT_TRUE(WaitFor(carried)) << "binkd did not carry " << name << " to " << m->name;
    }
    EXPECT_TRUE(WaitFor([&] { return Names(hub.node / "outbound", ".clo").size() == down.size(); }, 5s));
    servers_.clear();
    for (Board* m : Members()) {
      if (down.count(m) == 0) MemberTakesIn(*m);
    }
  }

  // A member tosses and takes in what binkd received.
  void MemberTakesIn(const Board& m) {
    Toss(m);
    if (m.original) {
      parts::TakeIn(OriginalOf(m));
    } else {
      Zepibbs(m, "IN");
    }
  }

  // A member that was down starts its binkd again; the hub calls it with
  // everything that waited, and it takes all of it in.
  void MemberComesBack(const Board& m, size_t packets) {
    ASSERT_NO_FATAL_FAILURE(StartServer(m));
    std::this_thread::sleep_for(1100ms);  // the hub's binkd holds a node a second after a failed call
    Run(Hub(), {"binkd", "-p", (Hub().node / "etc/binkd.cfg").string()}, Hub().node);
    ASSERT_TRUE(WaitFor([&] {
      return Names(Hub().node / "outbound", ".clo").empty() && Names(FromHub(m), ".pkt").size() >= 1 &&
             Names(FromHub(m)).size() >= packets;
    })) << "binkd did not carry what waited for " << m.name;
    servers_.clear();
    MemberTakesIn(m);
  }

  // Every board holds every board's latest files byte for byte, the hub's
  // site.dat, and lgrank names the same leaders everywhere.
  void ExpectLeagueEverywhere() {
    const std::map<std::string, std::string> leaders = {
        {"ibfem.dat", "Vera Vex\r\n500\r\nBent Spoon\r\n"},
        {"ibmal.dat", "Mack Steel\r\n900\r\nDOS Hideout\r\n"},
        {"ibmonf.dat", "Goldie\r\n9,999,999\r\nNight Owl\r\n"},
        {"ibmonm.dat", "Fat Tony\r\n5,000,000\r\nRusty Tap\r\n"},
        {"ibpowerf.dat", "Iron Ida\r\n8,000\r\nDOS Hideout\r\n"},
        {"ibpowerm.dat", "Brick\r\n7,000\r\nBent Spoon\r\n"},
        {"ibboss.dat", "Don Lupo\r\n400\r\nNight Owl\r\n"},
        {"ibrace.dat", "Speedy Sue\r\n77\r\nRusty Tap\r\n"},
        {"topbbs.dat", "1,100\r\nDOS Hideout\r\n"},
    };
    const std::string sites = ReadAll(Hub().game / "site.dat");
    for (const auto& at : boards_) {
      SCOPED_TRACE(at.name);
      EXPECT_TRUE(ReadAll(at.game / "site.dat") == sites) << "site.dat differs from the hub's";
      for (const auto& from : boards_) {
        for (auto [name, bytes] : {std::pair{from.GhettoName(), from.ghetto}, std::pair{from.UsersName(), from.users}}) {
          fs::path p = FindAnyCase(at.game / "data", name);
          ASSERT_FALSE(p.empty()) << at.name << " lacks " << name;
          EXPECT_TRUE(ReadAll(p) == bytes) << p << " is not " << from.name << "'s latest";
        }
      }
      Lgrank(at);
      for (const auto& [file, text] : leaders) {
        EXPECT_EQ(ReadAll(FindAnyCase(at.game / "data", file)), text) << file;
      }
      EXPECT_FALSE(FindAnyCase(at.game / "ansi", "ibtops.ans").empty());
      EXPECT_TRUE(Names(at.node / "netmail", ".msg").empty()) << "a message was left over";
    }
  }

  // A new version of a member's files, its leaders unchanged: one more
  // gangster of no account and one more player.
  void NewVersion(Board& m, char version) {
    m.ghetto += Gangster("Nobody " + std::string(1, version), "MALE", 1, 1, 1, false, 0);
    m.users = Players(m.site, 6 + m.site, version);
  }

  // A member built to the original rules: its own files under DOS names.
  void MakeOriginal(Board& m) {
    for (const std::string& name : {m.GhettoName(), m.UsersName()}) fs::remove(m.game / "data" / name);
    m.original = m.dos_names = true;
    WriteAll(m.game / "data" / m.GhettoName(), m.ghetto);
    WriteAll(m.game / "data" / m.UsersName(), m.users);
  }
  parts::Board OriginalOf(const Board& m) const {
    return parts::Board{.own = m.address, .to = boards_[0].address, .door = kDoor, .game = m.game,
                        .netmail = m.node / "netmail", .incoming = FromHub(m)};
  }

  std::vector<std::string> extra_env_;
  e2e::TempDir root_dir_;
  fs::path root_;
  std::string bin_;
  std::vector<Board> boards_;
  std::vector<std::unique_ptr<Server>> servers_;
  std::string transcript_;
};

TEST_F(FidonetLeague, OneRoundThroughBinkdAndCrashmailGivesEveryBoardTheSameLeaders) {
  // The hub's site.dat is league-node.sh's: the hub first, then the members
  // in the order of its links.
  const std::string sites = ReadAll(Hub().game / "site.dat");
  ASSERT_EQ(sites.size(), boards_.size() * SiteRecord::kSize);
  for (const auto& b : boards_) {
    SiteRecord r;
    std::copy_n(sites.data() + b.site * SiteRecord::kSize, SiteRecord::kSize, r.bytes.begin());
    EXPECT_EQ(r.BbsName(), b.name);
    EXPECT_EQ(r.NodeNumber(), b.address);
    EXPECT_EQ(r.Hub(), b.site == 0 ? 1 : 0);
    EXPECT_EQ(r.InUse(), 1);
  }
  ASSERT_NO_FATAL_FAILURE(StartServer(Hub()));
  for (Board* m : Members()) {
    SCOPED_TRACE(m->name);
    GameLeavesOwnFiles(*m);
    ASSERT_NO_FATAL_FAILURE(MemberSends(*m));
    EXPECT_TRUE(Names(m->game / "outfiles").empty()) << "the outgoing directory is emptied";
    if (m->dos_names) {
      auto r = e2e::RunPiped({"unzip", "-Z1", Outgoing(*m).string()});
      EXPECT_EQ(r.out, "GHETTO3.DAT\nUSERS3.DAT\n") << "DOS-style names in the archive";
    }
    // One at a time: each delivery is taken in before the next.
    ASSERT_NO_FATAL_FAILURE(Poll({m}));
    ASSERT_NO_FATAL_FAILURE(HubTakesIn(1));
  }
  servers_.clear();
  ASSERT_NO_FATAL_FAILURE(HubSendsLeague());
  ExpectLeagueEverywhere();
}

TEST_F(FidonetLeague, TwoMembersPollingInTheSameSecondLoseNoMessage) {
  ASSERT_NO_FATAL_FAILURE(StartServer(Hub()));
  std::vector<Board*> two = {&boards_[1], &boards_[2]};
  for (Board* m : two) {
    GameLeavesOwnFiles(*m);
    ASSERT_NO_FATAL_FAILURE(MemberSends(*m));
  }
  ASSERT_NO_FATAL_FAILURE(Poll(two, true));
  // Both packets are kept: both messages are tossed.
  ASSERT_NO_FATAL_FAILURE(HubTakesIn(2));
  Board& m3 = boards_[3];
  GameLeavesOwnFiles(m3);
  ASSERT_NO_FATAL_FAILURE(MemberSends(m3));
  ASSERT_NO_FATAL_FAILURE(Poll({&m3}));
  ASSERT_NO_FATAL_FAILURE(HubTakesIn(1));
  servers_.clear();
  ASSERT_NO_FATAL_FAILURE(HubSendsLeague());
  ExpectLeagueEverywhere();
}

// OUT runs more than once before crashmail takes its message: twice in a
// row (cron and a BBS event), or every day of a tosser that is down, with
// days on which the game left nothing; then everything goes at once.
TEST_F(FidonetLeague, OutRunsAgainBeforeTheTosserTakesTheMessage) {
  struct Case {
    const char* what;
    std::vector<char> days;  // per OUT: a new version of the files, or 0 for none
  };
  const std::vector<Case> cases = {
      {"OUT twice before a scan", {'a', 'b'}},
      {"a tosser down for a day", {'c', 0, 'd', 0}},
  };
  ASSERT_NO_FATAL_FAILURE(StartServer(Hub()));
  Board& m = boards_[1];
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string first_users;
    for (char day : c.days) {
      if (day != 0) {
        NewVersion(m, day);
        if (first_users.empty()) {
          GameLeavesOwnFiles(m);
          first_users = m.users;
        } else {
          // Only the gangsters changed: the players of the first run must
          // still reach the hub.
          WriteAll(m.game / "outfiles" / m.GhettoName(), m.ghetto);
          WriteAll(m.game / "data" / m.GhettoName(), m.ghetto);
          m.users = first_users;
        }
      }
      Zepibbs(m, "OUT");
      ASSERT_EQ(Names(m.node / "netmail", ".msg").size(), 1u) << "one message, whatever OUT did";
      ASSERT_FALSE(Outgoing(m).empty()) << "the pending archive is gone";
    }
    ASSERT_NO_FATAL_FAILURE(Scan(m));
    ASSERT_NO_FATAL_FAILURE(Poll({&m}));
    ASSERT_NO_FATAL_FAILURE(HubTakesIn(1));
    for (auto [name, bytes] : {std::pair{m.GhettoName(), m.ghetto}, std::pair{m.UsersName(), m.users}}) {
      EXPECT_TRUE(ReadAll(Hub().game / "data" / name) == bytes) << "the hub lacks the latest " << name;
    }
  }
  // The other members send once, and the league goes round.
  for (Board* o : {&boards_[2], &boards_[3]}) {
    GameLeavesOwnFiles(*o);
    ASSERT_NO_FATAL_FAILURE(MemberSends(*o));
    ASSERT_NO_FATAL_FAILURE(Poll({o}));
    ASSERT_NO_FATAL_FAILURE(HubTakesIn(1));
  }
  servers_.clear();
  ASSERT_NO_FATAL_FAILURE(HubSendsLeague());
  ExpectLeagueEverywhere();
}

// A member sends what only the hub or another board may: a site.dat that
// empties the league, another board's player file and a data pack holding
// a player file. Those are refused; the rest of its archive is taken.
TEST_F(FidonetLeague, MemberSendingAnotherBoardsFilesHasOnlyItsOwnTaken) {
  ASSERT_NO_FATAL_FAILURE(StartServer(Hub()));
  Board& hub = Hub();
  for (Board* m : {&boards_[1], &boards_[3]}) {
    GameLeavesOwnFiles(*m);
    ASSERT_NO_FATAL_FAILURE(MemberSends(*m));
    ASSERT_NO_FATAL_FAILURE(Poll({m}));
    ASSERT_NO_FATAL_FAILURE(HubTakesIn(1));
  }
  const std::string sites = ReadAll(hub.game / "site.dat");
  const std::string users1 = ReadAll(hub.game / "data/users1.dat");
  const std::string own_players = ReadAll(hub.game / "data/users.dat");

  Board& forger = boards_[2];
  GameLeavesOwnFiles(forger);
  WriteAll(forger.game / "outfiles/site.dat", std::string(11, 'X'));
  WriteAll(forger.game / "outfiles/users1.dat", "forged players of Night Owl");
  WriteAll(root_ / "pack/users.dat", "forged players of the hub");
  auto r = e2e::RunPiped({"zip", "-j", "-q", (forger.game / "outfiles/data.zip").string(),
                          (root_ / "pack/users.dat").string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  fs::rename(forger.game / "outfiles/data.zip", forger.game / "outfiles/data.frn");
  ASSERT_NO_FATAL_FAILURE(MemberSends(forger));
  ASSERT_NO_FATAL_FAILURE(Poll({&forger}));
  ASSERT_NO_FATAL_FAILURE(HubTakesIn(1));

  EXPECT_TRUE(ReadAll(hub.game / "site.dat") == sites) << "a member replaced site.dat";
  EXPECT_TRUE(ReadAll(hub.game / "data/users1.dat") == users1) << "a member replaced another board's players";
  EXPECT_EQ(ReadAll(hub.game / "data/users.dat"), own_players) << "a pack replaced the board's own players";
  EXPECT_TRUE(ReadAll(hub.game / "data" / forger.GhettoName()) == forger.ghetto) << "its own files are taken";
  EXPECT_TRUE(ReadAll(hub.game / "data" / forger.UsersName()) == forger.users);
  EXPECT_FALSE(Names(hub.game / "infiles/refused").empty()) << "the refused files are kept aside";
  EXPECT_FALSE(fs::exists(hub.game / "infiles/site.dat"));
  EXPECT_FALSE(fs::exists(hub.game / "infiles/users1.dat"));
  servers_.clear();
  ASSERT_NO_FATAL_FAILURE(HubSendsLeague());
  ExpectLeagueEverywhere();
}

// A board whose mailer side packs with Info-ZIP's zip -fd sends entries
// with data descriptors, as every streamed zip does.
TEST_F(FidonetLeague, ArchiveWithDataDescriptorsFromAnotherZipIsTaken) {
  ASSERT_NO_FATAL_FAILURE(StartServer(Hub()));
  for (Board* m : Members()) {
    GameLeavesOwnFiles(*m);
    Zepibbs(*m, "OUT");
    const fs::path archive = Outgoing(*m);
    ASSERT_FALSE(archive.empty());
    if (m->dos_names) {
      // The same files, packed again by Info-ZIP into the archive the
      // message attaches.
      fs::remove(archive);
      auto r = e2e::RunPiped({"zip", "-fd", "-j", "-q", "-X", archive.string(),
                              (m->game / "data" / m->GhettoName()).string(),
                              (m->game / "data" / m->UsersName()).string()});
      ASSERT_EQ(r.exit_code, 0) << r.err;
      ASSERT_EQ(ReadAll(archive)[6] & 0x08, 0x08) << "zip -fd wrote no data descriptor";
    }
    ASSERT_NO_FATAL_FAILURE(Scan(*m));
    ASSERT_NO_FATAL_FAILURE(Poll({m}));
    ASSERT_NO_FATAL_FAILURE(HubTakesIn(1));
  }
  servers_.clear();
  ASSERT_NO_FATAL_FAILURE(HubSendsLeague());
  ExpectLeagueEverywhere();
}

// The one message in a board's netmail directory, changed in place: texts
// replaced by others of the same length, and the header's origin node
// (offset 168) when given.
void PatchMessage(const fs::path& netmail, const std::vector<std::pair<std::string, std::string>>& texts,
                  int orig_node = -1) {
  const auto names = Names(netmail, ".msg");
  ASSERT_EQ(names.size(), 1u);
  const fs::path path = netmail / *names.begin();
  std::string msg = ReadAll(path);
  for (const auto& [from, to] : texts) {
    ASSERT_EQ(from.size(), to.size());
    const size_t at = msg.find(from);
    ASSERT_NE(at, std::string::npos) << from << " is not in the message";
    msg.replace(at, from.size(), to);
  }
  if (orig_node >= 0) {
    msg[168] = static_cast<char>(orig_node & 0xFF);
    msg[169] = static_cast<char>(orig_node >> 8);
  }
  WriteAll(path, msg);
}

// A member poses as another board. binkd authenticated its session and
// put its archive into its own arrival directory; its message says it
// comes from 66:100/1: in the header and the identification line (INTL
// still its own), or in all three. The hub refuses it and takes nothing
// of it. Then the other form, at member 66:100/1: header and INTL of the
// poser, the identification line saying 66:100/1 66:100/0, as if from the
// hub, with the site.dat it carries; the hub's crashmail forwards such a
// message through the hub's session, so it lands where the hub's files do.
TEST_F(FidonetLeague, MemberPosingAsAnotherBoardIsRefusedAndNothingOfItTaken) {
  ASSERT_NO_FATAL_FAILURE(StartServer(Hub()));
  Board& hub = Hub();
  for (Board* m : Members()) {
    GameLeavesOwnFiles(*m);
    ASSERT_NO_FATAL_FAILURE(MemberSends(*m));
    ASSERT_NO_FATAL_FAILURE(Poll({m}));
    ASSERT_NO_FATAL_FAILURE(HubTakesIn(1));
  }
  Board& poser = boards_[2];
  const std::string users1 = ReadAll(hub.game / "data/users1.dat");
  const std::string users2 = ReadAll(hub.game / "data/users2.dat");
  const std::string ghetto2 = ReadAll(hub.game / "data/ghetto2.dat");
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> texts;
  };
  const std::vector<Case> cases = {
      {"header and identification line", {{"IBBS: 66:100/0 66:100/2", "IBBS: 66:100/0 66:100/1"}}},
      {"header, identification line and INTL",
       {{"IBBS: 66:100/0 66:100/2", "IBBS: 66:100/0 66:100/1"}, {"INTL 66:100/0 66:100/2", "INTL 66:100/0 66:100/1"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteAll(poser.game / "outfiles/users1.dat", "forged players of Night Owl");
    WriteAll(poser.game / "outfiles/users2.dat", "players the poser sends as Night Owl");
    WriteAll(poser.game / "outfiles/ghetto2.dat", "gangsters the poser sends as Night Owl");
    Zepibbs(poser, "OUT");
    ASSERT_NO_FATAL_FAILURE(PatchMessage(poser.node / "netmail", c.texts, 1));
    ASSERT_NO_FATAL_FAILURE(Scan(poser));
    ASSERT_NO_FATAL_FAILURE(Poll({&poser}));
    ASSERT_NO_FATAL_FAILURE(HubTakesIn(1));
    EXPECT_TRUE(ReadAll(hub.game / "data/users1.dat") == users1) << "the poser replaced Night Owl's players";
    EXPECT_TRUE(ReadAll(hub.game / "data/users2.dat") == users2) << "a refused message's files were taken";
    EXPECT_TRUE(ReadAll(hub.game / "data/ghetto2.dat") == ghetto2) << "a refused message's files were taken";
    EXPECT_TRUE(Names(hub.game / "infiles", ".dat").empty()) << "a refused message's files wait to be taken";
  }
  // The second form, at Night Owl.
  Board& owl = boards_[1];
  WriteAll(poser.game / "outfiles/site.dat", std::string(376, 'X'));
  Zepibbs(poser, "OUT");
  ASSERT_NO_FATAL_FAILURE(PatchMessage(poser.node / "netmail",
                                       {{"IBBS: 66:100/0 66:100/2", "IBBS: 66:100/1 66:100/0"},
                                        {"INTL 66:100/0 66:100/2", "INTL 66:100/1 66:100/2"}}));
  {
    const auto names = Names(poser.node / "netmail", ".msg");
    std::string msg = ReadAll(poser.node / "netmail" / *names.begin());
    msg[166] = 1;  // to node 1
    msg[167] = 0;
    const fs::path archive = Outgoing(poser);
    msg.replace(72, 72, std::string(72, '\0'));
    msg.replace(72, archive.filename().string().size(), archive.filename().string());
    WriteAll(owl.node / "netmail/2.msg", msg);
    fs::copy_file(archive, FromHub(owl) / archive.filename());
    fs::remove(poser.node / "netmail" / *names.begin());
  }
  const std::string owl_sites = ReadAll(owl.game / "site.dat");
  Zepibbs(owl, "IN");
  EXPECT_TRUE(ReadAll(owl.game / "site.dat") == owl_sites) << "Night Owl took the poser's site.dat";
  EXPECT_TRUE(Names(owl.node / "netmail", ".msg").empty()) << "the refused message is not kept aside";
  EXPECT_TRUE(Names(owl.game / "infiles", ".dat").empty()) << "a refused message's files wait to be taken";

  // The poser's own files, sent as itself, go round.
  GameLeavesOwnFiles(poser);
  ASSERT_NO_FATAL_FAILURE(MemberSends(poser));
  ASSERT_NO_FATAL_FAILURE(Poll({&poser}));
  ASSERT_NO_FATAL_FAILURE(HubTakesIn(1));
  // The toss after the refusals kept the refused archives aside.
  EXPECT_EQ(Names(Arrival(poser) / "refused").size(), 2u) << "the refused archives are not kept aside";
  servers_.clear();
  ASSERT_NO_FATAL_FAILURE(HubSendsLeague());
  ExpectLeagueEverywhere();
}

// Sets the modification time of every file of a directory.
void StampFiles(const fs::path& dir, std::time_t when) {
  for (const auto& e : fs::directory_iterator(dir)) {
    const timespec times[2] = {{when, 0}, {when, 0}};
    utimensat(AT_FDCWD, e.path().c_str(), times, 0);
  }
}

// The week's turn: a member's Saturday packet and its Sunday packet reach
// the hub before it tosses, and are tossed and taken in together, the
// Saturday one first or the Sunday one first. OUT names each as on its day
// (661001.Z6?, 661001.Z0?: the test gives the packets those names, the
// message its day's date and the files their day's times). The Sunday
// files win either way.
TEST_F(FidonetLeague, SaturdayAndSundayPacketsTossedTogetherLeaveSundaysFiles) {
  ASSERT_NO_FATAL_FAILURE(StartServer(Hub()));
  Board& m = boards_[1];
  struct Case {
    const char* what;
    std::time_t saturday;  // 12:00 UTC of a Saturday
    bool sunday_first;
  };
  const std::vector<Case> cases = {
      {"Saturday's delivered first", 1797854400, false},  // 19 Dec 2026
      {"Sunday's delivered first", 1798459200, true},     // 26 Dec 2026
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // pack(day): the member's next version, packed and named as on that day.
    std::pair<std::string, std::string> sunday;
    auto pack = [&](int weekday, std::time_t when, char version) {
      NewVersion(m, version);
      GameLeavesOwnFiles(m);
      StampFiles(m.game / "outfiles", when);
      Zepibbs(m, "OUT");
      const fs::path given = Outgoing(m);
      ASSERT_FALSE(given.empty());
      std::string name = given.filename().string();
      name[name.size() - 2] = static_cast<char>('0' + weekday);
      const fs::path renamed = given.parent_path() / name;
      fs::rename(given, renamed);
      struct tm t;
      gmtime_r(&when, &t);
      char date[20];
      strftime(date, sizeof date, "%d %b %y  %H:%M:%S", &t);
      const auto msgs = Names(m.node / "netmail", ".msg");
      ASSERT_EQ(msgs.size(), 1u);
      std::string msg = ReadAll(m.node / "netmail" / *msgs.begin());
      const size_t at = msg.find(given.string());
      ASSERT_NE(at, std::string::npos) << "the subject is not " << given;
      msg.replace(at, renamed.string().size(), renamed.string());
      msg.replace(144, 19, date);
      WriteAll(m.node / "netmail" / *msgs.begin(), msg);
      ASSERT_NO_FATAL_FAILURE(Scan(m));
      if (weekday == 0) sunday = {m.ghetto, m.users};
      // binkd names a delivery's packet after the second its session
      // starts: the two deliveries come in different seconds.
      std::this_thread::sleep_for(1100ms);
    };
    if (c.sunday_first) {
      // The Sunday packet goes first; the Saturday one, held up on the way,
      // comes after it (its files older).
      ASSERT_NO_FATAL_FAILURE(pack(0, c.saturday + 86400, 'U'));
      ASSERT_NO_FATAL_FAILURE(Poll({&m}));
      ASSERT_NO_FATAL_FAILURE(pack(6, c.saturday, 'S'));
      ASSERT_NO_FATAL_FAILURE(Poll({&m}));
    } else {
      ASSERT_NO_FATAL_FAILURE(pack(6, c.saturday, 'S'));
      ASSERT_NO_FATAL_FAILURE(Poll({&m}));
      ASSERT_NO_FATAL_FAILURE(pack(0, c.saturday + 86400, 'U'));
      ASSERT_NO_FATAL_FAILURE(Poll({&m}));
    }
    ASSERT_NO_FATAL_FAILURE(HubTakesIn(2));
    EXPECT_TRUE(ReadAll(Hub().game / "data" / m.GhettoName()) == sunday.first) << "Saturday's gangsters won";
    EXPECT_TRUE(ReadAll(Hub().game / "data" / m.UsersName()) == sunday.second) << "Saturday's players won";
    m.ghetto = sunday.first;
    m.users = sunday.second;
  }
  for (Board* o : {&boards_[2], &boards_[3]}) {
    GameLeavesOwnFiles(*o);
    ASSERT_NO_FATAL_FAILURE(MemberSends(*o));
    ASSERT_NO_FATAL_FAILURE(Poll({o}));
    ASSERT_NO_FATAL_FAILURE(HubTakesIn(1));
  }
  servers_.clear();
  ASSERT_NO_FATAL_FAILURE(HubSendsLeague());
  ExpectLeagueEverywhere();
}

// A member is down for three rounds: the hub's packets for it wait in the
// hub's outbound, each holding a newer league; when it comes back it gets
// all three at once and holds the latest.
TEST_F(FidonetLeague, MemberDownForThreeRoundsComesBackHoldingTheLatest) {
  Board& away = boards_[3];
  GameLeavesOwnFiles(away);
  ASSERT_NO_FATAL_FAILURE(StartServer(Hub()));
  ASSERT_NO_FATAL_FAILURE(MemberSends(away));
  ASSERT_NO_FATAL_FAILURE(Poll({&away}));
  ASSERT_NO_FATAL_FAILURE(HubTakesIn(1));
  servers_.clear();
  for (char round : {'r', 's', 't'}) {
    SCOPED_TRACE(std::string("round ") + round);
    ASSERT_NO_FATAL_FAILURE(StartServer(Hub()));
    for (Board* m : {&boards_[1], &boards_[2]}) {
      NewVersion(*m, round);
      GameLeavesOwnFiles(*m);
      ASSERT_NO_FATAL_FAILURE(MemberSends(*m));
      ASSERT_NO_FATAL_FAILURE(Poll({m}));
      ASSERT_NO_FATAL_FAILURE(HubTakesIn(1));
    }
    servers_.clear();
    ASSERT_NO_FATAL_FAILURE(HubSendsLeague({&away}));
  }
  ASSERT_NO_FATAL_FAILURE(MemberComesBack(away, 3));
  ExpectLeagueEverywhere();
}

// Two members built to the original rules send the hub 661000.ZIP in one
// round (in one second): each lands in its member's arrival directory, and
// both are taken; they take what the hub sends back.
TEST_F(FidonetLeague, TwoMembersBuiltToTheOriginalRulesSendingOneNameAreBothTaken) {
  MakeOriginal(boards_[1]);
  MakeOriginal(boards_[2]);
  ASSERT_NO_FATAL_FAILURE(StartServer(Hub()));
  std::vector<Board*> two = {&boards_[1], &boards_[2]};
  for (Board* m : two) {
    GameLeavesOwnFiles(*m);
    ASSERT_NO_FATAL_FAILURE(MemberSends(*m));
    auto r = e2e::RunPiped({"unzip", "-Z1", Outgoing(*m).string()});
    const std::string n = std::to_string(m->site);
    EXPECT_TRUE(r.out == "GHETTO" + n + ".DAT\nUSERS" + n + ".DAT\n" || r.out == "USERS" + n + ".DAT\nGHETTO" + n + ".DAT\n")
        << "not the DOS names: " << r.out;
  }
  ASSERT_NO_FATAL_FAILURE(Poll(two, true));
  ASSERT_NO_FATAL_FAILURE(HubTakesIn(2));
  for (Board* m : two) {
    for (auto [name, bytes] : {std::pair{m->GhettoName(), m->ghetto}, std::pair{m->UsersName(), m->users}}) {
      const fs::path p = FindAnyCase(Hub().game / "data", name);
      ASSERT_FALSE(p.empty()) << "the hub lacks " << name;
      EXPECT_TRUE(ReadAll(p) == bytes) << name;
    }
  }
  Board& ours = boards_[3];
  GameLeavesOwnFiles(ours);
  ASSERT_NO_FATAL_FAILURE(MemberSends(ours));
  ASSERT_NO_FATAL_FAILURE(Poll({&ours}));
  ASSERT_NO_FATAL_FAILURE(HubTakesIn(1));
  servers_.clear();
  ASSERT_NO_FATAL_FAILURE(HubSendsLeague());
  ExpectLeagueEverywhere();
  // A second round of the same name from each: the first, taken, has gone
  // from the arrival directory, and the new one is taken.
  ASSERT_NO_FATAL_FAILURE(StartServer(Hub()));
  for (Board* m : two) {
    NewVersion(*m, 'n');
    GameLeavesOwnFiles(*m);
    ASSERT_NO_FATAL_FAILURE(MemberSends(*m));
    ASSERT_NO_FATAL_FAILURE(Poll({m}));
    ASSERT_NO_FATAL_FAILURE(HubTakesIn(1));
  }
  // Night Owl's archive, taken, went at the toss after (that of Bent Spoon's
  // delivery); the arrival directory holds nothing that was taken.
  EXPECT_FALSE(fs::exists(Arrival(boards_[1]) / "661000.ZIP")) << "a taken archive stays in the arrival directory";
  // Then one of them sends twice before the hub takes anything in: binkd
  // keeps the second 661000.ZIP as 661000.ZIP.1 and replaces nothing; the
  // toss takes one delivery a turn, each message with its own archive.
  Board& twice = boards_[1];
  const std::string first_users = (NewVersion(twice, 'o'), GameLeavesOwnFiles(twice), twice.users);
  ASSERT_NO_FATAL_FAILURE(MemberSends(twice));
  ASSERT_NO_FATAL_FAILURE(Poll({&twice}));
  std::this_thread::sleep_for(1100ms);  // the second delivery's packet in another second
  NewVersion(twice, 'p');
  GameLeavesOwnFiles(twice);
  ASSERT_NO_FATAL_FAILURE(MemberSends(twice));
  {
    // Poll waits for the archive under its own name, where binkd does not
    // put it now.
    Run(twice, PollArgs(twice), twice.node);
    ASSERT_TRUE(WaitFor([&] { return Names(twice.node / "outbound", ".clo").empty(); }));
    EXPECT_EQ(ReadAll(Arrival(twice) / "661000.ZIP.1"), ReadAll(Outgoing(twice))) << "binkd kept no second file";
  }
  ASSERT_NO_FATAL_FAILURE(HubTakesIn(1));
  EXPECT_TRUE(ReadAll(FindAnyCase(Hub().game / "data", twice.UsersName())) == first_users)
      << "the first delivery's files are not the first taken";
  ASSERT_NO_FATAL_FAILURE(HubTakesIn(1));
  EXPECT_TRUE(ReadAll(FindAnyCase(Hub().game / "data", twice.UsersName())) == twice.users)
      << "the second delivery's files were not taken";
  servers_.clear();
  ASSERT_NO_FATAL_FAILURE(HubSendsLeague());
  ExpectLeagueEverywhere();
}

// The hub's sysop leaves zepcfg open on its main menu all through a
// round: the round goes as any other.
TEST_F(FidonetLeague, ZepcfgOpenOnTheHubThroughARound) {
  // The door kit's control file, as ddsetup writes it.
  WriteAll(Hub().game / "zep.ctl", "SYSOPFIRST Ada\r\nSYSOPLAST Byte\r\nBBSNAME Rusty Tap\r\n");
  e2e::TmuxOptions options;
  options.cwd = Hub().game.string();
  options.env = {"PATH=" + bin_ + ":/usr/bin:/bin"};
  e2e::TmuxSession zepcfg({e2e::BinaryPath("zepcfg")}, options);
  ASSERT_TRUE(zepcfg.Started()) << zepcfg.Error();
  ASSERT_TRUE(zepcfg.WaitForText("CONFIG+")) << zepcfg.Text();
  extra_env_ = {"ZEP_LOCK_WAIT=3"};
  ASSERT_NO_FATAL_FAILURE(StartServer(Hub()));
  for (Board* m : Members()) {
    GameLeavesOwnFiles(*m);
    ASSERT_NO_FATAL_FAILURE(MemberSends(*m));
  }
  ASSERT_NO_FATAL_FAILURE(Poll(Members()));
  Toss(Hub());
  // zepcfg holds no lock while it waits for a key: IN does not wait.
  const auto in = Zepibbs(Hub(), "IN");
  ASSERT_EQ(in.exit_code, 0) << in.out << in.err;
  servers_.clear();
  ASSERT_NO_FATAL_FAILURE(HubSendsLeague());
  ExpectLeagueEverywhere();
  EXPECT_FALSE(zepcfg.Ended()) << "zepcfg ended during the round: " << zepcfg.Text();
  zepcfg.SendKeys({"Escape"});
}

// The set-up script as a sysop runs it, without binkd or crashmail.
class LeagueNodeScriptTest : public ::testing::Test {
 protected:
  e2e::RunResult Setup(const fs::path& game, const std::string& address, std::vector<std::string> links,
                       const fs::path& node = {}) {
    std::vector<std::string> argv = {"bash", ZEP_LEAGUE_NODE_SCRIPT,
                                     (node.empty() ? root_ / "node" : node).string(), game.string(),
                                     address, "127.0.0.1:24600", "66:100/0"};
    argv.insert(argv.end(), links.begin(), links.end());
    e2e::RunOptions options;
    options.env = {"SYSNAME=Rusty Tap"};
    return e2e::RunPiped(argv, options);
  }
  e2e::TempDir dir_;
  fs::path root_ = dir_.Path();
};

TEST_F(LeagueNodeScriptTest, RefusesWhatWouldLoseMailAndWritesNothing) {
  const std::string link = "66:100/0,127.0.0.1:24601,secret";
  // The longest game directory that fits: its archive's path is a subject
  // of 71 characters.
  std::string fits = (root_ / "g").string();
  fits += std::string(53 - fits.size(), 'x');
  struct Case {
    const char* what;
    fs::path game;
    std::string address;
    std::string link;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"a game directory too long for a subject", fits + "y", "66:100/1", link, "at most 53"},
      {"a blank in the game directory", root_ / "my zep", "66:100/1", link, "holds a blank"},
      {"a relative game directory", "zep", "66:100/1", link, "not a full path"},
      {"an address with a domain", root_ / "zep", "66:100/1@fidonet", link, "is not an address"},
      {"a link without a password", root_ / "zep", "66:100/1", "66:100/0,127.0.0.1:24601", "is not ADDRESS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = Setup(c.game, c.address, {c.link});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(fs::exists(root_ / "node")) << "something was written";
  }
  auto r = Setup(fits, "66:100/1", {link});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ReadAll(fs::path(fits) / "IBBS.CFG").substr(0, 10), "66:100/1\r\n");
}

TEST_F(LeagueNodeScriptTest, KeepsWhatItWouldChangeAndWritesThePathFilesAndSiteDat) {
  const fs::path game = root_ / "zep";
  const std::vector<std::string> links = {"66:100/1,127.0.0.1:24601,pw1,Night Owl",
                                          "66:100/2,127.0.0.1:24602,pw2"};
  auto r = Setup(game, "66:100/0", links);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("site 1 is 66:100/1 (Night Owl): its files are users1.dat and ghetto1.dat"),
            std::string::npos) << r.out;
  // The path files of the game, one line each ended by CR LF.
  const std::map<std::string, std::string> paths = {
      {"dpath.dat", "/data"}, {"apath.dat", "/ansi/"}, {"mpath.dat", "/infiles"},
      {"opath.dat", "/outfiles"}, {"bapath.dat", "/backup/"}};
  for (const auto& [file, dir] : paths) {
    EXPECT_EQ(ReadAll(game / file), game.string() + dir + "\r\n") << file;
  }
  // site.dat: records of 376 bytes, the hub first.
  const std::string sites = ReadAll(game / "site.dat");
  ASSERT_EQ(sites.size(), 3u * 376);
  EXPECT_EQ(sites.substr(0, 10), std::string("\x09Rusty Tap"));
  EXPECT_EQ(sites.substr(72, 9), std::string("\x08" "66:100/0"));
  EXPECT_EQ(sites.substr(328, 2), std::string("\x01\x00", 2));
  EXPECT_EQ(sites[375], '\x01');
  EXPECT_EQ(sites.substr(376, 10), std::string("\x09Night Owl"));
  EXPECT_EQ(sites.substr(376 + 328, 2), std::string("\x00\x00", 2));
  EXPECT_EQ(sites.substr(2 * 376, 15), std::string("\x0e" "Board 66:100/2"));
  EXPECT_EQ(sites.substr(2 * 376 + 72, 9), std::string("\x08" "66:100/2"));

  // The sysop's own changes: a route of its own, another data directory.
  const std::string routes = ReadAll(game / "ROUTE.CFG") + "66:100/9;SPECIAL\r\n";
  WriteAll(game / "ROUTE.CFG", routes);
  WriteAll(game / "dpath.dat", "/srv/zepdata\r\n");
  const std::string ibbs = ReadAll(game / "IBBS.CFG");
  r = Setup(game, "66:100/0", {links[0]});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ReadAll(game / "ROUTE.CFG.old"), routes);
  EXPECT_NE(r.err.find("ROUTE.CFG.old"), std::string::npos) << r.err;
  EXPECT_EQ(ReadAll(game / "dpath.dat"), "/srv/zepdata\r\n");
  EXPECT_EQ(ReadAll(game / "site.dat"), sites) << "an existing site.dat stays";
  EXPECT_EQ(ReadAll(game / "IBBS.CFG"), ibbs);
  EXPECT_FALSE(fs::exists(game / "IBBS.CFG.old")) << "an unchanged file is not kept again";
  // A third run keeps the second's file beside the first's.
  r = Setup(game, "66:100/0", links);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ReadAll(game / "ROUTE.CFG.old"), routes);
  EXPECT_TRUE(fs::exists(game / "ROUTE.CFG.old.2"));
}

}  // namespace
}  // namespace zep
