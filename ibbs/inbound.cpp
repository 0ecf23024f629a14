#include "inbound.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <vector>

#include "console/color.h"
#include "console/keyboard.h"
#include "console/text.h"
#include "files/dos_file.h"
#include "files/dos_path.h"
#include "files/file_ops.h"
#include "files/file_system.h"
#include "files/helper_dirs.h"
#include "files/record_file.h"
#include "files/runner.h"
#include "host/context.h"
#include "host/work_files.h"
#include "files/dir_listing.h"
#include "arrival_config.h"
#include "ibbs_config.h"
#include "net_address.h"
#include "net_message.h"
#include "packed_order.h"
#include "records/site_record.h"
#include "sender.h"

namespace zep {
namespace {

constexpr int kCopyDiskFull = 98, kCopyFailed = 1;
const std::string kBlock(1, static_cast<char>(254));

void InboundBanner(Console& con) {
  WriteColorLn(con, "`2[`#" + std::string(kShortName) + "`2] Running `@IBBS `2Inbound`9");
}

// The addresses of the league's boards: every NodeNumber of site.dat,
// blanks trimmed.
std::vector<std::string> LeagueAddresses(const Context& ctx) {
  std::vector<std::string> out;
  auto file = DosFile::TryOpen(ctx, "site.dat", DosFile::Mode::kRead);
  if (!file) return out;
  RecordFile sites(std::move(*file), SiteRecord::kSize);
  SiteRecord rec;
  for (uint32_t i = 0; sites.Read(i, rec.span()); ++i) out.push_back(TrimChar(rec.NodeNumber(), ' '));
  return out;
}

std::string Upper(std::string_view s) { return UpperCaseCp437(s); }

// What an entry that is no regular file is, for a line that names it.
std::string KindOf(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return "a symbolic link";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISDIR(st.st_mode)) return "a directory";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "no regular file";
}

}  // namespace

bool MakeWorkDir(const std::string& host) {
  struct stat st;
  if (Fs().Stat(host, &st, false) == 0) return S_ISDIR(st.st_mode);
  if (Fs().Mkdir(host, 0777) != 0 && errno != EEXIST) return false;
  const size_t slash = host.rfind('/');
  const std::string parent = slash == 0 ? "/" : host.substr(0, slash);
  if (slash != std::string::npos) ListingAdded(parent, host.substr(slash + 1));
  // It belongs to whoever owns the directory it is made in: a run as root
  // in the BBS user's game directory must not leave the user a directory
  // that the user's own runs cannot empty.
  struct stat up, mine;
  const int fd = Fs().Open(host, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd >= 0) {
    if (Fs().Stat(parent, &up, true) == 0 && Fs().Fstat(fd, &mine) == 0 &&
        (mine.st_uid != up.st_uid || mine.st_gid != up.st_gid) &&
        Fs().Fchown(fd, up.st_uid, up.st_gid) != 0 && mine.st_gid != up.st_gid) {
      Fs().Fchown(fd, static_cast<uid_t>(-1), up.st_gid);
    }
    Fs().Close(fd);
  }
  return Fs().Stat(host, &st, false) == 0 && S_ISDIR(st.st_mode);
}

namespace {

std::string WithoutSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// A work directory of IBBS.CFG that is empty reads as the root: never
// scanned, unpacked into or emptied.
bool IsRootDir(const Context& ctx, const std::string& dir) {
  return CleanPath(TrimRightChar(dir, '/')).empty() || HostPath(ctx, dir) == "/";
}

bool WorkDirsUsable(Context& ctx, const IbbsConfig& cfg) {
  if (!IsRootDir(ctx, cfg.InzipDir) && !IsRootDir(ctx, cfg.InfilesDir)) return true;
  WriteColorLn(ctx.con, "`4The inzip or infiles directory of IBBS.CFG is empty or a root: nothing taken in.");
  return false;
}

int CloseAndFail(int in, int out, const std::string& work, int code) {
  if (in >= 0) Fs().Close(in);
  if (out >= 0) Fs().Close(out);
  if (!work.empty()) Fs().Unlink(work);
  return code;
}

}  // namespace

