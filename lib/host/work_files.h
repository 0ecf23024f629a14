// Work files: files this process is writing that must not outlive an
// interrupted run (users.$$$, user.dat, a rank file's work copy). A guard is
// made as soon as the file exists and released once the file was renamed
// into place or deleted. When a termination signal (SIGINT, SIGTERM, SIGHUP)
// ends the process, every file whose guard is still held is unlinked first.
//
// The paths are kept where a signal handler can read them without taking a
// lock or allocating memory.
//
// A work file outlives its run only when the run is killed outright
// (SIGKILL, a power failure). So that a later run can tell such a stale
// work file from one that a run still going is writing (two runs at once, a
// pkunzip started by hand), the writer holds an exclusive lock (flock) on
// its work file from the moment it exists until it is renamed or deleted
// (WorkFileGuard::Lock); the kernel drops the lock with the process. The
// create and the lock happen under a shared lock of the directory
// (WorkDirLock), and a sweep (RemoveStaleWorkFiles) holds the directory's
// exclusive lock: it never sees a work file between its creation and its
// lock. A sweep removes only files of the exact names it is given that it
// can lock.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zep {

class WorkFileGuard {
 public:
  WorkFileGuard() = default;
  // Registers the host path of a work file this process is writing.
  explicit WorkFileGuard(std::string_view host_path);
  // Deregisters; the file itself is left as it is (its owner decides).
  ~WorkFileGuard();
  WorkFileGuard(WorkFileGuard&& other) noexcept;
  WorkFileGuard& operator=(WorkFileGuard&& other) noexcept;
  WorkFileGuard(const WorkFileGuard&) = delete;
  WorkFileGuard& operator=(const WorkFileGuard&) = delete;

  // The file was renamed or deleted: a termination no longer touches it,
  // and its lock is dropped.
  void Release() noexcept;
  bool Held() const noexcept { return path_ != nullptr; }

  // Locks the open file fd (an exclusive flock, on a descriptor of its own)
  // until Release: a sweep of another run leaves the file alone. False when
  // the lock cannot be had (another process holds it).
  bool Lock(int fd) noexcept;

 private:
  char* path_ = nullptr;  // owned copy, published in one slot of the registry
  int slot_ = -1;         // -1: the registry was full and the path is not watched
  int lock_fd_ = -1;      // the descriptor that holds the lock
};

// A lock of a directory while it lives: shared while a work file is created
// in it and locked, exclusive for a sweep. A directory that cannot be opened
// (no read right) is not locked; Held() then says false.
class WorkDirLock {
 public:
  WorkDirLock(const std::string& dir, bool exclusive);
  ~WorkDirLock();
  WorkDirLock(const WorkDirLock&) = delete;
  WorkDirLock& operator=(const WorkDirLock&) = delete;
  bool Held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

// Creates a work file from a template whose last six characters are XXXXXX
// (as mkstemp, which fills them in: path_template then holds the name),
// owner-only, registered with guard and locked. The descriptor, or -1 with
// errno set.
int CreateLockedWorkFile(std::string& path_template, WorkFileGuard& guard);

// Whether a work file of this process holds the path (a guard is held).
bool WorkFileHeldHere(std::string_view host_path) noexcept;

// Whether the regular file at host_path is a work file that some process
// holds locked (a run still going is writing it).
bool WorkFileInUse(const std::string& host_path);

// In dir, removes every regular file whose name ours accepts and that no
// process holds locked: the work files that killed runs left. Nothing else
// is touched: no other name, no link, no directory, no file this process
// may not open. The number removed.
int RemoveStaleWorkFiles(const std::string& dir, const std::function<bool(std::string_view)>& ours);

// The names CreateLockedWorkFile makes from the template prefix + "XXXXXX":
// prefix, then exactly six letters or digits.
bool IsWorkFileName(std::string_view name, std::string_view prefix);

// Unlinks every work file whose guard is still held and forgets them.
// Async-signal-safe: the termination handler calls it.
void RemoveWorkFiles() noexcept;

}  // namespace zep
