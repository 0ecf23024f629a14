#include "host/context.h"
#include "host/version.h"
#include "lgrank.h"

namespace {

constexpr char kUsage[] =
    "Usage: lgrank [--html FILE]\n"
    "Ranks the gangsters of every league board listed in site.dat from the\n"
    "boards' data/ghetto<N>.dat files, writes the nine rank files into data/\n"
    "and the top-players bulletin ansi/ibtops.ans.\n"
    "Run it from the game's main directory (the one holding site.dat, data/ and\n"
    "ansi/), after the InterBBS import. It asks nothing.\n"
    "  --html FILE  also writes the bulletin as one HTML page to FILE (for the\n"
    "  --html=FILE  board's web site), replaced in one step at every run.\n"
    "Exit codes: 0 done; 1 an empty file name after --html; 2 --html without a\n"
    "file name or any other argument (one line on standard error, nothing\n"
    "touched); the system's error number after a one-line run-time error report\n"
    "on standard error.\n";

}  // namespace

int main(int argc, char** argv) {
  return zep::ToolMain(argc, argv, zep::Lgrank, {"lgrank", zep::kToolsVersion, kUsage, zep::RunLock::kGameDirectory,
                                                      {.options = {{"--html", true}}}});
}
