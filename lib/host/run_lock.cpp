#include "run_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "exit.h"

namespace zep {
namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The directories whose run locks this process holds, in the order taken.
struct HeldDir {
  std::string path;
  struct stat st {};
  int fd = -1;
  bool shared = false;  // held with the run that started this one
};
std::vector<HeldDir> g_held;
bool g_left = false;  // LeaveRunLocks: let go until RetakeRunLocks
uint64_t g_retakes = 0;  // RetakeRunLocks that took them back

// While the directory's lock is held: a descriptor this process was given
// (not the one it just opened) that refers to the directory and is the one
// holding it; -1 when there is none.
int InheritedLock(const struct stat& dir, int opened) {
  DIR* fds = opendir("/proc/self/fd");
  if (fds == nullptr) return -1;
  const int own = dirfd(fds);
  int found = -1;
  while (dirent* e = readdir(fds)) {
    int fd = -1;
    const char* end = e->d_name + std::strlen(e->d_name);
    if (std::from_chars(e->d_name, end, fd).ptr != end || fd < 0 || fd == own || fd == opened) continue;
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || !SameFile(st, dir)) continue;
    // A conversion of the lock this open file holds succeeds at once; while
    // another open file holds it, this fails.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      found = fd;
      break;
    }
  }
  closedir(fds);
  return found;
}

void Line(std::FILE* lines, const std::string& text) {
  if (lines == nullptr) return;
  std::fputs((text + "\n").c_str(), lines);
  std::fflush(lines);
}

void KeepAcrossExec(int fd) {
  int flags = fcntl(fd, F_GETFD);
  if (flags >= 0) fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC);
}

bool CannotLockHere(int error) {
  return error == ENOLCK || error == EOPNOTSUPP || error == EBADF || error == EINVAL || error == ENOSYS;
}

}  // namespace

std::chrono::seconds RunLockWait(const Environment& env) {
  auto value = env.Get(kRunLockWaitVariable);
  if (!value || value->empty()) return kRunLockDefaultWait;
  long long seconds = 0;
  const char* end = value->data() + value->size();
  auto [ptr, ec] = std::from_chars(value->data(), end, seconds);
  if (ec != std::errc() || ptr != end || seconds < 0) return kRunLockDefaultWait;
  return std::chrono::seconds(seconds);
}

namespace {

using Clock = std::chrono::steady_clock;

std::string Seconds(long long seconds) { return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds"); }

void Fail(RunLockResult& result, const std::string& dir, int error) {
  result.code = error <= 0 || error > 255 ? 255 : error;
  result.report = IoErrorReport("lock the game directory", dir, error);
}

// Takes the lock of one open directory: at once, from the run that started
// this one, or after waiting until the deadline. False: the run must end
// (result says why); true with d.fd < 0: the directory cannot be locked here.
bool LockOne(HeldDir& d, Clock::time_point deadline, long long seconds, std::FILE* lines, RunLockResult& result) {
  if (flock(d.fd, LOCK_EX | LOCK_NB) == 0) return true;
  const int first_error = errno;
  if (first_error == EWOULDBLOCK) {
    if (const int given = InheritedLock(d.st, d.fd); given >= 0) {
      close(d.fd);
      d.fd = given;
      d.shared = true;
      return true;
    }
  } else {
    close(d.fd);
    d.fd = -1;
    if (CannotLockHere(first_error)) {
      Line(lines, "The game directory \"" + d.path + "\" cannot be locked here (" + std::strerror(first_error) +
                      "); going on without the run lock.");
      return true;
    }
    Fail(result, d.path, first_error);
    return false;
  }
  Line(lines, "Another run of the tools is working in \"" + d.path + "\"; waiting for it to end (at most " +
                  Seconds(seconds) + ").");
  result.waited = true;
  for (;;) {
    if (flock(d.fd, LOCK_EX | LOCK_NB) == 0) break;
    if (errno != EWOULDBLOCK && errno != EINTR) {
      Fail(result, d.path, errno);
      return false;
    }
    const auto now = Clock::now();
    if (now >= deadline) {
      result.code = kExitRunLockTimeout;
      result.report = "Another run of the tools is still working in \"" + d.path + "\" after " + Seconds(seconds) +
                      "; this run ends without touching a file.";
      return false;
    }
    std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(50), deadline - now));
  }
  Line(lines, "The other run has ended; going on.");
  return true;
}

