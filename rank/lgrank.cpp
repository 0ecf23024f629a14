#include "lgrank.h"

#include <optional>

#include "files/game_dir.h"
#include "host/context.h"
#include "host/exit.h"
#include "html_bulletin.h"
#include "rank_file.h"

namespace zep {

int Lgrank(Context& ctx) {
  std::optional<std::string> html;
  for (size_t i = 0; i < ctx.args.size(); ++i) {
    if (ctx.args[i] != "--html") continue;
    if (i + 1 >= ctx.args.size() || ctx.args[i + 1].empty()) {
      throw ProgramExit{.code = 1, .report = "lgrank: --html needs the name of the page to write"};
    }
    html = ctx.args[++i];
  }
  RequireGameDirectory(ctx, "lgrank");
  RemoveStaleRankWorkFiles(ctx);
  RankAll(ctx);
  const std::string bulletin = WriteBulletin(ctx);
  if (html) WriteHtmlBulletin(ctx, *html, bulletin);
  return 0;
}

}  // namespace zep
