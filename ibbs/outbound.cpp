#include "outbound.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <memory>
#include <random>
#include <set>

#include "archivers.h"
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
#include "host/work_files.h"
#include "ibbs_config.h"
#include "inbound.h"
#include "net_address.h"
#include "net_message.h"
#include "own_sent.h"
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

// A message of ours in the netmail directory that attaches the archive and
// that the tosser has not taken yet: there, and not marked Sent.
struct Pending {
  std::string message;   // its file name
  std::string receiver;  // the address it goes to
  std::string archive;   // the archive as its subject names it
};

// What of a stored message says whether it is ours and waiting: its
// attribute, its subject and its identification line. Read by the exact
// name the listing gave, so that a message beside another whose name
// differs only in letter case is read all the same; nullopt for what is no
// regular file or cannot be read.
struct AttachInfo {
  uint16_t attribute = 0;
  std::string subject, ident;
};
std::optional<AttachInfo> ReadAttachInfo(const std::string& path) {
  const int fd = Fs().Open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  struct stat st;
  std::string buf;
  if (Fs().Fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    buf.resize(kMaxMessageFileBytes);
    size_t have = 0;
    for (ssize_t r; have < buf.size() && (r = Fs().Read(fd, buf.data() + have, buf.size() - have, -1)) > 0;) {
      have += static_cast<size_t>(r);
    }
    buf.resize(have);
  }
  Fs().Close(fd);
  if (buf.size() < kMessageHeaderSize) return std::nullopt;
  AttachInfo out;
  out.attribute = static_cast<uint16_t>(static_cast<uint8_t>(buf[186]) | static_cast<uint8_t>(buf[187]) << 8);
  out.subject = buf.substr(72, 72);
  out.subject.resize(std::min(out.subject.find('\0'), out.subject.size()));
  std::string text = buf.substr(kMessageHeaderSize);
  text.resize(std::min(text.find('\0'), text.size()));
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find_first_of("\r\n", at), text.size());
    if (text.compare(at, 7, "\x01" "IBBS: ") == 0) {
      out.ident = text.substr(at, end - at);
      break;
    }
    at = end + 1;
  }
  return out;
}

// An archive name of ours for a base, in any letter case: the base, ".",
// "Z", the day of the week (0 Sunday to 6 Saturday) and one of kSlots; or
// the base and ".ZIP", as earlier runs named it.
constexpr std::string_view kSlots = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
bool IsOurArchive(std::string_view base, std::string_view file) {
  if (file.size() != base.size() + 4 || !SameNameIgnoringCase(file.substr(0, base.size()), base) ||
      file[base.size()] != '.') {
    return false;
  }
  const std::string ext = UpperCaseCp437(std::string(file.substr(base.size() + 1)));
  return ext == "ZIP" || (ext[0] == 'Z' && ext[1] >= '0' && ext[1] <= '6' && kSlots.find(ext[2]) != kSlots.npos);
}

// What the netmail directory says of our archives of one base: the
// messages of ours that attach one and that the tosser has not taken, and
// every name in the outgoing archive directory that a message not marked
// Sent attaches (upper-cased), ours or not.
struct Attached {
  std::vector<Pending> pending;
  std::set<std::string> unsent;
};
Attached FindAttached(const Context& ctx, const IbbsConfig& cfg, const std::string& netmail,
                      const std::string& outzip_dir, std::string_view base) {
  Attached out;
  const std::string want_dir = UpperCaseCp437(outzip_dir);
  for (const std::string& path : ListPattern(ctx, netmail + "*.MSG")) {
    const auto msg = ReadAttachInfo(path);
    if (!msg || (msg->attribute & kMsgFileAttached) == 0 || (msg->attribute & kMsgSent) != 0) continue;
    const size_t slash = msg->subject.find_last_of("/\\");
    if (slash == std::string::npos || UpperCaseCp437(msg->subject.substr(0, slash)) != want_dir) continue;
    const std::string file = msg->subject.substr(slash + 1);
    out.unsent.insert(UpperCaseCp437(file));
    if (!IsOurArchive(base, file) || GetField(msg->ident, ' ', 3) != cfg.OwnAddress) continue;
    out.pending.push_back(Pending{path.substr(path.rfind('/') + 1), GetField(msg->ident, ' ', 2), msg->subject});
  }
  return out;
}

constexpr std::time_t kKeptSentArchive = 6 * 24 * 60 * 60;

// Each name given to a packet is kept as an empty file of that name in
// this subdirectory of the outgoing archive directory, so that a name is
// never given twice within the week even when the mailer deletes a sent
// archive (a tosser that honours Kill-File-Sent).
constexpr std::string_view kGivenNames = "sent";

