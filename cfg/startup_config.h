// The InterBBS settings at zepcfg's start: IBBS.CFG is loaded, or made
// when it is missing, before the first-run check.
#pragma once

#include "session.h"

namespace zep::cfg {

void StartUpConfig(CfgSession& s);

}  // namespace zep::cfg
