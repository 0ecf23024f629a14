// zepcfg's key-to-screen time through a pseudo-terminal: from a key written
// to the terminal until the program's screen update for it has arrived, for
// Down in the main menu and for N in the profile browser over a users.dat of
// 1,000 and of 100,000 records. Side by side in the same rounds, the
// baseline: the same terminal round trip through `cat` in raw mode (a key
// written, the same key read back). p50 and p99, in ms and as ratios.
//
// An update has arrived with its last byte: after the text the key changes
// (the newly highlighted label, the letters of the next record's name) the
// output is read until it has been quiet for kQuietMs (pty_session.h).
// Every key, the baseline's too, goes out once the last output has been
// quiet that long, so that no case finds the processors awake from the one
// before it.
//
// Each zepcfg runs in a game directory of its own (each takes the
// directory's run lock).
//
//   bin/cfg_bench [directory] [keys per round] [rounds] [small] [large]
//
// small and large: the record counts (1,000 and 100,000). The test suite
// runs it once with a few keys over small files: every case must get its
// screens and print its row.
//
// The programs are the built ones beside this benchmark (or $ZEP_BIN_DIR).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pty_session.h"
#include "records/player_record.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string BinDir(const char* argv0) {
  if (const char* d = std::getenv("ZEP_BIN_DIR")) return d;
  std::string self = std::filesystem::canonical("/proc/self/exe").string();
  (void)argv0;
  return self.substr(0, self.rfind('/'));
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A name for record i that differs from the names of i - 1 and i + 1 in
// every one of its letters, so the terminal gets all of it anew.
std::string NameOf(long i) {
  std::string n = "Pl";
  for (int j = 0; j < 8; ++j) n += static_cast<char>('a' + (i + j * 7 + (i / 26) * 3) % 26);
  return n;
}

void MakeGame(const std::string& dir, long records) {
  for (const char* d : {"", "/data", "/ansi", "/infiles", "/outfiles", "/backup", "/inzip", "/outzip"})
    std::filesystem::create_directories(dir + d);
  WriteFile(dir + "/dpath.dat", dir + "/data\r\n");
  WriteFile(dir + "/IBBS.CFG", "66:100/1\r\n66:100/0\r\nZUZAZOD & IVIVU\r\nNone\r\nNone\r\n" + dir + "/infiles/\r\n" +
                                   dir + "/outfiles/\r\n" + dir + "/outzip/\r\n" + dir + "/inzip/\r\n");
  WriteFile(dir + "/zep.ctl", "SYSOPFIRST Bench\r\nSYSOPLAST Mark\r\nBBSNAME Bench Board\r\n");
  std::ofstream out(dir + "/data/users.dat", std::ios::binary);
  zep::PlayerRecord r;
  for (size_t b = 0; b < r.bytes.size(); ++b) r.bytes[b] = static_cast<uint8_t>(b * 13);
  for (long i = 0; i < records; ++i) {
    r.SetName(NameOf(i));
    r.SetActive(i % 10 == 9 ? 0 : 1);
    r.SetOnNow(i % 20 == 0);
    r.SetPlayerNo(static_cast<int16_t>(i));
    out.write(reinterpret_cast<const char*>(r.data()), static_cast<std::streamsize>(r.bytes.size()));
  }
}

using zep::bench::Pty;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Series {
  const char* name;
  std::vector<double> ms;
  double P(double q) const {
    std::vector<double> v = ms;
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
  }
};

const char* const kLabels[19] = {"Config Menu", "Del Old Mail", "Edit Sites", "Trivia Editor", "Reset Scores",
                                 "Scrambled Word Editor", "Edit Profiles", "Create New League", "List Profiles",
                                 "Fix On_Now Stat", "Edit Hacker Sites", "List/Edit Vault Accts",
                                 "Edit/Make NPC's [the joint]", "Edit Voter Database", "The IGM Manager",
                                 "Player Editor [VavAd]", "Magazine Stand Setup", "Setup A Contest",
                                 "The File Manager"};
const std::string kDown = "\x1bOB";
constexpr int kQuietMs = 15;

// The part of record i's name that differs from its neighbours' names.
std::string LettersOf(long i) { return NameOf(i).substr(2); }

}  // namespace

