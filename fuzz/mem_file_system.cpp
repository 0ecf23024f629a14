/*
 * Every path is folded to one normal text form and looked up in a sorted map from path to node.
 * Descriptors hold a shared reference to the node rather than its path, so a name can go away or
 * change while an open file lives on. A change that adds, removes or moves names also gives the
 * parent directory a new stamp, which the stat calls report as its times. Failures return -1 with
 * errno set, as system calls do.
 */
#include "mem_file_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files/dir_listing.h"

namespace zep::fuzz {
namespace {

// Gives back -1 so that a method can set errno and leave in one return statement.
int Fail(int error) {
  errno = error;
  return -1;
}

}  // namespace

// The root must be absolute, since the result of Normal is dereferenced unchecked. Clear can run
// here because the maps and counters already have their initial values when the body starts.
MemFileSystem::MemFileSystem(std::string root) : root_(*Normal(root)) { Clear(); }

void MemFileSystem::Clear() {
  nodes_.clear();
  // The program's kept listings go too: it keeps one for every directory it
  // ever looked into, and a run makes millions of them.
  ForgetDirectoryListings();
  // The root and the directories above it, so that a walk from "/" finds it.
  std::string at;
  nodes_["/"] = NewNode(true, 0755);
  // A prefix is cut at each slash and at the end: for "/a/b" the loop makes "/a" at i = 2 and
  // "/a/b" at i = 4. The inode and stamp counters run on across a Clear, so the new directories
  // differ from those of the run before.
  for (size_t i = 1; i <= root_.size(); ++i) {
    if (i == root_.size() || root_[i] == '/') nodes_[root_.substr(0, i)] = NewNode(true, 0755);
  }
}

void MemFileSystem::Put(std::string_view rel, std::string_view bytes) {
  const std::string path = *Normal(root_ + "/" + std::string(rel));
  auto& n = nodes_[path];
  // An existing file keeps its node, so descriptors and hard links to it see the new bytes. The
  // parent's stamp changes just when a new node is made, because otherwise its list of names is
  // the same.
  if (!n || n->dir) {
    n = NewNode(false, 0644);
    Touch(Parent(path));
  }
  n->data.assign(bytes);
}

std::optional<std::string> MemFileSystem::Get(std::string_view rel) const {
  auto n = Find(root_ + "/" + std::string(rel));
  if (!n || n->dir) return std::nullopt;
  return n->data;
}

void MemFileSystem::Watch(std::string_view rel) {
  watched_ = *Normal(root_ + "/" + std::string(rel));
  changes_.clear();
}

// Call this before the bytes change, as it copies them into the entry's before. Nodes are
// compared, not names: a write through another hard link of the watched file is logged, while one
// through a descriptor whose file was since renamed away is not. The pointer leads into a vector,
// so it holds only until the next entry is added or Watch empties the log.
MemFileSystem::Change* MemFileSystem::Logged(const std::shared_ptr<Node>& node) {
  if (watched_.empty()) return nullptr;
  auto it = nodes_.find(watched_);
  if (it == nodes_.end() || it->second != node) return nullptr;
  changes_.push_back({node->data, {}});
  return &changes_.back();
}

mode_t MemFileSystem::ModeOf(std::string_view rel) const {
  auto n = Find(root_ + "/" + std::string(rel));
  return n ? n->mode : 0;
}

std::vector<std::string> MemFileSystem::Names() const {
  std::vector<std::string> out;
  for (const auto& [path, node] : nodes_) {
    // The slash belongs to the compared prefix, so with root "/r" the sibling "/rx" is left out,
    // and the size test leaves out the root itself.
    if (path.size() > root_.size() + 1 && path.compare(0, root_.size() + 1, root_ + "/") == 0) {
      out.push_back(path.substr(root_.size() + 1));
    }
  }
  return out;
}

// Works on the text alone, without asking whether the directories exist. "/a/./b/../c/" becomes
// "/a/c", and a ".." at the top stays at "/".
std::optional<std::string> MemFileSystem::Normal(const std::string& path) {
  if (path.empty() || path[0] != '/') return std::nullopt;
  std::vector<std::string_view> parts;
  std::string_view rest(path);
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  for (std::string_view p : parts) {
    out += '/';
    out += p;
  }
  return out.empty() ? std::string("/") : out;
}

std::string MemFileSystem::Parent(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

std::shared_ptr<MemFileSystem::Node> MemFileSystem::Find(const std::string& path) const {
  auto normal = Normal(path);
  if (!normal) return nullptr;
  auto it = nodes_.find(*normal);
  return it == nodes_.end() ? nullptr : it->second;
}

// The pointer stays good while other descriptors open and close, as a std::map does not move its
// entries; closing this one ends it.
MemFileSystem::Open_* MemFileSystem::Fd(int fd) {
  auto it = fds_.find(fd);
  if (it == fds_.end()) {
    errno = EBADF;
    return nullptr;
  }
  return &it->second;
}

std::shared_ptr<MemFileSystem::Node> MemFileSystem::NewNode(bool dir, mode_t mode) {
  auto n = std::make_shared<Node>();
  n->dir = dir;
  // Only permission bits are kept here; FillStat adds the file type from dir.
  n->mode = mode & 07777;
  n->ino = next_ino_++;
  n->stamp = clock_++;
  return n;
}

void MemFileSystem::Touch(const std::string& dir) {
  auto it = nodes_.find(dir);
  // The clock steps by one at each use and is reported as whole seconds, so two changes made at
  // the same real moment still show different times.
  if (it != nodes_.end()) it->second->stamp = clock_++;
}

void MemFileSystem::FillStat(const Node& n, struct stat* st) const {
  std::memset(st, 0, sizeof *st);
  st->st_dev = 0x7a65;
  st->st_ino = n.ino;
  st->st_mode = (n.dir ? S_IFDIR : S_IFREG) | n.mode;
  st->st_nlink = 1;
  st->st_uid = getuid();
  st->st_gid = getgid();
  st->st_size = static_cast<off_t>(n.data.size());
  st->st_blksize = 4096;
  // Counted in 512-byte units, rounded up: 513 bytes give 2 blocks, an empty file 0.
  st->st_blocks = static_cast<blkcnt_t>((n.data.size() + 511) / 512);
  st->st_mtim.tv_sec = n.stamp;
  st->st_ctim.tv_sec = n.stamp;
  st->st_atim.tv_sec = n.stamp;
}

int MemFileSystem::Open(const std::string& path, int flags, mode_t mode) {
  auto normal = Normal(path);
  if (!normal) return Fail(ENOENT);
  const int access = flags & O_ACCMODE;
  auto it = nodes_.find(*normal);
  std::shared_ptr<Node> n;
  if (it == nodes_.end()) {
    if ((flags & O_CREAT) == 0) return Fail(ENOENT);
    auto parent = nodes_.find(Parent(*normal));
    if (parent == nodes_.end()) return Fail(ENOENT);
    if (!parent->second->dir) return Fail(ENOTDIR);
    // Stands in for a umask of 022, whatever the process has: 0666 becomes 0644.
    n = NewNode(false, mode & ~static_cast<mode_t>(022));
    nodes_[*normal] = n;
    Touch(parent->first);
  } else {
    n = it->second;
    if ((flags & O_CREAT) != 0 && (flags & O_EXCL) != 0) return Fail(EEXIST);
    if (n->dir && access != O_RDONLY) return Fail(EISDIR);
    if ((flags & O_DIRECTORY) != 0 && !n->dir) return Fail(ENOTDIR);
    // Emptied in place, so descriptors already open on the file see it empty too.
    if ((flags & O_TRUNC) != 0 && access != O_RDONLY) n->data.clear();
  }
  Open_ o;
  o.node = n;
  o.read = access == O_RDONLY || access == O_RDWR;
  o.write = access == O_WRONLY || access == O_RDWR;
  o.append = (flags & O_APPEND) != 0;
  // Numbers count up and are not handed out again, so a descriptor used after its close gives
  // EBADF instead of reaching another file.
  int fd = next_fd_++;
  fds_[fd] = o;
  return fd;
}

ssize_t MemFileSystem::Read(int fd, void* buf, size_t n, int64_t off) {
  Open_* o = Fd(fd);
  if (o == nullptr) return -1;
  if (!o->read) return Fail(EBADF);
  if (o->node->dir) return Fail(EISDIR);
  const std::string& d = o->node->data;
  // A negative off reads at the descriptor's own position and moves it on; any other off leaves
  // the position alone, as pread does.
  int64_t at = off < 0 ? o->pos : off;
  if (at >= static_cast<int64_t>(d.size())) return 0;
  // A read near the end is short: 4 bytes asked at offset 8 of a 10-byte file give 2.
  size_t got = std::min(n, d.size() - static_cast<size_t>(at));
  std::memcpy(buf, d.data() + at, got);
  if (off < 0) o->pos = at + static_cast<int64_t>(got);
  return static_cast<ssize_t>(got);
}

ssize_t MemFileSystem::Write(int fd, const void* buf, size_t n, int64_t off) {
  Open_* o = Fd(fd);
  if (o == nullptr) return -1;
  if (!o->write) return Fail(EBADF);
  std::string& d = o->node->data;
  size_t at = off < 0 || o->append ? d.size() : static_cast<size_t>(off);
  // The size limit of 1 GiB is tested before anything is logged or resized, so a refused write
  // leaves both the file and the log unchanged.
  if (at + n > (size_t{1} << 30)) return Fail(EFBIG);
  Change* logged = Logged(o->node);
  // A gap past the old end is filled with zeros: 3 bytes written at offset 5 of a 2-byte file make
  // it 8 bytes long, with zeros at 2 to 4.
  if (d.size() < at + n) d.resize(at + n, '\0');
  std::memcpy(d.data() + at, buf, n);
  if (logged != nullptr) logged->after = d;
  return static_cast<ssize_t>(n);
}

// Nothing is copied; the error is the one copy_file_range gives between different file systems.
ssize_t MemFileSystem::CopyRange(int, int64_t*, int, size_t) { return Fail(EXDEV); }

int MemFileSystem::Truncate(int fd, int64_t size) {
  Open_* o = Fd(fd);
  if (o == nullptr) return -1;
  if (!o->write || size < 0) return Fail(EINVAL);
  Change* logged = Logged(o->node);
  // Growing fills with zeros, and the descriptor's position is not moved.
  o->node->data.resize(static_cast<size_t>(size), '\0');
  if (logged != nullptr) logged->after = o->node->data;
  return 0;
}

int MemFileSystem::Sync(int fd) { return Fd(fd) == nullptr ? -1 : 0; }

// Dropping the entry releases its hold on the node; a file already unlinked from all its names is
// freed with its last descriptor.
int MemFileSystem::Close(int fd) { return fds_.erase(fd) == 1 ? 0 : Fail(EBADF); }

int MemFileSystem::Fstat(int fd, struct stat* st) {
  Open_* o = Fd(fd);
  if (o == nullptr) return -1;
  FillStat(*o->node, st);
  return 0;
}

// The tree has no symbolic links, so the follow argument makes no difference.
int MemFileSystem::Stat(const std::string& path, struct stat* st, bool) {
  auto n = Find(path);
  if (!n) return Fail(ENOENT);
  FillStat(*n, st);
  return 0;
}

int MemFileSystem::ReadLink(const std::string& path, std::string*) { return Fail(Find(path) ? EINVAL : ENOENT); }

int MemFileSystem::Rename(const std::string& from, const std::string& to) {
  auto a = Normal(from), b = Normal(to);
  if (!a || !b) return Fail(ENOENT);
  auto src = nodes_.find(*a);
  if (src == nodes_.end()) return Fail(ENOENT);
  if (*a == *b) return 0;
  auto parent = nodes_.find(Parent(*b));
  if (parent == nodes_.end() || !parent->second->dir) return Fail(ENOENT);
  // A directory cannot move below itself: "/r/a" to "/r/a/b" is refused.
  if (b->compare(0, a->size() + 1, *a + "/") == 0) return Fail(EINVAL);
  auto dst = nodes_.find(*b);
  if (dst != nodes_.end()) {
    // A file may replace a file, and a directory an empty directory; a mixed pair fails with the
    // error that fits the target.
    if (dst->second->dir != src->second->dir) return Fail(dst->second->dir ? EISDIR : ENOTDIR);
    if (dst->second->dir) {
      for (const auto& [p, node] : nodes_)
        if (p.compare(0, b->size() + 1, *b + "/") == 0) return Fail(ENOTEMPTY);
    }
  }
  // The node and, for a directory, everything under it.
  std::vector<std::pair<std::string, std::shared_ptr<Node>>> moved;
  // Entries are taken out first and put back after the loop, so the walk does not meet a path it
  // has just moved. Renaming "/r/a" to "/r/b" turns "/r/a/x" into "/r/b/x".
  for (auto it = nodes_.begin(); it != nodes_.end();) {
    if (it->first == *a || it->first.compare(0, a->size() + 1, *a + "/") == 0) {
      moved.emplace_back(*b + it->first.substr(a->size()), it->second);
      it = nodes_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& [p, node] : moved) nodes_[p] = node;
  Touch(Parent(*a));
  Touch(Parent(*b));
  return 0;
}

// Two files swap places; directories are left to the caller's renames.
int MemFileSystem::Exchange(const std::string& a, const std::string& b) {
  auto x = Normal(a), y = Normal(b);
  if (!x || !y) return Fail(ENOENT);
  auto i = nodes_.find(*x), j = nodes_.find(*y);
  if (i == nodes_.end() || j == nodes_.end()) return Fail(ENOENT);
  if (i->second->dir || j->second->dir) return Fail(EINVAL);
  // The nodes change names, not their bytes, so an open descriptor follows its file to the other
  // name.
  std::swap(i->second, j->second);
  Touch(Parent(*x));
  Touch(Parent(*y));
  return 0;
}

int MemFileSystem::Link(const std::string& from, const std::string& to) {
  auto a = Normal(from), b = Normal(to);
  if (!a || !b) return Fail(ENOENT);
  auto src = nodes_.find(*a);
  if (src == nodes_.end()) return Fail(ENOENT);
  if (src->second->dir) return Fail(EPERM);
  if (nodes_.count(*b) != 0) return Fail(EEXIST);
  auto parent = nodes_.find(Parent(*b));
  if (parent == nodes_.end() || !parent->second->dir) return Fail(ENOENT);
  // Both names share one node, and with it the bytes, mode and inode number.
  nodes_[*b] = src->second;
  Touch(parent->first);
  return 0;
}

int MemFileSystem::Unlink(const std::string& path) {
  auto normal = Normal(path);
  if (!normal) return Fail(ENOENT);
  auto it = nodes_.find(*normal);
  if (it == nodes_.end()) return Fail(ENOENT);
  if (it->second->dir) return Fail(EISDIR);
  // Just the name goes; the node lives on while a descriptor or another link holds it.
  nodes_.erase(it);
  Touch(Parent(*normal));
  return 0;
}

int MemFileSystem::Rmdir(const std::string& path) {
  auto normal = Normal(path);
  if (!normal) return Fail(ENOENT);
  auto it = nodes_.find(*normal);
  if (it == nodes_.end()) return Fail(ENOENT);
  if (!it->second->dir) return Fail(ENOTDIR);
  // The root must stay for later calls to find their parent directory. With root "/r/t", both
  // "/r/t" and "/r" are refused.
  if (*normal == root_ || root_.compare(0, normal->size() + 1, *normal + "/") == 0) return Fail(EBUSY);
  auto next = std::next(it);
  if (next != nodes_.end() && next->first.compare(0, normal->size() + 1, *normal + "/") == 0) {
    return Fail(ENOTEMPTY);
  }
  nodes_.erase(it);
  Touch(Parent(*normal));
  return 0;
}

int MemFileSystem::Mkdir(const std::string& path, mode_t mode) {
  auto normal = Normal(path);
  if (!normal) return Fail(ENOENT);
  if (nodes_.count(*normal) != 0) return Fail(EEXIST);
  auto parent = nodes_.find(Parent(*normal));
  if (parent == nodes_.end()) return Fail(ENOENT);
  if (!parent->second->dir) return Fail(ENOTDIR);
  // Nothing is made outside the tree.
  if (normal->compare(0, root_.size() + 1, root_ + "/") != 0) return Fail(EACCES);
  nodes_[*normal] = NewNode(true, mode & ~static_cast<mode_t>(022));
  Touch(parent->first);
  return 0;
}

int MemFileSystem::Fchmod(int fd, mode_t mode) {
  Open_* o = Fd(fd);
  if (o == nullptr) return -1;
  o->node->mode = mode & 07777;
  return 0;
}

// The new owner is ignored, and stat calls go on reporting the process's own ids.
int MemFileSystem::Fchown(int fd, uid_t, gid_t) { return Fd(fd) == nullptr ? -1 : 0; }

int MemFileSystem::List(const std::string& dir, std::vector<std::string>* names) {
  auto normal = Normal(dir);
  if (!normal) return Fail(ENOENT);
  auto it = nodes_.find(*normal);
  if (it == nodes_.end()) return Fail(ENOENT);
  if (!it->second->dir) return Fail(ENOTDIR);
  names->clear();
  const std::string prefix = *normal == "/" ? "/" : *normal + "/";
  // Sorted order keeps all paths with the prefix side by side, so the walk can stop at the first
  // that lacks it. A further slash marks a deeper entry: listing "/r" gives "a" but skips
  // "/r/a/b".
  for (auto c = nodes_.lower_bound(prefix); c != nodes_.end() && c->first.compare(0, prefix.size(), prefix) == 0; ++c) {
    if (c->first.find('/', prefix.size()) == std::string::npos) names->push_back(c->first.substr(prefix.size()));
  }
  return 0;
}

}  // namespace zep::fuzz
