#include "host/context.h"
#include "host/version.h"
#include "smoke.h"

namespace {

// Smoke also accepts the word work, which the terminal tests use and this text does not list.
constexpr char kUsage[] =
    "Usage: zepsmoke [ask | keys | child]\n"
    "Shows what the console does on this terminal: colours, code page 437 box\n"
    "lines, positioning, the cursor, a pause and keys.\n"
    "  ask    also asks a yes/no question and writes the answer\n"
    "  keys   also shows the DOS key codes of the keys pressed, until Escape\n"
    "  child  also hands the terminal to a shell that reads one line\n"
    "It reads and writes no file and may run anywhere.\n"
    "Exit codes: 0 done; 254 standard input ended while it waited for a key.\n";

}  // namespace

int main(int argc, char** argv) {
  return zep::ToolMain(argc, argv, zep::Smoke, {"zepsmoke", zep::kToolsVersion, kUsage, zep::RunLock::kNone,
                                                          {.max_operands = 1}});
}
