#include "dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dir_listing.h"
#include "dos_path.h"
#include "file_system.h"
#include "host/context.h"
#include "host/exit.h"
#include "host/work_files.h"
#include "open_file.h"

namespace zep {
namespace {

constexpr size_t kWriteBuffer = 1024 * 1024;

const char* KindOf(mode_t m) {
  if (S_ISFIFO(m)) return "a FIFO";
  if (S_ISCHR(m)) return "a character device";
  if (S_ISBLK(m)) return "a block device";
  if (S_ISSOCK(m)) return "a socket";
  return "no regular file";
}

// The descriptor names a regular file; else it is closed and r says why.
bool KeepRegular(OpenResult& r) {
  struct stat st;
  if (Fs().Fstat(r.fd, &st) != 0) {
    r.error = errno;
  } else if (S_ISREG(st.st_mode)) {
    return true;
  } else if (S_ISDIR(st.st_mode)) {
    r.error = EISDIR;
  } else {
    r.error = EINVAL;
    r.reason = std::string("not a regular file but ") + KindOf(st.st_mode);
  }
  Fs().Close(r.fd);
  r.fd = -1;
  return false;
}

// Applies the link rule (LinkRule) to r.path before an open: false, with
// the owner the opened file must have in *owner (or -1), when it may go on.
bool RefuseLink(OpenResult& r, LinkUse use, uid_t* owner) {
  LinkRule rule = CheckLinks(r.path, use);
  *owner = rule.foreign ? rule.owner : static_cast<uid_t>(-1);
  if (!rule.refused) return false;
  r.error = EACCES;
  r.reason = rule.reason;
  return true;
}

// The same rule on the file that was opened: a link changed between the
// look and the open leads no further than the look allowed.
bool OpenedAsAllowed(OpenResult& r, LinkUse use, uid_t owner) {
  if (owner == static_cast<uid_t>(-1)) return true;
  struct stat st;
  if (Fs().Fstat(r.fd, &st) == 0 &&
      (st.st_uid == owner || (use == LinkUse::kRead && (st.st_mode & S_IROTH) != 0))) {
    return true;
  }
  Fs().Close(r.fd);
  r.fd = -1;
  r.error = EACCES;
  r.reason = ForeignLinkReason(owner, use);
  return false;
}

void Added(const std::string& path) { ListingAdded(DirOf(path), BaseOf(path)); }
void Removed(const std::string& path) { ListingRemoved(DirOf(path), BaseOf(path)); }

// The end of a chain of symbolic links (at most 40), as a host path.
std::optional<std::string> LinkEnd(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (Fs().Stat(path, &st, false) != 0) return std::nullopt;
    if (!S_ISLNK(st.st_mode)) return path;
    std::string to;
    if (Fs().ReadLink(path, &to) != 0) return std::nullopt;
    path = (!to.empty() && to[0] == '/') ? to : DirOf(path) + "/" + to;
  }
  return std::nullopt;
}

std::vector<std::string>& Notices() {
  static std::vector<std::string> notices;
  return notices;
}

void ShowNotices() {
  for (const auto& n : Notices()) {
    std::fwrite(n.data(), 1, n.size(), stderr);
    std::fputc('\n', stderr);
  }
  std::fflush(stderr);
}

void Notice(std::string line) {
  if (Notices().empty()) std::atexit(ShowNotices);
  Notices().push_back(std::move(line));
}

mode_t CreationMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::string DirOf(const std::string& host_path) {
  size_t slash = host_path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : host_path.substr(0, slash);
}

std::string BaseOf(const std::string& host_path) {
  size_t slash = host_path.rfind('/');
  return slash == std::string::npos ? host_path : host_path.substr(slash + 1);
}

void FailFile(const Context& ctx, std::string_view operation, const std::string& host_path, int error,
              std::string_view reason) {
  if (reason.empty()) FailIo(operation, DiskName(ctx, host_path), error);
  std::string line = "Run-time error: cannot ";
  line += operation;
  line += " \"" + DiskName(ctx, host_path) + "\": ";
  line += reason;
  line += " (error " + std::to_string(error) + ")";
  throw ProgramExit{error, line};
}

OpenResult OpenHostFile(const Context& ctx, const std::string& host_path, DosFile::Mode mode,
                        std::string_view operation) {
  OpenResult r;
  r.path = host_path;
  if (host_path.find('\0') != std::string::npos) {
    r.error = EINVAL;
    return r;
  }
  EntryLookup found = LookUpEntry(host_path);
  if (found.Twins()) FailCaseTwins(ctx, operation, found.twins);
  const int common = O_CLOEXEC | O_NOCTTY;
  switch (mode) {
    case DosFile::Mode::kRead:
    case DosFile::Mode::kReadWrite: {
      if (!found.path) {
        r.error = ENOENT;
        return r;
      }
      r.path = *found.path;
      bool write = mode == DosFile::Mode::kReadWrite;
      const LinkUse use = write ? LinkUse::kWrite : LinkUse::kRead;
      uid_t owner;
      if (RefuseLink(r, use, &owner)) return r;
      r.fd = Fs().Open(r.path, (write ? O_RDWR : O_RDONLY) | O_NONBLOCK | common, 0);
      if (r.fd < 0) {
        r.error = errno;
        return r;
      }
      if (!OpenedAsAllowed(r, use, owner)) return r;
      KeepRegular(r);
      return r;
    }
    case DosFile::Mode::kCreate: {
      std::string written = PathToCreate(host_path);
      if (!found.path) {
        r.path = written;
        uid_t owner;
        if (RefuseLink(r, LinkUse::kWrite, &owner)) return r;
        r.fd = Fs().Open(r.path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | common, 0666);
        if (r.fd < 0) {
          r.error = errno;
          return r;
        }
        Added(r.path);
        return r;
      }
      // An existing file is emptied in place (it keeps its owner, its mode
      // and, for a link of the sysop's, its place), once it is known to be a
      // regular file.
      r.path = *found.path;
      uid_t owner;
      if (RefuseLink(r, LinkUse::kWrite, &owner)) return r;
      r.fd = Fs().Open(r.path, O_RDWR | O_NONBLOCK | common, 0);
      if (r.fd < 0) {
        r.error = errno;
        return r;
      }
      if (!OpenedAsAllowed(r, LinkUse::kWrite, owner) || !KeepRegular(r)) return r;
      if (Fs().Truncate(r.fd, 0) != 0) {
        r.error = errno;
        Fs().Close(r.fd);
        r.fd = -1;
        return r;
      }
      // The name in the case written here.
      if (written != r.path && DirOf(written) == DirOf(r.path) && Fs().Rename(r.path, written) == 0) {
        Removed(r.path);
        Added(written);
        r.path = written;
      }
      return r;
    }
    case DosFile::Mode::kCreateNew: {
      // Created and locked under the directory's shared lock, so that a
      // sweep of stale work files never takes it for one (work_files.h).
      WorkDirLock creating(DirOf(PathToCreate(host_path)), false);
      if (LinkRule rule = CheckWorkDirectory(DirOf(PathToCreate(host_path))); rule.refused) {
        r.path = PathToCreate(host_path);
        r.error = EACCES;
        r.reason = rule.reason;
        return r;
      }
      if (found.path) {
        struct stat st;
        if (Fs().Stat(*found.path, &st, false) == 0 && S_ISDIR(st.st_mode)) {
          r.path = *found.path;
          r.error = EISDIR;
          return r;
        }
        // A stale entry goes; the work file of a run still going stays.
        if (!WorkFileHeldHere(*found.path) && WorkFileInUse(*found.path)) {
          r.path = *found.path;
          r.error = EBUSY;
          r.reason = "a work file that another run is writing now";
          return r;
        }
        if (Fs().Unlink(*found.path) != 0 && errno != ENOENT) {
          r.path = *found.path;
          r.error = errno;
          return r;
        }
        Removed(*found.path);
      }
      r.path = PathToCreate(host_path);
      // Watched before it exists: a termination that arrives while the
      // create is under way (the kernel finishes it first) removes it too.
      r.guard = WorkFileGuard(r.path);
      r.fd = Fs().Open(r.path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | common, 0600);
      if (r.fd < 0) {
        r.error = errno;
        r.guard.Release();
        return r;
      }
      r.guard.Lock(r.fd);
      Added(r.path);
      return r;
    }
  }
  r.error = EINVAL;
  return r;
}

DosFile::DosFile(int fd, std::string name, std::string path, std::string report)
    : fd_(fd), name_(std::move(name)), path_(std::move(path)), report_(std::move(report)) {}

std::optional<DosFile> DosFile::OpenHost(const Context& ctx, std::string_view name,
                                         const std::string& host_path, Mode mode, bool fail,
                                         int* error) {
  const char* op = (mode == Mode::kCreate || mode == Mode::kCreateNew) ? "create" : "open";
  OpenResult r = OpenHostFile(ctx, host_path, mode, op);
  if (r.fd < 0) {
    if (fail) FailFile(ctx, op, r.path, r.error, r.reason);
    if (error != nullptr) *error = r.error;
    return std::nullopt;
  }
  std::string report = DiskName(ctx, r.path);
  DosFile file(r.fd, std::string(name), std::move(r.path), std::move(report));
  // A work file is removed if a termination signal ends the program before
  // it was moved into place.
  if (mode == Mode::kCreateNew) {
    file.guard_ = std::move(r.guard);
    struct stat st;
    if (Fs().Fstat(file.fd_, &st) == 0) file.work_id_ = {st.st_dev, st.st_ino};
  }
  return file;
}

std::optional<DosFile> DosFile::TryOpen(const Context& ctx, std::string_view name, Mode mode,
                                        int* error) {
  return OpenHost(ctx, name, HostPath(ctx, name), mode, false, error);
}

DosFile DosFile::Open(const Context& ctx, std::string_view name, Mode mode) {
  return std::move(*OpenHost(ctx, name, HostPath(ctx, name), mode, true, nullptr));
}

DosFile::DosFile(DosFile&& other) noexcept
    : fd_(other.fd_),
      name_(std::move(other.name_)),
      path_(std::move(other.path_)),
      report_(std::move(other.report_)),
      wbuf_(std::move(other.wbuf_)),
      guard_(std::move(other.guard_)),
      work_id_(other.work_id_) {
  other.fd_ = -1;
  other.wbuf_.clear();
}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    CloseQuietly();
    fd_ = other.fd_;
    name_ = std::move(other.name_);
    path_ = std::move(other.path_);
    report_ = std::move(other.report_);
    wbuf_ = std::move(other.wbuf_);
    guard_ = std::move(other.guard_);
    work_id_ = other.work_id_;
    other.fd_ = -1;
    other.wbuf_.clear();
  }
  return *this;
}

