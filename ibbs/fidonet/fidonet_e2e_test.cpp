// A league over real FidoNet software: a hub and three member boards, each
// a game directory with its own netmail, inbound and outbound directories,
// its own crashmail settings and its own binkd on a free loopback port with
// session passwords, all made by league-node.sh (the template the league
// guide shows). The members send with zepibbs OUT, crashmail scans, binkd
// carries, crashmail tosses; the hub takes them in with zepibbs IN and
// sends the whole league back with HUB; the members take it in; lgrank on
// every board then names the league's true leaders.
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
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "records/gangster_record.h"
#include "records/site_record.h"
#include "support/game_records.h"
#include "support/run_piped.h"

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

std::string Site(const std::string& name, const std::string& address) {
  SiteRecord s;
  s.SetBbsName(name);
  s.SetNodeNumber(address);
  s.SetInUse(1);
  return std::string(reinterpret_cast<const char*>(s.data()), SiteRecord::kSize);
}

// A player file of some records, different on every board.
std::string Players(int board, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    std::string rec(3374, static_cast<char>('a' + board));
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
  fs::path node{}, game{};
  std::string ghetto{}, users{};  // its own files
};

class FidonetLeague : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"binkd", "crashmail"}) {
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
    std::string sites;
    for (auto& b : boards_) sites += Site(b.name, b.address);
    WriteAll(Hub().game / "site.dat", sites);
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

