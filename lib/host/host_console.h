// The console of a real program: the terminal backend when standard output
// is a terminal, else the plain-text backend (cron, a BBS event, a pipe).
#pragma once

#include <memory>

#include "console.h"

namespace zep {

std::unique_ptr<Console> MakeHostConsole();

}  // namespace zep
