// lgrank on any league: site.dat and the boards' gangster files. Each rank
// file is checked against the rankings worked out here: a candidate is a
// gangster in use (offset 0) whose NPC tag (560) is not exactly "NPC"; the
// rankings by sex take the Sex text (72) exactly "FEMALE" or "MALE"; the
// values are total kills (81 plus 85, a 32-bit sum), Gold (real48 at 155),
// Power (574) and RaceWins (556), the boss ranking only male candidates with
// IsBoss (502) set; topbbs.dat takes the board whose candidates' kills (of
// those with a kill count above 0) add up to the most. A value beats the
// best only when strictly greater; the winner's name, the value with
// thousands separators and the board's BbsName (or "morvandel", 0 and the
// ranking's default board while the best is 0) are the file's CR LF lines.
// A rank file whose ranking met no competitor is left as it was; without
// site.dat no rank file changes. The bulletin is written either way, the
// league's files stay as they were and no work file is left.
//
// Input: byte 0 bit 0: no site.dat; bit 1: rank files of an earlier run.
// Byte 1: the number of boards (modulo 5); then a byte a board (bit 7: its
// gangster file exists, bits 0-2: its number of gangsters); then 24 bytes a
// gangster, board after board: in use, NPC tag (0 none, 1 "NPC", 2 "NPCX"),
// Sex (0 "MALE", 1 "FEMALE", 2 "Female", else empty), IsBoss, then Kills1,
// Kills2, Power, RaceWins and Gold in quarters, four bytes each.
#include <cmath>

#include "host/exit.h"
#include "lgrank.h"
#include "users_fuzz.h"

using namespace zep;
using namespace zep::fuzz;