  void MakeBoard(Board& b) {
    std::vector<std::string> argv = {"bash", LeagueNodeScript(), b.node.string(), b.game.string(),
                                     b.address, "127.0.0.1:" + std::to_string(b.port),
                                     Hub().address};
    if (&b == &Hub()) {
      for (size_t i = 1; i < boards_.size(); ++i) argv.push_back(Link(boards_[i]));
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
    std::string ghetto = b.dos_names ? "GHETTO" : "ghetto", users = b.dos_names ? "USERS" : "users";
    std::string ext = b.dos_names ? ".DAT" : ".dat";
    WriteAll(b.game / "data" / (ghetto + std::to_string(b.site) + ext), b.ghetto);
    WriteAll(b.game / "data" / (users + std::to_string(b.site) + ext), b.users);
  }

  // The link to the hub as a member sees it, or to a member as the hub does.
  static std::string Link(const Board& to, const std::string& password = "") {
    return to.address + ",127.0.0.1:" + std::to_string(to.port) + "," +
           (password.empty() ? to.password : password);
  }

  static std::string LeagueNodeScript() { return ZEP_LEAGUE_NODE_SCRIPT; }

  // Runs a program with the installed programs first on PATH; its output
  // goes to the transcript shown when the test fails.
  void Run(const Board& b, std::vector<std::string> argv, const fs::path& cwd) {
    e2e::RunOptions options;
    options.cwd = cwd.string();
    options.env = {"PATH=" + bin_ + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin")};
    options.timeout = 30s;
    auto r = e2e::RunPiped(argv, options);
    transcript_ += "=== " + b.name + ": ";
    for (const auto& a : argv) transcript_ += a + " ";
    transcript_ += (r.timed_out ? "(timed out)\n" : "\n") + r.out + r.err;
  }
  void Zepibbs(const Board& b, const std::string& mode) {
    Run(b, {e2e::BinaryPath("zepibbs"), mode}, b.game);
  }
  void Crashmail(const Board& b, const std::string& what) {
    Run(b, {"crashmail", "SETTINGS", (b.node / "etc/crashmail.prefs").string(), what}, b.node);
  }
  void Lgrank(const Board& b) { Run(b, {e2e::BinaryPath("lgrank")}, b.game); }

  // Starts a board's binkd server and waits until it listens.
  void StartServer(const Board& b) {
    fs::path out = b.node / "log/binkd-server.out";
    servers_.push_back(std::make_unique<Server>(
        std::vector<std::string>{"binkd", "-s", (b.node / "etc/binkd.cfg").string()}, out.string()));
    ASSERT_TRUE(servers_.back()->Running());
    ASSERT_TRUE(WaitFor([&] { return ReadAll(out).find("listen") != std::string::npos; }, 5s))
        << b.name << "'s binkd does not listen";
  }

  // The game's part: the files a board sends lie in its outgoing directory.
  void GameLeavesOutgoing(const Board& b, const std::vector<fs::path>& files) {
    for (const auto& f : files) fs::copy_file(f, b.game / "outfiles" / f.filename());
  }

  // Every league file on a board, byte for byte as its board made it.
  void ExpectLeagueFiles(const Board& at, const std::vector<int>& sites) {
    for (int n : sites) {
      const Board& from = boards_[n];
      for (auto [prefix, bytes] : {std::pair<std::string, std::string>{"ghetto", from.ghetto},
                                   {"users", from.users}}) {
        fs::path p = FindAnyCase(at.game / "data", prefix + std::to_string(n) + ".dat");
        ASSERT_FALSE(p.empty()) << at.name << " lacks " << prefix << n << ".dat";
        EXPECT_TRUE(ReadAll(p) == bytes) << at.name << ": " << p << " differs";
      }
    }
  }

  e2e::TempDir root_dir_;
  fs::path root_;
  std::string bin_;
  std::vector<Board> boards_;
  std::vector<std::unique_ptr<Server>> servers_;
  std::string transcript_;
};

TEST_F(FidonetLeague, OneRoundThroughBinkdAndCrashmailGivesEveryBoardTheSameLeaders) {
  Board& hub = Hub();
  ASSERT_NO_FATAL_FAILURE(StartServer(hub));

  // Members send in turn; each names its archive after its own address.
  for (size_t i = 1; i < boards_.size(); ++i) {
    Board& m = boards_[i];
    SCOPED_TRACE(m.name);
    GameLeavesOutgoing(m, {FindAnyCase(m.game / "data", "ghetto" + std::to_string(m.site) + ".dat"),
                           FindAnyCase(m.game / "data", "users" + std::to_string(m.site) + ".dat")});
    Zepibbs(m, "OUT");
    std::string own;
    for (char c : m.address) own += c == ':' || c == '/' || c == '.' ? "" : std::string(1, c);
    // <own>.Z<weekday><slot>; outzip/sent records the names given.
    fs::path archive;
    for (const std::string& n : Names(m.game / "outzip")) {
      if (n.rfind(own + ".Z", 0) == 0 && n.size() == own.size() + 4) archive = m.game / "outzip" / n;
    }
    ASSERT_FALSE(archive.empty()) << "zepibbs OUT left no archive";
    EXPECT_TRUE(Names(m.game / "outfiles").empty()) << "the outgoing directory is emptied";
    ASSERT_EQ(Names(m.node / "netmail", ".msg").size(), 1u) << "zepibbs OUT wrote no message";
    if (m.dos_names) {
      auto r = e2e::RunPiped({"unzip", "-Z1", archive.string()});
      EXPECT_EQ(r.out, "GHETTO3.DAT\nUSERS3.DAT\n") << "DOS-style names in the archive";
    }
    std::string sent = ReadAll(archive);

    Crashmail(m, "SCAN");
    ASSERT_FALSE(Names(m.node / "outbound", ".clo").empty()) << "crashmail queued nothing";

    Run(m, {"binkd", "-p", "-P", hub.address, (m.node / "etc/binkd.cfg").string()}, m.node);
    ASSERT_TRUE(WaitFor([&] {
      return ReadAll(hub.node / "inbound" / archive.filename()) == sent &&
             !Names(hub.node / "inbound", ".pkt").empty();
    })) << "binkd did not carry the archive and the packet to the hub";
    EXPECT_TRUE(Names(hub.node / "inbound-insecure").empty());

    auto before = Names(hub.node / "netmail", ".msg");
    Crashmail(hub, "TOSS");
    ASSERT_GT(Names(hub.node / "netmail", ".msg").size(), before.size())
        << "crashmail tossed no netmail on the hub";

    Zepibbs(hub, "IN");
    ExpectLeagueFiles(hub, {m.site});
    EXPECT_TRUE(Names(hub.game / "inzip").empty()) << "the unpacked archive is deleted";
  }
  servers_.clear();

  // The hub's game puts the whole league into its outgoing directory, and
  // HUB sends it to every board of ROUTE.CFG.
  std::vector<fs::path> league = {hub.game / "site.dat"};
  for (const auto& b : boards_) {
    league.push_back(FindAnyCase(hub.game / "data", "ghetto" + std::to_string(b.site) + ".dat"));
    league.push_back(FindAnyCase(hub.game / "data", "users" + std::to_string(b.site) + ".dat"));
  }
  GameLeavesOutgoing(hub, league);
  auto before = Names(hub.node / "netmail", ".msg");
  Zepibbs(hub, "HUB");
  std::map<std::string, std::string> route_archive;  // route name to its archive
  for (const std::string& n : Names(hub.game / "outzip")) {
    if (n != "sent") route_archive[n.substr(0, n.find('.'))] = n;
  }
  EXPECT_EQ(route_archive.size(), 3u);
  ASSERT_EQ(Names(hub.node / "netmail", ".msg").size(), before.size() + 3)
      << "zepibbs HUB wrote no message per route";
  EXPECT_TRUE(Names(hub.game / "outfiles").empty());
  Crashmail(hub, "SCAN");
  ASSERT_EQ(Names(hub.node / "outbound", ".clo").size(), 3u) << "crashmail queued nothing";

  // The hub calls every member.
  for (size_t i = 1; i < boards_.size(); ++i) ASSERT_NO_FATAL_FAILURE(StartServer(boards_[i]));
  Run(hub, {"binkd", "-p", (hub.node / "etc/binkd.cfg").string()}, hub.node);
  for (size_t i = 1; i < boards_.size(); ++i) {
    Board& m = boards_[i];
    std::string name = route_archive["66100" + std::to_string(m.site)];
    ASSERT_EQ(name.size(), 10u) << "no archive for " << m.name;
    std::string sent = ReadAll(hub.game / "outzip" / name);
    ASSERT_TRUE(WaitFor([&] {
      return ReadAll(m.node / "inbound" / name) == sent && !Names(m.node / "inbound", ".pkt").empty();
    })) << "binkd did not carry " << name << " to " << m.name;
  }
  servers_.clear();

  for (size_t i = 1; i < boards_.size(); ++i) {
    Board& m = boards_[i];
    SCOPED_TRACE(m.name);
    Crashmail(m, "TOSS");
    Zepibbs(m, "IN");
    EXPECT_EQ(ReadAll(m.game / "site.dat"), ReadAll(hub.game / "site.dat"));
    ExpectLeagueFiles(m, {0, 1, 2, 3});
  }

  // The leaders, as lgrank writes them into data/: name, value, board.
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
  for (const auto& b : boards_) {
    SCOPED_TRACE(b.name);
    Lgrank(b);
    for (const auto& [file, text] : leaders) {
      EXPECT_EQ(ReadAll(FindAnyCase(b.game / "data", file)), text) << file;
    }
    EXPECT_FALSE(FindAnyCase(b.game / "ansi", "ibtops.ans").empty());
  }
}

}  // namespace
}  // namespace zep
