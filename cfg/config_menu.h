// The config menu (main-menu entry 1): the door control file, the
// directories and their path files, IBBS.CFG line by line, vault transfers
// and the sysop documentation.
#pragma once

#include "session.h"

namespace zep::cfg {

// Runs until Q.
void ConfigMenu(CfgSession& s);

}  // namespace zep::cfg
