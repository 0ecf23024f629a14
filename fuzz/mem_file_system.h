// A file system held in memory for the fuzz targets: one tree under a root
// directory that does not exist on the host, so a reader that takes a file
// costs no system call per input and nothing outside the tree can be read,
// changed or created (every path outside it is "no such file"). Enough of
// the kernel's rules for the file operations of lib/files: create, exclusive
// create, truncate, append, rename over a file, exchange and hard links of
// files, unlink of an open file, directory listings and change times (the
// kept listings compare those).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_system.h"

namespace zep::fuzz {

class MemFileSystem final : public FileSystem {
 public:
  // The tree starts with root (an absolute path) as an empty directory.
  explicit MemFileSystem(std::string root);

  const std::string& root() const { return root_; }
  // Everything under the root removed, and the program's kept directory
  // listings dropped; open descriptors stay valid.
  void Clear();
  // A file under the root written whole (rel relative to the root).
  void Put(std::string_view rel, std::string_view bytes);
  // A file's bytes; nullopt when there is no such file.
  std::optional<std::string> Get(std::string_view rel) const;
  // A file's mode bits; 0 when there is no such file.
  mode_t ModeOf(std::string_view rel) const;
  // The names under the root, each relative to it, sorted.
  std::vector<std::string> Names() const;

  // From now on every write to, or truncation of, the file named rel
  // (whichever file holds that name at the time) is logged with the file's
  // bytes before and after it; the log starts empty.
  struct Change {
    std::string before, after;
  };
  void Watch(std::string_view rel);
  const std::vector<Change>& Changes() const { return changes_; }

  int Open(const std::string& path, int flags, mode_t mode) override;
  ssize_t Read(int fd, void* buf, size_t n, int64_t off) override;
  ssize_t Write(int fd, const void* buf, size_t n, int64_t off) override;
  ssize_t CopyRange(int in, int64_t* in_off, int out, size_t n) override;
  int Truncate(int fd, int64_t size) override;
  int Sync(int fd) override;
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

 private:
  struct Node {
    bool dir = false;
    mode_t mode = 0644;
    ino_t ino = 0;
    long stamp = 0;  // change time: a new value at every change of a directory's names
    std::string data;
  };
  struct Open_ {
    std::shared_ptr<Node> node;
    bool read = false, write = false, append = false;
    int64_t pos = 0;
  };

  // The path with "." and ".." folded and no trailing separator; nullopt
  // when it is not absolute.
  static std::optional<std::string> Normal(const std::string& path);
  static std::string Parent(const std::string& path);
  std::shared_ptr<Node> Find(const std::string& path) const;
  // The open descriptor, or nullptr with errno EBADF.
  Open_* Fd(int fd);
  // The log entry for a change of node about to be made, or nullptr when
  // node is not the watched file; the caller fills in its after.
  Change* Logged(const std::shared_ptr<Node>& node);
  std::shared_ptr<Node> NewNode(bool dir, mode_t mode);
  void Touch(const std::string& dir);
  void FillStat(const Node& n, struct stat* st) const;

  std::string root_;
  std::map<std::string, std::shared_ptr<Node>> nodes_;  // normal path -> node
  std::map<int, Open_> fds_;
  int next_fd_ = 1000;
  ino_t next_ino_ = 1;
  long clock_ = 1;
  std::string watched_;  // normal path; empty: nothing watched
  std::vector<Change> changes_;
};

}  // namespace zep::fuzz
