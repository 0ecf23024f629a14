#include "host/context.h"
#include "host/version.h"
#include "player_tools.h"

namespace {

constexpr char kUsage[] =
    "Usage: plyrupg\n"
    "Upgrades the player file data/users.dat from the legacy record size to the\n"
    "current one, keeping the previous file as data/users.old. A file that is\n"
    "already in the current format is left alone.\n"
    "Run it from the game's main directory (the one holding data/). It takes no\n"
    "arguments and asks nothing.\n"
    "Exit codes: 0 done (also when there is no users.dat or nothing to do); 2 an\n"
    "argument (one line on standard error, nothing touched); the system's error\n"
    "number after a one-line run-time error report on standard error.\n";

}  // namespace

int main(int argc, char** argv) {
  return zep::ToolMain(argc, argv, zep::Plyrupg, {"plyrupg", zep::kToolsVersion, kUsage});
}