DosFile::~DosFile() {
  if (guard_.Held()) {
    // A work file given up before it was moved into place or deleted (the
    // program ends early): it goes, so nothing half-written is left.
    wbuf_.clear();
    CloseQuietly();
    // Only while the name is still this file's (not moved into place, not
    // taken by the work file of another run since).
    struct stat st;
    if (Fs().Stat(path_, &st, false) == 0 && st.st_dev == work_id_.first && st.st_ino == work_id_.second &&
        Fs().Unlink(path_) == 0) {
      Removed(path_);
    }
    guard_.Release();
    return;
  }
  CloseQuietly();
}

void DosFile::CloseQuietly() {
  if (fd_ < 0) return;
  if (!wbuf_.empty()) WriteFully(fd_, wbuf_.data(), wbuf_.size(), -1);
  wbuf_.clear();
  Fs().Close(fd_);
  fd_ = -1;
}

bool DosFile::IsFileOf(int fd) const {
  struct stat mine {}, theirs {};
  return fd_ >= 0 && Fs().Fstat(fd_, &mine) == 0 && Fs().Fstat(fd, &theirs) == 0 && mine.st_dev == theirs.st_dev &&
         mine.st_ino == theirs.st_ino;
}

uint64_t DosFile::Size() {
  struct stat st;
  if (Fs().Fstat(fd_, &st) != 0) FailIo("read", report_, errno);
  return static_cast<uint64_t>(st.st_size) + wbuf_.size();
}

