// The import of received league data from the subdirectory infiles.
//
// What a board sent lies in infiles/.from-<address> (UnpackArchives puts it
// there), so each file is judged by its sender's role: site.dat, the program
// upgrades and the packs come only from this board's hub (ToAddress; a hub
// takes none of them from its members); users<N>.dat and ghetto<N>.dat from
// the board of site.dat record N or from the hub, which relays every
// board's files. Files in infiles itself have no recorded sender: the
// sysop's LIN takes them, IN leaves them for it. Whatever is refused goes
// into infiles/refused with a line naming the file, the sender and the rule;
// so does a file packed earlier than the one of its name last taken from its
// sender (packed_order.h). A board's files that come before the site.dat
// that lists the board wait for it. The board's own users<N>.dat and
// ghetto<N>.dat, relayed by the hub, are taken only when they are the ones
// it sent last (own_sent.h).
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "console/color.h"
#include "console/keyboard.h"
#include "console/progress.h"
#include "console/text.h"
#include "files/dir_listing.h"
#include "files/dos_file.h"
#include "files/dos_path.h"
#include "files/file_ops.h"
#include "files/file_system.h"
#include "files/record_file.h"
#include "files/runner.h"
#include "host/context.h"
#include "ibbs_config.h"
#include "inbound.h"
#include "records/site_record.h"
#include "own_sent.h"
#include "packed_order.h"
#include "place_received.h"
#include "sender.h"
#include "zepup.h"

namespace zep {
namespace {

// The game's program files an upgrade may replace, with the name shown.
struct UpgradeEntry {
  const char* file;
  const char* shown;
};
constexpr UpgradeEntry kUpgrades[11] = {
    {"zep.exe", "ZEP.EXE"},           {"zep.ovr", "ZEP.OVR"},
    {"zepbank.exe", "ZEPBANK.EXE"},   {"zepbank.ovr", "ZEPBANK.OVR"},
    {"zepbar.exe", "ZEPBAR.EXE"},     {"zepbar.ovr", "ZEPBAR.OVR"},
    {"zephack.exe", "ZEPHACK.EXE"},   {"zephack.ovr", "ZEPHACK.OVR"},
    {"zepstore.exe", "ZEPSTORE.EXE"}, {"zepstore.ovr", "ZEPSTORE.OVR"},
    {"zepcfg.exe", "ZEPCFG.EXE"},
};

// The directories a pack is unpacked into before its files go into place.
constexpr const char* kPackAnsi = ".pack-ansi";
constexpr const char* kPackData = ".pack-data";

std::string Lower(std::string_view s) { return FoldCase(s); }

std::string WithoutSlashOf(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Work files of a pkunzip still under way or killed: not the league's,
// never refused (a later run removes stale ones).
bool IsWorkFile(const std::string& name) { return name.rfind(".pkunzip-", 0) == 0; }

// N of users<N>.dat or ghetto<N>.dat (decimal, as the import names it), or
// -1; prefix is "users" or "ghetto".
int64_t SiteNumberOf(const std::string& lower, std::string_view prefix) {
  if (lower.size() <= prefix.size() + 4 || lower.compare(0, prefix.size(), prefix) != 0 ||
      lower.compare(lower.size() - 4, 4, ".dat") != 0) {
    return -1;
  }
  const std::string digits = lower.substr(prefix.size(), lower.size() - prefix.size() - 4);
  if (digits.size() > 9 || (digits.size() > 1 && digits[0] == '0')) return -1;
  int64_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The files a pack never replaces: the board's own player file and its
// backups, the access password, the board's control file and its league
// settings.
bool ProtectedFromPacks(const std::string& lower) {
  static const std::set<std::string> kNames = {"users.dat", "user.dat", "users.old", "users.$$$",
                                               "pass.dat",  "zep.ctl",  "ibbs.cfg",  "route.cfg"};
  if (kNames.count(lower) != 0) return true;
  // users.001, users.002...: the player-file tools' numbered backups.
  if (lower.size() > 6 && lower.compare(0, 6, "users.") == 0) {
    return std::all_of(lower.begin() + 6, lower.end(), [](char c) { return c >= '0' && c <= '9'; });
  }
  return false;
}

// The name a pack's file goes into place under, judged once and as the copy
// reads it (a DOS path): nullopt for one that would be read as more than a
// file name in the target directory: a '\' or '/', a drive ("C:"), "." or
// "..".
std::optional<std::string> PackFileName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find_first_of("\\/") != std::string::npos) {
    return std::nullopt;
  }
  const bool drive = name.size() >= 2 && name[1] == ':' &&
                     ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  if (drive) return std::nullopt;
  return name;
}

// What one board sent (or what lies in infiles itself, sender unknown).
struct Batch {
  std::string dir;                    // host path with a trailing '/'
  std::optional<std::string> sender;  // nullopt: no recorded sender
  std::map<std::string, std::string> files;  // lower-case name -> name on disk
  std::set<std::string> kept;                // allowed, but not yet in place
  std::vector<std::string> twins;            // names held in several letter cases
  std::map<std::string, int64_t> times;      // lower-case name -> its time (as packed)
};

class Import {
 public:
  Import(Context& ctx, const IbbsConfig* cfg, ImportRun run)
      : ctx_(ctx), con_(ctx.con), run_(run) {
    // A hub sends to itself: it takes no board's site.dat, upgrades or packs.
    if (cfg != nullptr) hub_ = HubOf(*cfg);
    if (cfg != nullptr) own_address_ = cfg->OwnAddress;
  }

