// The first-run check: on a game directory without zep.ctl, the game's
// directories and path files are made and the program ends.
#pragma once

#include "session.h"

namespace zep::cfg {

// Returns when zep.ctl exists (writing a missing dpath.dat for a data
// directory that is there); otherwise makes what is missing of data,
// ansi, infiles, outfiles and backup under the current directory with their
// path files and ends the program with exit code 0 and one line saying what
// was made and what to run next.
void FirstRunCheck(CfgSession& s);

}  // namespace zep::cfg
