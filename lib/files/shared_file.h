// Files the package installs for every board (the NPC lists, the sysop
// documentation): a board's own copy in its game directory comes first,
// then the one in the shared directory (Context::share_dir).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zep {

struct Context;

// The game directory's own copy (relative to the current directory, as
// game_name says: "names.txt", "docs/sysop.doc") when it is a regular file,
// else the shared directory's file of that base name when that is one;
// nullopt when neither is.
std::optional<std::string> FindSharedFile(const Context& ctx, std::string_view game_name);

// Where FindSharedFile looks, in that order, for a message: the host paths
// (in code page 437) of the game directory's file and, when there is a
// shared directory, of the shared one.
std::vector<std::string> SharedFilePlaces(const Context& ctx, std::string_view game_name);

}  // namespace zep
