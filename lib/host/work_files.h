// Work files: files this process is writing that must not outlive an
// interrupted run (users.$$$, user.dat, a rank file's work copy). A guard is
// made as soon as the file exists and released once the file was renamed
// into place or deleted. When a termination signal (SIGINT, SIGTERM, SIGHUP)
// ends the process, every file whose guard is still held is unlinked first.
//
// The paths are kept where a signal handler can read them without taking a
// lock or allocating memory.
#pragma once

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

  // The file was renamed or deleted: a termination no longer touches it.
  void Release() noexcept;
  bool Held() const noexcept { return path_ != nullptr; }

 private:
  char* path_ = nullptr;  // owned copy, published in one slot of the registry
  int slot_ = -1;         // -1: the registry was full and the path is not watched
};

// Unlinks every work file whose guard is still held and forgets them.
// Async-signal-safe: the termination handler calls it.
void RemoveWorkFiles() noexcept;

}  // namespace zep
