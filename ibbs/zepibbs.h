// zepibbs, the InterBBS utility: one run mode word on the command line.
#pragma once

#include <string>
#include <vector>

namespace zep {

struct Context;

// The exit codes of a run mode that could not do its job (the screen
// says why): each the system's error number whose name says it.
inline constexpr int kExitNotSent = 70;      // ECOMM: a packet was not sent
inline constexpr int kExitNoNameLeft = 54;   // EXFULL: the day's 36 archive names are used up
inline constexpr int kExitNotTakenIn = 71;   // EPROTO: what came was not all taken in

// IN, LIN, OUT, FULL, HUB, READ or STATUS (any letter case): 0 when the
// mode did its job or had nothing to do, 1 after the usage screen, or one
// of the codes above.
int Zepibbs(Context& ctx);


}  // namespace zep