std::string ReceivedFileName(std::string_view subject) {
  const size_t sep = subject.find_last_of("\\/");
  std::string name(sep == std::string_view::npos ? subject : subject.substr(sep + 1));
  if (name == "." || name == "..") name.clear();
  // A quote would split the archiver's argument string; a control
  // character is no part of a file name a board sends.
  for (char c : name) {
    if (c == '"' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return {};
  }
  return name;
}

std::string ArchiverArg(const Context& ctx, std::string_view dos_name) {
  std::string host = HostPath(ctx, dos_name);
  if (auto found = FindEntry(host)) {
    host = *found;
  } else {
    host = PathToCreate(host);  // its directory as it is on disk
  }
  // A separator the DOS name ended with is kept: it says "a directory".
  if (!dos_name.empty() && (dos_name.back() == '\\' || dos_name.back() == '/') && host != "/") {
    host += '/';
  }
  return "\"" + host + "\"";
}

std::string ArchiverName(const Context& ctx, std::string_view dos_name) {
  Context& c = const_cast<Context&>(ctx);
  ProgramLookup hit = LookUpProgram(c, dos_name);
  if (hit.kind == kProgramExecutable) return hit.path;
  for (const std::string& dir : HelperDirectories(ctx)) {
    ProgramLookup beside = LookUpProgram(c, dir + "/" + std::string(dos_name));
    if (beside.kind == kProgramExecutable) return beside.path;
  }
  return {};
}

int CopyWithAttributes(Context& ctx, std::string_view source, std::string_view target) {
  const std::string src_host = HostPath(ctx, source);
  auto found = FindEntry(src_host);
  if (!found) {
    const size_t slash = src_host.rfind('/');
    const std::string dir = slash == 0 ? "/" : src_host.substr(0, slash);
    return FindEntry(dir) ? 2 : 3;
  }
  // Only a file itself: a link in the mailer's inbound (or in infiles) could
  // bring any file this process may read into the game's directories.
  struct stat st;
  if (Fs().Stat(*found, &st, false) != 0 || !S_ISREG(st.st_mode)) return kCopyFailed;
  // An existing target is replaced under its name as it is on disk.
  const std::string target_host = HostPath(ctx, target);
  const auto existing = FindEntry(target_host);
  const std::string dest = existing ? *existing : PathToCreate(target_host);
  const std::string work = dest + ".$$$";
  mode_t mode = 0666;
  struct stat old;
  const bool replacing = existing && Fs().Stat(*existing, &old, true) == 0 && S_ISREG(old.st_mode);
  if (replacing) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode &= ~mask;
  }
  int in = Fs().Open(*found, O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0);
  if (in < 0) return kCopyFailed;
  // The work file is made new: a stale one (a run killed outright) is
  // removed first, and a link planted in its place is never written through.
  // It is watched from before its create, so a run ended by a signal while
  // the copy is under way leaves no part of it.
  if (Fs().Unlink(work) != 0 && errno != ENOENT) return CloseAndFail(in, -1, {}, kCopyFailed);
  WorkFileGuard guard(work);
  int out = Fs().Open(work, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) {
    guard.Release();
    return CloseAndFail(in, -1, {}, kCopyFailed);
  }
  // Inside the kernel where it can: the file layer's one copy loop.
  uint64_t copied = 0;
  bool read_failed = false;
  if (const int err = CopyBytes(in, 0, out, UINT64_MAX, &copied, &read_failed); err != 0) {
    const bool full = !read_failed && (err == ENOSPC || err == EDQUOT);
    return CloseAndFail(in, out, work, full ? kCopyDiskFull : kCopyFailed);
  }
  Fs().Close(in);
  // The file replaced keeps its owner and group where the process may give
  // them (a run as root must not take the game's files from its user),
  // then its mode (a change of owner clears the set-id bits).
  struct stat mine;
  if (replacing && Fs().Fstat(out, &mine) == 0 && (mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) &&
      Fs().Fchown(out, old.st_uid, old.st_gid) != 0 && mine.st_gid != old.st_gid) {
    Fs().Fchown(out, static_cast<uid_t>(-1), old.st_gid);
  }
  if (Fs().Fchmod(out, mode) != 0 || Fs().Sync(out) != 0) return CloseAndFail(-1, out, work, kCopyFailed);
  if (Fs().Close(out) != 0) return CloseAndFail(-1, -1, work, kCopyFailed);
  if (Fs().Rename(work, dest) != 0) return CloseAndFail(-1, -1, work, kCopyFailed);
  guard.Release();
  RemoveCaseTwins(dest);
  SyncDirectoryOf(dest, target);
  return 0;
}

