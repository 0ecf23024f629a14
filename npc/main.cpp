#include "host/context.h"
#include "host/version.h"
#include "npcgen.h"

namespace {

constexpr char kUsage[] =
    "Usage: npcgen\n"
    "Fills the gangster file data/ghetto.dat with 137 computer-controlled\n"
    "gangsters built from the lists names.txt, weapons.txt and phrases.txt.\n"
    "Run it from the game's main directory (the one holding the three lists and\n"
    "data/). It takes no arguments and asks nothing.\n"
    "Exit codes: 0 done; 1 a list holds too few entries; 2 a list is missing\n"
    "(nothing is written in either case), or an argument (one line on standard\n"
    "error, nothing touched); the system's error number after a one-line\n"
    "run-time error report on standard error.\n";

}  // namespace

int main(int argc, char** argv) {
  return zep::ToolMain(argc, argv, zep::Npcgen, {"npcgen", zep::kToolsVersion, kUsage});
}
