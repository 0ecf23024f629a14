// zepcfg's record editors, key to screen through a pseudo-terminal: from a
// key written to the terminal until the editor's screen for it has arrived,
// in the hacker-site browser (N, L, F and a jump) and in the site editor
// (], L and F) over a hack.dat and a site.dat of 1,000 and of 100,000
// records. Side by side in the same rounds, the baseline: the same terminal
// round trip through `cat` in raw mode. p50 and p99, in ms and as ratios,
// and the ratio of the large files to the small ones (flat is 1).
//
// An update has arrived with its last byte: after the letters of the new
// record's name (the text the key changes) the output is read until it has
// been quiet for kQuietMs (pty_session.h). Jump targets are drawn so that
// every letter of the name changes, at the jump and at the moves after it.
//
//   bin/cfg_editors_bench [directory] [keys per round] [rounds]
//
// The programs are the built ones beside this benchmark (or $ZEP_BIN_DIR).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "pty_session.h"
#include "records/hack_site_record.h"
#include "records/site_record.h"

namespace {

using Clock = std::chrono::steady_clock;
using zep::bench::Pty;

std::string BinDir() {
  if (const char* d = std::getenv("ZEP_BIN_DIR")) return d;
  std::string self = std::filesystem::canonical("/proc/self/exe").string();
  return self.substr(0, self.rfind('/'));
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A name for record i that differs from the names of its neighbours in
// every letter, so the terminal gets all of it anew.
std::string NameOf(long i) {
  std::string n = "Zz";
  for (int j = 0; j < 8; ++j) n += static_cast<char>('a' + (i + j * 7 + (i / 26) * 3) % 26);
  return n + std::to_string(i);
}

// A game directory with hack.dat and site.dat of `records` records each;
// every tenth site is not in use, so that the editor passes over it.
void MakeGame(const std::string& dir, long records) {
  for (const char* d : {"", "/data", "/ansi", "/infiles", "/outfiles", "/backup", "/inzip", "/outzip"})
    std::filesystem::create_directories(dir + d);
  WriteFile(dir + "/dpath.dat", dir + "/data\r\n");
  WriteFile(dir + "/IBBS.CFG", "66:100/1\r\n66:100/0\r\nZUZAZOD & IVIVU\r\nNone\r\nNone\r\n" + dir + "/infiles/\r\n" +
                                   dir + "/outfiles/\r\n" + dir + "/outzip/\r\n" + dir + "/inzip/\r\n");
  WriteFile(dir + "/zep.ctl", "SYSOPFIRST Bench\r\nSYSOPLAST Mark\r\nBBSNAME Bench Board\r\n");
  std::ofstream hack(dir + "/data/hack.dat", std::ios::binary);
  std::ofstream site(dir + "/site.dat", std::ios::binary);
  for (long i = 0; i < records; ++i) {
    zep::HackSiteRecord h;
    h.SetTarget(NameOf(i));
    h.SetPrize(static_cast<int32_t>(i));
    h.SetPrizeKind(1);
    h.SetPhone("555-" + std::to_string(i));
    h.SetInUse(1);
    hack.write(reinterpret_cast<const char*>(h.data()), static_cast<std::streamsize>(h.kSize));
    zep::SiteRecord s;
    s.SetBbsName(NameOf(i));
    s.SetLocation("Town " + std::to_string(i));
    s.SetNodeNumber("1:" + std::to_string(i % 1000) + "/" + std::to_string(i / 1000));
    s.SetHub(i == 0 ? 1 : 0);
    s.SetSysopName("Sysop " + std::to_string(i));
    s.SetInUse(i % 10 == 5 ? 0 : 1);
    site.write(reinterpret_cast<const char*>(s.data()), static_cast<std::streamsize>(s.kSize));
  }
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Series {
  std::string name;
  std::vector<double> ms;
  double P(double q) const {
    std::vector<double> v = ms;
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
  }
};

const std::string kDown = "\x1bOB";
constexpr int kQuietMs = 15;

// The letters of record i's name: every one of them differs from those of
// i - 1 and i + 1, but other records may share some.
std::string LettersOf(long i) { return NameOf(i).substr(2, 8); }
bool AllLettersDiffer(long a, long b) {
  const std::string x = LettersOf(a), y = LettersOf(b);
  for (size_t j = 0; j < x.size(); ++j)
    if (x[j] == y[j]) return false;
  return true;
}

// One zepcfg in one editor over one game directory, and where it stands.
struct Editor {
  Pty pty;
  long records;
  long current = 0;
};

bool Enter(Editor& e, int entry, const std::string& shows) {
  if (!e.pty.WaitFor("CONFIG", 10000)) return false;
  e.pty.Drain();
  for (int i = 1; i < entry; ++i) e.pty.Send(kDown);
  e.pty.Drain();
  e.pty.Send("\r");
  return e.pty.WaitFor(shows, 30000);
}

}  // namespace

int main(int argc, char** argv) {
  std::string base = argc > 1 ? argv[1] : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  const int keys = argc > 2 ? std::atoi(argv[2]) : 100;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
  std::string dir = base + "/zep-cfg-editors-bench-XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string bin = BinDir();
  const std::string small = dir + "/small", large = dir + "/large";
  std::printf("generating hack.dat and site.dat of 1,000 and 100,000 records in %s\n", dir.c_str());
  std::fflush(stdout);
  MakeGame(small, 1000);
  MakeGame(large, 100000);

  const std::vector<std::string> zepcfg = {bin + "/zepcfg"};
  Editor hack_s{Pty(zepcfg, small), 1000}, hack_l{Pty(zepcfg, large), 100000};
  Editor site_s{Pty(zepcfg, small), 1000}, site_l{Pty(zepcfg, large), 100000};
  Pty echo({"/bin/sh", "-c", "stty raw -echo; echo ready; exec cat"}, dir);
  for (Editor* e : {&hack_s, &hack_l}) {
    if (!e->pty.Ok() || !Enter(*e, 11, "You wish to ?")) {
      std::fprintf(stderr, "the hacker-site browser did not come up\n");
      return 1;
    }
  }
  for (Editor* e : {&site_s, &site_l}) {
    if (!e->pty.Ok() || !Enter(*e, 3, "Your Desire :")) {
      std::fprintf(stderr, "the site editor did not come up\n");
      return 1;
    }
  }
  if (!echo.Ok() || !echo.WaitFor("ready")) return 1;

  std::vector<Series> series;
  auto at = [&](const std::string& name) -> Series& {
    for (auto& s : series)
      if (s.name == name) return s;
    series.push_back({name, {}});
    return series.back();
  };
  series.reserve(16);
  at("pty round trip (cat)");
  bool failed = false;
  // The time from the key to the last of the markers, which arrive in order.
  auto timed = [&](Pty& p, const std::string& key, const std::vector<std::string>& markers, Series& into) {
    p.Drain(0);
    auto start = Clock::now();
    p.Send(key);
    for (const std::string& m : markers) {
      if (!p.WaitFor(m)) {
        failed = true;
        return;
      }
    }
    into.ms.push_back(Ms((&into == &series.front() ? Clock::now() : p.WaitQuiet(kQuietMs)) - start));
  };
  std::mt19937 rng(7);
  auto shown_site = [](long k, long records) {
    // The record the site editor shows at k: the next one in use.
    while (k % 10 == 5) k = (k + 1) % records;
    return k;
  };
  for (int r = 0; r < rounds && !failed; ++r) {
    for (int k = 0; k < keys && !failed; ++k) {
      timed(echo, "x", {"x"}, at("pty round trip (cat)"));
      for (Editor* e : {&hack_s, &hack_l}) {
        const std::string size = e->records == 1000 ? " 1,000" : " 100,000";
        switch (k % 4) {
          case 0:
            e->current = (e->current + 1) % e->records;
            timed(e->pty, "n", {LettersOf(e->current)}, at("hack N" + size));
            break;
          case 1:
            e->current = e->records - 1;
            timed(e->pty, "l", {LettersOf(e->current)}, at("hack L" + size));
            break;
          case 2:
            e->current = 0;
            timed(e->pty, "f", {LettersOf(e->current)}, at("hack F" + size));
            break;
          default: {
            // From F's record 0 to the target, then N to the one after it
            // and L from there to the last: each changes every letter.
            long to = 0;
            do {
              to = static_cast<long>(rng() % static_cast<unsigned>(e->records - 1));
            } while (!AllLettersDiffer(0, to) || !AllLettersDiffer(to + 1, e->records - 1));
            e->current = to;
            e->pty.Send("j");
            if (!e->pty.WaitFor(") : ")) {
              failed = true;
              break;
            }
            // A number that fills the field of 5 ends the input itself: its
            // last digit is the timed key, else Enter is.
            std::string number = std::to_string(e->current);
            std::string key = "\r";
            if (number.size() == 5) {
              key = number.substr(4);
              number.pop_back();
            }
            e->pty.Send(number);
            e->pty.Drain(20);
            timed(e->pty, key, {LettersOf(e->current)}, at("hack jump" + size));
          }
        }
      }
      for (Editor* e : {&site_s, &site_l}) {
        const std::string size = e->records == 1000 ? " 1,000" : " 100,000";
        switch (k % 3) {
          case 0:
            e->current = shown_site((e->current + 1) % e->records, e->records);
            timed(e->pty, "]", {LettersOf(e->current)}, at("site ]" + size));
            break;
          case 1:
            e->current = shown_site(e->records - 1, e->records);
            timed(e->pty, "l", {LettersOf(e->current)}, at("site L" + size));
            break;
          default:
            e->current = 0;
            timed(e->pty, "f", {LettersOf(e->current)}, at("site F" + size));
        }
      }
    }
  }
  if (failed) std::fprintf(stderr, "a screen update did not arrive\n");

  const Series& cat = series.front();
  std::printf("%-24s %6s %8s %8s %10s %10s\n", "key", "N", "p50 ms", "p99 ms", "p50 x cat", "p99 x cat");
  for (const Series& s : series) {
    std::printf("%-24s %6zu %8.3f %8.3f %10.1f %10.1f\n", s.name.c_str(), s.ms.size(), s.P(0.5), s.P(0.99),
                s.P(0.5) / cat.P(0.5), s.P(0.99) / cat.P(0.99));
  }
  for (const Series& s : series) {
    const std::string& n = s.name;
    if (n.size() < 6 || n.substr(n.size() - 6) != " 1,000") continue;
    const std::string big = n.substr(0, n.size() - 6) + " 100,000";
    for (const Series& l : series) {
      if (l.name == big) {
        std::printf("%-18s 100,000 / 1,000: p50 %.2f, p99 %.2f (flat is 1)\n", n.substr(0, n.size() - 6).c_str(),
                    l.P(0.5) / s.P(0.5), l.P(0.99) / s.P(0.99));
      }
    }
  }
  std::filesystem::remove_all(dir);
  return failed ? 1 : 0;
}
