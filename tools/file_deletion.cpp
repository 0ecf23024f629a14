#include "file_deletion.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>

#include "files/dir_listing.h"
#include "files/dos_path.h"
#include "files/file_system.h"
#include "files/open_file.h"

namespace zep {
namespace {

// Below this many files the deletes run on the calling thread: threads would
// cost more than they save.
constexpr size_t kFilesPerWorker = 32;
constexpr size_t kMaxWorkers = 16;

}  // namespace

FileDeletion::FileDeletion(Context& ctx, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    EntryLookup found = LookUpEntry(HostPath(ctx, name));
    if (found.Twins()) FailCaseTwins(ctx, "delete", found.twins);
    struct stat st;
    if (!found.path || Fs().Stat(*found.path, &st, true) != 0 || !S_ISREG(st.st_mode)) continue;
    paths_.push_back(std::move(*found.path));
  }
  deleted_.assign(paths_.size(), 0);
  const size_t workers = std::min(kMaxWorkers, paths_.size() / kFilesPerWorker);
  if (workers == 0) {
    Work();
    return;
  }
  for (size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
}

FileDeletion::~FileDeletion() { Wait(); }

void FileDeletion::Work() {
  std::atomic_ref<size_t> next(next_);
  for (size_t i = next.fetch_add(1); i < paths_.size(); i = next.fetch_add(1)) {
    deleted_[i] = Fs().Unlink(paths_[i]) == 0;
  }
}

void FileDeletion::Wait() {
  if (waited_) return;
  waited_ = true;
  for (std::thread& t : workers_) t.join();
  workers_.clear();
  for (size_t i = 0; i < paths_.size(); ++i) {
    if (deleted_[i]) ListingRemoved(DirOf(paths_[i]), BaseOf(paths_[i]));
  }
}

}  // namespace zep
