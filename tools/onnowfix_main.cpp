#include "host/context.h"
#include "host/version.h"
#include "player_tools.h"

namespace {

constexpr char kUsage[] =
    "Usage: onnowfix\n"
    "Runs the pack tool dremmick (from the current directory, else from beside\n"
    "onnowfix), then clears the on-line mark of every player data/users.dat\n"
    "still shows as on line and deletes that player's newp.<n> and newf.<n>.\n"
    "Run it from the game's main directory (the one holding data/), for example\n"
    "from the board's start-up or event batch. It takes no arguments and asks\n"
    "nothing.\n"
    "Exit codes: 0 done (also when there is no users.dat); 2 an argument (one\n"
    "line on standard error, nothing touched); the system's error number after a\n"
    "one-line run-time error report on standard error; 128 plus the signal\n"
    "number when it was interrupted or terminated.\n";

}  // namespace

int main(int argc, char** argv) {
  return zep::ToolMain(argc, argv, zep::Onnowfix, {"onnowfix", zep::kToolsVersion, kUsage});
}
