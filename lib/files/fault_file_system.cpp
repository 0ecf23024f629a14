#include "fault_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "host/exit.h"

namespace zep {

void FaultFileSystem::FailNth(Call kind, int n, int error) {
  auto k = static_cast<size_t>(kind);
  // The key is the absolute call number: after 3 renames, n = 1 stores 4, and Pass counts the next
  // rename as 4 before it looks here.
  fail_at_[{k, counts_[k] + n}] = error;
}

void FaultFileSystem::FailAll(Call kind, int error) { fail_all_[static_cast<size_t>(kind)] = error; }

void FaultFileSystem::CrashAt(int n) { crash_at_ = changing_ + n; }

// The order of the checks matters: a crash outranks FailAll, which outranks FailNth. Calls that
// fail are counted too, so they use up call numbers.
bool FaultFileSystem::Pass(Call kind, bool changing) {
  auto k = static_cast<size_t>(kind);
  ++counts_[k];
  if (changing) {
    ++changing_;
    if (crash_at_ != 0 && changing_ >= crash_at_ && !crashed_) {
      // Set before the callback, which therefore runs only once. The caller still holds mu_, which
      // is not recursive, so a callback that came back through a file call of this object would
      // lock up.
      crashed_ = true;
      if (at_crash_) at_crash_();
    }
  }
  if (crashed_) {
    errno = EIO;
    return false;
  }
  if (fail_all_[k] != 0) {
    errno = fail_all_[k];
    return false;
  }
  if (auto it = fail_at_.find({k, counts_[k]}); it != fail_at_.end()) {
    errno = it->second;
    return false;
  }
  return true;
}

void FaultFileSystem::Written(int fd) {
  auto it = fds_.find(fd);
  if (it != fds_.end()) data_[it->second].dirty = true;
}

void FaultFileSystem::SeeOwner(const std::string& path, uid_t uid, gid_t gid) {
  struct stat st;
  // Keyed by device and inode, so the faked owner follows the entry through a rename. A path that
  // does not exist records nothing.
  if (lstat(path.c_str(), &st) == 0) owners_[{st.st_dev, st.st_ino}] = {uid, gid};
}

void FaultFileSystem::Forget(const std::string& path) {
  // The inode may be freed and given to a new file: what was seen of it goes.
  struct stat st;
  // This has to run before the rename or unlink, while the path still leads to the old inode. With
  // another hard link left the inode lives on, and so do its records.
  if (lstat(path.c_str(), &st) == 0 && st.st_nlink <= 1) {
    owners_.erase({st.st_dev, st.st_ino});
    data_.erase({st.st_dev, st.st_ino});
  }
}

void FaultFileSystem::Owner(struct stat* st) const {
  auto it = owners_.find({st->st_dev, st->st_ino});
  if (it == owners_.end()) return;
  st->st_uid = it->second.first;
  st->st_gid = it->second.second;
}

void FaultFileSystem::DropUnsyncedData() {
  for (auto& [inode, d] : data_) {
    if (!d.dirty) continue;
    struct stat st;
    // The path may by now name another file or none; only the recorded inode may be cut.
    if (lstat(d.path.c_str(), &st) != 0 || st.st_dev != inode.first || st.st_ino != inode.second) continue;
    // Calls the system directly, past Pass, so it still works after a crash. A file synced at 100
    // bytes and grown to 150 goes back to 100.
    if (truncate(d.path.c_str(), d.synced) == 0) d.dirty = false;
  }
}

int FaultFileSystem::Open(const std::string& path, int flags, mode_t mode) {
  std::lock_guard<std::mutex> hold(mu_);
  bool changing = (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
  if (!Pass(Call::kOpen, changing)) return -1;
  struct stat before;
  // Asked before the open, because O_CREAT would make a new file look as if it had been there.
  bool existed = lstat(path.c_str(), &before) == 0;
  int fd = real_.Open(path, flags, mode);
  if (fd < 0) return fd;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    Inode inode{st.st_dev, st.st_ino};
    fds_[fd] = inode;
    auto [it, fresh] = data_.try_emplace(inode);
    it->second.path = path;
    // A file first seen here that was already on disk counts as synced at its present size; a
    // known one keeps its older mark.
    if (fresh) it->second.synced = existed ? st.st_size : 0;
    if (!existed || (flags & O_TRUNC) != 0) {
      it->second.synced = 0;
      it->second.dirty = true;
    }
  }
  return fd;
}

ssize_t FaultFileSystem::Read(int fd, void* buf, size_t n, int64_t off) {
  std::lock_guard<std::mutex> hold(mu_);
  if (!Pass(Call::kRead, false)) return -1;
  return real_.Read(fd, buf, n, off);
}

ssize_t FaultFileSystem::Write(int fd, const void* buf, size_t n, int64_t off) {
  std::lock_guard<std::mutex> hold(mu_);
  if (!Pass(Call::kWrite, true)) return -1;
  Written(fd);
  return real_.Write(fd, buf, n, off);
}

ssize_t FaultFileSystem::CopyRange(int in, int64_t* in_off, int out, size_t n) {
  std::lock_guard<std::mutex> hold(mu_);
  if (!Pass(Call::kWrite, true)) return -1;
  Written(out);
  return real_.CopyRange(in, in_off, out, n);
}

int FaultFileSystem::Truncate(int fd, int64_t size) {
  std::lock_guard<std::mutex> hold(mu_);
  if (!Pass(Call::kWrite, true)) return -1;
  auto it = fds_.find(fd);
  if (it != fds_.end()) {
    Data& d = data_[it->second];
    d.dirty = true;
    // A file synced at 100 and cut to 40 takes 40 as its mark; with 100 kept, DropUnsyncedData
    // would pad it with zero bytes.
    if (d.synced > size) d.synced = size;
  }
  return real_.Truncate(fd, size);
}

int FaultFileSystem::Sync(int fd) {
  std::lock_guard<std::mutex> hold(mu_);
  if (!Pass(Call::kSync, true)) return -1;
  int r = real_.Sync(fd);
  auto it = fds_.find(fd);
  struct stat st;
  if (r == 0 && it != fds_.end() && fstat(fd, &st) == 0) {
    Data& d = data_[it->second];
    d.synced = st.st_size;
    d.dirty = false;
  }
  return r;
}

int FaultFileSystem::Close(int fd) {
  std::lock_guard<std::mutex> hold(mu_);
  // The next open may get the same number, so its tie to the inode goes at once. The record in
  // data_ stays, since closing a file does not sync it.
  fds_.erase(fd);
  if (!Pass(Call::kClose, false)) {
    real_.Close(fd);  // the descriptor goes all the same
    errno = EIO;
    return -1;
  }
  return real_.Close(fd);
}

int FaultFileSystem::Fstat(int fd, struct stat* st) {
  std::lock_guard<std::mutex> hold(mu_);
  if (!Pass(Call::kStat, false)) return -1;
  int r = real_.Fstat(fd, st);
  if (r == 0) Owner(st);
  return r;
}

int FaultFileSystem::Stat(const std::string& path, struct stat* st, bool follow) {
  std::lock_guard<std::mutex> hold(mu_);
  if (!Pass(Call::kStat, false)) return -1;
  int r = real_.Stat(path, st, follow);
  if (r == 0) Owner(st);
  return r;
}

int FaultFileSystem::ReadLink(const std::string& path, std::string* target) {
  std::lock_guard<std::mutex> hold(mu_);
  if (!Pass(Call::kStat, false)) return -1;
  return real_.ReadLink(path, target);
}

int FaultFileSystem::Rename(const std::string& from, const std::string& to) {
  std::lock_guard<std::mutex> hold(mu_);
  if (!Pass(Call::kRename, true)) return -1;
  Forget(to);
  int r = real_.Rename(from, to);
  if (r == 0) {
    for (auto& [inode, d] : data_) {
      if (d.path == from) d.path = to;
    }
  }
  return r;
}

int FaultFileSystem::Exchange(const std::string& a, const std::string& b) {
  std::lock_guard<std::mutex> hold(mu_);
  if (!Pass(Call::kRename, true)) return -1;
  int r = real_.Exchange(a, b);
  if (r == 0) {
    for (auto& [inode, d] : data_) {
      // Each record is tested once, with an else, so a path just changed to b is not changed back
      // to a.
      if (d.path == a) {
        d.path = b;
      } else if (d.path == b) {
        d.path = a;
      }
    }
  }
  return r;
}

int FaultFileSystem::Link(const std::string& from, const std::string& to) {
  std::lock_guard<std::mutex> hold(mu_);
  if (!Pass(Call::kLink, true)) return -1;
  return real_.Link(from, to);
}

int FaultFileSystem::Unlink(const std::string& path) {
  std::lock_guard<std::mutex> hold(mu_);
  if (!Pass(Call::kUnlink, true)) return -1;
  Forget(path);
  return real_.Unlink(path);
}

int FaultFileSystem::Rmdir(const std::string& path) {
  std::lock_guard<std::mutex> hold(mu_);
  if (!Pass(Call::kUnlink, true)) return -1;
  return real_.Rmdir(path);
}

int FaultFileSystem::Mkdir(const std::string& path, mode_t mode) {
  std::lock_guard<std::mutex> hold(mu_);
  if (!Pass(Call::kMkdir, true)) return -1;
  return real_.Mkdir(path, mode);
}

int FaultFileSystem::Fchmod(int fd, mode_t mode) {
  std::lock_guard<std::mutex> hold(mu_);
  if (!Pass(Call::kChmod, true)) return -1;
  return real_.Fchmod(fd, mode);
}

int FaultFileSystem::Fchown(int fd, uid_t uid, gid_t gid) {
  std::lock_guard<std::mutex> hold(mu_);
  if (!Pass(Call::kChown, true)) return -1;
  // Noted before the real call, so the test sees the owner asked for even when the system refuses
  // the change.
  last_chown_ = {uid, gid};
  return real_.Fchown(fd, uid, gid);
}

int FaultFileSystem::List(const std::string& dir, std::vector<std::string>* names) {
  std::lock_guard<std::mutex> hold(mu_);
  if (!Pass(Call::kList, false)) return -1;
  return real_.List(dir, names);
}

namespace {

void RunKillable(const std::function<void()>& run) {
  try {
    run();
  } catch (const ProgramExit&) {
  }
}

}  // namespace

int CrashAtEveryCall(const CrashRuns& runs) {
  runs.prepare();
  FaultFileSystem count;
  {
    ScopedFileSystem use(count);
    RunKillable(runs.run);
  }
  const int calls = count.ChangingCalls();
  if (runs.whole) runs.whole(count);
  const int last = runs.past_the_end ? calls + 1 : calls;
  for (int call = 1; call <= last; ++call) {
    runs.prepare();
    FaultFileSystem fs;
    if (runs.arm) runs.arm(fs);
    {
      ScopedFileSystem use(fs);
      fs.CrashAt(call);
      RunKillable(runs.run);
    }
    runs.check(call, fs);
  }
  return calls;
}

}  // namespace zep
