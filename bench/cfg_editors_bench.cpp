// zepcfg's record editors, key to screen through a pseudo-terminal: from a
// key written to the terminal until the editor's screen for it has arrived,
// in the hacker-site browser and the gangster editor (N, L, F and a jump)
// and in the site editor (], L and F) over a hack.dat, a site.dat and a
// ghetto.dat of 1,000 and of 100,000 records, each zepcfg in a game
// directory of its own. Side by side in the same rounds, the baseline: the same terminal
// round trip through `cat` in raw mode. p50 and p99, in ms and as ratios,
// and the ratio of the large files to the small ones (flat is 1).
//
// An update has arrived with its last byte: after the letters of the new
// record's name (the text the key changes) the output is read until it has
// been quiet for kQuietMs (pty_session.h). Jump targets are drawn so that
// every letter of the name changes, at the jump and at the moves after it.
// Every key, the baseline's too, goes out once the last output has been
// quiet that long, so that no case finds the processors awake from the one
// before it.
//
//   bin/cfg_editors_bench [directory] [keys per round] [rounds] [small] [large]
//
// small and large: the record counts (1,000 and 100,000). The test suite
// runs it once with a few keys over small files: every case must get its
// screens and print its row.
//
// The programs are the built ones beside this benchmark (or $ZEP_BIN_DIR).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "pty_session.h"
#include "records/gangster_record.h"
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

enum Kind { kHack, kSite, kGangster };

