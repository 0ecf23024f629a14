// What the rankings' one pass over the league saw, kept for the league's
// site: every board of site.dat and every candidate gangster of the boards
// whose gangster file was read, with the fields the rankings use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rankings.h"

namespace zep {

struct SiteRecord;

struct GangsterRow {
  uint32_t record = 0;  // index in the board's ghetto<N>.dat
  std::string name;     // as stored, colour codes included
  std::string sex;
  Sex sex_kind = Sex::kOther;
  bool boss = false;
  int32_t kills1 = 0, kills2 = 0, total_kills = 0, power = 0, race_wins = 0;
  double gold = 0;
  // The name as the pages and the data show it, made once: without its
  // colour codes as HTML text; as stored and without the codes as JSON.
  std::string html_plain, json_name, json_plain;
};

struct BoardRow {
  uint32_t number = 0;  // its record in site.dat: users<N>.dat, ghetto<N>.dat
  std::string name;     // BbsName, colour codes included
  std::string address;  // NodeNumber, blanks trimmed
  std::string sysop;
  std::string location;
  bool hub = false;
  bool ghetto_read = false;    // its gangster file was there and read
  uint64_t ghetto_records = 0;  // every record of it, NPCs and empty ones too
  std::vector<GangsterRow> gangsters;  // the candidates, in file order
  // The board ranking's value: the highest total its kills reached while
  // its records were counted (as the board ranking compares it).
  double board_kills = 0;
  double board_total = 0;  // the running total
  std::string html_name, json_name;  // the name as HTML text and as JSON
};

struct LeagueFacts {
  bool sites_read = false;  // site.dat could be opened
  std::vector<BoardRow> boards;

  // The pass: each site record in order, then each record of its gangster
  // file (only while that file is read).
  void Site(uint32_t number, const SiteRecord& site, bool ghetto_there);
  void Record(const GangsterFacts& g);
};

// One ranking's competitors with a value above 0, best first; an equal value
// keeps the order of the pass (lower board first, then file order), so the
// first is the rank file's winner. For the board ranking, gangster is -1.
struct RankedRow {
  size_t board;      // index into LeagueFacts::boards
  ptrdiff_t gangster;  // index into that board's gangsters
  double value;
};
std::vector<RankedRow> RankedList(const LeagueFacts& league, const RankingRules& rules);

// The value a gangster shows in a ranking by that measure.
double ValueOf(const GangsterRow& g, Measure measure);

}  // namespace zep
