#include "shared_file.h"

#include "file_ops.h"
#include "host/context.h"
#include "host/cp437.h"

namespace zep {
namespace {

std::string_view BaseName(std::string_view name) {
  const size_t slash = name.find_last_of("/\\");
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

std::string SharedPath(const Context& ctx, std::string_view game_name) {
  return ctx.share_dir + "/" + std::string(BaseName(game_name));
}

}  // namespace

std::optional<std::string> FindSharedFile(const Context& ctx, std::string_view game_name) {
  if (FileExists(ctx, game_name)) return std::string(game_name);
  if (ctx.share_dir.empty()) return std::nullopt;
  const std::string shared = SharedPath(ctx, game_name);
  if (FileExists(ctx, shared)) return shared;
  return std::nullopt;
}

std::vector<std::string> SharedFilePlaces(const Context& ctx, std::string_view game_name) {
  std::vector<std::string> places{Utf8ToCp437(ctx.cwd + "/" + std::string(game_name))};
  if (!ctx.share_dir.empty()) places.push_back(Utf8ToCp437(SharedPath(ctx, game_name)));
  return places;
}

}  // namespace zep
