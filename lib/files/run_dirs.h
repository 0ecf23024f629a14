// The directories a run of the tools in a game directory may change, for
// its run lock (host/run_lock.h): the game directory itself and every
// directory its five path files (dpath.dat, apath.dat, mpath.dat, opath.dat,
// bapath.dat) lead to. A path file that leads into another game directory (a
// copy made with `cp -a` whose dpath.dat still names the original's data)
// adds that game directory as well, with a line that says so: a run there
// holds its lock on it, so the two runs take turns.
//
// IBBS.CFG's directories are not among them: the game's own there (infiles,
// inzip, outfiles, outzip) lie in the game directory, and the mailer's are
// shared with the mailer, which takes no run lock; our runs only add files
// of names of their own there.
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
