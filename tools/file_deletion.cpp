#include "file_deletion.h"

#include <sys/stat.h>

#include <algorithm>

#include "files/dir_listing.h"
#include "files/dos_path.h"
#include "files/file_system.h"
#include "files/open_file.h"

namespace zep {
namespace {

// One worker for so many files, at most so many workers: a handful of files
// is deleted on the calling thread, where a thread would cost more than it
// saves.
constexpr size_t kFilesPerWorker = 32;
constexpr size_t kMaxWorkers = 16;

}  // namespace

FileDeletion::~FileDeletion() { Wait(); }

void FileDeletion::Add(const std::vector<std::string>& names) {
  // The workers rest while the names are looked up: a directory changed by
  // a delete under a look-up would be read again for the next name.
  {
    std::unique_lock<std::mutex> hold(mu_);
    paused_ = true;
    idle_.wait(hold, [this] { return active_ == 0; });
  }
  struct Resume {
    FileDeletion& d;
    ~Resume() {
      {
        std::lock_guard<std::mutex> hold(d.mu_);
        d.paused_ = false;
      }
      d.queued_.notify_all();
    }
  } resume{*this};
  std::vector<std::string> found_paths;
  for (const std::string& name : names) {
    EntryLookup found = LookUpEntry(HostPath(ctx_, name));
    if (found.Twins()) FailCaseTwins(ctx_, "delete", found.twins);
    struct stat st;
    if (!found.path || Fs().Stat(*found.path, &st, true) != 0 || !S_ISREG(st.st_mode)) continue;
    found_paths.push_back(std::move(*found.path));
  }
  size_t total;
  {
    std::lock_guard<std::mutex> hold(mu_);
    for (std::string& p : found_paths) items_.push_back(Item{std::move(p)});
    total = items_.size();
  }
  const size_t want = std::min(kMaxWorkers, total / kFilesPerWorker);
  while (workers_.size() < want) workers_.emplace_back([this] { Work(); });
}

void FileDeletion::Work() {
  for (;;) {
    Item* item;
    {
      std::unique_lock<std::mutex> hold(mu_);
      queued_.wait(hold, [this] { return (next_ < items_.size() && !paused_) || closed_; });
      if (next_ == items_.size()) return;
      item = &items_[next_++];
      ++active_;
    }
    item->deleted = Fs().Unlink(item->path) == 0;
    {
      std::lock_guard<std::mutex> hold(mu_);
      --active_;
    }
    idle_.notify_all();
  }
}

void FileDeletion::Wait() {
  {
    std::lock_guard<std::mutex> hold(mu_);
    closed_ = true;
  }
  queued_.notify_all();
  if (workers_.empty()) {
    Work();  // too few files for a thread: deleted here
  }
  for (std::thread& t : workers_) t.join();
  workers_.clear();
  for (Item& item : items_) {
    if (item.deleted) ListingRemoved(DirOf(item.path), BaseOf(item.path));
  }
  items_.clear();
  next_ = 0;
  closed_ = false;
}

}  // namespace zep