// Locks the directories in order; on a failure lets go of those taken.
bool LockAll(std::vector<HeldDir>& dirs, std::chrono::milliseconds wait, std::FILE* lines,
             RunLockResult& result) {
  const auto deadline = Clock::now() + wait;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait).count();
  for (size_t i = 0; i < dirs.size(); ++i) {
    if (LockOne(dirs[i], deadline, seconds, lines, result)) continue;
    for (size_t k = 0; k <= i; ++k) {
      if (dirs[k].fd >= 0 && !dirs[k].shared) flock(dirs[k].fd, LOCK_UN);
    }
    return false;
  }
  return true;
}

}  // namespace

RunLockResult TakeRunLocks(const std::vector<std::string>& paths, std::chrono::milliseconds wait,
                           std::FILE* lines) {
  RunLockResult result;
  std::vector<HeldDir> dirs;
  bool have_first = false;  // the first directory could be opened
  struct stat first {};
  for (const auto& path : paths) {
    // A directory only ever is read: open for reading, no file is created.
    HeldDir d{.path = path, .fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (d.fd < 0) continue;  // a directory we cannot open: the program's own checks report it
    if (fstat(d.fd, &d.st) != 0) {
      close(d.fd);
      continue;
    }
    if (&path == &paths.front()) {
      first = d.st;
      have_first = true;
    }
    bool seen = false;
    for (const auto& o : dirs) seen = seen || SameFile(o.st, d.st);
    if (seen) {
      close(d.fd);
      continue;
    }
    dirs.push_back(std::move(d));
  }
  std::sort(dirs.begin(), dirs.end(), [](const HeldDir& a, const HeldDir& b) {
    return std::pair(a.st.st_dev, a.st.st_ino) < std::pair(b.st.st_dev, b.st.st_ino);
  });
  if (!LockAll(dirs, wait, lines, result)) {
    for (auto& d : dirs)
      if (d.fd >= 0 && !d.shared) close(d.fd);
    return result;
  }
  for (auto& d : dirs) {
    if (d.fd < 0) continue;
    KeepAcrossExec(d.fd);
    if (have_first && SameFile(d.st, first)) {
      result.fd = d.fd;
      result.shared = d.shared;
    }
    g_held.push_back(std::move(d));
  }
  g_left = false;
  return result;
}

RunLockResult TakeRunLock(const std::string& dir, std::chrono::milliseconds wait, std::FILE* lines) {
  return TakeRunLocks({dir}, wait, lines);
}

void LeaveRunLocks() {
  if (g_left) return;
  for (auto& d : g_held)
    if (!d.shared) flock(d.fd, LOCK_UN);
  g_left = true;
}

RunLockResult RetakeRunLocks(std::chrono::milliseconds wait, std::FILE* lines) {
  RunLockResult result;
  if (!g_left) return result;
  const auto deadline = Clock::now() + wait;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait).count();
  for (size_t i = 0; i < g_held.size(); ++i) {
    HeldDir& d = g_held[i];
    if (d.shared) continue;
    if (LockOne(d, deadline, seconds, lines, result)) continue;
    for (size_t k = 0; k < i; ++k)
      if (!g_held[k].shared) flock(g_held[k].fd, LOCK_UN);
    return result;
  }
  g_left = false;
  ++g_retakes;
  return result;
}

void RetakeRunLocksOrEnd(const Environment& env) {
  RunLockResult back = RetakeRunLocks(RunLockWait(env), nullptr);
  if (back.code != 0) throw ProgramExit{.code = back.code, .report = back.report};
}

bool RunLocksHeld() { return !g_held.empty() && !g_left; }

uint64_t RunLockRetakes() { return g_retakes; }

bool InheritedRunLockHolds(int fd) {
  struct stat st{};
  return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && InheritedLock(st, fd) >= 0;
}

bool RunLockHolds(int fd) {
  struct stat st{};
  if (g_left || g_held.empty() || fstat(fd, &st) != 0) return false;
  for (const auto& d : g_held)
    if (SameFile(st, d.st)) return true;
  return false;
}

}  // namespace zep
