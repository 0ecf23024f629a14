#include "dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dos_path.h"
#include "host/context.h"
#include "host/exit.h"
#include "open_file.h"

namespace zep {
namespace {

constexpr size_t kWriteBuffer = 1024 * 1024;

}  // namespace

int OpenHostFile(const std::string& host_path, DosFile::Mode mode, std::string* opened) {
  std::string path;
  int flags = O_CLOEXEC;
  switch (mode) {
    case DosFile::Mode::kRead:
    case DosFile::Mode::kReadWrite:
      path = FindEntry(host_path).value_or(host_path);
      flags |= mode == DosFile::Mode::kRead ? O_RDONLY : O_RDWR;
      break;
    case DosFile::Mode::kCreate:
      path = PathToCreate(host_path);
      flags |= O_RDWR | O_CREAT | O_TRUNC;
      break;
  }
  int fd;
  do {
    fd = open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    errno = EISDIR;
    return -1;
  }
  if (mode == DosFile::Mode::kCreate) RemoveCaseTwins(path);
  *opened = std::move(path);
  return fd;
}

DosFile::DosFile(int fd, std::string name, std::string path)
    : fd_(fd), name_(std::move(name)), path_(std::move(path)) {}

std::optional<DosFile> DosFile::TryOpen(const Context& ctx, std::string_view name, Mode mode,
                                        int* error) {
  std::string path;
  int fd = OpenHostFile(HostPath(ctx, name), mode, &path);
  if (fd < 0) {
    if (error != nullptr) *error = errno;
    return std::nullopt;
  }
  return DosFile(fd, std::string(name), std::move(path));
}

DosFile DosFile::Open(const Context& ctx, std::string_view name, Mode mode) {
  int error = 0;
  auto file = TryOpen(ctx, name, mode, &error);
  if (!file) FailIo(mode == Mode::kCreate ? "create" : "open", name, error);
  return std::move(*file);
}

DosFile::DosFile(DosFile&& other) noexcept
    : fd_(other.fd_),
      name_(std::move(other.name_)),
      path_(std::move(other.path_)),
      wbuf_(std::move(other.wbuf_)) {
  other.fd_ = -1;
  other.wbuf_.clear();
}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    CloseQuietly();
    fd_ = other.fd_;
    name_ = std::move(other.name_);
    path_ = std::move(other.path_);
    wbuf_ = std::move(other.wbuf_);
    other.fd_ = -1;
    other.wbuf_.clear();
  }
  return *this;
}

DosFile::~DosFile() { CloseQuietly(); }

void DosFile::CloseQuietly() {
  if (fd_ < 0) return;
  if (!wbuf_.empty() && lseek(fd_, 0, SEEK_END) >= 0) {
    const uint8_t* p = wbuf_.data();
    size_t n = wbuf_.size();
    while (n > 0) {
      ssize_t w = write(fd_, p, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) break;
      p += w;
      n -= static_cast<size_t>(w);
    }
  }
  wbuf_.clear();
  close(fd_);
  fd_ = -1;
}

uint64_t DosFile::Size() {
  struct stat st;
  if (fstat(fd_, &st) != 0) FailIo("read", name_, errno);
  return static_cast<uint64_t>(st.st_size) + wbuf_.size();
}

