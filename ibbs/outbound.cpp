#include "outbound.h"

#include <sys/stat.h>

#include <cerrno>

#include "console/color.h"
#include "console/keyboard.h"
#include "console/text.h"
#include "files/dir_listing.h"
#include "files/dos_path.h"
#include "files/file_system.h"
#include "files/file_ops.h"
#include "files/runner.h"
#include "files/text_file.h"
#include "host/context.h"
#include "host/exit.h"
#include "ibbs_config.h"
#include "inbound.h"
#include "net_address.h"
#include "net_message.h"
#include "run_checks.h"

namespace zep {
namespace {

const std::string kBlock(1, static_cast<char>(254));
constexpr size_t kSubjectMax = 71;
constexpr size_t kMaxRouteLines = 100000;

void OutboundBanner(Console& con) {
  WriteColorLn(con, "`2[`#" + std::string(kShortName) + "`2] Running `6IBBS `2outbound`9");
}

// The outgoing directory may be packed and emptied: not empty, not a root.
bool UsableOutfiles(const Context& ctx, const std::string& dir) {
  const std::string clean = CleanPath(TrimRightChar(dir, '/'));
  if (clean.empty() || (clean.size() == 2 && clean[1] == ':')) return false;
  return HostPath(ctx, dir) != "/";
}

// Everything in the directory is deleted; the directory itself stays, with
// its owner and mode (a run as root must not leave the game a directory it
// cannot write into), a link to it included. Links inside are removed, never
// followed. A missing one is made.
void EmptyDir(Context& ctx, const std::string& dir) {
  const auto found = FindEntry(HostPath(ctx, dir));
  struct stat st;
  if (!found || Fs().Stat(*found, &st, true) != 0 || !S_ISDIR(st.st_mode)) {
    DeleteTree(ctx, dir);
    MakeDirChain(ctx, dir);
    return;
  }
  std::vector<std::string> names;
  NamesIn(*found, &names);
  for (const std::string& name : names) {
    const std::string path = *found + "/" + name;
    if (Fs().Stat(path, &st, false) != 0) continue;  // gone meanwhile
    if (S_ISDIR(st.st_mode)) {
      DeleteTree(ctx, path);
    } else if (Fs().Unlink(path) != 0 && errno != ENOENT) {
      FailIo("delete", DiskName(ctx, path), errno);
    }
  }
  ForgetDirectoryListings();
}

// An archive base name as a route gives it: 1 to 8 characters that a DOS
// file name may hold, no extension, no path, nothing an archiver's argument
// string would read as a quote, a wildcard or a separator.
bool UsableArchiveName(std::string_view name) {
  if (name.empty() || name.size() > 8) return false;
  for (char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b == 0x7f || std::string_view(" \"*+,./:;<=>?[\\]|").find(c) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

void Refuse(Console& con, const std::string& why) { WriteColorLn(con, "`4" + why); }

}  // namespace

std::string ArchiveNameFor(std::string_view address) {
  std::string out;
  for (char c : address) {
    if (c != ':' && c != '/' && c != '.') out += c;
  }
  return out.substr(0, 8);
}

bool SendPacket(Context& ctx, const IbbsConfig& cfg, std::string_view name,
                std::string_view receiver, bool empty_after) {
  Console& con = ctx.con;
  con.ClrScr();
  OutboundBanner(con);
  WriteColorLn(con, "");
  WriteColorLn(con, "");
  WriteColorLn(con, "`9Sending`% " + UpperCaseCp437(name) + ".ZIP `9to`$ " + std::string(receiver));
  WriteColorLn(con, "");
  WriteColorLn(con, "");

  // What cannot be sent is not packed: the outgoing files stay.
  const auto dest = ParseNetAddress(receiver);
  const auto orig = ParseNetAddress(cfg.OwnAddress);
  if (!dest || !orig) {
    Refuse(con, "Address " + QuotedValue(dest ? cfg.OwnAddress : receiver) +
                    " is not zone:net/node: nothing sent.");
    return false;
  }
  if (!UsableArchiveName(name)) {
    Refuse(con, "No usable archive name for " + std::string(receiver) + ": nothing sent.");
    return false;
  }
  if (!UsableOutfiles(ctx, cfg.OutfilesDir)) {
    Refuse(con, "The outgoing directory in IBBS.CFG is empty or a root: nothing sent.");
    return false;
  }
  if (cfg.NetmailPath.empty() || IsNoPath(cfg.NetmailPath)) {
    Refuse(con, "No netmail path in IBBS.CFG: nothing sent.");
    return false;
  }

  const std::string base = cfg.OutzipDir + std::string(name);
  // Each path reaches PKZIP whole, blanks and all; the pattern goes inside
  // the quotes of the directory.
  std::string outfiles_arg = ArchiverArg(ctx, cfg.OutfilesDir);
  outfiles_arg.insert(outfiles_arg.size() - 1, "*.*");
  const std::string program = ArchiverName(ctx, "PKZIP.EXE");
  const uint16_t result = RunDirect(ctx, program.empty() ? "PKZIP.EXE" : program,
                                    "-EX " + ArchiverArg(ctx, base) + " " + outfiles_arg);
  bool packed = false;
  if (result != 0) {
    con.Write("\a\a");
    WriteColorLn(con, kBlock + "  ERROR:  Errorcode:= " + IntToStr(result));
    PauseMs(ctx.clock, 2500);
  } else if (const uint16_t code = LastChildExitCode(ctx); code != 0) {
    Refuse(con, "PKZIP ended with error code " + IntToStr(code) + ": the outgoing files stay.");
  } else {
    packed = true;
  }

  const std::string archive_host = HostPath(ctx, base + ".ZIP");
  const auto archive = FindEntry(archive_host);
  struct stat st;
  if (!archive || stat(archive->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    con.WriteLn(UpperCaseCp437(archive_host) + " doesn't exist!");
    return packed;
  }
  if (!packed) {
    // An archive left from an earlier run is not sent a second time.
    Refuse(con, UpperCaseCp437(*archive) + " is not this run's: no message written.");
    return false;
  }
  if (archive->size() > kSubjectMax) {
    Refuse(con, UpperCaseCp437(*archive) + " is longer than a message subject holds (71): " +
                    "no message written.");
    return false;
  }

  NetMessage msg;
  msg.FromName = cfg.DoorName.substr(0, 35);
  msg.ToName = msg.FromName;
  msg.Subject = *archive;  // as on disk: the mailer opens it by this name
  msg.DateTime = MessageDateTime(ctx.clock);
  msg.DestNode = dest->node;
  msg.DestNet = dest->net;
  msg.OrigNode = orig->node;
  msg.OrigNet = orig->net;
  msg.Cost = 11;
  msg.Attribute = kMsgPrivate | kMsgCrash | kMsgFileAttached | kMsgKillSent | kMsgLocal;
  msg.LineCount = 4;
  const std::string to(receiver);
  msg.Line(1) = "\x01" "IBBS: " + to + " " + cfg.OwnAddress + " \n\r";
  msg.Line(2) = "\x01" "INTL " + to + " " + cfg.OwnAddress + " \n\r";
  msg.Line(3) = "\x01" "FLAGS DIR KFS\n\r";
  msg.Line(4) = "\x01" "TID: IBBS / " + cfg.DoorName + "\n\r";
  const std::string netmail = PathPrefix(ctx, cfg.NetmailPath);
  const std::string file = IntToStr(NextMessageNumber(ctx, netmail)) + ".msg";
  // The numbers end at the largest a message name holds: the next one is
  // never written over a message that is there.
  if (EntryExists(ctx, netmail + file)) {
    Refuse(con, "No free message number (" + file + " is there): no message written.");
    return false;
  }
  WriteNetMessage(ctx, netmail + file, msg);
  if (empty_after) EmptyDir(ctx, cfg.OutfilesDir);
  return true;
}

std::optional<std::vector<Route>> ReadRoutes(const Context& ctx) {
  if (!FileExists(ctx, "ROUTE.CFG")) return std::nullopt;
  std::vector<Route> routes;
  int number = 0;
  for (const std::string& line : ReadTextLines(ctx, "ROUTE.CFG", kMaxRouteLines)) {
    ++number;
    if (line.empty() || line[0] == ';') continue;
    routes.push_back(Route{GetField(line, ';', 1), GetField(line, ';', 2), number});
  }
  return routes;
}

void SendRoutes(Context& ctx, const IbbsConfig& cfg) {
  Console& con = ctx.con;
  const auto routes = ReadRoutes(ctx);
  if (!routes) {
    con.Write("\a\a");
    con.WriteLn(kBlock + "  ERROR:  ROUTE.CFG Does NOT exist!");
    PauseMs(ctx.clock, 2500);
    return;
  }
  // Every route is checked before the first is packed.
  for (const Route& route : *routes) {
    const std::string where = "ROUTE.CFG line " + std::to_string(route.line) + ": ";
    if (!ParseNetAddress(route.address)) {
      FailSetting(kExitBadSetting, where + QuotedValue(route.address) +
                                       " is not a net address (zone:net/node or zone:net/node.point, "
                                       "numbers 0 to 32767); nothing sent");
    }
    if (!UsableArchiveName(route.name)) {
      FailSetting(kExitBadSetting, where + "archive name " + QuotedValue(route.name) +
                                       " is not 1 to 8 characters of a file name (no extension, path or wildcard); "
                                       "nothing sent");
    }
  }
  bool all_packed = !routes->empty();  // no route: nothing was sent, nothing is emptied
  for (const Route& route : *routes) {
    all_packed = SendPacket(ctx, cfg, route.name, route.address, false) && all_packed;
  }
  if (all_packed && UsableOutfiles(ctx, cfg.OutfilesDir)) EmptyDir(ctx, cfg.OutfilesDir);
}

}  // namespace zep
