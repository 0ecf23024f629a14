#include <malloc.h>

#include "archivers.h"
#include "host/context.h"
#include "host/version.h"

namespace {

constexpr char kUsage[] =
    "Usage: pkzip [-a] [-u] [-e[x|n|f|s|0]] <archive> [<files>...]\n"
    "Packs files (DOS wildcards, *.* when none are named) into a ZIP archive that\n"
    "a DOS board's unzip reads; zepibbs runs it for the outgoing league data.\n"
    "-u adds the files to the archive that is there. Only regular files are\n"
    "packed, never through a link. Runs in any directory; names are taken\n"
    "relative to the current one.\n"
    "Exit codes: 0 done; 1 a file was left out; 3 (-u) the archive there is not\n"
    "a ZIP archive; 12 nothing to pack (an archive there is left as it is); 14\n"
    "the archive could not be written; 16 no archive named; 2 an option it does\n"
    "not take (one line on standard error, nothing touched).\n";

}  // namespace

int main(int argc, char** argv) {
  // The files' buffers (up to 8 MiB each, made and freed on several
  // threads) are mapped and given back when freed, not kept in the
  // threads' heaps: the peak stays what is held at once.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  return zep::ToolMain(argc, argv, zep::Pkzip, {"pkzip", zep::kToolsVersion, kUsage, zep::RunLock::kNone,
                                                    {.max_operands = zep::kAnyNumber,
                                                     .own_option = zep::IsPkzipOption,
                                                     .options_lead = true}});
}
