#include "host/context.h"
#include "host/version.h"
#include "lgrank.h"

namespace {

constexpr char kUsage[] =
    "Usage: lgrank [--html FILE] [--site DIR]\n"
    "Ranks the gangsters of every league board listed in site.dat from the\n"
    "boards' data/ghetto<N>.dat files, writes the nine rank files into data/\n"
    "and the top-players bulletin ansi/ibtops.ans.\n"
    "Run it from the game's main directory (the one holding site.dat, data/ and\n"
    "ansi/), after the InterBBS import. It asks nothing.\n"
    "  --html FILE  also writes the bulletin as one HTML page to FILE (for the\n"
    "  --html=FILE  board's web site), replaced in one step at every run.\n"
    "  --site DIR   also writes the league's web site (pages and JSON) into DIR,\n"
    "  --site=DIR   put in place in one step; DIR must be new, empty or a site\n"
    "               of lgrank's.\n"
    "Exit codes: 0 done; 1 an empty name after --html or --site; 2 --html or\n"
    "--site without a name, a --site DIR that is no site of lgrank's, or any\n"
    "other argument (one line on standard error, nothing touched); the system's\n"
    "error number after a one-line run-time error report on standard error.\n";

}  // namespace

int main(int argc, char** argv) {
  return zep::ToolMain(argc, argv, zep::Lgrank, {"lgrank", zep::kToolsVersion, kUsage, zep::RunLock::kGameDirectory,
                                                      {.options = {{"--html", true}, {"--site", true}}}});
}
