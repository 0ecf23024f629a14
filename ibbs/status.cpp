#include "status.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <ctime>
#include <optional>
#include <set>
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
#include "arrival_config.h"
#include "ibbs_config.h"
#include "inbound.h"
#include "net_address.h"
#include "net_message.h"
#include "records/gangster_record.h"
#include "records/player_record.h"
#include "records/site_record.h"
#include "sender.h"

namespace zep {
namespace {

constexpr int64_t kSecondsPerDay = 86400;

struct FileFacts {
  std::time_t arrived = 0;
  uint64_t size = 0;
};

// A regular file's time and size, found as DOS names are found.
std::optional<FileFacts> FactsOf(const Context& ctx, std::string_view dos_name) {
  const std::optional<std::string> path = FindEntry(HostPath(ctx, dos_name));
  struct stat st;
  if (!path || Fs().Stat(*path, &st, false) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileFacts{st.st_mtime, static_cast<uint64_t>(st.st_size)};
}

std::string Pad(std::string text, size_t width) {
  if (text.size() > width) text.resize(width);
  text.append(width - text.size(), ' ');
  return text;
}

std::string PadLeft(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// "12-19 03:00" this year, "12-19-2025" before.
std::string WhenText(std::time_t t, std::time_t now) {
  std::tm tm{}, now_tm{};
  localtime_r(&t, &tm);
  localtime_r(&now, &now_tm);
  char buf[32];
  std::strftime(buf, sizeof buf, tm.tm_year == now_tm.tm_year ? "%m-%d %H:%M" : "%m-%d-%Y", &tm);
  return buf;
}

// One board file's column: when it arrived and its record count.
std::string FileColumn(const std::optional<FileFacts>& f, size_t record_size, std::time_t now) {
  if (!f) return Pad("`8--", 2 + 18);
  return "`3" + Pad(WhenText(f->arrived, now), 11) + "`%" +
         PadLeft(FormatThousands(static_cast<int64_t>(f->size / record_size)), 6) + " ";
}

std::string Trim(std::string_view s) { return TrimChar(s, ' '); }

// The messages of the netmail directory, each read once.
struct StoredMessage {
  std::string file;  // its name in the netmail directory
  std::time_t changed = 0;  // when it was last written (a tosser marking it Sent writes it)
  NetMessage msg;
};

std::vector<StoredMessage> ReadNetmail(const Context& ctx, const IbbsConfig& cfg) {
  std::vector<StoredMessage> out;
  if (IsNoPath(cfg.NetmailPath) || !IsDirectory(ctx, cfg.NetmailPath)) return out;
  const std::string dir = PathPrefix(ctx, cfg.NetmailPath);
  for (const std::string& path : ListPattern(ctx, dir + "*.MSG")) {
    struct stat st;
    if (Fs().Stat(path, &st, false) != 0 || !S_ISREG(st.st_mode)) continue;
    StoredMessage& m = out.emplace_back();
    m.file = path.substr(path.rfind('/') + 1);
    m.changed = st.st_mtime;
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

// "5 min", "3 h", "2 d": how long ago t was.
std::string Age(std::time_t t, std::time_t now) {
  const int64_t secs = std::max<int64_t>(0, static_cast<int64_t>(now) - static_cast<int64_t>(t));
  if (secs < 3600) return std::to_string(secs / 60) + " min";
  if (secs < kSecondsPerDay) return std::to_string(secs / 3600) + " h";
  return std::to_string(secs / kSecondsPerDay) + " d";
}

// Kept archives are listed one a line up to this many; more are one line.
constexpr size_t kKeptListed = 3;

// What became of one outgoing archive: the message of ours that attaches
// it, if any.
const StoredMessage* AttachedBy(const std::vector<StoredMessage>& netmail, const IbbsConfig& cfg,
                                const std::string& host) {
  for (const StoredMessage& m : netmail) {
    if (FromThisBoard(m.msg, cfg) && (m.msg.Attribute & kMsgFileAttached) && m.msg.Subject == host) return &m;
  }
  return nullptr;
}

void Outgoing(Context& ctx, const IbbsConfig& cfg, const std::vector<StoredMessage>& netmail, std::time_t now) {
  Console& con = ctx.con;
  Heading(con, "Waiting to go out");
  bool any = false;
  std::vector<std::pair<std::string, FileFacts>> kept;
  for (const auto& [name, facts] : FilesIn(ctx, cfg.OutzipDir)) {
    any = true;
    const std::string host = FindEntry(HostPath(ctx, cfg.OutzipDir + name)).value_or(std::string());
    const StoredMessage* m = AttachedBy(netmail, cfg, host);
    if (m == nullptr) {
      kept.emplace_back(name, facts);
      continue;
    }
    const std::string to = GetField(*FindMessageLine(m->msg, "IBBS:"), ' ', 2);
    const std::string state =
        (m->msg.Attribute & kMsgSent)
            ? "`2Sent by the tosser " + Age(m->changed, now) + " ago: " + m->file + " to " + to
            : "`%waits for the tosser " + Age(facts.arrived, now) + ": " + m->file + " to " + to;
    WriteColorLn(con, "`9  " + Pad(name, 12) + " `3" + PadLeft(Bytes(facts.size), 15) + "  " + state);
  }
  if (kept.size() <= kKeptListed) {
    for (const auto& [name, facts] : kept) {
      WriteColorLn(con, "`9  " + Pad(name, 12) + " `3" + PadLeft(Bytes(facts.size), 15) + "  `2kept from before, " +
                            Age(facts.arrived, now) + " old (no message)");
    }
  } else {
    std::time_t newest = 0, oldest = now;
    uint64_t total = 0;
    for (const auto& k : kept) {
      newest = std::max(newest, k.second.arrived);
      oldest = std::min(oldest, k.second.arrived);
      total += k.second.size;
    }
    WriteColorLn(con, "`9  " + std::to_string(kept.size()) + " archives `3" + Bytes(total) +
                          "  `2kept from before, " + Age(newest, now) + " to " + Age(oldest, now) +
                          " old (no message)");
  }
  const auto outfiles = FilesIn(ctx, cfg.OutfilesDir);
  uint64_t total = 0;
  for (const auto& file : outfiles) total += file.second.size;
  if (!outfiles.empty()) {
    any = true;
    WriteColorLn(con, "`%  " + std::to_string(outfiles.size()) + (outfiles.size() == 1 ? " file" : " files") +
                          " `2in the outgoing directory, `3" + Bytes(total) + "`2, for the next OUT or HUB");
  }
  if (!any) WriteColorLn(con, "`2  nothing");
}

// A name a tosser takes from the mailer's inbound: a packet (*.pkt) or a
// day's bundle of packets (*.su0 to *.sa9, the last character any letter or
// digit), in any letter case.
bool IsMailBundle(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string ext = UpperAscii(name.substr(dot + 1));
  if (ext == "PKT") return true;
  if (ext.size() != 3 || !std::isalnum(static_cast<unsigned char>(ext[2]))) return false;
  for (const char* day : {"SU", "MO", "TU", "WE", "TH", "FR", "SA"}) {
    if (ext.compare(0, 2, day) == 0) return true;
  }
  return false;
}

// The mail of one of the mailer's inbound directories that the tosser has
// not taken yet, as one line.
void UntossedMail(Context& ctx, const std::string& dir, std::time_t now, bool* any) {
  if (IsNoPath(dir) || !IsDirectory(ctx, dir)) return;
  size_t count = 0;
  std::time_t oldest = now;
  for (const auto& [name, facts] : FilesIn(ctx, PathPrefix(ctx, dir))) {
    if (!IsMailBundle(name)) continue;
    ++count;
    oldest = std::min(oldest, facts.arrived);
  }
  if (count == 0) return;
  *any = true;
  WriteColorLn(ctx.con, "`4  " + std::to_string(count) + (count == 1 ? " mail packet" : " mail packets") +
                            " not yet tossed (the oldest " + Age(oldest, now) + ") in " + dir);
}

// How many boards site.dat lists; nullopt without one.
std::optional<uint64_t> SiteCount(const Context& ctx) {
  int error = 0;
  std::optional<DosFile> f = DosFile::TryOpen(ctx, "site.dat", DosFile::Mode::kRead, &error);
  if (!f) return std::nullopt;
  return RecordFile(std::move(*f), SiteRecord::kSize).Count();
}

// Why a file a board sent still waits in infiles: users<N>.dat and
// ghetto<N>.dat wait for a site.dat that lists board N; the rest for IN.
std::string WhyWaiting(const std::string& name, const std::optional<uint64_t>& sites) {
  const std::string lower = FoldCase(name);
  for (const std::string prefix : {"users", "ghetto"}) {
    if (lower.size() <= prefix.size() + 4 || lower.compare(0, prefix.size(), prefix) != 0 ||
        lower.compare(lower.size() - 4, 4, ".dat") != 0) {
      continue;
    }
    const std::string digits = lower.substr(prefix.size(), lower.size() - prefix.size() - 4);
    if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    if (!sites) return "`4waits for a site.dat";
    if (std::stoull(digits) >= *sites) return "`4waits for a site.dat listing board " + digits;
  }
  return sites ? "`%to import by the next IN" : "`4waits for a site.dat";
}

// The sender directories (.from-<address>) of a work directory: the host
// path's prefix for each, with the address.
std::vector<std::pair<std::string, std::string>> SenderDirs(const Context& ctx, const std::string& dir) {
  std::vector<std::pair<std::string, std::string>> out;
  if (dir.empty() || HostPath(ctx, dir) == "/" || !IsDirectory(ctx, dir)) return out;
  for (const std::string& path : ListPattern(ctx, dir + "*.*")) {
    struct stat st;
    const std::string name = path.substr(path.rfind('/') + 1);
    const auto sender = SenderOfDir(name);
    if (sender && Fs().Stat(path, &st, false) == 0 && S_ISDIR(st.st_mode)) out.emplace_back(path + "/", *sender);
  }
  return out;
}

// What was unpacked and not yet imported, and why it waits.
void WaitingInfiles(Context& ctx, const IbbsConfig& cfg, bool* any) {
  Console& con = ctx.con;
  const std::optional<uint64_t> sites = SiteCount(ctx);
  bool headed = false;
  auto head = [&] {
    if (!headed) WriteColorLn(con, "`2  In infiles:");
    headed = *any = true;
  };
  for (const auto& [name, facts] : FilesIn(ctx, cfg.InfilesDir)) {
    head();
    WriteColorLn(con, "`9    " + Pad(name, 14) + " `2no recorded sender: `%for zepibbs LIN");
  }
  for (const auto& [dir, sender] : SenderDirs(ctx, cfg.InfilesDir)) {
    for (const auto& [name, facts] : FilesIn(ctx, dir)) {
      head();
      WriteColorLn(con, "`9    " + Pad(name, 14) + " `2from `9" + Pad(sender, 14) + " " + WhyWaiting(name, sites));
    }
  }
  const size_t refused = FilesIn(ctx, cfg.InfilesDir + std::string(kRefusedDir) + "/").size();
  if (refused > 0) {
    WriteColorLn(con, "`2  " + std::to_string(refused) + (refused == 1 ? " file" : " files") +
                          " refused by the import, kept in infiles/" + std::string(kRefusedDir));
  }
}

// The archives of inzip: one a sender's, not unpacked yet; one put there by
// hand.
void WaitingInzip(Context& ctx, const IbbsConfig& cfg, bool* any) {
  Console& con = ctx.con;
  for (const auto& [name, facts] : FilesIn(ctx, cfg.InzipDir)) {
    *any = true;
    WriteColorLn(con, "`9  " + Pad(name, 12) + " `3" + PadLeft(Bytes(facts.size), 15) +
                          "  `%in inzip by hand: for the next IN or LIN");
  }
  for (const auto& [dir, sender] : SenderDirs(ctx, cfg.InzipDir)) {
    for (const auto& [name, facts] : FilesIn(ctx, dir)) {
      *any = true;
      WriteColorLn(con, "`9  " + Pad(name, 12) + " `3" + PadLeft(Bytes(facts.size), 15) + "  `%in inzip from " +
                            sender + ", not unpacked yet");
    }
  }
}

void Incoming(Context& ctx, const IbbsConfig& cfg, const std::vector<StoredMessage>& netmail, std::time_t now) {
  Console& con = ctx.con;
  Heading(con, "Waiting to come in");
  bool any = false;
  if (IsNoPath(cfg.NetmailPath)) {
    WriteColorLn(con, "`2  no mailer (the netmail setting is None)");
  } else if (!IsDirectory(ctx, cfg.NetmailPath)) {
    WriteColorLn(con, "`4  the netmail directory " + cfg.NetmailPath + " is not there");
  }
  // The mailer's directory of received files and each link's arrival
  // directory, each once.
  const std::vector<ArrivalDir> arrival = LoadArrivalDirs(ctx);
  std::set<std::string> looked;
  auto look = [&](const std::string& dir) {
    if (!IsNoPath(dir) && looked.insert(HostPath(ctx, PathPrefix(ctx, dir))).second) {
      UntossedMail(ctx, dir, now, &any);
    }
  };
  look(cfg.IncomingPath);
  for (const ArrivalDir& a : arrival) look(a.dir);
  for (const StoredMessage& m : netmail) {
    if (!IsGameMessageFor(m.msg, cfg)) continue;
    any = true;
    const std::string sender = GetField(*FindMessageLine(m.msg, "IBBS:"), ' ', 3);
    const size_t sep = m.msg.Subject.find_last_of("\\/");
    const std::string file = sep == std::string::npos ? m.msg.Subject : m.msg.Subject.substr(sep + 1);
    // Its archive comes into the sender's arrival directory, where there is
    // one, else into the mailer's directory of received files.
    const auto from = ParseNetAddress(sender);
    const ArrivalDir* own = from ? ArrivalDirOf(arrival, *from) : nullptr;
    const std::string& received = own != nullptr ? own->dir : cfg.IncomingPath;
    const bool there = !IsNoPath(received) && IsDirectory(ctx, received) && !file.empty() &&
                       FactsOf(ctx, PathPrefix(ctx, received) + file).has_value();
    WriteColorLn(con, "`9  " + Pad(m.file, 12) + " `2from `9" + Pad(sender, 14) + " `%" + Pad(file, 14) +
                          (there ? "`2 received, to take in" : "`4 its file not received yet"));
  }
  WaitingInzip(ctx, cfg, &any);
  WaitingInfiles(ctx, cfg, &any);
  if (!any) WriteColorLn(con, "`2  nothing");
}

}  // namespace

std::optional<int> QuietDaysFrom(std::string_view word) {
  if (word.empty()) return kDefaultQuietDays;
  if (word.size() > 4 || !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const int days = std::stoi(std::string(word));
  if (days < 1 || days > kMaxQuietDays) return std::nullopt;
  return days;
}

void ShowLeagueStatus(Context& ctx, const IbbsConfig& cfg, int quiet_days) {
  Console& con = ctx.con;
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
  Outgoing(ctx, cfg, netmail, now);
  Incoming(ctx, cfg, netmail, now);
}

}  // namespace zep
