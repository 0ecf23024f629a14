// zepibbs, the InterBBS utility: one run mode word on the command line.
#pragma once

namespace zep {

struct Context;

// IN, LIN, OUT, FULL, HUB or READ (any letter case); 0, or 1 after the
// usage screen.
int Zepibbs(Context& ctx);

}  // namespace zep
