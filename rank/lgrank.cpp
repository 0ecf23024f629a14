#include "lgrank.h"

namespace zep {

int Lgrank(Context& ctx) {
  RankTopFemaleKiller(ctx);
  RankTopMaleKiller(ctx);
  RankRichestWoman(ctx);
  RankRichestMan(ctx);
  RankPowerWoman(ctx);
  RankPowerMan(ctx);
  RankTopBoss(ctx);
  RankTopRunner(ctx);
  RankTopBoard(ctx);
  WriteBulletin(ctx);
  return 0;
}

}  // namespace zep
