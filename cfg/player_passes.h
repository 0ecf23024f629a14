// The two passes of zepcfg over the player file users.dat in the data
// directory: the score reset (main-menu entry 5, after its confirmation) and
// the on-now repair (entry 10). Both build the new users.dat completely as
// users.$$$ beside it and move it over the old file in one rename, so the
// file is at every moment either the old or the new one.
#pragma once

#include "session.h"

namespace zep::cfg {

void ResetScores(CfgSession& s);
void FixOnNow(CfgSession& s);

}  // namespace zep::cfg
