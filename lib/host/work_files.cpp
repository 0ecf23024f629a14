#include "work_files.h"

#include <unistd.h>

#include <atomic>
#include <cstring>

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

WorkFileGuard::WorkFileGuard(WorkFileGuard&& other) noexcept : path_(other.path_), slot_(other.slot_) {
  other.path_ = nullptr;
  other.slot_ = -1;
}

WorkFileGuard& WorkFileGuard::operator=(WorkFileGuard&& other) noexcept {
  if (this != &other) {
    Release();
    path_ = other.path_;
    slot_ = other.slot_;
    other.path_ = nullptr;
    other.slot_ = -1;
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
}

void RemoveWorkFiles() noexcept {
  for (auto& slot : g_slots) {
    const char* path = slot.exchange(nullptr);
    if (path != nullptr) unlink(path);
  }
}

}  // namespace zep
