#include "file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace zep {
namespace {

// Repeats a call that a signal interrupted. errno is looked at after a negative result alone, as
// success leaves it stale.
template <typename F>
auto Retry(F f) {
  for (;;) {
    auto r = f();
    if (r >= 0 || errno != EINTR) return r;
  }
}

RealFileSystem& Real() {
  static RealFileSystem real;
  return real;
}

FileSystem* current = nullptr;

constexpr size_t kCopyBuffer = 256 * 1024;

// A name cut at a NUL byte would name another file: refused.
bool Refused(const std::string& path) {
  // find searches the full length, while c_str() would end "a\0b" at "a". Setting errno lets
  // callers return -1 just as after a failed system call.
  if (path.find('\0') == std::string::npos) return false;
  errno = EINVAL;
  return true;
}

}  // namespace

int RealFileSystem::Open(const std::string& path, int flags, mode_t mode) {
  if (Refused(path)) return -1;
  return Retry([&] { return open(path.c_str(), flags, mode); });
}

// A negative off reads at the descriptor's own position and moves it; otherwise pread leaves that
// position alone.
ssize_t RealFileSystem::Read(int fd, void* buf, size_t n, int64_t off) {
  return Retry([&] { return off < 0 ? read(fd, buf, n) : pread(fd, buf, n, static_cast<off_t>(off)); });
}

// A negative off means append. A write may take fewer than n bytes; WriteFully handles the rest.
ssize_t RealFileSystem::Write(int fd, const void* buf, size_t n, int64_t off) {
  if (off < 0) {
    if (lseek(fd, 0, SEEK_END) < 0) return -1;
    return Retry([&] { return write(fd, buf, n); });
  }
  return Retry([&] { return pwrite(fd, buf, n, static_cast<off_t>(off)); });
}

// The null output offset makes the kernel write at the position of out, hence the seek to its end.
// The position of in stays put; *in_off advances instead.
ssize_t RealFileSystem::CopyRange(int in, int64_t* in_off, int out, size_t n) {
  if (lseek(out, 0, SEEK_END) < 0) return -1;
  off_t off = static_cast<off_t>(*in_off);
  ssize_t r = Retry([&] { return copy_file_range(in, &off, out, nullptr, n, 0); });
  *in_off = off;
  return r;
}

int RealFileSystem::Truncate(int fd, int64_t size) {
  return Retry([&] { return ftruncate(fd, static_cast<off_t>(size)); });
}

int RealFileSystem::Sync(int fd) { return Retry([&] { return fsync(fd); }); }

int RealFileSystem::DataSync(int fd) { return Retry([&] { return fdatasync(fd); }); }

int RealFileSystem::Close(int fd) {
  // Linux frees the descriptor even when close reports EINTR: never again.
  int r = close(fd);
  if (r != 0 && errno == EINTR) return 0;
  return r;
}

int RealFileSystem::Fstat(int fd, struct stat* st) { return fstat(fd, st); }

int RealFileSystem::Stat(const std::string& path, struct stat* st, bool follow) {
  if (Refused(path)) return -1;
  return follow ? stat(path.c_str(), st) : lstat(path.c_str(), st);
}

int RealFileSystem::ReadLink(const std::string& path, std::string* target) {
  if (Refused(path)) return -1;
  std::string buf(256, '\0');
  for (;;) {
    ssize_t n = readlink(path.c_str(), buf.data(), buf.size());
    if (n < 0) return -1;
    // readlink cuts a long target without an error, so a full buffer may hold only part of it. A
    // target of exactly 256 bytes is read again with 512.
    if (static_cast<size_t>(n) < buf.size()) {
      buf.resize(static_cast<size_t>(n));
      *target = std::move(buf);
      return 0;
    }
    buf.resize(buf.size() * 2);
  }
}

int RealFileSystem::Rename(const std::string& from, const std::string& to) {
  if (Refused(from) || Refused(to)) return -1;
  return rename(from.c_str(), to.c_str());
}

int RealFileSystem::Exchange(const std::string& a, const std::string& b) {
  if (Refused(a) || Refused(b)) return -1;
  return renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
}

