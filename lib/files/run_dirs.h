// The directories a run of the tools in a game directory may change, for
// its run lock (host/run_lock.h): the game directory itself, every
// directory its five path files (dpath.dat, apath.dat, mpath.dat, opath.dat,
// bapath.dat) lead to, and the game's own league directories of IBBS.CFG
// (lines 6 to 9: infiles, outfiles, outzip, inzip), which zepibbs fills and
// empties. A directory that lies in another game directory (a copy made with
// `cp -a` keeps the original's full paths in dpath.dat and IBBS.CFG) adds
// that game directory as well, with a line that says so: a run there holds
// its lock on it, so the two runs take turns.
//
// The mailer's directories (IBBS.CFG lines 4 and 5) are not among them: they
// are shared with the mailer, which takes no run lock, and our runs only add
// messages and archives of names of their own there or take their own.
#pragma once

#include <string>
#include <vector>

namespace zep {

struct RunDirectories {
  std::vector<std::string> dirs;   // host paths; the game directory first
  std::vector<std::string> lines;  // one for each other game directory
};

RunDirectories DirectoriesOfRun(const std::string& game_dir);

}  // namespace zep
