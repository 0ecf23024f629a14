// IBBS.CFG line by line (config-menu key D): nine fields, A to I.
#pragma once

#include "session.h"

namespace zep::cfg {

void EditIbbsCfg(CfgSession& s);

}  // namespace zep::cfg
