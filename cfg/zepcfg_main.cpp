#include "host/context.h"
#include "host/version.h"
#include "zepcfg.h"

namespace {

constexpr char kUsage[] =
    "Usage: zepcfg\n"
    "The game's configuration editor: sets up the game's directories and path\n"
    "files and edits its data files (league sites, hacker sites, gangstas,\n"
    "scrambled words, trivia, IGMs, contests), from a full-screen menu.\n"
    "Run it from the game's main directory; its overlay file zepcfg.ovr lies\n"
    "beside the program or in /usr/share/zep. It takes no arguments. It holds\n"
    "the run lock of the game directory only while it works, never while it\n"
    "waits for a key.\n"
    "Exit codes: 0 done; 2 the overlay file is missing, or an argument (one line\n"
    "on standard error, nothing touched); 3 the overlay file is unusable; the\n"
    "system's error number after a one-line run-time error report\n"
    "on standard error.\n";

}  // namespace

int main(int argc, char** argv) {
  return zep::ToolMain(argc, argv, zep::Zepcfg, {"zepcfg", zep::kToolsVersion, kUsage, zep::RunLock::kWhileWorking});
}
