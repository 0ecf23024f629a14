#include "league_facts.h"

#include <algorithm>

#include "console/color.h"
#include "console/text.h"
#include "records/site_record.h"
#include "web_text.h"

namespace zep {

void LeagueFacts::Site(uint32_t number, const SiteRecord& site, bool ghetto_there) {
  sites_read = true;
  BoardRow& b = boards.emplace_back();
  b.number = number;
  b.name = site.BbsName();
  b.address = TrimChar(site.NodeNumber(), ' ');
  b.sysop = site.SysopName();
  b.location = site.Location();
  b.hub = site.Hub() > 0;
  b.ghetto_read = ghetto_there;
  b.html_name = Html(b.name);
  b.json_name = Json(b.name);
}

void LeagueFacts::Record(const GangsterFacts& g) {
  if (boards.empty()) return;
  BoardRow& b = boards.back();
  const uint32_t index = static_cast<uint32_t>(b.ghetto_records++);
  if (g.candidate && (g.kills2 > 0 || g.kills1 > 0)) b.board_total += g.total_kills;
  b.board_kills = std::max(b.board_kills, b.board_total);
  if (!g.candidate) return;
  GangsterRow& row = b.gangsters.emplace_back();
  row.record = index;
  row.name = g.record->Name();
  row.sex = g.record->Sex();
  row.sex_kind = g.sex;
  row.boss = g.boss;
  row.kills1 = g.kills1;
  row.kills2 = g.kills2;
  row.total_kills = g.total_kills;
  row.power = g.power;
  row.race_wins = g.race_wins;
  row.gold = g.record->Gold();
  const std::string plain = StripColorCodes(row.name);
  row.html_plain = Html(plain);
  row.json_name = Json(row.name);
  row.json_plain = Json(plain);
}

double ValueOf(const GangsterRow& g, Measure measure) {
  switch (measure) {
    case Measure::kTotalKills: return g.total_kills;
    case Measure::kGold: return g.gold;
    case Measure::kPower: return g.power;
    case Measure::kRaceWins: return g.race_wins;
    case Measure::kBoardKills: break;
  }
  return 0;
}

std::vector<RankedRow> RankedList(const LeagueFacts& league, const RankingRules& rules) {
  std::vector<RankedRow> out;
  for (size_t b = 0; b < league.boards.size(); ++b) {
    const BoardRow& board = league.boards[b];
    if (!board.ghetto_read) continue;
    if (rules.measure == Measure::kBoardKills) {
      if (board.board_kills > 0) out.push_back({b, -1, board.board_kills});
      continue;
    }
    for (size_t k = 0; k < board.gangsters.size(); ++k) {
      const GangsterRow& g = board.gangsters[k];
      if (rules.sex != Sex::kAny && g.sex_kind != rules.sex) continue;
      if (rules.bosses_only && !g.boss) continue;
      const double value = ValueOf(g, rules.measure);
      if (value > 0) out.push_back({b, static_cast<ptrdiff_t>(k), value});
    }
  }
  // Best first; an equal value in the order of the pass (board, then record).
  std::sort(out.begin(), out.end(), [](const RankedRow& a, const RankedRow& b) {
    if (a.value != b.value) return a.value > b.value;
    return a.board != b.board ? a.board < b.board : a.gangster < b.gangster;
  });
  return out;
}

}  // namespace zep