// Unlike Rename, this fails with EEXIST when the new name is taken.
int RealFileSystem::Link(const std::string& from, const std::string& to) {
  if (Refused(from) || Refused(to)) return -1;
  return link(from.c_str(), to.c_str());
}

int RealFileSystem::Unlink(const std::string& path) { if (Refused(path)) return -1; return unlink(path.c_str()); }

int RealFileSystem::Rmdir(const std::string& path) { if (Refused(path)) return -1; return rmdir(path.c_str()); }

int RealFileSystem::Mkdir(const std::string& path, mode_t mode) { if (Refused(path)) return -1; return mkdir(path.c_str(), mode); }

int RealFileSystem::Fchmod(int fd, mode_t mode) { return Retry([&] { return fchmod(fd, mode); }); }

int RealFileSystem::Fchown(int fd, uid_t uid, gid_t gid) {
  return Retry([&] { return fchown(fd, uid, gid); });
}

int RealFileSystem::List(const std::string& dir, std::vector<std::string>* names) {
  if (Refused(dir)) return -1;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return -1;
  names->clear();
  // readdir returns null both at the end and on failure; only errno tells them apart, so it must
  // start at 0.
  errno = 0;
  while (dirent* e = readdir(d)) {
    std::string_view n = e->d_name;
    if (n != "." && n != "..") names->emplace_back(n);
  }
  int err = errno;
  closedir(d);
  if (err != 0) {
    errno = err;
    return -1;
  }
  return 0;
}

FileSystem& Fs() { return current != nullptr ? *current : Real(); }

// Scopes nest: each puts back what it found, so they must end in reverse order. fs is not copied
// and must outlive the scope.
ScopedFileSystem::ScopedFileSystem(FileSystem& fs) : previous_(current) { current = &fs; }

ScopedFileSystem::~ScopedFileSystem() { current = previous_; }

int WriteFully(int fd, const void* data, size_t n, int64_t off) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (n > 0) {
    ssize_t w = Fs().Write(fd, p, n, off);
    if (w < 0) return errno;
    // Zero bytes written without an error would loop forever, so it counts as a full disk.
    if (w == 0) return ENOSPC;
    p += w;
    n -= static_cast<size_t>(w);
    if (off >= 0) off += w;
  }
  return 0;
}

// A source that ends early still returns 0, with *copied below n, so the caller has to compare the
// two.
int CopyBytes(int in, int64_t in_off, int out, uint64_t n, uint64_t* copied, bool* read_failed) {
  *copied = 0;
  *read_failed = false;
  bool in_kernel = true;
  while (n > 0 && in_kernel) {
    size_t chunk = static_cast<size_t>(std::min<uint64_t>(n, 1 << 30));
    ssize_t c = Fs().CopyRange(in, &in_off, out, chunk);
    if (c > 0) {
      *copied += static_cast<uint64_t>(c);
      n -= static_cast<uint64_t>(c);
      continue;
    }
    if (c == 0) return 0;  // the end of in
    // Not possible between these two files: copy through this process.
    if (*copied == 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                         errno == EOPNOTSUPP || errno == EBADF || errno == EPERM)) {
      // Allowed only before the first byte is copied; in_off is then unchanged and the loop below
      // starts at the same place.
      in_kernel = false;
      break;
    }
    *read_failed = errno == EIO;
    return errno;
  }
  std::vector<uint8_t> buf(n > 0 ? static_cast<size_t>(std::min<uint64_t>(n, kCopyBuffer)) : 0);
  while (n > 0) {
    ssize_t r = Fs().Read(in, buf.data(), static_cast<size_t>(std::min<uint64_t>(n, buf.size())), in_off);
    if (r < 0) {
      *read_failed = true;
      return errno;
    }
    if (r == 0) return 0;
    // Appends, as CopyRange does. If this fails, *copied leaves out the whole chunk, though part
    // of it may have been written.
    if (int err = WriteFully(out, buf.data(), static_cast<size_t>(r), -1)) return err;
    in_off += r;
    *copied += static_cast<uint64_t>(r);
    n -= static_cast<uint64_t>(r);
  }
  return 0;
}

}  // namespace zep