int main(int argc, char** argv) {
  std::string base = argc > 1 ? argv[1] : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  const int keys = argc > 2 ? std::atoi(argv[2]) : 200;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
  const long n_small = argc > 4 ? std::atol(argv[4]) : 1000;
  const long n_large = argc > 5 ? std::atol(argv[5]) : 100000;
  if (keys < 1 || rounds < 1 || n_small < 2 || n_large < n_small) {
    std::fprintf(stderr, "usage: cfg_bench [directory] [keys per round] [rounds] [small] [large]\n");
    return 2;
  }
  std::string dir = base + "/zep-cfg-bench-XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string bin = BinDir(argv[0]);
  const std::string menu_game = dir + "/menu", small = dir + "/small", large = dir + "/large";
  std::printf("generating users.dat of %ld and %ld records in %s\n", n_small, n_large, dir.c_str());
  std::fflush(stdout);
  MakeGame(menu_game, n_small);
  MakeGame(small, n_small);
  MakeGame(large, n_large);

  const std::vector<std::string> zepcfg = {bin + "/zepcfg"};
  Pty menu(zepcfg, menu_game), browse_small(zepcfg, small), browse_large(zepcfg, large);
  Pty echo({"/bin/sh", "-c", "stty raw -echo; echo ready; exec cat"}, dir);
  if (!menu.Ok() || !browse_small.Ok() || !browse_large.Ok() || !echo.Ok()) {
    std::fprintf(stderr, "cannot start the programs on a pseudo-terminal\n");
    return 1;
  }
  for (Pty* p : {&menu, &browse_small, &browse_large}) {
    if (!p->WaitFor("CONFIG", 10000)) {
      std::fprintf(stderr, "zepcfg did not show its main menu\n");
      std::filesystem::remove_all(dir);
      return 1;
    }
    p->Drain();
  }
  // Into the profile browser: entry 7.
  for (Pty* p : {&browse_small, &browse_large}) {
    for (int i = 0; i < 6; ++i) p->Send(kDown);
    p->Drain();
    p->Send("\r");
    if (!p->WaitFor("You wish to ?")) {
      std::fprintf(stderr, "the profile browser did not come up\n");
      std::filesystem::remove_all(dir);
      return 1;
    }
  }
  if (!echo.WaitFor("ready")) return 1;

  const std::string name_small = "N, browser, " + std::to_string(n_small),
                    name_large = "N, browser, " + std::to_string(n_large);
  Series s_echo{"pty round trip (cat)", {}}, s_menu{"Down, main menu", {}}, s_small{name_small.c_str(), {}},
      s_large{name_large.c_str(), {}};
  int selected = 0;
  long rec_small = 0, rec_large = 0;
  bool failed = false;
  // The time from the key to the last of the markers, which arrive in order.
  // The time from the key to the last byte of its update, which holds the
  // markers in order (quiet 0: the last marker ends it).
  auto timed = [&](Pty& p, const std::string& key, const std::vector<std::string>& markers, Series& into,
                   int quiet_ms = kQuietMs) {
    p.Drain(0);
    auto start = Clock::now();
    p.Send(key);
    for (const std::string& m : markers) {
      if (!p.WaitFor(m)) {
        failed = true;
        return;
      }
    }
    into.ms.push_back(Ms((quiet_ms > 0 ? p.WaitQuiet(quiet_ms) : Clock::now()) - start));
    // Every key goes out after the same quiet time: one sent at once after
    // another finds the processors awake and comes back sooner.
    if (quiet_ms == 0) p.WaitQuiet(kQuietMs);
  };
  for (int r = 0; r < rounds && !failed; ++r) {
    for (int k = 0; k < keys && !failed; ++k) {
      timed(echo, "x", {"x"}, s_echo, 0);
      selected = (selected + 1) % 19;
      timed(menu, kDown, {kLabels[selected]}, s_menu);
      rec_small = (rec_small + 1) % n_small;
      timed(browse_small, "n", {LettersOf(rec_small)}, s_small);
      rec_large = (rec_large + 1) % n_large;
      timed(browse_large, "n", {LettersOf(rec_large)}, s_large);
    }
  }
  if (failed) std::fprintf(stderr, "a screen update did not arrive\n");

  std::printf("%-24s %8s %8s %10s %10s\n", "key", "p50 ms", "p99 ms", "p50 x cat", "p99 x cat");
  for (const Series* s : {&s_echo, &s_menu, &s_small, &s_large}) {
    std::printf("%-24s %8.3f %8.3f %10.1f %10.1f\n", s->name, s->P(0.5), s->P(0.99), s->P(0.5) / s_echo.P(0.5),
                s->P(0.99) / s_echo.P(0.99));
  }
  std::printf("browser %ld / %ld: p50 %.2f, p99 %.2f (flat is 1)\n", n_large, n_small, s_large.P(0.5) / s_small.P(0.5),
              s_large.P(0.99) / s_small.P(0.99));
  std::filesystem::remove_all(dir);
  return failed ? 1 : 0;
}
