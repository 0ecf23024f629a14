#include "game_dir.h"

#include <string>

#include "file_ops.h"
#include "host/context.h"
#include "host/exit.h"

namespace zep {

bool IsGameDirectory(const Context& ctx) {
  for (const char* file : {"dpath.dat", "apath.dat", "mpath.dat", "opath.dat", "bapath.dat", "zep.ctl", "IBBS.CFG",
                           "site.dat"}) {
    if (FileExists(ctx, file)) return true;
  }
  for (const char* dir : {"data", "ansi", "infiles", "outfiles", "backup"}) {
    if (IsDirectory(ctx, dir)) return true;
  }
  return false;
}

void RequireGameDirectory(const Context& ctx, std::string_view program) {
  if (IsGameDirectory(ctx)) return;
  throw ProgramExit{kExitNotGameDirectory, std::string(program) +
                                               ": not a game directory (no data, dpath.dat, zep.ctl...): " +
                                               ctx.cwd};
}

}  // namespace zep
