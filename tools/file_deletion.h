// Deleting many small files while the program goes on with other work.
//
// On a file system that discards freed blocks as they are freed, each delete
// waits for the disk; deleted one after another, a few thousand per-player
// files cost seconds. Here the names are looked up on the calling thread
// (through the kept directory listings: no scan per file), and the files
// found are deleted by a few worker threads while the caller goes on.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zep {

struct Context;

class FileDeletion {
 public:
  explicit FileDeletion(Context& ctx) : ctx_(ctx) {}
  ~FileDeletion();  // Wait()
  FileDeletion(const FileDeletion&) = delete;
  FileDeletion& operator=(const FileDeletion&) = delete;

  // Looks up every DOS name as DeleteIfExists does (case twins end the
  // program, before any file of this call is deleted) and queues the regular
  // files found for deletion. A file that cannot be deleted is left,
  // unreported.
  void Add(const std::vector<std::string>& names);

  // Every queued deletion done; the kept listings know the files are gone.
  void Wait();

 private:
  struct Item {
    std::string path;  // host path
    bool deleted = false;
  };
  void Work();

  Context& ctx_;
  std::mutex mu_;
  std::condition_variable queued_;  // an item to take, or the end
  std::condition_variable idle_;    // a worker finished a delete
  std::deque<Item> items_;  // grows at the end only: the workers' items stay put
  size_t next_ = 0;         // the first item no worker took yet
  bool closed_ = false;     // no more items come
  bool paused_ = false;     // names are being looked up: no delete starts
  size_t active_ = 0;       // deletes under way
  std::vector<std::thread> workers_;
};

}  // namespace zep
