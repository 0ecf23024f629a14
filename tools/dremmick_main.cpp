#include "host/context.h"
#include "host/version.h"
#include "player_tools.h"

namespace {

constexpr char kUsage[] =
    "Usage: dremmick\n"
    "Packs the player file data/users.dat: drops the deleted accounts and keeps\n"
    "the previous file as data/users.old.\n"
    "Run it from the game's main directory (the one holding data/). It takes no\n"
    "arguments and asks nothing.\n"
    "Exit codes: 0 done (also when there is no users.dat); 2 an argument (one\n"
    "line on standard error, nothing touched); the system's error number after a\n"
    "one-line run-time error report on standard error.\n";

}  // namespace

int main(int argc, char** argv) {
  return zep::ToolMain(argc, argv, zep::Dremmick, {"dremmick", zep::kToolsVersion, kUsage});
}
