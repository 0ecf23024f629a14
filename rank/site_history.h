// The league site's history: the leaders of the nine rankings and the
// league table's counts at each run of lgrank --site, the newest last, at
// most kHistoryRounds runs. Kept in the game directory as ibhist.dat, text
// lines with CR LF ends:
//   round <time of the run, seconds since 1970 UTC>
//   leader <rank file> <value> <board number or -> <name> <board name>
//   board <N> <players> <gangsters> <last arrival, seconds since 1970 UTC, 0: none> <board name>
// Each text is '=' and its code page 437 bytes, with every byte up to 0x20,
// 0x7F and '%' written as %XX. Lines of another form are passed over, so a damaged file loses
// only what is damaged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zep {

struct Context;

inline constexpr size_t kHistoryRounds = 60;
inline constexpr const char* kHistoryFile = "ibhist.dat";

struct HistoryLeader {
  std::string ranking;  // rank file without ".dat"
  double value = 0;
  int64_t board = -1;  // its number in site.dat
  std::string name;    // the gangster (empty for the board ranking)
  std::string board_name;
};

struct HistoryBoard {
  uint32_t number = 0;
  uint64_t players = 0, gangsters = 0;
  int64_t last_arrival = 0;
  std::string name;
};

struct HistoryRound {
  int64_t time = 0;
  std::vector<HistoryLeader> leaders;
  std::vector<HistoryBoard> boards;
};

std::vector<HistoryRound> ParseHistory(std::string_view text);
std::string HistoryText(const std::vector<HistoryRound>& rounds);

// The history in the game directory (none when the file is missing).
std::vector<HistoryRound> ReadHistory(const Context& ctx);
// The rounds with this one appended and the oldest dropped beyond
// kHistoryRounds.
std::vector<HistoryRound> WithRound(std::vector<HistoryRound> rounds, HistoryRound now);
// The history written to the disk through a work file and one rename.
void WriteHistory(const Context& ctx, const std::vector<HistoryRound>& rounds);

}  // namespace zep
