#include "archivers.h"
#include "host/context.h"
#include "host/version.h"

namespace {

constexpr char kUsage[] =
    "Usage: pkzip [-a] [-e[x|n|f|s|0]] <archive> [<files>...]\n"
    "Packs files (DOS wildcards, *.* when none are named) into a ZIP archive that\n"
    "a DOS board's unzip reads; zepibbs runs it for the outgoing league data.\n"
    "Runs in any directory; names are taken relative to the current one.\n"
    "Exit codes: 0 done; 1 a file was left out; 12 no file matched; 14 the\n"
    "archive could not be written; 16 bad command line; 18 a file could not be\n"
    "read.\n";

}  // namespace

int main(int argc, char** argv) {
  return zep::ToolMain(argc, argv, zep::Pkzip, {"pkzip", zep::kToolsVersion, kUsage, zep::RunLock::kNone});
}
