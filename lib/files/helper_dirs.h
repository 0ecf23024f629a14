// Where the programs find the files installed with them: the helper
// programs they start (the archivers, the text viewer, the door set-up) and
// the data files they read (zepcfg's overlay). Beside the running program
// first (the build tree, an install into one directory), then the place the
// package keeps them, set at build time relative to the programs' directory
// (/usr/lib/zep-tools and /usr/share/zep for programs in /usr/bin), so an
// install under any prefix finds its own.
#pragma once

#include <string>
#include <vector>

namespace zep {

struct Context;

// The directories to look in for a helper program, in order; none without
// a program directory.
std::vector<std::string> HelperDirectories(const Context& ctx);

// The same for the data files installed with the programs.
std::vector<std::string> DataDirectories(const Context& ctx);

}  // namespace zep
