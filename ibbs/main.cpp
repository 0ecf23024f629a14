#include <sys/stat.h>

#include "console/text.h"
#include "files/dos_path.h"
#include "host/context.h"
#include "host/version.h"
#include "zepibbs.h"

namespace {

constexpr char kUsage[] =
    "Usage: zepibbs IN | LIN | OUT | FULL | HUB | READ | STATUS [days]\n"
    "The InterBBS exchange of the league through the board's FidoNet mailer:\n"
    "  IN    take in the game's messages and archives, unpack and import them\n"
    "  LIN   unpack the archives already in inzip, then import\n"
    "  OUT   pack outfiles and send it to the To address of IBBS.CFG\n"
    "  FULL  IN without the import, then OUT\n"
    "  HUB   send outfiles to every board of ROUTE.CFG\n"
    "  READ  show the stored messages of the netmail directory\n"
    "  STATUS [days]  every board of site.dat with when its files last came\n"
    "        (a mark after days, 7 if not given) and what waits to go out and\n"
    "        come in; changes no file (exit 2 without IBBS.CFG, 1 bad days)\n"
    "STATUS and READ take no run lock: they run beside another run.\n"
    "Run it from the game's main directory (IBBS.CFG is created when missing).\n"
    "Words after the run mode (but STATUS's days) are not read; an option\n"
    "(a word starting with '-') is refused with exit code 2, nothing touched.\n"
    "Exit codes: 0 when the mode did its job or found nothing to do, 1 after the\n"
    "usage screen; 70 a packet not sent, 54 the day's archive names used up,\n"
    "71 what came not all taken in (the screen says why); the system's error\n"
    "number after a one-line error on standard error: a setting of IBBS.CFG or\n"
    "ROUTE.CFG the mode cannot use (22 not an address or not a full path, 2 no\n"
    "such directory, 20 not a directory; nothing is touched) or a run-time error;\n"
    "2 FULL without dpath.dat.\n";

// STATUS shows and changes nothing; READ lists the stored messages, and
// changes nothing once IBBS.CFG is there (without it, or with an empty one,
// the run would make it).
// Neither waits for a run, nor keeps one waiting.
zep::RunLock LockFor(const std::string& cwd, const std::vector<std::string>& args) {
  const std::string mode = args.empty() ? std::string() : zep::UpperAscii(args.front());
  if (mode == "STATUS") return zep::RunLock::kNone;
  if (mode == "READ") {
    const auto cfg = zep::FindEntry(cwd + "/IBBS.CFG");
    struct stat st {};
    if (cfg && stat(cfg->c_str(), &st) == 0 && st.st_size > 0) return zep::RunLock::kNone;
  }
  return zep::RunLock::kGameDirectory;
}

}  // namespace

int main(int argc, char** argv) {
  return zep::ToolMain(argc, argv, zep::Zepibbs, {"zepibbs", zep::kToolsVersion, kUsage, zep::RunLock::kGameDirectory,
                                                        {.max_operands = zep::kAnyNumber}, LockFor});
}