// An archive of ours that no message waits to send any more goes once it
// is older than six days: by then the receiver has taken it, and its name
// comes round again a week after it was used. So does the record of a
// name.
void RemoveOld(Context& ctx, const std::string& dir, std::string_view base, const std::set<std::string>& unsent) {
  std::vector<std::string> names;
  if (!NamesIn(dir, &names)) return;
  const std::time_t now = ctx.clock.Now();
  for (const std::string& name : names) {
    if (!IsOurArchive(base, name) || unsent.count(UpperCaseCp437(name)) != 0) continue;
    const std::string path = dir + "/" + name;
    struct stat st;
    if (Fs().Stat(path, &st, false) != 0 || !S_ISREG(st.st_mode) || st.st_mtime > now - kKeptSentArchive) continue;
    if (Fs().Unlink(path) == 0) ListingRemoved(dir, name);
  }
}
void RemoveOldArchives(Context& ctx, const std::string& outzip_dir, std::string_view base,
                       const std::set<std::string>& unsent) {
  RemoveOld(ctx, outzip_dir, base, unsent);
  RemoveOld(ctx, outzip_dir + "/" + std::string(kGivenNames), base, {});
}

// Records a name as given (see kGivenNames); false when it cannot.
bool RecordGivenName(const std::string& outzip_dir, const std::string& name) {
  const std::string dir = outzip_dir + "/" + std::string(kGivenNames);
  struct stat st;
  if (Fs().Stat(dir, &st, false) != 0) {
    if (Fs().Mkdir(dir, 0777) != 0 && errno != EEXIST) return false;
    ListingAdded(outzip_dir, kGivenNames);
  }
  const int fd = Fs().Open(dir + "/" + name, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  Fs().Close(fd);
  ListingAdded(dir, name);
  return true;
}

// The name of a new archive: this day's first one that no file in the
// outgoing archive directory has, in any letter case, and that was not
// given this week; nullopt when all of them are taken.
std::string TodaysName(Context& ctx, std::string_view base, char slot) {
  const std::time_t now = ctx.clock.Now();
  struct tm local;
  localtime_r(&now, &local);
  return std::string(base) + ".Z" + static_cast<char>('0' + local.tm_wday) + slot;
}
std::optional<std::string> NewArchiveName(Context& ctx, const std::string& outzip_dir, std::string_view base) {
  std::set<std::string> taken;
  for (const std::string& dir : {outzip_dir, outzip_dir + "/" + std::string(kGivenNames)}) {
    std::vector<std::string> names;
    NamesIn(dir, &names);
    for (const std::string& n : names) taken.insert(UpperCaseCp437(n));
  }
  for (char slot : kSlots) {
    std::string name = TodaysName(ctx, base, slot);
    if (taken.count(UpperCaseCp437(name)) == 0) return name;
  }
  return std::nullopt;
}

// An archive as the lines name it: its file name, upper-cased.
std::string ShortName(const std::string& path) { return UpperCaseCp437(path.substr(path.find_last_of("/\\") + 1)); }

// The files an archive holds; nullopt, after a line, when it cannot be read.
std::optional<std::vector<ArchiveMember>> MembersOf(Context& ctx, const std::string& archive) {
  auto members = ReadArchiveMembers(archive);
  if (!members) {
    WriteColorLn(ctx.con, "`4" + UpperCaseCp437(archive) + " cannot be read as a ZIP archive: the outgoing files stay.");
  }
  return members;
}

// What was sent leaves the outgoing directory: each file that the archive
// holds as it is now (name, size, CRC). The rest stays, with a line naming
// each: a directory, a link, what pkzip left out, a file written since.
// The directory itself stays, with its owner and mode (a run as root must
// not leave the game a directory it cannot write into); a missing one is
// made.
void RemoveSent(Context& ctx, const std::string& dir, const std::vector<ArchiveMember>& sent) {
  const auto found = FindEntry(HostPath(ctx, dir));
  struct stat st;
  if (!found || Fs().Stat(*found, &st, true) != 0 || !S_ISDIR(st.st_mode)) {
    if (!found) MakeDirChain(ctx, dir);
    return;
  }
  std::vector<std::string> names;
  NamesIn(*found, &names);
  for (const std::string& name : names) {
    const std::string path = *found + "/" + name;
    if (Fs().Stat(path, &st, false) != 0) continue;  // gone meanwhile
    // A file is read only when a member of its name and size was sent.
    const bool may_match = S_ISREG(st.st_mode) && std::any_of(sent.begin(), sent.end(), [&](const ArchiveMember& m) {
                             return m.name == name && m.size == static_cast<uint64_t>(st.st_size);
                           });
    const auto now = may_match ? MemberForFile(path, name) : std::nullopt;
    if (now && std::find(sent.begin(), sent.end(), *now) != sent.end()) {
      if (Fs().Unlink(path) != 0 && errno != ENOENT) FailIo("delete", DiskName(ctx, path), errno);
    } else {
      WriteColorLn(ctx.con, "`4" + name + " was not sent: it stays in the outgoing directory.");
    }
  }
  ForgetDirectoryListings();
}

// HUB packs the outgoing directory once a run, into this work archive of
// the outgoing archive directory, and every route without a waiting
// archive gets a copy of it under its own name. It is never attached by a
// message and goes at the end of the run; the next run's pack replaces
// what a killed run left.
constexpr std::string_view kSharedArchive = "ZEPHUB.TMP";
// Routes whose copies of the pack are written before they are flushed
// together: each waits with two descriptors open.
constexpr size_t kCopyBatch = 64;

// An archive's file as it was when we wrote it: a name that still shows
// this (the same file, size and modification time) still holds those bytes.
struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  struct timespec mtime {};
  explicit FileId(const struct stat& st) : dev(st.st_dev), ino(st.st_ino), size(st.st_size), mtime(st.st_mtim) {}
  bool Is(const struct stat& st) const {
    return st.st_dev == dev && st.st_ino == ino && st.st_size == size && st.st_mtim.tv_sec == mtime.tv_sec &&
           st.st_mtim.tv_nsec == mtime.tv_nsec;
  }
};

