// The player-file tools: dremmick packs users.dat, plyrupg converts a
// legacy player file, onnowfix runs the pack and clears stale on-line marks.
#pragma once

namespace zep {

struct Context;

int Dremmick(Context& ctx);
int Plyrupg(Context& ctx);
int Onnowfix(Context& ctx);

}  // namespace zep
