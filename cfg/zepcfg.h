// zepcfg, the configuration editor: start-up, then the main menu until
// Escape.
#pragma once

#include "host/context.h"

namespace zep::cfg {

// The program's path as the start-up shows it and finds its overlay beside.
std::string ProgramPath(const Context& ctx);

}  // namespace zep::cfg

namespace zep {

int Zepcfg(Context& ctx);

}  // namespace zep