namespace {

constexpr size_t kSite = 376, kGangster = 2656;

struct Gangster {
  bool in_use;
  int tag, sex;
  bool boss;
  int32_t k1, k2, power, race;
  double gold;
  std::string name;
};

void PutText(std::string& r, size_t off, std::string_view text) {
  r[off] = static_cast<char>(text.size());
  r.replace(off + 1, text.size(), text);
}

// real48 of a value that is a whole number of quarters below 2^31.
void PutReal48(std::string& r, size_t off, double v) {
  if (v == 0) return;
  const bool negative = v < 0;
  const double a = std::fabs(v);
  int e = 0;
  const double m = std::frexp(a, &e);  // a = m * 2^e, 0.5 <= m < 1
  const auto fraction = static_cast<uint64_t>(std::ldexp(m * 2 - 1, 39));
  r[off] = static_cast<char>(129 + e - 1);
  for (int i = 0; i < 5; ++i) r[off + 1 + i] = static_cast<char>(fraction >> (8 * i));
  if (negative) r[off + 5] = static_cast<char>(r[off + 5] | 0x80);
}

int32_t I32(const uint8_t* p) {
  return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

// A best value (above 0) rounded to the nearest whole number.
std::string Rounded(double v) { return Thousands(static_cast<uint64_t>(std::llround(v))); }

struct Best {
  double best = 0;
  std::string name, board;
  bool met = false;
  void Offer(double v, const std::string& n, const std::string& b) {
    met = true;
    if (v > best) {
      best = v;
      name = n;
      board = b;
    }
  }
  std::string Text(const char* default_board, bool race = false) const {
    if (best == 0) return std::string("morvandel\r\n0\r\n") + default_board + "\r\n";
    return name + "\r\n" + (race ? Thousands(static_cast<uint64_t>(best)) : Rounded(best)) + "\r\n" + board + "\r\n";
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemDir dir;
  MemFileSystem& fs = dir.fs();
  fs.Clear();
  if (fs.Mkdir(dir.Path("data"), 0755) != 0 || fs.Mkdir(dir.Path("ansi"), 0755) != 0) std::abort();
  const uint8_t flags = size > 0 ? data[0] : 0;
  const size_t boards = size > 1 ? data[1] % 5 : 0;
  size_t pos = 2;
  std::vector<std::pair<bool, size_t>> board_files;
  for (size_t b = 0; b < boards; ++b, ++pos) {
    const uint8_t h = pos < size ? data[pos] : 0;
    board_files.emplace_back((h & 0x80) != 0, h & 7);
  }
  std::string sites;
  std::vector<std::string> names;
  std::vector<std::vector<Gangster>> league(boards);
  for (size_t b = 0; b < boards; ++b) {
    std::string site(kSite, '\0');
    names.push_back("Board " + std::to_string(b));
    PutText(site, 0, names.back());
    site[375] = 1;
    sites += site;
    if (!board_files[b].first) continue;
    std::string file;
    for (size_t k = 0; k < board_files[b].second && pos + 24 <= size; ++k, pos += 24) {
      const uint8_t* g = data + pos;
      Gangster x{g[0] != 0, g[1] % 3, g[2] % 4, g[3] != 0, I32(g + 4), I32(g + 8), I32(g + 12), I32(g + 16),
                 I32(g + 20) / 4.0, "`%G" + std::to_string(b) + "." + std::to_string(k)};
      std::string r(kGangster, '\0');
      r[0] = static_cast<char>(g[0]);
      PutText(r, 1, x.name);
      PutText(r, 560, x.tag == 1 ? "NPC" : x.tag == 2 ? "NPCX" : "");
      PutText(r, 72, x.sex == 0 ? "MALE" : x.sex == 1 ? "FEMALE" : x.sex == 2 ? "Female" : "");
      r[502] = static_cast<char>(g[3]);
      for (int i = 0; i < 4; ++i) {
        r[81 + i] = static_cast<char>(g[4 + i]);
        r[85 + i] = static_cast<char>(g[8 + i]);
        r[574 + i] = static_cast<char>(g[12 + i]);
        r[556 + i] = static_cast<char>(g[16 + i]);
      }
      PutReal48(r, 155, x.gold);
      file += r;
      league[b].push_back(x);
    }
    fs.Put("data/ghetto" + std::to_string(b) + ".dat", file);
  }
  if ((flags & 1) == 0) fs.Put("site.dat", sites);
  static const char* const kFiles[] = {"ibfem", "ibmal", "ibmonf", "ibmonm", "ibpowerf",
                                       "ibpowerm", "ibboss", "ibrace", "topbbs"};
  if (flags & 2) {
    for (const char* f : kFiles) fs.Put(std::string("data/") + f + ".dat", "an earlier run\r\n");
  }
  const Files before = Snapshot(dir);

  TestConsole con;
  VirtualClock clock;
  Context ctx{.con = con, .clock = clock, .cwd = dir.cwd()};
  try {
    ExpectEq(Lgrank(ctx), 0, "exit code");
  } catch (const ProgramExit& e) {
    Fail("lgrank ended with an error", e.report, "");
  }

  // The nine rankings, worked out here.
  Best fem, mal, monf, monm, powf, powm, boss, race, top;
  bool top_met = false;
  for (size_t b = 0; b < boards && (flags & 1) == 0; ++b) {
    if (!board_files[b].first) continue;
    double total = 0;
    for (const Gangster& g : league[b]) {
      const bool candidate = g.in_use && g.tag != 1;
      const auto kills = static_cast<int32_t>(static_cast<uint32_t>(g.k1) + static_cast<uint32_t>(g.k2));
      if (candidate) {
        if (g.sex == 1) {
          fem.Offer(kills, g.name, names[b]);
          monf.Offer(g.gold, g.name, names[b]);
          powf.Offer(g.power, g.name, names[b]);
        }
        if (g.sex == 0) {
          mal.Offer(kills, g.name, names[b]);
          monm.Offer(g.gold, g.name, names[b]);
          powm.Offer(g.power, g.name, names[b]);
          if (g.boss) {
            boss.Offer(kills, g.name, names[b]);
          } else {
            boss.met = true;
          }
        }
        race.Offer(g.race, g.name, names[b]);
        if (g.k1 > 0 || g.k2 > 0) total += kills;
      }
      top_met = true;
      if (total > top.best) {
        top.best = total;
        top.board = names[b];
      }
    }
  }
  Files want = before;
  auto expect_rank = [&](const char* file, const Best& b, std::string text) {
    if (b.met) want[std::string("data/") + file + ".dat"] = std::move(text);
  };
  expect_rank("ibfem", fem, fem.Text("NoNe"));
  expect_rank("ibmal", mal, mal.Text("NoNe"));
  expect_rank("ibmonf", monf, monf.Text("Vexhollow"));
  expect_rank("ibmonm", monm, monm.Text("NoNe"));
  expect_rank("ibpowerf", powf, powf.Text("Vexhollow"));
  expect_rank("ibpowerm", powm, powm.Text("Vexhollow"));
  expect_rank("ibboss", boss, boss.Text("Vexhollow"));
  expect_rank("ibrace", race, race.Text("Vexhollow", true));
  if (top_met) {
    want["data/topbbs.dat"] = top.best == 0 ? std::string("0\r\nVexhollow\r\n") : Rounded(top.best) + "\r\n" + top.board + "\r\n";
  }
  const Files after = Snapshot(dir);
  if (!after.count("ansi/ibtops.ans")) Fail("the bulletin", "missing", "ansi/ibtops.ans");
  want["ansi/ibtops.ans"] = after.at("ansi/ibtops.ans");
  ExpectFiles(after, want, "the rank files");
  return 0;
}
