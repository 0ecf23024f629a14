#include "zepibbs.h"

#include <string>

#include "console/color.h"
#include "console/text.h"
#include "files/file_ops.h"
#include "host/context.h"
#include "ibbs_config.h"
#include "inbound.h"
#include "net_message.h"
#include "outbound.h"
#include "run_checks.h"
#include "status.h"
#include "host/exit.h"
#include <optional>

namespace zep {
namespace {

void Usage(Console& con, bool no_argument) {
  // Byte 254 is the small square of the DOS character set, code page 437.
  const std::string block(1, static_cast<char>(254));
  WriteColorLn(con, "`#\r\nDadiviz Interbbs Utility");
  WriteColorLn(con, "");
  con.Write("\a\a");
  WriteColor(con, no_argument ? "`$" + block + "  `%ERROR: `4  Insuffecient Parameters"
                              : "`$" + block + "  `%ERROR:`4 Invalid Parameters");
  WriteColorLn(con, "");
  WriteColorLn(con, "");
  const std::string pad(29, ' ');
  // The list's element type is deduced, so each entry must be a std::string: a bare literal among
  // them would not compile, hence the explicit wraps.
  for (const std::string& line : {
           "`$" + block + "  `2Usage:  `9ZEPIBBS IN  `2  (Process incoming *.MSG files)",
           "`$" + block + "  `2Usage:  `9ZEPIBBS OUT `2  (Process outgoing *.MSG files, send to",
           pad + "`2  \"To Address\" in IBBS.CFG)",
           "`$" + block + "  `2Usage:  `9ZEPIBBS LIN `2  (Quickly scans ur inzip dir and unzips all",
           std::string("                             `2   ZIPPED files to the infiles dir)"),
           "`$" + block + "`2  Usage:  `9ZEPIBBS HUB `2  (Process outgoing *.MSG files, send to all",
           pad + "`2  \"To Addresses\" in ROUTE.CFG)",
           "`$" + block + "`2  Usage:  `9ZEPIBBS FULL`2  (Runs both inbound and outbound",
           "`$" + block + "`2  Usage:  `9ZEPIBBS READ`2  (Read all *.MSG files, that are in",
           std::string("                             `2   The Netmail Dir)"),
           "`$" + block + "`2  Usage:  `9ZEPIBBS STATUS [days]`2  (Every board's last files, a mark on",
           std::string("                             `2   boards quiet for days (7), what waits)"),
       }) {
    WriteColorLn(con, line);
  }
  WriteColorLn(con, "");
}

// The settings of a run mode that only shows: without IBBS.CFG there is no
// board to show (and none is set up from here, nor a directory made).
IbbsConfig ShownBoard(Context& ctx, const std::string& mode) {
  if (!FileExists(ctx, kIbbsCfg)) {
    throw ProgramExit{.code = 2, .report = "zepibbs " + mode + ": no IBBS.CFG in " + ctx.cwd +
                                           ": run zepibbs from the game directory of a board that is set up"};
  }
  return ParseIbbsConfig(ctx);
}

// Run mode STATUS: shows, changes nothing.
int Status(Context& ctx) {
  const std::optional<int> days = QuietDaysFrom(ctx.args.size() > 1 ? ctx.args[1] : std::string());
  if (!days) {
    throw ProgramExit{.code = 1, .report = "zepibbs STATUS: the days are a number from 1 to " +
                                           std::to_string(kMaxQuietDays) + ", not \"" + ctx.args[1] + "\""};
  }
  const IbbsConfig cfg = ShownBoard(ctx, "STATUS");
  ctx.con.ClrScr();
  ShowLeagueStatus(ctx, cfg, *days);
  return 0;
}

// Run mode READ: shows the stored messages, changes nothing.
int Read(Context& ctx) {
  const IbbsConfig cfg = ShownBoard(ctx, "READ");
  ctx.con.ClrScr();
  CheckRunSettings(ctx, cfg, "READ");
  ListNetmail(ctx, cfg);
  return 0;
}

int ExitCodeOf(SendResult result) {
  switch (result) {
    case SendResult::kNothing:
    case SendResult::kSent:
      return 0;
    case SendResult::kNoName:
      return kExitNoNameLeft;
    case SendResult::kFailed:
      break;
  }
  return kExitNotSent;
}

// Whether what came in was all taken in.
int InboundCode(bool taken_in) { return taken_in ? 0 : kExitNotTakenIn; }

}  // namespace

int Zepibbs(Context& ctx) {
  if (!ctx.args.empty() && UpperAscii(ctx.args[0]) == "STATUS") return Status(ctx);
  if (!ctx.args.empty() && UpperAscii(ctx.args[0]) == "READ") return Read(ctx);
  const IbbsConfig cfg = LoadIbbsConfig(ctx);
  ctx.con.ClrScr();
  const std::string mode = ctx.args.empty() ? std::string() : UpperAscii(ctx.args[0]);
  CheckRunSettings(ctx, cfg, mode);
  if (mode == "IN") {
    const bool scanned = ScanNetmail(ctx, cfg);
    const bool imported = ImportLeagueData(ctx, &cfg, ImportRun::kMail);
    return InboundCode(scanned && imported);
  }
  if (mode == "LIN") {
    const bool unpacked = UnpackArchives(ctx, cfg, true);
    const bool imported = ImportLeagueData(ctx, &cfg, ImportRun::kSysop);
    return InboundCode(unpacked && imported);
  }
  if (mode == "OUT") {
    return ExitCodeOf(SendPacket(ctx, cfg, ArchiveNameFor(cfg.OwnAddress), cfg.ToAddress, true));
  }
  if (mode == "FULL") {
    ReadDataPath(ctx);
    const bool scanned = ScanNetmail(ctx, cfg);
    const bool unpacked = UnpackArchives(ctx, cfg, true);
    const int sent = ExitCodeOf(SendPacket(ctx, cfg, ArchiveNameFor(cfg.OwnAddress), cfg.ToAddress, true));
    // A packet not sent is told first: the league waits for it.
    return sent != 0 ? sent : InboundCode(scanned && unpacked);
  }
  if (mode == "HUB") return ExitCodeOf(SendRoutes(ctx, cfg));
  Usage(ctx.con, ctx.args.empty());
  return 1;
}

}  // namespace zep
