#include "lgrank.h"

#include "rank_file.h"

namespace zep {

int Lgrank(Context& ctx) {
  RemoveStaleRankWorkFiles(ctx);
  RankAll(ctx);
  WriteBulletin(ctx);
  return 0;
}

}  // namespace zep