// The one pack of a HUB run (see kSharedArchive). kNone until pkzip ended
// without an error: a route after one whose pack failed tries again, as
// each route packed for itself.
struct SharedPack {
  enum class State { kNone, kNothing, kPacked };
  State state = State::kNone;
  std::string path;  // the work archive's host path, once packed
  int fd = -1;       // open on it: the copies are made from this
  std::optional<FileId> id;
  // What it holds, read once; nullopt when it cannot be read as a ZIP
  // archive (each copy is then read for itself, as any archive is).
  std::optional<std::vector<ArchiveMember>> members;
  SharedPack() = default;
  SharedPack(const SharedPack&) = delete;
  SharedPack& operator=(const SharedPack&) = delete;
  ~SharedPack() {
    if (fd >= 0) Fs().Close(fd);
  }
};

// After pkzip built the work archive: kept open, and what it holds read.
// False when it cannot be opened as the regular file pkzip wrote.
bool TakeSharedPack(SharedPack& shared, const std::string& path) {
  const int fd = Fs().Open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) return false;
  struct stat st;
  if (Fs().Fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    Fs().Close(fd);
    return false;
  }
  shared.state = SharedPack::State::kPacked;
  shared.path = path;
  shared.fd = fd;
  shared.id.emplace(st);
  shared.members = ReadArchiveMembers(path);
  // What was read must be what the descriptor holds.
  if (shared.members && (Fs().Stat(path, &st, false) != 0 || !shared.id->Is(st))) shared.members.reset();
  return true;
}

// A copy of the work archive under name in dir, made as pkzip makes an
// archive: a work file beside the name (<name>.XXXXXX, created new and
// locked while it is written, so that a later run's sweep knows it for a
// stale one only once its writer is gone), the bytes, fsync, one rename,
// the directory synced (the mode is pkzip's: both create with 0666 under
// the same umask). A copy, never a second link: a mailer that truncates
// what it sent, or a packer that writes an archive in place, would
// otherwise change every route's archive at once.
//
// The copies of a run are made in two steps, so that they share their
// flushes: WriteCopy writes the bytes into the work file, left open and
// locked; PlaceCopies then syncs each work file, renames each over its name
// and syncs the directory once for all of them. A kill before a copy is
// renamed leaves a stale work file, which the next run's sweep removes.
struct PendingCopy {
  std::string dir, name, work;
  WorkFileGuard guard;
  int fd = -1;
  int error = 0;  // why the copy failed; 0 while it goes well
  std::optional<FileId> placed;  // the copy's file as written, once in place
  PendingCopy() = default;
  PendingCopy(const PendingCopy&) = delete;
  PendingCopy& operator=(const PendingCopy&) = delete;
  ~PendingCopy() { Drop(); }
  // A copy given up: its work file goes.
  void Drop() {
    if (fd >= 0) Fs().Close(fd);
    fd = -1;
    if (guard.Held()) {
      Fs().Unlink(work);
      guard.Release();
    }
  }
  void Fail(int err) {
    if (error == 0) error = err;
    Drop();
  }
};