  // False when a file that was to be taken could not be put in place.
  bool Run();

 private:
  // " from 66:100/2", or what stands for no sender.
  std::string SenderText(const Batch& b) const {
    return b.sender ? " from " + *b.sender : std::string(" (no recorded sender)");
  }
  // Whether the batch may bring what only the hub sends.
  bool FromHub(const Batch& b) const { return MayBringHubFiles(b.sender, hub_); }
  bool Taken(const Batch& b) const { return b.sender || run_ == ImportRun::kSysop; }
  bool SkipOwnRelay(Batch& b, const std::string& lower);

  void ListBatches();
  void RefuseOlder(Batch& b);
  void Took(const Batch& b, const std::string& lower);
  void CheckTwinsBeforeChanging();
  void Refuse(Batch& b, const std::string& lower, const std::string& rule);
  void MoveIntoRefused(const std::string& from, const std::string& name);
  void BoundRefused();
  bool ImportSite(Batch& b);
  void ImportBoardFiles(Batch& b, const std::vector<SiteRecord>& sites);
  void ImportUpgrades(Batch& b);
  void ImportPacks(Batch& b);
  void PlacePack(Batch& b, const std::string& staged, const std::string& target_dir);
  void RefuseTheRest(Batch& b, size_t site_count);

  Context& ctx_;
  Console& con_;
  ImportRun run_;
  std::optional<std::string> hub_;
  std::string own_address_;
  TakenRecord taken_;
  OwnSentRecord own_sent_;
  std::set<std::string> own_files_;  // this board's users<N>.dat and ghetto<N>.dat
  PlacedDirectories placed_;  // synced once the files are in place
  std::string import_dir_, data_dir_;
  std::vector<Batch> batches_;
  size_t taken_unrecorded_ = 0;
  bool place_failed_ = false;  // a pack's file could not be put in place
  // Whether every file that was to be taken is in place.
  bool AllPlaced() const {
    return !place_failed_ && std::none_of(batches_.begin(), batches_.end(), [](const Batch& b) { return !b.kept.empty(); });
  }
};

void Import::ListBatches() {
  // The hub's files first (its site.dat is the one the other files are
  // judged by), then those without a recorded sender, then every member's.
  Batch flat{import_dir_, std::nullopt, {}, {}, {}, {}};
  std::vector<Batch> from;
  std::vector<std::string> names;
  NamesIn(WithoutSlashOf(import_dir_), &names);
  std::sort(names.begin(), names.end());
  auto collect = [&](Batch& b, const std::vector<std::string>& entries) {
    std::map<std::string, std::vector<std::string>> by_name;
    for (const std::string& name : entries) {
      struct stat st;
      if (Fs().Stat(b.dir + name, &st, false) == 0 && S_ISREG(st.st_mode) && !IsWorkFile(name)) {
        by_name[Lower(name)].push_back(name);
        b.times[Lower(name)] = static_cast<int64_t>(st.st_mtim.tv_sec);
      }
    }
    for (auto& [lower, on_disk] : by_name) {
      if (on_disk.size() == 1) {
        b.files[lower] = on_disk[0];
        continue;
      }
      // One name in several letter cases: which is the board's file is not
      // known, so none is taken.
      b.twins.insert(b.twins.end(), on_disk.begin(), on_disk.end());
    }
  };
  collect(flat, names);
  for (const std::string& name : names) {
    struct stat st;
    const auto sender = SenderOfDir(name);
    if (!sender || Fs().Stat(import_dir_ + name, &st, false) != 0 || !S_ISDIR(st.st_mode)) continue;
    Batch b{import_dir_ + name + "/", sender, {}, {}, {}, {}};
    std::vector<std::string> inner;
    NamesIn(import_dir_ + name, &inner);
    std::sort(inner.begin(), inner.end());
    collect(b, inner);
    from.push_back(std::move(b));
  }
  std::stable_partition(from.begin(), from.end(), [&](const Batch& b) { return IsHub(b.sender, hub_); });
  auto first_member = std::find_if(from.begin(), from.end(), [&](const Batch& b) { return !IsHub(b.sender, hub_); });
  for (auto it = from.begin(); it != first_member; ++it) batches_.push_back(std::move(*it));
  batches_.push_back(std::move(flat));
  for (auto it = first_member; it != from.end(); ++it) batches_.push_back(std::move(*it));
}

// A file packed earlier than the one of its name last taken from its sender
// is never taken (the board never goes back to older data).
void Import::RefuseOlder(Batch& b) {
  if (!b.sender) return;
  const std::vector<std::pair<std::string, std::string>> files(b.files.begin(), b.files.end());
  for (const auto& [lower, name] : files) {
    const auto last = taken_.Last(*b.sender, lower);
    if (last && *last > b.times[lower]) {
      Refuse(b, lower, "it was packed earlier than the " + name + " last taken from that board");
    }
  }
}

void Import::Took(const Batch& b, const std::string& lower) {
  if (!b.sender) return;
  const auto it = b.times.find(lower);
  if (it != b.times.end()) taken_.Took(*b.sender, lower, it->second);
}

// A case twin where the import writes stops it before its first change.
void Import::CheckTwinsBeforeChanging() {
  for (const char* sub : {"infiles", "data"}) {
    const EntryLookup dir = LookUpEntry(ctx_.cwd + "/" + sub);
    if (dir.Twins()) FailCaseTwins(ctx_, "import into", dir.twins);
  }
  // site.dat is read by every import; the other targets count where a
  // file for them came in.
  std::vector<std::string> targets = {ctx_.cwd + "/site.dat"};
  for (const Batch& b : batches_) {
    if (!Taken(b)) continue;
    for (const auto& [lower, name] : b.files) {
      if (SiteNumberOf(lower, "users") >= 0 || SiteNumberOf(lower, "ghetto") >= 0) {
        targets.push_back(data_dir_ + lower);
      }
    }
    for (const UpgradeEntry& u : kUpgrades) {
      if (b.files.count(u.file) && FromHub(b)) targets.push_back(ctx_.cwd + "/" + u.file);
    }
  }
  for (const std::string& target : targets) {
    const EntryLookup found = LookUpEntry(target);
    if (found.Twins()) FailCaseTwins(ctx_, "import", found.twins);
  }
}

void Import::MoveIntoRefused(const std::string& from, const std::string& name) {
  const std::string dir = import_dir_ + std::string(kRefusedDir);
  const std::string to = dir + "/" + name;
  if (!MakeWorkDir(dir) || Fs().Rename(from, to) != 0) {
    WriteColorLn(con_, "`4" + name + " could not be moved into " + DiskName(ctx_, dir) + ": it stays.");
    return;
  }
  ListingRemoved(from.substr(0, from.rfind('/')), from.substr(from.rfind('/') + 1));
  ListingAdded(dir, name);
  SyncDirectoryOf(to, to);
  BoundRefused();
}

// The refused files kept are the newest kRefusedKept.
void Import::BoundRefused() {
  const std::string dir = import_dir_ + std::string(kRefusedDir);
  std::vector<std::string> names;
  if (!NamesIn(dir, &names) || names.size() <= kRefusedKept) return;
  std::vector<std::pair<std::pair<int64_t, int64_t>, std::string>> by_age;
  for (const std::string& name : names) {
    struct stat st;
    if (Fs().Stat(dir + "/" + name, &st, false) == 0 && S_ISREG(st.st_mode)) {
      by_age.push_back({{st.st_mtim.tv_sec, st.st_mtim.tv_nsec}, name});
    }
  }
  std::sort(by_age.begin(), by_age.end());
  for (size_t i = 0; i + kRefusedKept < by_age.size(); ++i) {
    if (Fs().Unlink(dir + "/" + by_age[i].second) == 0) ListingRemoved(dir, by_age[i].second);
  }
}

void Import::Refuse(Batch& b, const std::string& lower, const std::string& rule) {
  const std::string name = b.files[lower];
  WriteColorLn(con_, "`4Refused " + name + SenderText(b) + ": " + rule + ".");
  // The sender goes into the name: what two boards sent under one name is
  // kept apart.
  std::string kept = name;
  if (b.sender) {
    kept = SenderDirName(*b.sender).substr(6) + "_" + name;
  }
  MoveIntoRefused(b.dir + name, kept);
  b.files.erase(lower);
}

bool Import::ImportSite(Batch& b) {
  if (!b.files.count("site.dat") || !Taken(b)) return false;
  if (!FromHub(b)) {
    Refuse(b, "site.dat", "site.dat comes only from the hub");
    return false;
  }
  Took(b, "site.dat");
  taken_.Save(ctx_);
  const bool copied = PlaceReceived(ctx_, b.dir + "site.dat", "site.dat", placed_) == 0;
  if (!copied) b.kept.insert("site.dat");
  return copied;
}

void Import::ImportBoardFiles(Batch& b, const std::vector<SiteRecord>& sites) {
  const std::string& import_dir = b.dir;
  const std::string& data_dir = data_dir_;
  Console& con = con_;
  // Every take is recorded before the first file goes into place.
  for (size_t i = 0; i < sites.size(); ++i) {
    for (const char* prefix : {"users", "ghetto"}) {
      const std::string name = prefix + IntToStr(static_cast<int32_t>(i)) + ".dat";
      if (b.files.count(name) && MayBringBoardFiles(b.sender, hub_, sites[i].NodeNumber())) Took(b, name);
    }
  }
  taken_.Save(ctx_);
  ProgressLine progress(con, "sites", sites.size());  // in place of a pause per file
  for (size_t i = 0; i < sites.size(); ++i) {
    const SiteRecord& rec = sites[i];
    const std::string n = IntToStr(static_cast<int32_t>(i));
    for (const auto& [prefix, line] : {std::pair{"users", "`5Importing `!New Users Data `5from `%"},
                                       std::pair{"ghetto", "`5Importing `!New Ghetto Data `5from `%"}}) {
      const std::string name = std::string(prefix) + n + ".dat";
      if (!b.files.count(name)) continue;
      progress.Lift();
      if (!MayBringBoardFiles(b.sender, hub_, rec.NodeNumber())) {
        Refuse(b, name, name + " comes only from board " + n + " of site.dat or from the hub");
        continue;
      }
      if (SkipOwnRelay(b, name)) continue;
      if (!b.sender) ++taken_unrecorded_;
      WriteColorLn(con, line + rec.BbsName());
      const bool copied = PlaceReceived(ctx_, import_dir + name, data_dir + name, placed_) == 0;
      if (copied) DeleteIfExists(ctx_, import_dir + name);
      if (copied) b.files.erase(name);
      if (!copied) b.kept.insert(name);
    }
    progress.Step();
  }
  progress.Lift();
}

// The board's own file, brought by a sender, is taken only when it is
// the one this board sent last (own_sent.h); any other goes, with a line.
bool Import::SkipOwnRelay(Batch& b, const std::string& lower) {
  if (!b.sender || own_files_.count(lower) == 0) return false;
  const std::string name = b.files.at(lower);
  if (own_sent_.MayTake(lower, b.dir + name)) return false;
  WriteColorLn(con_, "`6Skipped " + name + SenderText(b) + ": it is not the " + lower +
                         " this board sent last; that one comes later.");
  DeleteIfExists(ctx_, b.dir + name);
  b.files.erase(lower);
  return true;
}

void Import::ImportUpgrades(Batch& b) {
  for (const UpgradeEntry& u : kUpgrades) {
    if (b.files.count(u.file) && FromHub(b)) Took(b, u.file);
  }
  taken_.Save(ctx_);
  for (int k = 0; k < 11; ++k) {
    const std::string file = kUpgrades[k].file;
    if (b.files.count(file) && !FromHub(b)) {
      Refuse(b, file, "the game's programs come only from the hub");
    } else if (b.files.count(file)) {
      if (!b.sender) ++taken_unrecorded_;
      WriteColorLn(con_, std::string("`2Upgrading `0") + kUpgrades[k].shown);
      if (PlaceReceived(ctx_, b.dir + file, file, placed_) == 0) {
        DeleteIfExists(ctx_, b.dir + file);
        b.files.erase(file);
      } else {
        b.kept.insert(file);
      }
    }
    if (k == 5 || k == 7 || k == 9) WriteColorLn(con_, "");
  }
}

// A pack's file into place, unless it is one a pack never replaces.
void Import::PlacePack(Batch& b, const std::string& staged, const std::string& target_dir) {
  std::vector<std::string> names;
  NamesIn(staged, &names);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string from = staged + "/" + name;
    struct stat st;
    if (Fs().Stat(from, &st, false) != 0 || !S_ISREG(st.st_mode)) continue;
    const std::optional<std::string> place = PackFileName(name);
    if (!place) {
      WriteColorLn(con_, "`4Refused " + name + " of a pack" + SenderText(b) +
                             ": a pack's file name holds no path, drive or \"..\".");
      MoveIntoRefused(from, name);
      continue;
    }
    const std::string lower = Lower(*place);
    const EntryLookup there = LookUpEntry(target_dir + lower);
    if (ProtectedFromPacks(lower)) {
      WriteColorLn(con_, "`4Refused " + name + " of a pack" + SenderText(b) +
                             ": a pack never replaces the board's own " + name + ".");
      MoveIntoRefused(from, name);
    } else if (there.Twins()) {
      WriteColorLn(con_, "`4" + name + " of a pack is not put in place: " + DiskName(ctx_, there.twins[0]) +
                             " is one of several files of that name in different letter case.");
    } else if (PlaceReceived(ctx_, from, target_dir + *place, placed_) != 0) {
      WriteColorLn(con_, "`4" + name + " of a pack could not be put in place.");
      place_failed_ = true;
    }
  }
  DeleteTree(ctx_, staged);
}

void Import::ImportPacks(Batch& b) {
  const bool ansi_pack = b.files.count("zepansi.frn") != 0;
  const bool data_pack = b.files.count("data.frn") != 0;
  if (!ansi_pack && !data_pack) return;
  if (!FromHub(b)) {
    if (ansi_pack) Refuse(b, "zepansi.frn", "packs come only from the hub");
    if (data_pack) Refuse(b, "data.frn", "packs come only from the hub");
    return;
  }
  if (!b.sender) ++taken_unrecorded_;
  // The packs unpack beside infiles first, so that what they hold is looked
  // at before anything of it is in place.
  const std::string ansi_stage = import_dir_ + kPackAnsi, data_stage = import_dir_ + kPackData;
  for (const std::string& stage : {ansi_stage, data_stage}) {
    DeleteTree(ctx_, stage);
    MakeWorkDir(stage);
  }
  WriteUpgradeScript(ctx_, b.dir, ansi_stage, data_stage);
  RunShellCommand(ctx_, UpgradeScriptCommand(ctx_));
  // A code outside the script's bits (a signal, a shell that did not run)
  // says nothing of which pack unpacked: both are kept.
  const uint16_t code = LastChildExitCode(ctx_);
  const bool unknown = code > (kAnsiPackFailed | kDataPackFailed);
  const bool ansi_ok = !unknown && (code & kAnsiPackFailed) == 0;
  const bool data_ok = !unknown && (code & kDataPackFailed) == 0;
  // What a pack that did not unpack left aside is not put in place, and the
  // pack stays for the next run.
  auto kept = [&](const char* pack, const std::string& stage) {
    DeleteTree(ctx_, stage);
    WriteColorLn(con_, std::string("`4") + pack + " could not be unpacked; it is kept for the next run.");
    b.kept.insert(pack);
  };
  if (ansi_pack && ansi_ok) Took(b, "zepansi.frn");
  if (data_pack && data_ok) Took(b, "data.frn");
  taken_.Save(ctx_);
  if (ansi_pack && !ansi_ok) kept("zepansi.frn", ansi_stage);
  else PlacePack(b, ansi_stage, GameSubdir(ctx_, "ansi"));
  if (data_pack && !data_ok) kept("data.frn", data_stage);
  else PlacePack(b, data_stage, data_dir_);
  // What the packs held is on disk before the packs go.
  placed_.Sync();
  if (ansi_pack && ansi_ok) {
    WriteColorLn(con_, "`2Upgraded your [`%Ansi`2] files.");
    DeleteIfExists(ctx_, b.dir + "zepansi.frn");
    b.files.erase("zepansi.frn");
  }
  if (data_pack && data_ok) {
    WriteColorLn(con_, "`2Upgraded `%One `2or more [`%data`2] files.");
    DeleteIfExists(ctx_, b.dir + "data.frn");
    b.files.erase("data.frn");
  }
}

void Import::RefuseTheRest(Batch& b, size_t site_count) {
  const std::vector<std::pair<std::string, std::string>> rest(b.files.begin(), b.files.end());
  for (const auto& [lower, name] : rest) {
    if (b.kept.count(lower)) continue;  // taken, but not yet in place: next run
    int64_t n = SiteNumberOf(lower, "users");
    if (n < 0) n = SiteNumberOf(lower, "ghetto");
    if (n >= static_cast<int64_t>(site_count)) {
      // The site.dat that adds board n may come later: the file waits.
      WriteColorLn(con_, "`6" + name + SenderText(b) + " waits: site.dat has no board " +
                             IntToStr(static_cast<int32_t>(n)) + " yet.");
    } else {
      Refuse(b, lower, "it is no file of the league");
    }
  }
  // A sender's directory goes once it is empty.
  if (b.sender && b.files.empty()) {
    const std::string dir = WithoutSlashOf(b.dir);
    if (Fs().Rmdir(dir) == 0) ListingRemoved(WithoutSlashOf(import_dir_), dir.substr(dir.rfind('/') + 1));
  }
}

bool Import::Run() {
  con_.ClrScr();
  WriteColorLn(con_, "`2DADIVIZ [`!INTERBBS`2] 1.1 INBOUND UTILITY");
  WriteColorLn(con_, "");
  import_dir_ = GameSubdir(ctx_, "infiles");
  data_dir_ = GameSubdir(ctx_, "data");
  taken_.Load(ctx_);
  ListBatches();
  CheckTwinsBeforeChanging();
  for (Batch& b : batches_) {
    if (!Taken(b)) continue;
    for (const std::string& name : b.twins) {
      WriteColorLn(con_, "`4Refused " + name + SenderText(b) +
                             ": the name is held by files in different letter case.");
      MoveIntoRefused(b.dir + name, b.sender ? SenderDirName(*b.sender).substr(6) + "_" + name : name);
    }
    RefuseOlder(b);
  }

  bool new_site = false;
  for (Batch& b : batches_) {
    if (ImportSite(b)) new_site = true;
  }
  std::vector<SiteRecord> sites;
  if (auto file = DosFile::TryOpen(ctx_, "site.dat", DosFile::Mode::kRead)) {
    RecordFile records(std::move(*file), SiteRecord::kSize);
    SiteRecord rec;
    for (uint32_t i = 0; records.Read(i, rec.span()); ++i) sites.push_back(rec);
  } else {
    placed_.Sync();
    return AllPlaced();  // without site.dat nothing can be judged: everything stays
  }
  std::vector<std::string> node_numbers;
  for (const SiteRecord& rec : sites) node_numbers.push_back(rec.NodeNumber());
  own_files_ = OwnFileNames(own_address_, node_numbers);
  if (!own_files_.empty()) own_sent_.Load(ctx_);
  for (Batch& b : batches_) {
    if (Taken(b)) ImportBoardFiles(b, sites);
  }
  if (new_site) {
    WriteColorLn(con_, "`5Imported a brand `!NEW `5Site.dat");
    WriteColorLn(con_, "");
    for (Batch& b : batches_) {
      if (Taken(b) && FromHub(b) && b.files.count("site.dat") && !b.kept.count("site.dat")) {
        if (!b.sender) ++taken_unrecorded_;
        DeleteIfExists(ctx_, b.dir + "site.dat");
        b.files.erase("site.dat");
      }
    }
  }
  for (Batch& b : batches_) {
    if (Taken(b)) ImportUpgrades(b);
  }
  for (Batch& b : batches_) {
    if (Taken(b)) ImportPacks(b);
  }
  placed_.Sync();
  for (Batch& b : batches_) {
    if (Taken(b)) {
      RefuseTheRest(b, sites.size());
    } else if (!b.files.empty()) {
      WriteColorLn(con_, "`4" + IntToStr(static_cast<int32_t>(b.files.size())) + " file(s) in " +
                             DiskName(ctx_, WithoutSlashOf(b.dir)) +
                             " have no recorded sender: they stay for zepibbs LIN, run by the sysop.");
    }
  }
  if (taken_unrecorded_ > 0) {
    WriteColorLn(con_, "`5Taken without a recorded sender (LIN): " +
                           IntToStr(static_cast<int32_t>(taken_unrecorded_)) + " file(s) of " +
                           DiskName(ctx_, WithoutSlashOf(import_dir_)) + ".");
  }

  con_.ClrScr();
  const std::string centre = "League data imported";
  const std::string stars(centre.size() + 8, '*');
  WriteColorLn(con_, "`%" + stars);
  WriteColorLn(con_, "`%*   `2" + centre + "   `%*");
  WriteColorLn(con_, "`%" + stars);
  return AllPlaced();
}

}  // namespace

bool ImportLeagueData(Context& ctx, const IbbsConfig* cfg, ImportRun run) { return Import(ctx, cfg, run).Run(); }

}  // namespace zep
