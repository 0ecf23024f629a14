#include "archivers.h"
#include "host/context.h"
#include "host/version.h"

namespace {

constexpr char kUsage[] =
    "Usage: pkunzip [-e] [-o] [-t] <archive> [<directory>]\n"
    "Unpacks a ZIP archive from another board into a directory (the current one\n"
    "when none is named); every entry is written under its bare file name only,\n"
    "never as a link, device or directory. zepibbs runs it for incoming league\n"
    "data. Runs in any directory.\n"
    "Exit codes: 0 done; 1 an entry was refused; 3 not a ZIP archive or damaged;\n"
    "9 no such archive; 10 no archive named; 11 the directory does not exist;\n"
    "50 a file could not be written; 2 an option it does not take or a third\n"
    "name (one line on standard error, nothing touched).\n";

}  // namespace

int main(int argc, char** argv) {
  return zep::ToolMain(argc, argv, zep::Pkunzip, {"pkunzip", zep::kToolsVersion, kUsage, zep::RunLock::kNone,
                              {.max_operands = 2, .own_option = zep::IsPkunzipOption, .options_lead = true}});
}
