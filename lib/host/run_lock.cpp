#include "run_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <thread>

#include "exit.h"

namespace zep {
namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The directory whose run lock this process holds, once it holds one.
struct stat g_locked_dir {};
bool g_holds = false;

void Holding(const struct stat& dir) {
  g_locked_dir = dir;
  g_holds = true;
}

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

RunLockResult TakeRunLock(const std::string& dir, std::chrono::milliseconds wait, std::FILE* lines) {
  RunLockResult result;
  // The directory only ever is read: open for reading, no file is created.
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return result;  // a directory we cannot open: the program's own checks report it
  struct stat st{};
  if (fstat(fd, &st) != 0) {
    close(fd);
    return result;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    KeepAcrossExec(fd);
    result.fd = fd;
    Holding(st);
    return result;
  }
  const int first_error = errno;
  // Someone holds it: the run that started this one, when a descriptor it
  // gave us is the one holding it.
  if (first_error == EWOULDBLOCK) {
    if (const int given = InheritedLock(st, fd); given >= 0) {
      close(fd);
      KeepAcrossExec(given);
      result.fd = given;
      result.shared = true;
      Holding(st);
      return result;
    }
  }
  if (first_error != EWOULDBLOCK) {
    const int error = first_error;
    close(fd);
    if (CannotLockHere(error)) {
      Line(lines, "The game directory \"" + dir + "\" cannot be locked here (" + std::strerror(error) +
                      "); going on without the run lock.");
      return result;
    }
    result.code = error <= 0 || error > 255 ? 255 : error;
    result.report = IoErrorReport("lock the game directory", dir, error);
    return result;
  }
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait).count();
  Line(lines, "Another run of the tools is working in \"" + dir + "\"; waiting for it to end (at most " +
                  std::to_string(seconds) + (seconds == 1 ? " second)." : " seconds)."));
  result.waited = true;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    if (errno != EWOULDBLOCK && errno != EINTR) {
      const int error = errno;
      close(fd);
      result.code = error <= 0 || error > 255 ? 255 : error;
      result.report = IoErrorReport("lock the game directory", dir, error);
      return result;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      close(fd);
      result.code = kExitRunLockTimeout;
      result.report = "Another run of the tools is still working in \"" + dir + "\" after " +
                      std::to_string(seconds) + (seconds == 1 ? " second" : " seconds") +
                      "; this run ends without touching a file.";
      return result;
    }
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(std::chrono::milliseconds(50),
                                                                               deadline - now));
  }
  KeepAcrossExec(fd);
  result.fd = fd;
  Holding(st);
  Line(lines, "The other run has ended; going on.");
  return result;
}

bool RunLockHolds(int fd) {
  struct stat st{};
  return g_holds && fstat(fd, &st) == 0 && SameFile(st, g_locked_dir);
}

}  // namespace zep