size_t DosFile::ReadAt(uint64_t off, void* buf, size_t n) {
  Flush();
  auto* out = static_cast<uint8_t*>(buf);
  size_t got = 0;
  while (got < n) {
    ssize_t r = Fs().Read(fd_, out + got, n - got, static_cast<int64_t>(off + got));
    if (r < 0) FailIo("read", report_, errno);
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

void DosFile::WriteOut(const uint8_t* data, size_t n) {
  if (int err = WriteFully(fd_, data, n, -1)) FailIo("write", report_, err);
}

void DosFile::Append(const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  if (wbuf_.size() + n > kWriteBuffer) {
    Flush();
    if (n >= kWriteBuffer) {
      WriteOut(p, n);
      return;
    }
  }
  wbuf_.insert(wbuf_.end(), p, p + n);
}

void DosFile::WriteAt(uint64_t off, const void* data, size_t n) {
  Flush();
  if (int err = WriteFully(fd_, data, n, static_cast<int64_t>(off))) FailIo("write", report_, err);
}

bool DosFile::AppendFrom(DosFile& from, uint64_t n) {
  Flush();
  from.Flush();
  // The length is taken before the copy starts: a file appended to itself
  // never reads what the copy itself adds.
  const uint64_t have = from.Size();
  const uint64_t want = std::min(n, have);
  uint64_t copied = 0;
  bool read_failed = false;
  if (int err = CopyBytes(from.fd_, 0, fd_, want, &copied, &read_failed)) {
    if (read_failed) FailIo("read", from.report_, err);
    FailIo("write", report_, err);
  }
  return copied == n;
}

void DosFile::Flush() {
  if (wbuf_.empty()) return;
  // Emptied even when the write fails: the bytes are not written again on
  // close. The buffer keeps its capacity for the next appends.
  struct Clear {
    std::vector<uint8_t>& buf;
    ~Clear() { buf.clear(); }
  } clear{wbuf_};
  WriteOut(wbuf_.data(), wbuf_.size());
}

void DosFile::Sync() {
  Flush();
  if (Fs().Sync(fd_) != 0) FailIo("sync", report_, errno);
}

void DosFile::StartWriteBack(uint64_t off, uint64_t n) {
  Flush();
  sync_file_range(fd_, static_cast<off64_t>(off), static_cast<off64_t>(n), SYNC_FILE_RANGE_WRITE);
}

void DosFile::Close() {
  if (fd_ < 0) return;
  Flush();
  int fd = fd_;
  fd_ = -1;
  if (Fs().Close(fd) != 0) FailIo("close", report_, errno);
}

void DosFile::Discard() {
  wbuf_.clear();
  if (fd_ >= 0) Fs().Close(fd_);
  fd_ = -1;
}

// --- FileReplacement ---------------------------------------------------

FileReplacement::FileReplacement(const Context& ctx, std::string_view target, TargetKind kind)
    : ctx_(&ctx) {
  Prepare(target, kind);
}

FileReplacement::FileReplacement(const Context& ctx, std::string_view target, std::string_view work,
                                 TargetKind kind)
    : FileReplacement(ctx, target, kind) {
  std::string work_host = work_dir_ + "/" + BaseOf(HostPath(ctx, work));
  file_ = std::move(*DosFile::OpenHost(ctx, work, work_host, DosFile::Mode::kCreateNew, true, nullptr));
}

void FileReplacement::Prepare(std::string_view target, TargetKind kind) {
  const Context& ctx = *ctx_;
  kind_ = kind;
  target_name_ = std::string(target);
  std::string host = HostPath(ctx, target);
  if (host.find('\0') != std::string::npos) FailIo("replace", DiskName(ctx, host), EINVAL);
  EntryLookup found = LookUpEntry(host);
  if (found.Twins()) FailCaseTwins(ctx, "replace", found.twins);
  final_ = PathToCreate(host);
  dest_ = found.path.value_or(final_);
  struct stat st;
  const bool seen = kind == TargetKind::kDataFile && found.path && Fs().Stat(dest_, &st, false) == 0;
  replaces_ = seen && S_ISREG(st.st_mode);
  if (seen && S_ISLNK(st.st_mode)) {
    LinkRule rule = CheckLinks(dest_, LinkUse::kWrite);
    if (rule.refused) FailFile(ctx, "replace", dest_, EACCES, rule.reason);
    auto end = LinkEnd(dest_);
    if (!end) FailFile(ctx, "replace", dest_, ENOENT, "a symbolic link that leads nowhere");
    final_ = dest_;  // the link stays as it is
    dest_ = *end;
    replaces_ = Fs().Stat(dest_, &st, false) == 0 && S_ISREG(st.st_mode);
  }
  work_dir_ = DirOf(dest_);
  // A directory link of another user on the way to a file that is no link
  // (or a backup of ours) is held to the rule as well.
  if (LinkRule rule = kind == TargetKind::kDataFile ? CheckLinks(dest_, LinkUse::kWrite) : CheckWorkDirectory(work_dir_);
      rule.refused) {
    FailFile(ctx, "replace", dest_, EACCES, rule.reason);
  }
}

FileReplacement::~FileReplacement() {
  if (done_ || kept_) return;
  std::string work = file_.Path();
  file_.Discard();
  if (!work.empty() && Fs().Unlink(work) == 0) Removed(work);
  file_.guard_.Release();
}

void FileReplacement::CarryModeOf(DosFile& source) {
  has_source_ = Fs().Fstat(source.fd_, &source_) == 0;
}

void FileReplacement::SetMode(mode_t mode) {
  has_mode_ = true;
  mode_ = mode & 07777;
}

void FileReplacement::SetModeAndOwner(DosFile& file) {
  struct stat old {};
  bool have = has_source_;
  if (have) {
    old = source_;
  } else {
    have = Fs().Stat(dest_, &old, kind_ == TargetKind::kDataFile) == 0 && S_ISREG(old.st_mode);
  }
  if (!have) {
    // A new file: what a plain create would have given.
    if (Fs().Fchmod(file.fd_, has_mode_ ? mode_ : CreationMode()) != 0) FailIo("create", file.report_, errno);
    return;
  }
  struct stat mine {};
  if (Fs().Fstat(file.fd_, &mine) != 0) FailIo("create", file.report_, errno);
  if (mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) {
    if (Fs().Fchown(file.fd_, old.st_uid, old.st_gid) != 0) {
      int err = errno;
      // At least the group, where the process belongs to it.
      if (mine.st_gid != old.st_gid) Fs().Fchown(file.fd_, static_cast<uid_t>(-1), old.st_gid);
      Notice("Notice: \"" + DiskName(*ctx_, final_) + "\" is replaced, but its owner " +
             std::to_string(old.st_uid) + ":" + std::to_string(old.st_gid) +
             " could not be kept: " + std::strerror(err));
    }
  }
  // After the owner: a change of owner clears the set-id bits.
  if (Fs().Fchmod(file.fd_, has_mode_ ? mode_ : (old.st_mode & 07777)) != 0) FailIo("create", file.report_, errno);
}

int FileReplacement::Place(const std::string& work, Durability durability) {
  const Context& ctx = *ctx_;
  if (durability == Durability::kRenameOnly && replaces_ && Fs().Exchange(work, dest_) == 0) {
    // The new file took the target's place in one step and the old one now
    // has the work file's name. A rename over an existing file would have
    // made ext4 start writing the new file out at once (its guard against
    // empty files after a power failure), which costs more than the whole
    // small file; the rename alone never promised to survive a power
    // failure. Killed before the old file is gone, it is a stale work
    // file, which the next replacement removes first.
    done_ = true;
    if (placed_) placed_();
    if (Fs().Unlink(work) == 0) {
      Removed(work);
      file_.guard_.Release();
    }
  } else {
    if (Fs().Rename(work, dest_) != 0) return errno;
    done_ = true;
    if (placed_) placed_();
    file_.guard_.Release();
    Removed(work);
  }
  Added(dest_);
  // One entry of another letter case was replaced: it takes the case
  // written here, in a second rename that never leaves two files.
  if (final_ != dest_ && DirOf(final_) == DirOf(dest_) &&
      SameNameIgnoringCase(BaseOf(final_), BaseOf(dest_)) && Fs().Rename(dest_, final_) == 0) {
    Removed(dest_);
    Added(final_);
    dest_ = final_;
  }
  if (durability == Durability::kToDisk) {
    SyncDirectoryOf(dest_, DiskName(ctx, dest_));
    if (DirOf(work) != DirOf(dest_)) SyncDirectoryOf(work, DiskName(ctx, work));
  }
  return 0;
}

void FileReplacement::Commit(Durability durability) {
  if (int err = TryCommit(durability)) FailFile(*ctx_, "rename", dest_, err, "");
}

int FileReplacement::TryCommit(Durability durability) {
  if (done_) return 0;
  std::string work = file_.Path();
  if (!linked_) {
    SetModeAndOwner(file_);
    if (durability == Durability::kToDisk) file_.Sync();
    file_.Close();
  }
  return Place(work, durability);
}

void FileReplacement::KeepWork() {
  kept_ = true;
  file_.guard_.Release();
}

std::string FileReplacement::KeepWorkAs(const std::vector<std::string>& names) {
  KeepWork();
  const std::string work = file_.Path();
  for (const std::string& name : names) {
    const std::string host = work_dir_ + "/" + BaseOf(HostPath(*ctx_, name));
    EntryLookup found = LookUpEntry(host);
    if (found.path || found.Twins()) continue;  // taken, in some letter case
    // A second name never replaces an entry; where the file system has no
    // hard links, a rename to the name found free.
    if (Fs().Link(work, host) == 0) {
      Added(host);
      if (Fs().Unlink(work) == 0) Removed(work);
    } else if (errno == EEXIST) {
      continue;
    } else if (Fs().Rename(work, host) == 0) {
      Removed(work);
      Added(host);
    } else {
      break;
    }
    file_.path_ = host;
    file_.report_ = DiskName(*ctx_, host);
    return host;
  }
  return work;
}

bool FileReplacement::RenameOver(const Context& ctx, std::string_view work, std::string_view target,
                                 const std::function<void()>& placed) {
  FileReplacement r(ctx, target, TargetKind::kDataFile);
  r.placed_ = placed;
  r.file_ = DosFile::Open(ctx, work, DosFile::Mode::kReadWrite);
  r.SetModeAndOwner(r.file_);
  r.file_.Sync();
  std::string work_path = r.file_.Path();
  int err = r.Place(work_path, Durability::kToDisk);
  if (err == 0) {
    r.file_.Close();
    return true;
  }
  if (err != EXDEV) FailFile(ctx, "rename", work_path, err, "");
  r.done_ = true;  // the finished file is not the replacement's to remove
  return false;
}

void FileReplacement::MoveOver(const Context& ctx, std::string_view work, std::string_view target,
                               std::string_view beside) {
  if (RenameOver(ctx, work, target)) return;
  // Another file system: a copy beside the target, renamed over it.
  DosFile finished = DosFile::Open(ctx, work, DosFile::Mode::kRead);
  FileReplacement copy(ctx, target, beside);
  if (!copy.File().AppendFrom(finished, finished.Size())) FailIo("read", finished.ReportName(), EIO);
  copy.Commit();
  std::string work_path = finished.Path();
  finished.Close();
  if (Fs().Unlink(work_path) == 0) Removed(work_path);
}

std::unique_ptr<FileReplacement> FileReplacement::LinkTo(const Context& ctx, std::string_view target,
                                                         std::string_view work, const std::string& source) {
  std::unique_ptr<FileReplacement> r(new FileReplacement(ctx, target, TargetKind::kBackup));
  const std::string work_host = r->work_dir_ + "/" + BaseOf(HostPath(ctx, work));
  // A stale work file goes first, as for a work file created new.
  EntryLookup found = LookUpEntry(work_host);
  if (found.Twins()) FailCaseTwins(ctx, "create", found.twins);
  WorkDirLock creating(DirOf(PathToCreate(work_host)), false);
  if (found.path) {
    struct stat st;
    if (Fs().Stat(*found.path, &st, false) == 0 && S_ISDIR(st.st_mode)) return nullptr;
    if (!WorkFileHeldHere(*found.path) && WorkFileInUse(*found.path)) return nullptr;
    if (Fs().Unlink(*found.path) != 0 && errno != ENOENT) return nullptr;
    Removed(*found.path);
  }
  const std::string path = PathToCreate(work_host);
  // Watched before it exists, as a created work file is.
  WorkFileGuard guard(path);
  if (Fs().Link(source, path) != 0) {
    guard.Release();
    return nullptr;
  }
  if (int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); fd >= 0) {
    guard.Lock(fd);
    close(fd);
  }
  Added(path);
  r->file_ = DosFile(-1, std::string(work), path, DiskName(ctx, path));
  if (struct stat st; Fs().Stat(path, &st, false) == 0) r->file_.work_id_ = {st.st_dev, st.st_ino};
  r->file_.guard_ = std::move(guard);
  r->linked_ = true;
  return r;
}

const std::vector<std::string>& FileNotices() { return Notices(); }

void SyncDirectoryOf(const std::string& host_path, std::string_view name) {
  std::string dir = DirOf(host_path);
  int dfd = Fs().Open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (dfd < 0) FailIo("sync", name, errno);
  int rc = Fs().Sync(dfd);
  int err = errno;
  Fs().Close(dfd);
  if (rc != 0) FailIo("sync", name, err);
}

void ReplaceFileContents(const Context& ctx, std::string_view target, std::string_view work,
                         std::string_view contents, Durability durability) {
  FileReplacement r(ctx, target, work);
  r.File().Append(contents.data(), contents.size());
  r.Commit(durability);
}

}  // namespace zep
