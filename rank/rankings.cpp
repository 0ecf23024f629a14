/*
 * Turns gangster records into the text of rank files. FactsOf reads a record once into plain
 * values, Meets picks the rankings it counts for, and Offer hands its value to Improve, which
 * keeps the highest one with its winner and board. Offer returns true when the state behind Text
 * has changed. StartBoard has to run between boards, because the board total grows from one Offer
 * to the next.
 */
#include "rankings.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "console/text.h"

namespace zep {

const RankingRules kRankings[kRankingCount] = {
    {"ibfem", Sex::kFemale, false, Measure::kTotalKills, "NoNe", "`2working with `0females `2on [`%", true},
    {"ibmal", Sex::kMale, false, Measure::kTotalKills, "NoNe", "`2working with `0males `2on [`%", true},
    {"ibmonf", Sex::kFemale, false, Measure::kGold, "Vexhollow", "`2checking the ladies gold `2on [`%",
     false},
    {"ibmonm", Sex::kMale, false, Measure::kGold, "NoNe", "`2checking the guys gold `2on [`%", false},
    {"ibpowerf", Sex::kFemale, false, Measure::kPower, "Vexhollow",
     "`2checking the ladies power `2on [`%", false},
    {"ibpowerm", Sex::kMale, false, Measure::kPower, "Vexhollow", "`2checking the guys power `2on [`%",
     false},
    {"ibboss", Sex::kMale, true, Measure::kTotalKills, "Vexhollow", "`2checking the boss `2on [`%", false},
    {"ibrace", Sex::kAny, false, Measure::kRaceWins, "Vexhollow", "`2checking the runners `2on [`%", false},
    {"topbbs", Sex::kAny, false, Measure::kBoardKills, "Vexhollow",
     "`2ranking the boards, checking kills `2on [`%", false},
};

namespace {

// Whether the string[max] field at off holds exactly text, as the field's
// accessor would give it, without making a copy of it.
bool TextIs(const GangsterRecord& g, size_t off, size_t max, std::string_view text) {
  // The first byte is the length and the text follows it; a stored length above max is cut, so the
  // compare stays inside the field.
  const size_t len = std::min<size_t>(g.data()[off], max);
  return len == text.size() && std::memcmp(g.data() + off + 1, text.data(), len) == 0;
}

}  // namespace

GangsterFacts FactsOf(const GangsterRecord& g) {
  GangsterFacts f{};
  f.record = &g;
  f.candidate = g.InUse() && !TextIs(g, GangsterRecord::kNpcTag, 5, "NPC");
  if (!f.candidate) return f;
  f.sex = TextIs(g, GangsterRecord::kSex, 6, "FEMALE") ? Sex::kFemale
          : TextIs(g, GangsterRecord::kSex, 6, "MALE") ? Sex::kMale
                                                        : Sex::kOther;
  f.boss = g.IsBoss();
  f.kills1 = g.Kills1();
  f.kills2 = g.Kills2();
  f.total_kills = g.TotalKills();
  f.power = g.Power();
  f.race_wins = g.RaceWins();
  if (f.sex != Sex::kOther) f.gold = g.Gold();  // only the rankings by sex look at it
  return f;
}

bool RunningBest::Improve(double value, const GangsterFacts& g, const std::string& board_name) {
  // The best starts at 0, so zero and negative values do not win and Text keeps its defaults.
  if (!(value > best_)) return false;  // an equal value keeps the earlier winner
  best_ = value;
  if (rules_->measure != Measure::kBoardKills) winner_ = g.record->Name();
  winner_board_ = board_name;
  return true;
}

bool RunningBest::Offer(const GangsterFacts& g, const std::string& board_name, size_t board) {
  // The first record offered counts as a change even when its value is 0, so a ranking without a
  // real winner still gets its default text.
  bool changed = !HasText();
  if (rules_->measure == Measure::kBoardKills) {
    // Every record, candidate or not, is a moment at which the board's
    // total so far is compared.
    if (g.candidate && (g.kills2 > 0 || g.kills1 > 0)) board_total_ += g.total_kills;
    // The |= runs Improve even when changed is already true; a short-circuiting || would lose the
    // first record's value.
    changed |= Improve(board_total_, g, board_name);
  } else {
    // A non-boss skips the comparison but still reaches the end of Offer, so it can set the first
    // board and bring out the default text.
    if (!rules_->bosses_only || g.boss) {
      double value = 0;
      switch (rules_->measure) {
        case Measure::kTotalKills: value = g.total_kills; break;
        case Measure::kGold: value = g.gold; break;
        case Measure::kPower: value = g.power; break;
        case Measure::kRaceWins: value = g.race_wins; break;
        case Measure::kBoardKills: break;
      }
      changed |= Improve(value, g, board_name);
    }
  }
  if (!first_board_) first_board_ = board;
  return changed;
}

std::string RunningBest::Text() const {
  const bool none = best_ == 0;
  const std::string board = none ? std::string(rules_->default_board) : winner_board_;
  // The board ranking's text has two lines, value and board; the others put the winner's name
  // first.
  if (rules_->measure == Measure::kBoardKills) return FormatThousandsReal(best_) + "\r\n" + board + "\r\n";
  // Race wins came from an int32_t, which a double holds exactly, so the cast back loses nothing.
  const std::string value = rules_->measure == Measure::kRaceWins
                                ? FormatThousands(static_cast<int32_t>(best_))
                                : FormatThousandsReal(best_);
  return (none ? std::string("morvandel") : winner_) + "\r\n" + value + "\r\n" + board + "\r\n";
}

}  // namespace zep
