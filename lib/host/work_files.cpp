#include "work_files.h"

#include "run_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace zep {
namespace {

// Each slot holds a pointer to a NUL-terminated host path, or nullptr. The
// process has one thread; a signal handler only ever reads the slots while
// the interrupted code cannot run.
constexpr int kSlots = 1024;
std::atomic<const char*> g_slots[kSlots];
static_assert(std::atomic<const char*>::is_always_lock_free);

int Publish(const char* path) {
  for (int i = 0; i < kSlots; ++i) {
    const char* expected = nullptr;
    if (g_slots[i].compare_exchange_strong(expected, path)) return i;
  }
  return -1;
}

}  // namespace

WorkFileGuard::WorkFileGuard(std::string_view host_path) {
  path_ = new char[host_path.size() + 1];
  std::memcpy(path_, host_path.data(), host_path.size());
  path_[host_path.size()] = '\0';
  slot_ = Publish(path_);
}

WorkFileGuard::~WorkFileGuard() { Release(); }

WorkFileGuard::WorkFileGuard(WorkFileGuard&& other) noexcept
    : path_(other.path_), slot_(other.slot_), lock_fd_(other.lock_fd_) {
  other.path_ = nullptr;
  other.slot_ = -1;
  other.lock_fd_ = -1;
}

WorkFileGuard& WorkFileGuard::operator=(WorkFileGuard&& other) noexcept {
  if (this != &other) {
    Release();
    path_ = other.path_;
    slot_ = other.slot_;
    lock_fd_ = other.lock_fd_;
    other.path_ = nullptr;
    other.slot_ = -1;
    other.lock_fd_ = -1;
  }
  return *this;
}

void WorkFileGuard::Release() noexcept {
  if (slot_ >= 0) {
    // Only clears the slot when it still holds our path: RemoveWorkFiles
    // may have emptied it already.
    const char* expected = path_;
    g_slots[slot_].compare_exchange_strong(expected, nullptr);
  }
  delete[] path_;
  path_ = nullptr;
  slot_ = -1;
  if (lock_fd_ >= 0) close(lock_fd_);
  lock_fd_ = -1;
}

bool WorkFileGuard::Lock(int fd) noexcept {
  if (lock_fd_ >= 0) return true;
  // A descriptor of its own on the same open file: the lock stays when the
  // writer closes its descriptor before the rename.
  int dup = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (dup < 0) return false;
  int rc;
  while ((rc = flock(dup, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (rc != 0) {
    close(dup);
    return false;
  }
  lock_fd_ = dup;
  return true;
}

WorkDirLock::WorkDirLock(const std::string& dir, bool exclusive) {
  fd_ = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;
  // The game directory of our own run lock: no other run works there.
  if (RunLockHolds(fd_)) {
    held_ = true;
    return;
  }
  // Shared locks are held for a create and a lock, exclusive ones for one
  // sweep: each a moment. A sweep that does not get its lock within a
  // second leaves the files for a later run.
  const int kind = exclusive ? LOCK_EX : LOCK_SH;
  for (int tries = 0; tries < 1000; ++tries) {
    if (flock(fd_, kind | LOCK_NB) == 0) {
      held_ = true;
      return;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    // A directory of the run that started this one (pkzip's outzip under
    // zepibbs): that run's lock holds it, and no other run works there.
    if (tries == 0 && errno == EWOULDBLOCK && InheritedRunLockHolds(fd_)) {
      held_ = true;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // A creator goes on without the lock rather than fail its run.
}

WorkDirLock::~WorkDirLock() {
  if (fd_ >= 0) close(fd_);
}

int CreateLockedWorkFile(std::string& path_template, WorkFileGuard& guard) {
  const size_t slash = path_template.rfind('/');
  WorkDirLock dir(slash == std::string::npos ? "." : slash == 0 ? "/" : path_template.substr(0, slash), false);
  int fd = mkostemp(path_template.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  guard = WorkFileGuard(path_template);
  guard.Lock(fd);
  return fd;
}

bool WorkFileHeldHere(std::string_view host_path) noexcept {
  for (auto& slot : g_slots) {
    const char* path = slot.load();
    if (path != nullptr && host_path == path) return true;
  }
  return false;
}

namespace {

// Opens a regular file (never through a link, never blocking) and tries its
// lock: the descriptor holding the lock, or -1 (*in_use when another
// process holds it).
int OpenAndLock(const std::string& path, bool* in_use) {
  *in_use = false;
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  int rc;
  while ((rc = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (rc != 0) {
    *in_use = errno == EWOULDBLOCK;
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool WorkFileInUse(const std::string& host_path) {
  bool in_use = false;
  int fd = OpenAndLock(host_path, &in_use);
  if (fd >= 0) close(fd);
  return in_use;
}

int RemoveStaleWorkFiles(const std::string& dir, const std::function<bool(std::string_view)>& ours) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (ours(e->d_name)) names.emplace_back(e->d_name);
    }
    closedir(d);
  }
  if (names.empty()) return 0;
  WorkDirLock sweeping(dir, true);
  if (!sweeping.Held()) return 0;
  int removed = 0;
  for (const std::string& name : names) {
    const std::string path = dir + "/" + name;
    if (WorkFileHeldHere(path)) continue;
    bool in_use = false;
    int fd = OpenAndLock(path, &in_use);
    if (fd < 0) continue;
    // Still the file that was locked (not replaced meanwhile).
    struct stat locked, now;
    if (fstat(fd, &locked) == 0 && lstat(path.c_str(), &now) == 0 && locked.st_dev == now.st_dev &&
        locked.st_ino == now.st_ino && unlink(path.c_str()) == 0) {
      ++removed;
    }
    close(fd);
  }
  return removed;
}

bool IsWorkFileName(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + 6 || name.substr(0, prefix.size()) != prefix) return false;
  for (char c : name.substr(prefix.size())) {
    const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!alnum) return false;
  }
  return true;
}

void RemoveWorkFiles() noexcept {
  for (auto& slot : g_slots) {
    const char* path = slot.exchange(nullptr);
    if (path != nullptr) unlink(path);
  }
}

}  // namespace zep
