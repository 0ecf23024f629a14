// Whether a program stands in a game directory: the game's main directory
// holds its path files, its control files or its subdirectories. A program
// that works on the game's files and is started anywhere else ends with one
// line instead of creating files there or saying nothing.
#pragma once

#include <string_view>

namespace zep {

struct Context;

// The exit code of a run outside a game directory: the game's files are not
// there (the system's "No such file or directory").
inline constexpr int kExitNotGameDirectory = 2;

// Whether the current directory holds any of the game's files (dpath.dat and
// the other path files, zep.ctl, IBBS.CFG, site.dat) or directories (data,
// ansi, infiles, outfiles, backup), in any letter case.
bool IsGameDirectory(const Context& ctx);

// Ends the program with kExitNotGameDirectory and one line naming the
// program and the directory when the current directory is not a game
// directory; returns otherwise.
void RequireGameDirectory(const Context& ctx, std::string_view program);

}  // namespace zep