// A game directory of its own for one zepcfg (each takes the directory's
// run lock) with the file of its editor: hack.dat, site.dat (every tenth
// site not in use, so that the editor passes over it) or ghetto.dat, of
// `records` records.
void MakeGame(const std::string& dir, long records, Kind kind) {
  for (const char* d : {"", "/data", "/ansi", "/infiles", "/outfiles", "/backup", "/inzip", "/outzip"})
    std::filesystem::create_directories(dir + d);
  WriteFile(dir + "/dpath.dat", dir + "/data\r\n");
  WriteFile(dir + "/IBBS.CFG", "66:100/1\r\n66:100/0\r\nZUZAZOD & IVIVU\r\nNone\r\nNone\r\n" + dir + "/infiles/\r\n" +
                                   dir + "/outfiles/\r\n" + dir + "/outzip/\r\n" + dir + "/inzip/\r\n");
  WriteFile(dir + "/zep.ctl", "SYSOPFIRST Bench\r\nSYSOPLAST Mark\r\nBBSNAME Bench Board\r\n");
  std::ofstream out(dir + (kind == kHack ? "/data/hack.dat" : kind == kSite ? "/site.dat" : "/data/ghetto.dat"),
                    std::ios::binary);
  for (long i = 0; i < records; ++i) {
    if (kind == kGangster) {
      zep::GangsterRecord g;
      g.SetName(NameOf(i));
      g.SetLabel("Label " + std::to_string(i));
      g.SetWeapon("Bat");
      g.SetLevel(static_cast<uint8_t>(1 + i % 20));
      g.SetGold(static_cast<double>(i) * 10);
      g.SetInUse(1);
      out.write(reinterpret_cast<const char*>(g.data()), static_cast<std::streamsize>(g.kSize));
      continue;
    }
    if (kind == kHack) {
      zep::HackSiteRecord h;
    h.SetTarget(NameOf(i));
    h.SetPrize(static_cast<int32_t>(i));
    h.SetPrizeKind(1);
    h.SetPhone("555-" + std::to_string(i));
      h.SetInUse(1);
      out.write(reinterpret_cast<const char*>(h.data()), static_cast<std::streamsize>(h.kSize));
      continue;
    }
    zep::SiteRecord s;
    s.SetBbsName(NameOf(i));
    s.SetLocation("Town " + std::to_string(i));
    s.SetNodeNumber("1:" + std::to_string(i % 1000) + "/" + std::to_string(i / 1000));
    s.SetHub(i == 0 ? 1 : 0);
    s.SetSysopName("Sysop " + std::to_string(i));
    s.SetInUse(i % 10 == 5 ? 0 : 1);
    out.write(reinterpret_cast<const char*>(s.data()), static_cast<std::streamsize>(s.kSize));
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

// n with thousands separators: 100,000.
std::string Thousands(long n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// One zepcfg in one editor over a game directory of its own, and where it
// stands.
struct Editor {
  Kind kind;
  long records;
  std::unique_ptr<Pty> pty;
  long current = 0;
  std::string Size() const { return " " + Thousands(records); }
};

bool Enter(Editor& e, int entry, const std::string& shows) {
  if (!e.pty->WaitFor("CONFIG", 10000)) return false;
  e.pty->Drain();
  for (int i = 1; i < entry; ++i) e.pty->Send(kDown);
  e.pty->Drain();
  e.pty->Send("\r");
  return e.pty->WaitFor(shows, 30000);
}

}  // namespace

int main(int argc, char** argv) {
  std::string base = argc > 1 ? argv[1] : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  const int keys = argc > 2 ? std::atoi(argv[2]) : 100;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
  const long small = argc > 4 ? std::atol(argv[4]) : 1000;
  const long large = argc > 5 ? std::atol(argv[5]) : 100000;
  if (keys < 1 || rounds < 1 || small < 3 || large < small) {
    std::fprintf(stderr, "usage: cfg_editors_bench [directory] [keys per round] [rounds] [small] [large]\n");
    return 2;
  }
  std::string dir = base + "/zep-cfg-editors-bench-XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string bin = BinDir();
  std::printf("generating hack.dat, site.dat and ghetto.dat of %s and %s records in %s\n", Thousands(small).c_str(),
              Thousands(large).c_str(), dir.c_str());
  std::fflush(stdout);

  const std::vector<std::string> zepcfg = {bin + "/zepcfg"};
  std::vector<Editor> editors;
  for (Kind kind : {kHack, kSite, kGangster}) {
    for (long n : {small, large}) editors.push_back(Editor{kind, n, nullptr});
  }
  for (size_t i = 0; i < editors.size(); ++i) {
    const std::string game = dir + "/game" + std::to_string(i);
    MakeGame(game, editors[i].records, editors[i].kind);
    editors[i].pty = std::make_unique<Pty>(zepcfg, game);
  }
  Pty echo({"/bin/sh", "-c", "stty raw -echo; echo ready; exec cat"}, dir);
  struct Entry {
    int number;
    const char* shows;
    const char* what;
  };
  // Main-menu entries: 11 the hacker sites, 3 the sites, 16 the gangsters.
  const Entry entries[] = {{11, "You wish to ?", "the hacker-site browser"},
                           {3, "Your Desire :", "the site editor"},
                           {16, "You wish to ?", "the gangster editor"}};
  for (Editor& e : editors) {
    const Entry& en = entries[e.kind];
    if (!e.pty->Ok() || !Enter(e, en.number, en.shows)) {
      std::fprintf(stderr, "%s did not come up\n", en.what);
      std::filesystem::remove_all(dir);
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
  series.reserve(32);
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
    // Every key goes out after the same quiet time: one sent at once after
    // another finds the processors awake and comes back sooner.
    if (&into == &series.front()) p.WaitQuiet(kQuietMs);
  };
  std::mt19937 rng(7);
  auto shown_site = [](long k, long records) {
    // The record the site editor shows at k: the next one in use.
    while (k % 10 == 5) k = (k + 1) % records;
    return k;
  };
  // A jump in a browser: from F's record 0 to a target, then N to the one
  // after it and L from there to the last, each changing every letter. A
  // number that fills the field (5 for the hacker sites) ends the input
  // itself: its last digit is the timed key, else Enter is.
  auto jump = [&](Editor& e, size_t width, const std::string& name) {
    long to = 0;
    do {
      to = static_cast<long>(rng() % static_cast<unsigned>(e.records - 1));
    } while (!AllLettersDiffer(0, to) || !AllLettersDiffer(to + 1, e.records - 1));
    e.current = to;
    e.pty->Send("j");
    if (!e.pty->WaitFor(") : ")) {
      failed = true;
      return;
    }
    std::string number = std::to_string(e.current);
    std::string key = "\r";
    if (number.size() == width) {
      key = number.substr(width - 1);
      number.pop_back();
    }
    e.pty->Send(number);
    e.pty->Drain(20);
    timed(*e.pty, key, {LettersOf(e.current)}, at(name));
  };
  // N, L, F and a jump in a browser (the hacker sites, the gangsters).
  auto browse = [&](Editor& e, int k, const std::string& what, size_t width) {
    const std::string size = e.Size();
    switch (k % 4) {
      case 0:
        e.current = (e.current + 1) % e.records;
        timed(*e.pty, "n", {LettersOf(e.current)}, at(what + " N" + size));
        break;
      case 1:
        e.current = e.records - 1;
        timed(*e.pty, "l", {LettersOf(e.current)}, at(what + " L" + size));
        break;
      case 2:
        e.current = 0;
        timed(*e.pty, "f", {LettersOf(e.current)}, at(what + " F" + size));
        break;
      default:
        jump(e, width, what + " jump" + size);
    }
  };
  // ], L and F in the site editor.
  auto sites = [&](Editor& e, int k) {
    const std::string size = e.Size();
    switch (k % 3) {
      case 0:
        e.current = shown_site((e.current + 1) % e.records, e.records);
        timed(*e.pty, "]", {LettersOf(e.current)}, at("site ]" + size));
        break;
      case 1:
        e.current = shown_site(e.records - 1, e.records);
        timed(*e.pty, "l", {LettersOf(e.current)}, at("site L" + size));
        break;
      default:
        e.current = 0;
        timed(*e.pty, "f", {LettersOf(e.current)}, at("site F" + size));
    }
  };
  // Every case at least once, however few keys a round has.
  const int per_round = std::max(keys, 4);
  for (int r = 0; r < rounds && !failed; ++r) {
    for (int k = 0; k < per_round && !failed; ++k) {
      timed(echo, "x", {"x"}, at("pty round trip (cat)"));
      for (Editor& e : editors) {
        if (failed) break;
        switch (e.kind) {
          case kHack: browse(e, k, "hack", 5); break;
          case kSite: sites(e, k); break;
          case kGangster: browse(e, k, "gangster", 6); break;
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
  const std::string small_size = " " + Thousands(small), large_size = " " + Thousands(large);
  for (const Series& s : series) {
    const std::string& n = s.name;
    if (!n.ends_with(small_size)) continue;
    const std::string stem = n.substr(0, n.size() - small_size.size());
    const std::string big = stem + large_size;
    for (const Series& l : series) {
      if (l.name == big) {
        std::printf("%-18s %s / %s: p50 %.2f, p99 %.2f (flat is 1)\n", stem.c_str(), large_size.c_str() + 1,
                    small_size.c_str() + 1, l.P(0.5) / s.P(0.5), l.P(0.99) / s.P(0.99));
      }
    }
  }
  std::filesystem::remove_all(dir);
  return failed ? 1 : 0;
}
