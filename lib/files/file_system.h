// The narrow layer between the file operations of the system and the host's
// file system: every open, read, write, sync, rename, link, unlink, change of mode
// or owner and directory listing of lib/files goes through one FileSystem.
// The real one calls the kernel; tests install a double (FaultFileSystem)
// that fails chosen calls or stops the program's effects at a chosen call,
// as a crash would.
//
// Calls return what the kernel calls return: -1 with errno set on failure.
// EINTR is retried inside.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zep {

class FileSystem {
 public:
  // The kinds of call, for counting and for choosing a call to fail.
  enum class Call {
    kOpen,
    kRead,
    kWrite,  // write, pwrite, in-kernel copy, truncate
    kSync,   // fsync of a file or a directory
    kClose,
    kStat,   // stat, lstat, fstat, readlink
    kRename,
    kUnlink,  // unlink, rmdir
    kMkdir,
    kChmod,
    kChown,
    kList,  // reading a directory's names
    kLink,  // a second name for an existing file
  };
  static constexpr int kCallKinds = 13;

  virtual ~FileSystem() = default;

  virtual int Open(const std::string& path, int flags, mode_t mode) = 0;
  // Reads up to n bytes at off (off < 0: at the file position).
  virtual ssize_t Read(int fd, void* buf, size_t n, int64_t off) = 0;
  // Writes up to n bytes at off (off < 0: at the end of the file).
  virtual ssize_t Write(int fd, const void* buf, size_t n, int64_t off) = 0;
  // Copies up to n bytes from in at *in_off (advanced) to the end of out,
  // inside the kernel; -1 with EXDEV, EINVAL... where it cannot.
  virtual ssize_t CopyRange(int in, int64_t* in_off, int out, size_t n) = 0;
  virtual int Truncate(int fd, int64_t size) = 0;
  virtual int Sync(int fd) = 0;
  // The file's bytes and what reading them needs (fdatasync), not a change
  // of its mode or times. Counted as a sync.
  virtual int DataSync(int fd) { return Sync(fd); }
  virtual int Close(int fd) = 0;
  virtual int Fstat(int fd, struct stat* st) = 0;
  // stat (follow) or lstat.
  virtual int Stat(const std::string& path, struct stat* st, bool follow) = 0;
  virtual int ReadLink(const std::string& path, std::string* target) = 0;
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  // Swaps two existing entries in one step (renameat2 with
  // RENAME_EXCHANGE); -1 with EINVAL where the file system cannot (the
  // caller then renames). Counted as a rename.
  virtual int Exchange(const std::string& a, const std::string& b) {
    (void)a;
    (void)b;
    errno = EINVAL;
    return -1;
  }
  // A hard link: to becomes a second name of the file from names (a final
  // symbolic link in from is not followed); never replaces an entry. -1
  // with EOPNOTSUPP where the file system has no hard links (the caller
  // then copies). Counted as a link.
  virtual int Link(const std::string& from, const std::string& to) {
    (void)from;
    (void)to;
    errno = EOPNOTSUPP;
    return -1;
  }
  virtual int Unlink(const std::string& path) = 0;
  virtual int Rmdir(const std::string& path) = 0;
  virtual int Mkdir(const std::string& path, mode_t mode) = 0;
  virtual int Fchmod(int fd, mode_t mode) = 0;
  virtual int Fchown(int fd, uid_t uid, gid_t gid) = 0;
  // The names in a directory other than "." and "..", in the order read.
  virtual int List(const std::string& dir, std::vector<std::string>* names) = 0;
};

// The kernel's file system.
class RealFileSystem : public FileSystem {
 public:
  int Open(const std::string& path, int flags, mode_t mode) override;
  ssize_t Read(int fd, void* buf, size_t n, int64_t off) override;
  ssize_t Write(int fd, const void* buf, size_t n, int64_t off) override;
  ssize_t CopyRange(int in, int64_t* in_off, int out, size_t n) override;
  int Truncate(int fd, int64_t size) override;
  int Sync(int fd) override;
  int DataSync(int fd) override;
  int Close(int fd) override;
  int Fstat(int fd, struct stat* st) override;
  int Stat(const std::string& path, struct stat* st, bool follow) override;
  int ReadLink(const std::string& path, std::string* target) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Exchange(const std::string& a, const std::string& b) override;
  int Link(const std::string& from, const std::string& to) override;
  int Unlink(const std::string& path) override;
  int Rmdir(const std::string& path) override;
  int Mkdir(const std::string& path, mode_t mode) override;
  int Fchmod(int fd, mode_t mode) override;
  int Fchown(int fd, uid_t uid, gid_t gid) override;
  int List(const std::string& dir, std::vector<std::string>* names) override;
};

// The file system every file operation uses: the real one unless a test
// installed another.
FileSystem& Fs();

// Installs fs for its lifetime (tests); the one before comes back after.
class ScopedFileSystem {
 public:
  explicit ScopedFileSystem(FileSystem& fs);
  ~ScopedFileSystem();
  ScopedFileSystem(const ScopedFileSystem&) = delete;
  ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;

 private:
  FileSystem* previous_;
};

// The one write loop: all of n bytes at off (off < 0: appended), retried
// after short writes. 0, or the error number (ENOSPC for a write that
// stops making progress).
int WriteFully(int fd, const void* data, size_t n, int64_t off);

// The one copy of bytes between two open files: n bytes (or up to the end of
// in when n is UINT64_MAX) from in at in_off, appended to out; inside the
// kernel where it can, else through a buffer. Returns 0 and sets *copied,
// or an error number and sets *read_failed when it was the read that failed.
int CopyBytes(int in, int64_t in_off, int out, uint64_t n, uint64_t* copied, bool* read_failed);

}  // namespace zep