std::string SenderDirName(std::string_view address) {
  const auto parsed = ParseNetAddress(address);
  if (!parsed) return {};
  // One board, one directory: 66:100/1.0 is 66:100/1.
  std::string out = ".from-";
  for (char c : AddressText(*parsed)) out += (c == ':' || c == '/' || c == '.') ? '-' : c;
  return out;
}

std::optional<std::string> SenderOfDir(std::string_view name) {
  constexpr std::string_view kPrefix = ".from-";
  if (name.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  std::string address;
  int field = 0;
  for (char c : name.substr(kPrefix.size())) {
    if (c == '-') {
      if (++field > 3) return std::nullopt;
      address += field == 1 ? ':' : field == 2 ? '/' : '.';
    } else {
      address += c;
    }
  }
  const auto parsed = ParseNetAddress(address);
  if (field < 2 || !parsed) return std::nullopt;
  return AddressText(*parsed);
}

namespace {

// A message whose sender is not proven is kept aside, never taken and never
// deleted: it goes into the subdirectory refused of the netmail directory
// (where the mailer never looks), under its own name or, where that is
// taken, the first free "<n>~<name>".
void KeepAside(Context& ctx, const std::string& path, const std::string& file, const std::string& why) {
  const std::string dir = path.substr(0, path.rfind('/'));
  const std::string aside = dir + "/" + std::string(kRefusedDir);
  std::string kept = file;
  struct stat st;
  for (int n = 1; Fs().Stat(aside + "/" + kept, &st, false) == 0 && n < 10000; ++n) {
    kept = std::to_string(n) + "~" + file;
  }
  const bool moved = MakeWorkDir(aside) && Fs().Stat(aside + "/" + kept, &st, false) != 0 &&
                     Fs().Rename(path, aside + "/" + kept) == 0;
  if (moved) {
    ListingRemoved(dir, file);
    ListingAdded(aside, kept);
    SyncDirectoryOf(aside + "/" + kept, aside + "/" + kept);
  }
  WriteColorLn(ctx.con, "`4Refused " + file + ": " + why + "; nothing of it taken in, " +
                            (moved ? "kept aside as " + std::string(kRefusedDir) + "/" + kept + "."
                                   : "and it could not be moved aside: it stays."));
}

// The name an archive is staged under in its sender's directory of inzip:
// its own, or, where an archive of that name in any letter case still
// waits there, the first free "<n>~<name>" (one sender's archives never
// replace each other).
std::optional<std::string> StagingName(const std::string& dir_host, const std::string& name) {
  std::string staged = name;
  for (int n = 1; n < 1000; ++n) {
    const EntryLookup there = LookUpEntry(dir_host + "/" + staged);
    if (!there.path && there.twins.empty()) return staged;
    staged = std::to_string(n) + "~" + name;
  }
  return std::nullopt;
}

}  // namespace

namespace {

// A game message for this board whose sender is judged: who sent it, the
// archive it attaches and where that is taken from.
struct Delivery {
  std::string sender, name;
  ArchiveSource from;
};

// The sender and the archive of a game message, or nullopt when nothing of
// it is taken (said in a line; a message whose sender is not proven is
// kept aside).
std::optional<Delivery> JudgeMessage(Context& ctx, const IbbsConfig& cfg, const std::vector<ArrivalDir>& arrival,
                                     const std::vector<std::string>& league, const NetMessage& msg,
                                     const std::string& path, const std::string& file) {
  Console& con = ctx.con;
  const MessageSender claimed = SenderOf(msg);
  if (!claimed.address) {
    if (!ParseNetAddress(claimed.claimed)) {
      WriteColorLn(con, "`4" + file + " comes from " + claimed.claimed +
                            ", which is no net address: it stays where it is.");
    } else {
      KeepAside(ctx, path, file, "it names " + claimed.claimed + " as its sender, but " + claimed.fault);
    }
    return std::nullopt;
  }
  const std::string sender = AddressText(*claimed.address);
  // Only a board of the league (or the hub, before the first site.dat)
  // may send us files.
  if (!IsLeagueSender(*claimed.address, cfg, league)) {
    WriteColorLn(con, "`4" + file + " comes from " + sender +
                          ", no board of site.dat and not the hub: it stays where it is.");
    return std::nullopt;
  }
  const std::string name = ReceivedFileName(msg.Subject);
  if (name.empty()) {
    WriteColorLn(con, "`4" + file + " names no file to receive (" + msg.Subject + "): it stays where it is.");
    return std::nullopt;
  }
  ArchiveSource from = SourceFor(arrival, *claimed.address, cfg);
  if (!from.fault.empty()) {
    KeepAside(ctx, path, file, "it comes from " + sender + ", but " + from.fault);
    return std::nullopt;
  }
  return Delivery{sender, name, std::move(from)};
}

// The received archive looked up where the mailer left it (a name of
// several letter cases is no one file).
EntryLookup FindReceived(const Context& ctx, const ArchiveSource& from, const std::string& source) {
  if (IsNoPath(from.dir)) return {};
  const std::string host = HostPath(ctx, source);
  struct stat exact;
  return Fs().Stat(host, &exact, false) == 0 ? EntryLookup{host, {host}} : LookUpEntry(host);
}

// Copies a received archive into its sender's directory of inzip; empty
// when the message may go (the archive is there, or known to be gone),
// else why it stays for the next run.
std::string StageArchive(Context& ctx, const IbbsConfig& cfg, const EntryLookup& found, const std::string& source,
                         const std::string& inzip_dir, const std::string& name) {
  Console& con = ctx.con;
  std::string stays;
  struct stat st;
  if (found.Twins()) {
    con.Write(Upper(source) + " is held by " + IntToStr(static_cast<int32_t>(found.twins.size())) +
              " files in different letter case");
    stays = "its archive is not one file";
  } else if (!found.path) {
    con.Write(Upper(source) + " doesn't exist!");
  } else if (Fs().Stat(*found.path, &st, false) != 0) {
    con.Write(Upper(source) + " cannot be looked at");
    stays = "its archive cannot be looked at";
  } else if (!S_ISREG(st.st_mode)) {
    // A FIFO, a link or a device is never taken for an archive.
    con.Write(Upper(source) + " is " + KindOf(st) + ", not a received file: not taken");
  } else {
    int code = 1;
    if (MakeWorkDir(inzip_dir)) {
      if (const auto staged = StagingName(inzip_dir, name)) {
        code = CopyWithAttributes(ctx, *found.path, inzip_dir + "/" + *staged);
      }
    }
    con.Write("Return Code: " + IntToStr(code));
    if (code == kCopyDiskFull) {
      stays = "the disk is full";
    } else if (code != 0 && code != 2 && code != 3) {
      stays = "its archive could not be copied into " + Upper(cfg.InzipDir);
    }
  }
  con.WriteLn();
  return stays;
}

void KillMessage(Context& ctx, const std::string& path, const std::string& file, const std::string& netmail) {
  struct stat msg_st;
  if (Fs().Stat(path, &msg_st, false) == 0 && S_ISREG(msg_st.st_mode) && Fs().Unlink(path) == 0) {
    ListingRemoved(path.substr(0, path.rfind('/')), file);
  }
  if (Fs().Stat(path, &msg_st, false) == 0) {
    // Said so: the message is taken again by the next run.
    WriteColorLn(ctx.con, "`4" + file + " could not be deleted: it is read again next run.");
  } else {
    ctx.con.WriteLn("Killing: " + Upper(netmail + file));
  }
}

}  // namespace

bool ScanNetmail(Context& ctx, const IbbsConfig& cfg) {
  Console& con = ctx.con;
  if (!WorkDirsUsable(ctx, cfg)) return false;
  bool all_taken = true;  // false once an archive that came could not be taken in
  const std::vector<ArrivalDir> arrival =
      LoadArrivalDirs(ctx, IsNoPath(cfg.IncomingPath) ? std::string_view() : std::string_view(cfg.IncomingPath));
  const std::string netmail = PathPrefix(ctx, cfg.NetmailPath);
  const std::vector<std::string> league = LeagueAddresses(ctx);
  NetMessage msg;
  std::vector<std::string> files;
  if (!IsNoPath(cfg.NetmailPath)) files = ListPattern(ctx, netmail + "*.MSG");
  for (const std::string& path : files) {
    // Each message is read and deleted by the name the listing gave: a
    // note of the same name in another letter case is someone else's.
    const std::string file = path.substr(path.rfind('/') + 1);
    con.ClrScr();
    con.WriteLn("Message: " + file);
    ReadListedMessage(path, msg);
    if (!IsGameMessageFor(msg, cfg)) continue;  // not one of the game's messages for this board
    const auto delivery = JudgeMessage(ctx, cfg, arrival, league, msg, path, file);
    if (!delivery) continue;
    InboundBanner(con);
    WriteColorLn(con, "");
    WriteColorLn(con, "");
    // The archive goes into the directory of its sender, so the import knows
    // who sent each file (and two boards' archives of one name never meet).
    const std::string from_dir = SenderDirName(delivery->sender);
    const std::string inzip_dir = WithoutSlash(HostPath(ctx, cfg.InzipDir)) + "/" + from_dir;
    const std::string source = PathPrefix(ctx, delivery->from.dir) + delivery->name;
    con.WriteLn("Copying " + Upper(source) + " to " + Upper(cfg.InzipDir + from_dir + "/" + delivery->name));
    const EntryLookup found = FindReceived(ctx, delivery->from, source);
    if (delivery->from.proven && !found.path && !found.Twins()) {
      // Where each link's files arrive apart, an archive that is not in its
      // sender's directory was not proven to come from it.
      con.WriteLn(Upper(source) + " doesn't exist!");
      KeepAside(ctx, path, file,
                "its archive " + delivery->name + " is not in the arrival directory of " + delivery->sender + " (" +
                    delivery->from.dir + ")");
      continue;
    }
    const std::string stays = StageArchive(ctx, cfg, found, source, inzip_dir, delivery->name);
    if (!stays.empty()) {
      WriteColorLn(con, "`4" + file + " stays (" + stays + "): the next run takes it again.");
      all_taken = false;
      continue;
    }
    KillMessage(ctx, path, file, netmail);
  }
  const bool unpacked = UnpackArchives(ctx, cfg, false);
  return all_taken && unpacked;
}

bool UnpackArchives(Context& ctx, const IbbsConfig& cfg, bool full_screen) {
  Console& con = ctx.con;
  if (!WorkDirsUsable(ctx, cfg)) return false;
  bool all_unpacked = true;
  // Each archive with the directory of infiles it unpacks into: its
  // sender's, or infiles itself for one the sysop put into inzip.
  struct Archive {
    std::string path, into, sender_dir;
  };
  std::vector<Archive> archives;
  for (const std::string& path : ListPattern(ctx, cfg.InzipDir + "*.*")) {
    struct stat st;
    const std::string name = path.substr(path.rfind('/') + 1);
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      archives.push_back({path, cfg.InfilesDir, {}});
    } else if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && SenderOfDir(name)) {
      for (const std::string& inner : ListPattern(ctx, path + "/*.*")) {
        if (lstat(inner.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
          archives.push_back({inner, cfg.InfilesDir + name + "/", path});
        }
      }
    }
  }
  if (archives.empty()) {
    con.Write("\a\a");
    InboundBanner(con);
    WriteColorLn(con, "");
    WriteColorLn(con, "`#\r\n`$" + kBlock + " `%Error `9NO FILES FOUND IN DIR `![`#" + cfg.InzipDir +
                          "`!]");
    return true;
  }
  // Looked up once for all the archives: each run of it drops the kept
  // directory listings, and a look-up after that reads every directory of
  // PATH again.
  const std::string program = ArchiverName(ctx, "PKUNZIP.EXE");
  for (const Archive& archive : archives) {
    const std::string& path = archive.path;
    if (full_screen) con.ClrScr();
    InboundBanner(con);
    WriteColorLn(con, "");
    WriteColorLn(con, "");
    if (!archive.sender_dir.empty() && !MakeWorkDir(WithoutSlash(HostPath(ctx, archive.into)))) {
      WriteColorLn(con, "`4" + archive.into + " cannot be made: " + Upper(path.substr(path.rfind('/') + 1)) +
                            " stays for a later run.");
      all_unpacked = false;
      continue;
    }
    // A sender's archive unpacks beside what waits from that sender, then
    // each file goes into place unless the one there is newer.
    const std::string into_host = WithoutSlash(HostPath(ctx, archive.into));
    const std::string stage = into_host + "/" + std::string(kUnpackingDir);
    if (!archive.sender_dir.empty()) {
      DeleteTree(ctx, stage);
      if (!MakeWorkDir(stage)) {
        WriteColorLn(con, "`4" + stage + " cannot be made: " + Upper(path.substr(path.rfind('/') + 1)) +
                              " stays for a later run.");
        all_unpacked = false;
        continue;
      }
    }
    const std::string args = "-E -O \"" + path + "\" " +
                             (archive.sender_dir.empty() ? ArchiverArg(ctx, archive.into) : "\"" + stage + "/\"");
    const uint16_t result = RunDirect(ctx, program.empty() ? "PKUNZIP.EXE" : program, args);
    if (result != 0) {
      con.Write("\a\a");
      WriteColorLn(con, kBlock + "  ERROR:  Errorcode:= " + IntToStr(result));
      PauseMs(ctx.clock, 2500);
      all_unpacked = false;
    } else if (const uint16_t code = LastChildExitCode(ctx); code == 0) {
      bool placed = true;
      if (!archive.sender_dir.empty()) {
        const std::string dir_name = archive.sender_dir.substr(archive.sender_dir.rfind('/') + 1);
        placed = MergeUnpacked(ctx, stage, into_host, SenderOfDir(dir_name).value_or(dir_name));
      }
      struct stat st;
      if (!placed) {
        WriteColorLn(con, "`4" + Upper(path.substr(path.rfind('/') + 1)) + " stays for a later run.");
        all_unpacked = false;
      } else if (Fs().Stat(path, &st, false) == 0 && S_ISREG(st.st_mode) && Fs().Unlink(path) == 0) {
        ListingRemoved(path.substr(0, path.rfind('/')), path.substr(path.rfind('/') + 1));
      }
      // A sender's directory goes with its last archive.
      if (!archive.sender_dir.empty() && Fs().Rmdir(archive.sender_dir) == 0) {
        const size_t slash = archive.sender_dir.rfind('/');
        ListingRemoved(archive.sender_dir.substr(0, slash), archive.sender_dir.substr(slash + 1));
      }
    } else {
      WriteColorLn(con, "`4PKUNZIP could not unpack " + Upper(path.substr(path.rfind('/') + 1)) +
                            " (exit code " + IntToStr(code) + "): it stays for a later run.");
      all_unpacked = false;
    }
    if (!archive.sender_dir.empty()) DeleteTree(ctx, stage);
    if (full_screen) WriteColorLn(con, "`$" + kBlock + " `9DONE");
  }
  return all_unpacked;
}

}  // namespace zep
