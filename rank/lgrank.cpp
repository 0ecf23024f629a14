#include "lgrank.h"

namespace zep {

int Lgrank(Context& ctx) {
  RankAll(ctx);
  WriteBulletin(ctx);
  return 0;
}

}  // namespace zep
