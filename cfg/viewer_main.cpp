#include "host/context.h"
#include "host/version.h"
#include "viewer.h"

namespace {

constexpr char kUsage[] =
    "Usage: viewer <file>\n"
    "Shows a text file (code page 437) a screen at a time: Up/Down a line,\n"
    "PgUp/PgDn a screen, Home/End the top and the bottom, Esc or Q ends. zepcfg\n"
    "runs it with the sysop documentation. Runs in any directory.\n"
    "Exit codes: 0 done; 1 no file named, or it cannot be opened; 2 an option or\n"
    "a second file (one line on standard error).\n";

}  // namespace

int main(int argc, char** argv) {
  return zep::ToolMain(argc, argv, zep::Viewer, {"viewer", zep::kToolsVersion, kUsage, zep::RunLock::kNone, {.max_operands = 1}});
}