size_t DosFile::ReadAt(uint64_t off, void* buf, size_t n) {
  Flush();
  auto* out = static_cast<uint8_t*>(buf);
  size_t got = 0;
  while (got < n) {
    ssize_t r = pread(fd_, out + got, n - got, static_cast<off_t>(off + got));
    if (r < 0) {
      if (errno == EINTR) continue;
      FailIo("read", name_, errno);
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

void DosFile::WriteOut(const uint8_t* data, size_t n) {
  if (lseek(fd_, 0, SEEK_END) < 0) FailIo("write", name_, errno);
  while (n > 0) {
    ssize_t w = write(fd_, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      FailIo("write", name_, errno);
    }
    if (w == 0) FailIo("write", name_, ENOSPC);
    data += w;
    n -= static_cast<size_t>(w);
  }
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
  const auto* p = static_cast<const uint8_t*>(data);
  while (n > 0) {
    ssize_t w = pwrite(fd_, p, n, static_cast<off_t>(off));
    if (w < 0) {
      if (errno == EINTR) continue;
      FailIo("write", name_, errno);
    }
    if (w == 0) FailIo("write", name_, ENOSPC);
    p += w;
    off += static_cast<uint64_t>(w);
    n -= static_cast<size_t>(w);
  }
}

bool DosFile::AppendFrom(DosFile& from, uint64_t n) {
  Flush();
  from.Flush();
  if (lseek(fd_, 0, SEEK_END) < 0) FailIo("write", name_, errno);
  off_t src = 0;
  bool in_kernel = true;
  while (n > 0 && in_kernel) {
    ssize_t c = copy_file_range(from.fd_, &src, fd_, nullptr, static_cast<size_t>(std::min<uint64_t>(n, 1 << 30)), 0);
    if (c > 0) {
      n -= static_cast<uint64_t>(c);
      continue;
    }
    if (c == 0) return false;  // from ended early
    if (errno == EINTR) continue;
    if (src == 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                     errno == EBADF || errno == EPERM)) {
      in_kernel = false;
      break;
    }
    if (errno == EIO) FailIo("read", from.name_, errno);
    FailIo("write", name_, errno);
  }
  std::vector<uint8_t> buf(in_kernel ? 0 : kWriteBuffer);
  while (n > 0) {
    size_t got = from.ReadAt(static_cast<uint64_t>(src), buf.data(),
                             static_cast<size_t>(std::min<uint64_t>(n, buf.size())));
    if (got == 0) return false;
    WriteOut(buf.data(), got);
    src += static_cast<off_t>(got);
    n -= got;
  }
  return true;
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
  if (fsync(fd_) != 0) FailIo("sync", name_, errno);
}

void DosFile::Close() {
  if (fd_ < 0) return;
  Flush();
  int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0 && errno != EINTR) FailIo("close", name_, errno);
}

void DosFile::Discard() {
  wbuf_.clear();
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

FileReplacement::FileReplacement(const Context& ctx, std::string_view target, std::string_view work)
    : target_name_(target),
      target_path_(HostPath(ctx, target)),
      file_(DosFile::Open(ctx, work, DosFile::Mode::kCreate)) {}

FileReplacement::~FileReplacement() {
  if (done_) return;
  file_.Discard();
  unlink(file_.Path().c_str());
}

void FileReplacement::Commit(Durability durability) {
  if (done_) return;
  std::string dest = PathToCreate(target_path_);
  std::string old = FindEntry(target_path_).value_or(dest);
  struct stat st;
  if (stat(old.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    chmod(file_.Path().c_str(), st.st_mode & 07777);  // best effort
  }
  if (durability == Durability::kToDisk) file_.Sync();
  file_.Close();
  if (rename(file_.Path().c_str(), dest.c_str()) != 0) FailIo("rename", target_name_, errno);
  done_ = true;
  RemoveCaseTwins(dest);
  if (durability == Durability::kRenameOnly) return;

  SyncDirectoryOf(dest, target_name_);
}

void SyncDirectoryOf(const std::string& host_path, std::string_view name) {
  size_t slash = host_path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : host_path.substr(0, slash));
  int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) FailIo("sync", name, errno);
  int rc = fsync(dfd);
  int err = errno;
  close(dfd);
  if (rc != 0) FailIo("sync", name, err);
}

void ReplaceFileContents(const Context& ctx, std::string_view target, std::string_view work,
                         std::string_view contents, Durability durability) {
  FileReplacement r(ctx, target, work);
  r.File().Append(contents.data(), contents.size());
  r.Commit(durability);
}

}  // namespace zep
