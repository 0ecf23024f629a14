// The nine rankings' rules and the running best of one ranking. The rules
// are data; one pass over a board's gangster file offers every record to
// every ranking.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "records/gangster_record.h"

namespace zep {

enum class Sex { kAny, kFemale, kMale, kOther };
enum class Measure { kTotalKills, kGold, kPower, kRaceWins, kBoardKills };

struct RankingRules {
  const char* file;           // rank file name in the data directory, without ".dat"
  Sex sex;                    // who competes (kAny: everyone)
  bool bosses_only;           // ibboss.dat: male non-bosses are met but do not compete
  Measure measure;            // kBoardKills: the boards compete, not the gangsters
  const char* default_board;  // board text while the best value is 0
  const char* screen_line;    // shown before each board's name
  bool blank_line_first;      // the killer rankings start one row lower
};

// The nine, in the order lgrank builds them.
inline constexpr size_t kRankingCount = 9;
extern const RankingRules kRankings[kRankingCount];

// What one gangster record brings to the rankings, taken from it once.
struct GangsterFacts {
  const GangsterRecord* record;
  bool candidate;  // in use and not an NPC; the other fields are set only then
  Sex sex;         // kFemale, kMale or kOther
  bool boss;
  int32_t kills1, kills2, total_kills, power, race_wins;
  double gold;
};
GangsterFacts FactsOf(const GangsterRecord& g);

// One ranking's best so far over the boards offered to it, and the rank
// file text that goes with it.
class RunningBest {
 public:
  explicit RunningBest(const RankingRules& rules) : rules_(&rules) {}

  const RankingRules& Rules() const { return *rules_; }
  // A new board: the board ranking's total starts again at 0.
  void StartBoard() { board_total_ = 0; }
  // Whether the record takes part in this ranking at all (the boards'
  // ranking looks at every record); only those are offered.
  bool Meets(const GangsterFacts& g) const {
    return rules_->measure == Measure::kBoardKills ||
           (g.candidate && (rules_->sex == Sex::kAny || g.sex == rules_->sex));
  }
  // One record that Meets the ranking, of the board with the given name,
  // which is the board-th one shown; true when the rank file text changed
  // (or is the first one).
  bool Offer(const GangsterFacts& g, const std::string& board_name, size_t board);

  bool HasText() const { return first_board_.has_value(); }
  // The board during which the rank file was first written.
  std::optional<size_t> FirstBoard() const { return first_board_; }
  std::string Text() const;

 private:
  bool Improve(double value, const GangsterFacts& g, const std::string& board_name);

  const RankingRules* rules_;
  double best_ = 0;
  double board_total_ = 0;
  std::string winner_, winner_board_;
  std::optional<size_t> first_board_;
};

}  // namespace zep
