#include "ddsetup.h"
#include "host/context.h"
#include "host/version.h"

namespace {

constexpr char kUsage[] =
    "Usage: ddsetup\n"
    "Edits the door control file zep.ctl on a full-screen form: the sysop's\n"
    "first and last name and the board's name; every other line is kept.\n"
    "Run it from the game's main directory (the one holding zep.ctl); zepcfg\n"
    "runs it from its set-up. It takes no arguments. It holds the run lock of\n"
    "the game directory only while it works, never while it waits for a key.\n"
    "Exit codes: 0 done; 1 zep.ctl cannot be read; 2 an argument (one line on\n"
    "standard error, nothing touched); the system's error number after a\n"
    "one-line run-time error report on standard error.\n";

}  // namespace

int main(int argc, char** argv) {
  return zep::ToolMain(argc, argv, zep::Ddsetup, {"ddsetup", zep::kToolsVersion, kUsage, zep::RunLock::kWhileWorking});
}
