#include "lgrank.h"

#include <optional>

#include "files/game_dir.h"
#include "host/context.h"
#include "host/exit.h"
#include "html_bulletin.h"
#include "league_facts.h"
#include "league_site.h"
#include "rank_file.h"

namespace zep {
namespace {

// The value after an option that takes one; the program ends with exit
// code 1 and one line when it is missing.
std::string OptionValue(const Context& ctx, size_t& i, const char* what) {
  if (i + 1 >= ctx.args.size() || ctx.args[i + 1].empty()) {
    throw ProgramExit{.code = 1, .report = std::string("lgrank: ") + ctx.args[i] + " needs " + what};
  }
  return ctx.args[++i];
}

}  // namespace

int Lgrank(Context& ctx) {
  std::optional<std::string> html, site;
  for (size_t i = 0; i < ctx.args.size(); ++i) {
    if (ctx.args[i] == "--html") html = OptionValue(ctx, i, "the name of the page to write");
    if (ctx.args[i] == "--site") site = OptionValue(ctx, i, "the directory of the site to write");
  }
  RequireGameDirectory(ctx, "lgrank");
  const std::optional<std::string> site_dir =
      site ? std::optional<std::string>(CheckSiteDir(ctx, *site)) : std::nullopt;
  RemoveStaleRankWorkFiles(ctx);
  LeagueFacts league;
  RankAll(ctx, site ? &league : nullptr);
  const BulletinText bulletin = WriteBulletin(ctx);
  if (html) WriteHtmlBulletin(ctx, *html, bulletin);
  if (site_dir) WriteLeagueSite(ctx, *site_dir, league, bulletin);
  return 0;
}

}  // namespace zep
