#include "status.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <optional>
#include <vector>

#include "console/color.h"
#include "console/text.h"
#include "files/dos_file.h"
#include "files/dos_path.h"
#include "files/file_ops.h"
#include "files/file_system.h"
#include "files/record_file.h"
#include "host/ascii_case.h"
#include "host/clock.h"
#include "host/context.h"
#include "ibbs_config.h"
#include "net_message.h"
#include "records/gangster_record.h"
#include "records/player_record.h"
#include "records/site_record.h"
#include "sender.h"

namespace zep {
namespace {

// 64 bits wide, so that the product with a number of days is computed in 64 bits as well.
constexpr int64_t kSecondsPerDay = 86400;

struct FileFacts {
  // The file's modification time, which the report takes as the time of arrival.
  std::time_t arrived = 0;
  uint64_t size = 0;
};

// A regular file's time and size, found as DOS names are found.
std::optional<FileFacts> FactsOf(const Context& ctx, std::string_view dos_name) {
  const std::optional<std::string> path = FindEntry(HostPath(ctx, dos_name));
  struct stat st;
  // The order matters: the path is dereferenced only when an entry was found, and the mode is read
  // only after Stat has filled it in.
  if (!path || Fs().Stat(*path, &st, false) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileFacts{st.st_mtime, static_cast<uint64_t>(st.st_size)};
}

std::string Pad(std::string text, size_t width) {
  // Cutting comes first: with a longer text, width - text.size() would wrap around to a huge
  // count. Bytes are counted, so colour codes in the text use up width too.
  if (text.size() > width) text.resize(width);
  text.append(width - text.size(), ' ');
  return text;
}

std::string PadLeft(const std::string& text, size_t width) {
  // Unlike Pad this does not cut: a number that is too wide pushes the column out rather than lose
  // digits.
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// "12-19 03:00" this year, "12-19-2025" before.
std::string WhenText(std::time_t t, std::time_t now) {
  std::tm tm{}, now_tm{};
  localtime_r(&t, &tm);
  localtime_r(&now, &now_tm);
  char buf[32];
  // The calendar year decides, not the age: on January 1 a file from the day before is already
  // shown with its year. The two forms are 11 and 10 characters long, so both fit the 11 that
  // FileColumn gives them.
  std::strftime(buf, sizeof buf, tm.tm_year == now_tm.tm_year ? "%m-%d %H:%M" : "%m-%d-%Y", &tm);
  return buf;
}

// One board file's column: when it arrived and its record count.
std::string FileColumn(const std::optional<FileFacts>& f, size_t record_size, std::time_t now) {
  // The 2 makes up for the colour code. The 18 is the visible width of the other branch: 11 for
  // the time, 6 for the count and 1 space.
  if (!f) return Pad("`8--", 2 + 18);
  // The division drops an incomplete last record from the count.
  return "`3" + Pad(WhenText(f->arrived, now), 11) + "`%" +
         PadLeft(FormatThousands(static_cast<int64_t>(f->size / record_size)), 6) + " ";
}

std::string Trim(std::string_view s) { return TrimChar(s, ' '); }

// The messages of the netmail directory, each read once.
struct StoredMessage {
  std::string file;  // its name in the netmail directory
  NetMessage msg;
};

std::vector<StoredMessage> ReadNetmail(const Context& ctx, const IbbsConfig& cfg) {
  std::vector<StoredMessage> out;
  // None and a missing directory both give an empty list here; Incoming tests for them again to
  // tell the user which it is.
  if (IsNoPath(cfg.NetmailPath) || !IsDirectory(ctx, cfg.NetmailPath)) return out;
  const std::string dir = PathPrefix(ctx, cfg.NetmailPath);
  for (const std::string& path : ListPattern(ctx, dir + "*.MSG")) {
    struct stat st;
    if (Fs().Stat(path, &st, false) != 0 || !S_ISREG(st.st_mode)) continue;
    // The entry is made first and filled in place, so no NetMessage is copied into the list. The
    // reference holds only until the next emplace_back.
    StoredMessage& m = out.emplace_back();
    m.file = path.substr(path.rfind('/') + 1);
    ReadNetMessage(ctx, path, m.msg);
  }
  return out;
}

// A message this board wrote: from its door, its identification line naming
// this board as the sender.
bool FromThisBoard(const NetMessage& msg, const IbbsConfig& cfg) {
  const std::string* ident = FindMessageLine(msg, "IBBS:");
  return ident != nullptr && ToNameIsDoor(msg.FromName, cfg.DoorName) &&
         SameAddress(GetField(*ident, ' ', 3), cfg.OwnAddress);
}

std::string Bytes(uint64_t n) { return FormatThousands(static_cast<int64_t>(n)) + " bytes"; }

// The regular files of a work directory, by name.
std::vector<std::pair<std::string, FileFacts>> FilesIn(const Context& ctx, const std::string& dir) {
  std::vector<std::pair<std::string, FileFacts>> out;
  // An empty name or the root directory is not listed. The pattern is joined to dir with nothing
  // between, so dir must end in a separator.
  if (dir.empty() || HostPath(ctx, dir) == "/" || !IsDirectory(ctx, dir)) return out;
  for (const std::string& path : ListPattern(ctx, dir + "*.*")) {
    struct stat st;
    if (Fs().Stat(path, &st, false) != 0 || !S_ISREG(st.st_mode)) continue;
    out.emplace_back(path.substr(path.rfind('/') + 1), FileFacts{st.st_mtime, static_cast<uint64_t>(st.st_size)});
  }
  return out;
}

void Heading(Console& con, std::string_view text) {
  WriteColorLn(con, "");
  WriteColorLn(con, std::string("`#") + std::string(text));
}

void Boards(Context& ctx, const IbbsConfig& cfg, int quiet_days, std::time_t now) {
  Console& con = ctx.con;
  WriteColorLn(con, "`2  N " + Pad("Board", 18) + " " + Pad("Address", 13) + " " + Pad("users<N>.dat", 18) +
                        "ghetto<N>.dat");
  int error = 0;
  std::optional<DosFile> f = DosFile::TryOpen(ctx, "site.dat", DosFile::Mode::kRead, &error);
  if (!f) {
    WriteColorLn(con, "`4  No site.dat: this board knows no league yet.");
    return;
  }
  RecordFile sites(std::move(*f), SiteRecord::kSize);
  SiteRecord site;
  int quiet = 0;
  for (uint64_t n = 0; n < sites.Count() && sites.Read(n, site.span()); ++n) {
    const std::string index = std::to_string(n);
    const std::string address = Trim(site.NodeNumber());
    const auto users = FactsOf(ctx, DataFileName("users" + index + ".dat"));
    const auto ghetto = FactsOf(ctx, DataFileName("ghetto" + index + ".dat"));
    std::string mark;
    if (SameAddress(address, cfg.OwnAddress)) {
      mark = "`2 us";
    } else {
      std::time_t last = 0;
      if (users) last = std::max(last, users->arrived);
      if (ghetto) last = std::max(last, ghetto->arrived);
      if (static_cast<int64_t>(now) - static_cast<int64_t>(last) > quiet_days * kSecondsPerDay) {
        mark = "`4*";
        ++quiet;
      }
    }
    WriteColorLn(con, "`9" + PadLeft(index, 3) + " `%" + Pad(StripColorCodes(site.BbsName()), 18) + " `9" +
                          Pad(address, 13) + " " + FileColumn(users, PlayerRecord::kSize, now) +
                          FileColumn(ghetto, GangsterRecord::kSize, now) + mark);
  }
  if (sites.Count() == 0) WriteColorLn(con, "`4  site.dat lists no board.");
  WriteColorLn(con, "`4  * `2nothing came for more than " + std::to_string(quiet_days) + " days (" +
                        std::to_string(quiet) + (quiet == 1 ? " board)" : " boards)"));
}

void Outgoing(Context& ctx, const IbbsConfig& cfg, const std::vector<StoredMessage>& netmail) {
  Console& con = ctx.con;
  Heading(con, "Waiting to go out");
  bool any = false;
  for (const auto& [name, facts] : FilesIn(ctx, cfg.OutzipDir)) {
    any = true;
    // A message names its archive by full host path, so the DOS-style name is resolved to the
    // entry on disk before the exact comparison with Subject.
    const std::string host = FindEntry(HostPath(ctx, cfg.OutzipDir + name)).value_or(std::string());
    std::string state = "`4no message of ours attaches it";
    for (const StoredMessage& m : netmail) {
      if (!FromThisBoard(m.msg, cfg) || !(m.msg.Attribute & kMsgFileAttached)) continue;
      if (m.msg.Subject != host) continue;
      // FromThisBoard has already found this line, so the pointer is not null here.
      const std::string to = GetField(*FindMessageLine(m.msg, "IBBS:"), ' ', 2);
      state = (m.msg.Attribute & kMsgSent) ? "`2" + m.file + " to " + to + ", sent"
                                              : "`%" + m.file + " to " + to + ", not yet sent";
      // The first message that attaches the archive settles its state; later ones are not looked
      // at.
      break;
    }
    WriteColorLn(con, "`9  " + Pad(name, 12) + " `3" + PadLeft(Bytes(facts.size), 15) + "  " + state);
  }
  const auto outfiles = FilesIn(ctx, cfg.OutfilesDir);
  uint64_t total = 0;
  // These files are only summed up, not listed one by one as the archives above are.
  for (const auto& file : outfiles) total += file.second.size;
  if (!outfiles.empty()) {
    any = true;
    WriteColorLn(con, "`%  " + std::to_string(outfiles.size()) + (outfiles.size() == 1 ? " file" : " files") +
                          " `2in the outgoing directory, `3" + Bytes(total) + "`2, for the next OUT or HUB");
  }
  if (!any) WriteColorLn(con, "`2  nothing");
}

void Incoming(Context& ctx, const IbbsConfig& cfg, const std::vector<StoredMessage>& netmail) {
  Console& con = ctx.con;
  Heading(con, "Waiting to come in");
  bool any = false;
  // These lines only explain why no messages follow: netmail is empty in both cases, and the inzip
  // directory is still listed below.
  if (IsNoPath(cfg.NetmailPath)) {
    WriteColorLn(con, "`2  no mailer (the netmail setting is None)");
  } else if (!IsDirectory(ctx, cfg.NetmailPath)) {
    WriteColorLn(con, "`4  the netmail directory " + cfg.NetmailPath + " is not there");
  }
  const bool received_dir = !IsNoPath(cfg.IncomingPath) && IsDirectory(ctx, cfg.IncomingPath);
  const std::string incoming = PathPrefix(ctx, cfg.IncomingPath);
  for (const StoredMessage& m : netmail) {
    if (!IsGameMessageFor(m.msg, cfg)) continue;
    any = true;
    // The dereference relies on IsGameMessageFor accepting only messages that have an IBBS: line.
    const std::string sender = GetField(*FindMessageLine(m.msg, "IBBS:"), ' ', 3);
    // Subject may hold a path from the sender's system, with either kind of slash. Only the name
    // after the last one is kept and looked for in this board's own incoming directory:
    // C:\OUT\A.ZIP becomes A.ZIP.
    const size_t sep = m.msg.Subject.find_last_of("\\/");
    const std::string file = sep == std::string::npos ? m.msg.Subject : m.msg.Subject.substr(sep + 1);
    // A Subject that is empty or ends in a slash leaves no name and counts as not received.
    const bool there = received_dir && !file.empty() && FactsOf(ctx, incoming + file).has_value();
    WriteColorLn(con, "`9  " + Pad(m.file, 12) + " `2from `9" + Pad(sender, 14) + " `%" + Pad(file, 14) +
                          (there ? "`2 received, to take in" : "`4 its file not received yet"));
  }
  for (const auto& [name, facts] : FilesIn(ctx, cfg.InzipDir)) {
    any = true;
    WriteColorLn(con, "`9  " + Pad(name, 12) + " `3" + PadLeft(Bytes(facts.size), 15) +
                          "  `%in inzip, to unpack");
  }
  if (!any) WriteColorLn(con, "`2  nothing");
}

}  // namespace

std::optional<int> QuietDaysFrom(std::string_view word) {
  if (word.empty()) return kDefaultQuietDays;
  // At most four digits, so stoi below can neither fail nor overflow. Signs and spaces are
  // refused: "-5" gives nullopt, while "0030" passes as 30.
  if (word.size() > 4 || !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const int days = std::stoi(std::string(word));
  // "0" passes the digit test and is refused here.
  if (days < 1 || days > kMaxQuietDays) return std::nullopt;
  return days;
}

void ShowLeagueStatus(Context& ctx, const IbbsConfig& cfg, int quiet_days) {
  Console& con = ctx.con;
  // One reading of the clock serves the heading, the year test in WhenText and the quiet test, so
  // the whole report refers to the same moment.
  const std::time_t now = ctx.clock.Now();
  std::tm tm{};
  localtime_r(&now, &tm);
  char when[32];
  std::strftime(when, sizeof when, "%m-%d-%Y %H:%M", &tm);
  WriteColorLn(con, "`2[`#Dadiviz`2] `@League status `2of `%" + cfg.OwnAddress + " `2(" + cfg.DoorName + "), " +
                        when);
  WriteColorLn(con, "");
  Boards(ctx, cfg, quiet_days, now);
  const std::vector<StoredMessage> netmail = ReadNetmail(ctx, cfg);
  Outgoing(ctx, cfg, netmail);
  Incoming(ctx, cfg, netmail);
}

}  // namespace zep