void WriteCopy(const SharedPack& shared, PendingCopy& copy) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  const std::string target = copy.dir + "/" + copy.name;
  {
    WorkDirLock dir_lock(copy.dir, false);
    std::random_device seed;
    std::mt19937 pick(seed());
    for (int attempt = 0; attempt < 100 && copy.fd < 0; ++attempt) {
      copy.work = target + ".";
      for (int i = 0; i < 6; ++i) copy.work += kLetters[pick() % (sizeof kLetters - 1)];
      copy.fd = Fs().Open(copy.work, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (copy.fd < 0 && errno != EEXIST) break;
    }
    if (copy.fd >= 0) {
      copy.guard = WorkFileGuard(copy.work);
      copy.guard.Lock(copy.fd);
    }
  }
  if (copy.fd < 0) {
    copy.error = errno;
    return;
  }
  uint64_t copied = 0;
  bool read_failed = false;
  const auto size = static_cast<uint64_t>(shared.id->size);
  int err = CopyBytes(shared.fd, 0, copy.fd, size, &copied, &read_failed);
  if (err == 0 && copied != size) err = EIO;  // the work archive shrank
  if (err != 0) {
    copy.Fail(err);
    return;
  }
  // On its way to the disk while the next copies are written (a hint).
  sync_file_range(copy.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void PlaceCopies(const std::vector<PendingCopy*>& copies) {
  for (PendingCopy* c : copies) {
    if (c->fd >= 0 && Fs().Sync(c->fd) != 0) c->Fail(errno);
  }
  std::set<std::string> dirs;
  for (PendingCopy* c : copies) {
    if (c->fd < 0) continue;
    struct stat st;
    int err = Fs().Fstat(c->fd, &st) != 0 ? errno : 0;
    if (Fs().Close(c->fd) != 0 && err == 0) err = errno;
    c->fd = -1;
    if (err == 0 && Fs().Rename(c->work, c->dir + "/" + c->name) != 0) err = errno;
    if (err != 0) {
      c->Fail(err);
      continue;
    }
    c->guard.Release();
    ListingAdded(c->dir, c->name);
    c->placed.emplace(st);
    dirs.insert(c->dir);
  }
  for (const std::string& dir : dirs) {
    const int dir_fd = Fs().Open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (dir_fd >= 0) {
      Fs().Sync(dir_fd);
      Fs().Close(dir_fd);
    }
  }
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

SendResult Worse(SendResult a, SendResult b) {
  // The order of the enumerators is the order of what a sysop must see.
  return static_cast<int>(a) > static_cast<int>(b) ? a : b;
}

std::string ArchiveNameFor(std::string_view address) {
  std::string out;
  for (char c : address) {
    if (c != ':' && c != '/' && c != '.') out += c;
  }
  return out.substr(0, 8);
}

namespace {

// The two ends of a packet, as the message header numbers them.
struct Ends {
  NetAddress dest, orig;
};

// Whether the outgoing directory holds a file that a packet would take.
bool HoldsFileToSend(const Context& ctx, const std::string& dir) {
  for (const std::string& path : ListPattern(ctx, PathPrefix(ctx, dir) + "*.*")) {
    struct stat st;
    if (Fs().Stat(path, &st, false) == 0 && S_ISREG(st.st_mode)) return true;
  }
  return false;
}

// What cannot be sent is not packed: the outgoing files stay. *why says
// whether that is a failure: a board without a mailer that has nothing to
// send has nothing to do.
std::optional<Ends> CheckSendable(Context& ctx, const IbbsConfig& cfg, std::string_view name,
                                  std::string_view receiver, SendResult* why) {
  *why = SendResult::kFailed;
  Console& con = ctx.con;
  const auto dest = ParseNetAddress(receiver);
  const auto orig = ParseNetAddress(cfg.OwnAddress);
  if (!dest || !orig) {
    Refuse(con, "Address " + QuotedValue(dest ? cfg.OwnAddress : receiver) +
                    " is not zone:net/node: nothing sent.");
    return std::nullopt;
  }
  if (!UsableArchiveName(name)) {
    Refuse(con, "No usable archive name for " + std::string(receiver) + ": nothing sent.");
    return std::nullopt;
  }
  if (!UsableOutfiles(ctx, cfg.OutfilesDir)) {
    Refuse(con, "The outgoing directory in IBBS.CFG is empty or a root: nothing sent.");
    return std::nullopt;
  }
  if (cfg.NetmailPath.empty() || IsNoPath(cfg.NetmailPath)) {
    if (!HoldsFileToSend(ctx, cfg.OutfilesDir)) *why = SendResult::kNothing;
    Refuse(con, "No netmail path in IBBS.CFG: nothing sent.");
    return std::nullopt;
  }
  return Ends{*dest, *orig};
}

// Where one packet goes: the directories, the archive's file name in the
// outgoing archive directory, and the message of ours that already
// attaches it, if one does.
struct Target {
  std::string netmail, outzip_dir;
  std::string file;
  std::optional<Pending> pending;
  bool fresh() const { return !pending.has_value(); }
};

// The archive a packet goes into. One that a message of ours still
// attaches is never replaced: this run's files are added to it, and that
// message sends them. Each other packet gets a name of its own, so that a
// packet the receiver has not taken in yet is never replaced by the next,
// here or in its inbound; that name is recorded only once a packet is
// built under it.
std::optional<Target> ChooseArchive(Context& ctx, const IbbsConfig& cfg, std::string_view name,
                                    std::string_view receiver, SendResult* why) {
  Target t;
  t.netmail = PathPrefix(ctx, cfg.NetmailPath);
  const std::string outzip_host = HostPath(ctx, cfg.OutzipDir);
  t.outzip_dir = TrimRightChar(FindEntry(outzip_host).value_or(outzip_host), '/');
  const Attached attached = FindAttached(ctx, cfg, t.netmail, t.outzip_dir, name);
  for (const Pending& p : attached.pending) {
    if (p.receiver == receiver) {
      t.pending = p;
      break;
    }
  }
  *why = SendResult::kFailed;
  if (!t.pending && !attached.pending.empty()) {
    const Pending& p = attached.pending.front();
    Refuse(ctx.con, ShortName(p.archive) + " waits for " + p.receiver + " (" + p.message +
                        "): nothing sent to " + std::string(receiver) + ".");
    return std::nullopt;
  }
  RemoveOldArchives(ctx, t.outzip_dir, name, attached.unsent);
  if (t.pending) {
    t.file = t.pending->archive.substr(t.pending->archive.find_last_of("/\\") + 1);
  } else if (auto fresh = NewArchiveName(ctx, t.outzip_dir, name)) {
    t.file = *fresh;
  } else {
    Refuse(ctx.con, "The 36 archive names of today (" + UpperCaseCp437(TodaysName(ctx, name, kSlots.front())) +
                        " to " + UpperCaseCp437(TodaysName(ctx, name, kSlots.back())) +
                        ") are all taken: nothing sent.");
    *why = SendResult::kNoName;
    return std::nullopt;
  }
  return t;
}

// What one run of the packer (or the copy of HUB's one pack) came to.
struct PackOutcome {
  bool packed = false;  // it wrote files into the archive
  bool failed = true;   // it could not do its job: the outgoing files stay
};

// PKZIP on the outgoing directory, into the archive base path into (-U:
// added to the archive there). Each path reaches PKZIP whole, blanks and
// all; the pattern goes inside the quotes of the directory.
PackOutcome RunPacker(Context& ctx, const IbbsConfig& cfg, const std::string& into, bool update) {
  Console& con = ctx.con;
  std::string outfiles_arg = ArchiverArg(ctx, cfg.OutfilesDir);
  outfiles_arg.insert(outfiles_arg.size() - 1, "*.*");
  const std::string program = ArchiverName(ctx, "PKZIP.EXE");
  const uint16_t result = RunDirect(ctx, program.empty() ? "PKZIP.EXE" : program,
                                    std::string(update ? "-U -EX " : "-EX ") + ArchiverArg(ctx, into) + " " +
                                        outfiles_arg);
  if (result != 0) {
    con.Write("\a\a");
    WriteColorLn(con, kBlock + "  ERROR:  Errorcode:= " + IntToStr(result));
    PauseMs(ctx.clock, 2500);
    return {};
  }
  const uint16_t code = LastChildExitCode(ctx);
  if (code == 0 || code == kZipWarning) return {true, false};  // with 1, some files were left out: they stay
  if (code == kZipNothingToDo) return {false, false};
  Refuse(con, "PKZIP ended with error code " + IntToStr(code) + ": the outgoing files stay.");
  return {};
}

// A route of HUB without a waiting archive: the run's one pack (made by
// the first such route) written as the copy under the route's name, which
// PlaceCopies then puts in place; a route whose copy cannot be written is
// packed for itself.
PackOutcome PackFromShared(Context& ctx, const IbbsConfig& cfg, const Target& t, SharedPack& shared,
                           PendingCopy& copy) {
  if (shared.state == SharedPack::State::kNone) {
    const std::string work = cfg.OutzipDir + std::string(kSharedArchive);
    const PackOutcome made = RunPacker(ctx, cfg, work, false);
    if (made.failed) return made;
    if (!made.packed) {
      shared.state = SharedPack::State::kNothing;
    } else {
      const auto found = FindEntry(HostPath(ctx, work));
      if (!found || !TakeSharedPack(shared, *found)) return {};
    }
  }
  if (shared.state == SharedPack::State::kNothing) return {false, false};  // as pkzip would find for this route
  copy.dir = t.outzip_dir;
  copy.name = t.file;
  WriteCopy(shared, copy);
  if (copy.error == 0) return {true, false};
  return RunPacker(ctx, cfg, cfg.OutzipDir + t.file, false);
}

// The archive once packed: a waiting one that the tosser took meanwhile
// gets a name of its own (a second link to it: the mailer may send it under
// the name it took), and a fresh name is recorded now that a packet holds
// it. The archive's host path, or nullopt (after a line) when no message
// is to be written; *why then says whether that is a failure.
std::optional<std::string> SettleArchive(Context& ctx, const IbbsConfig& cfg, std::string_view name,
                                         std::string_view receiver, Target& t, const PackOutcome& pack,
                                         SendResult* why) {
  Console& con = ctx.con;
  const std::string archive_host = HostPath(ctx, cfg.OutzipDir + t.file);
  auto archive = FindEntry(archive_host);
  struct stat st;
  *why = pack.failed ? SendResult::kFailed : SendResult::kNothing;
  if (!archive || Fs().Stat(*archive, &st, false) != 0 || !S_ISREG(st.st_mode)) {
    con.WriteLn(UpperCaseCp437(archive_host) + " doesn't exist!");
    return std::nullopt;
  }
  if (t.fresh()) {
    if (!pack.packed) {
      // An archive left from an earlier run is not sent a second time.
      Refuse(con, UpperCaseCp437(*archive) + " is not this run's: no message written.");
      return std::nullopt;
    }
    if (!RecordGivenName(t.outzip_dir, t.file)) {
      Refuse(con, "The name " + UpperCaseCp437(t.file) + " cannot be recorded in " + t.outzip_dir + "/" +
                      std::string(kGivenNames) + ": nothing sent.");
      // This run's archive, which no message attaches: it goes, and its
      // name with it.
      if (Fs().Unlink(*archive) == 0) ListingRemoved(t.outzip_dir, archive->substr(archive->rfind('/') + 1));
      *why = SendResult::kFailed;
      return std::nullopt;
    }
    *why = SendResult::kSent;
    return archive;
  }
  // The tosser may have taken the message meanwhile.
  std::optional<Pending> still;
  for (const Pending& p : FindAttached(ctx, cfg, t.netmail, t.outzip_dir, name).pending) {
    if (p.receiver == receiver && SameNameIgnoringCase(p.message, t.pending->message)) still = p;
  }
  if (still) {
    WriteColorLn(con, "`9" + ShortName(*archive) + (pack.packed ? " has this run's files added" : " is left as it is") +
                          ": " + still->message + " sends it.");
    *why = pack.failed ? SendResult::kFailed : SendResult::kSent;
    t.pending = still;
    return archive;
  }
  if (!pack.packed) {
    Refuse(con, ShortName(*archive) + " was sent meanwhile: no message written.");
    return std::nullopt;
  }
  const auto fresh = NewArchiveName(ctx, t.outzip_dir, name);
  *why = fresh ? SendResult::kFailed : SendResult::kNoName;
  if (!fresh || !RecordGivenName(t.outzip_dir, *fresh) || Fs().Link(*archive, t.outzip_dir + "/" + *fresh) != 0) {
    Refuse(con, ShortName(*archive) + " was sent meanwhile and cannot be given a new name: no message written.");
    return std::nullopt;
  }
  ListingAdded(t.outzip_dir, *fresh);
  *why = SendResult::kSent;
  t.pending.reset();
  t.file = *fresh;
  return t.outzip_dir + "/" + *fresh;
}

// The file-attach message for the archive at its host path; false (after
// a line) when it cannot be written.
bool WriteAttachMessage(Context& ctx, const IbbsConfig& cfg, std::string_view receiver, const Ends& ends,
                        const std::string& netmail, const std::string& archive) {
  Console& con = ctx.con;
  if (archive.size() > kSubjectMax) {
    Refuse(con, UpperCaseCp437(archive) + " is longer than a message subject holds (71): " +
                    "no message written.");
    return false;
  }
  NetMessage msg;
  msg.FromName = cfg.DoorName.substr(0, 35);
  msg.ToName = msg.FromName;
  msg.Subject = archive;  // as on disk: the mailer opens it by this name
  msg.DateTime = MessageDateTime(ctx.clock);
  msg.DestNode = ends.dest.node;
  msg.DestNet = ends.dest.net;
  msg.OrigNode = ends.orig.node;
  msg.OrigNet = ends.orig.net;
  msg.Cost = 11;
  msg.Attribute = kMsgPrivate | kMsgCrash | kMsgFileAttached | kMsgKillSent | kMsgLocal;
  msg.LineCount = 4;
  const std::string to(receiver);
  msg.Line(1) = "\x01" "IBBS: " + to + " " + cfg.OwnAddress + " \n\r";
  msg.Line(2) = "\x01" "INTL " + to + " " + cfg.OwnAddress + " \n\r";
  msg.Line(3) = "\x01" "FLAGS DIR KFS\n\r";
  msg.Line(4) = "\x01" "TID: IBBS / " + cfg.DoorName + "\n\r";
  const std::string msg_file = IntToStr(NextMessageNumber(ctx, netmail)) + ".msg";
  // The numbers end at the largest a message name holds: the next one is
  // never written over a message that is there.
  if (EntryExists(ctx, netmail + msg_file)) {
    Refuse(con, "No free message number (" + msg_file + " is there): no message written.");
    return false;
  }
  WriteNetMessage(ctx, netmail + msg_file, msg);
  return true;
}

// One packet sent, or why not; with what its archive holds once sent.
struct Sent {
  SendResult result = SendResult::kFailed;
  std::vector<ArchiveMember> members;
};

// One packet in two steps: BeginSend packs the archive (or, for a route of
// HUB without a waiting archive, writes the copy of the run's one pack
// under the route's name); once the copies are in place (PlaceCopies),
// FinishSend settles the archive and writes the message.
struct RouteSend {
  RouteSend(std::string_view n, std::string_view r) : name(n), receiver(r) {}
  std::string name, receiver;
  std::optional<Ends> ends;
  std::optional<Target> target;  // set once the archive was packed or copied
  PackOutcome pack;
  std::unique_ptr<PendingCopy> copy;  // the copy of the run's one pack
  Sent out;
};

void BeginSend(Context& ctx, const IbbsConfig& cfg, RouteSend& r, SharedPack* shared) {
  Console& con = ctx.con;
  con.ClrScr();
  OutboundBanner(con);
  WriteColorLn(con, "");
  WriteColorLn(con, "");
  r.ends = CheckSendable(ctx, cfg, r.name, r.receiver, &r.out.result);
  if (!r.ends) return;
  auto target = ChooseArchive(ctx, cfg, r.name, r.receiver, &r.out.result);
  if (!target) return;
  WriteColorLn(con, "`9Sending`% " + UpperCaseCp437(target->file) + " `9to`$ " + r.receiver);
  WriteColorLn(con, "");
  WriteColorLn(con, "");
  // The board's own files are recorded as sent before the packer may add
  // them to an archive that a message already attaches (own_sent.h).
  RecordOwnOutgoing(ctx, cfg);
  if (shared == nullptr || !target->fresh()) {
    r.pack = RunPacker(ctx, cfg, cfg.OutzipDir + target->file, !target->fresh());
  } else {
    r.copy = std::make_unique<PendingCopy>();
    r.pack = PackFromShared(ctx, cfg, *target, *shared, *r.copy);
    if (r.copy->error != 0 || r.copy->fd < 0) r.copy.reset();  // packed for itself, or nothing to copy
  }
  r.target = std::move(target);
}

void FinishSend(Context& ctx, const IbbsConfig& cfg, RouteSend& r, const SharedPack* shared) {
  if (!r.target) return;
  Target& target = *r.target;
  // A copy that could not be put in place: the route is packed for itself.
  if (r.copy && !r.copy->placed) {
    r.copy.reset();
    r.pack = RunPacker(ctx, cfg, cfg.OutzipDir + target.file, false);
  }
  Sent& out = r.out;
  const auto archive = SettleArchive(ctx, cfg, r.name, r.receiver, target, r.pack, &out.result);
  if (!archive || out.result == SendResult::kFailed) return;
  // What the message sends is read before it is written: a message never
  // stands for more than the files that are then deleted. A copy of the
  // run's one pack that is still the file written holds what the pack
  // holds, read once.
  struct stat now;
  const bool as_copied = r.copy && shared->members && Fs().Stat(*archive, &now, false) == 0 && r.copy->placed->Is(now);
  auto members = as_copied ? shared->members : MembersOf(ctx, *archive);
  out.result = SendResult::kFailed;
  if (!members) return;
  // What it holds of the board's own files, as packed, before it goes.
  RecordOwnSent(ctx, cfg, *members);
  // A waiting archive is sent by the message that waits.
  if (target.fresh() && !WriteAttachMessage(ctx, cfg, r.receiver, *r.ends, target.netmail, *archive)) return;
  out.result = SendResult::kSent;
  out.members = std::move(*members);
}

}  // namespace

SendResult SendPacket(Context& ctx, const IbbsConfig& cfg, std::string_view name,
                      std::string_view receiver, bool empty_after) {
  RouteSend r(name, receiver);
  BeginSend(ctx, cfg, r, nullptr);
  FinishSend(ctx, cfg, r, nullptr);
  const Sent& sent = r.out;
  if (sent.result == SendResult::kSent && empty_after) RemoveSent(ctx, cfg.OutfilesDir, sent.members);
  return sent.result;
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

namespace {

// Every route is checked before the first is packed: a route that cannot
// be sent ends the run with one line naming its line.
void CheckRoutes(const std::vector<Route>& routes) {
  for (const Route& route : routes) {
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
    // One archive, one receiver: a second route would replace or add to
    // the first one's archive before it is sent.
    for (const Route& earlier : routes) {
      if (&earlier == &route) break;
      if (SameNameIgnoringCase(earlier.name, route.name)) {
        FailSetting(kExitBadSetting, where + "archive name " + QuotedValue(route.name) + " is that of line " +
                                         std::to_string(earlier.line) + " too; nothing sent");
      }
    }
}
}

// What a killed HUB run left of the copies and packs of these routes'
// archives goes before anything is packed.
void SweepHubWorkFiles(Context& ctx, const IbbsConfig& cfg, const std::vector<Route>& routes) {
  const std::string outzip_host = HostPath(ctx, cfg.OutzipDir);
  const std::string outzip_dir = TrimRightChar(FindEntry(outzip_host).value_or(outzip_host), '/');
  RemoveStaleWorkFiles(outzip_dir, [&](std::string_view n) {
    if (n.size() <= 7) return false;
    const std::string_view archive = n.substr(0, n.size() - 7);
    if (!IsWorkFileName(n, std::string(archive) + ".")) return false;
    return SameNameIgnoringCase(archive, kSharedArchive) ||
           std::any_of(routes.begin(), routes.end(), [&](const Route& r) { return IsOurArchive(r.name, archive); });
  });
  ForgetDirectoryListings();
}

// HUB's work archive goes at the end of the run (also one that a killed
// run left).
void RemoveSharedPack(Context& ctx, const IbbsConfig& cfg) {
  const auto work = FindEntry(HostPath(ctx, cfg.OutzipDir + std::string(kSharedArchive)));
  struct stat st;
  if (!work || Fs().Stat(*work, &st, false) != 0 || !S_ISREG(st.st_mode) || Fs().Unlink(*work) != 0) return;
  const size_t slash = work->rfind('/');
  ListingRemoved(work->substr(0, slash), work->substr(slash + 1));
}

// The files two archives both hold as they are.
std::vector<ArchiveMember> HeldByBoth(const std::vector<ArchiveMember>& a, const std::vector<ArchiveMember>& b) {
  std::vector<ArchiveMember> both;
  for (const ArchiveMember& m : a) {
    if (std::find(b.begin(), b.end(), m) != b.end()) both.push_back(m);
  }
  return both;
}

}  // namespace

SendResult SendRoutes(Context& ctx, const IbbsConfig& cfg) {
  Console& con = ctx.con;
  const auto routes = ReadRoutes(ctx);
  if (!routes) {
    con.Write("\a\a");
    con.WriteLn(kBlock + "  ERROR:  ROUTE.CFG Does NOT exist!");
    PauseMs(ctx.clock, 2500);
    return SendResult::kFailed;
  }
  if (routes->empty()) {
    Refuse(con, "ROUTE.CFG lists no board: nothing sent.");
    return SendResult::kNothing;
  }
  CheckRoutes(*routes);
  SweepHubWorkFiles(ctx, cfg, *routes);
  // The outgoing directory is packed once; every route without a waiting
  // archive gets those bytes under its own name. A file leaves the outgoing
  // directory once every route's archive holds it as it is; no route:
  // nothing was sent, nothing is deleted.
  SharedPack shared;
  std::optional<std::vector<ArchiveMember>> everywhere;
  bool all_sent = true;
  SendResult worst = SendResult::kNothing;
  // The routes go in batches: the copies of a batch are written, then
  // synced, renamed and their directory synced together, then each route's
  // message is written.
  for (size_t first = 0; first < routes->size(); first += kCopyBatch) {
    std::vector<RouteSend> batch;
    for (size_t i = first; i < std::min(routes->size(), first + kCopyBatch); ++i) {
      batch.emplace_back((*routes)[i].name, (*routes)[i].address);
    }
    std::vector<PendingCopy*> copies;
    for (RouteSend& r : batch) {
      BeginSend(ctx, cfg, r, &shared);
      if (r.copy) copies.push_back(r.copy.get());
    }
    PlaceCopies(copies);
    for (RouteSend& r : batch) {
      FinishSend(ctx, cfg, r, &shared);
      const Sent& sent = r.out;
      worst = Worse(worst, sent.result);
      if (sent.result != SendResult::kSent) {
        all_sent = false;
        continue;
      }
      if (!everywhere) {
        everywhere = sent.members;
        continue;
      }
      everywhere = HeldByBoth(*everywhere, sent.members);
    }
  }
  RemoveSharedPack(ctx, cfg);
  if (all_sent && everywhere) RemoveSent(ctx, cfg.OutfilesDir, *everywhere);
  return worst;
}

}  // namespace zep
