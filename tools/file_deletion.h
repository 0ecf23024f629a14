// Deleting many small files while the program goes on with other work.
//
// On a file system that discards freed blocks as they are freed, each delete
// waits for the disk; deleted one after another, a few thousand per-player
// files cost seconds. Here the names are looked up first (on the calling
// thread, through the kept directory listings: no scan per file), then the
// files found are deleted by a few worker threads while the caller writes.
#pragma once

#include <string>
#include <thread>
#include <vector>

namespace zep {

struct Context;

class FileDeletion {
 public:
  // Looks up every DOS name as DeleteIfExists does (case twins end the
  // program, before anything is deleted) and starts deleting the regular
  // files found. A file that cannot be deleted is left, unreported.
  FileDeletion(Context& ctx, const std::vector<std::string>& names);
  ~FileDeletion();  // Wait()
  FileDeletion(const FileDeletion&) = delete;
  FileDeletion& operator=(const FileDeletion&) = delete;

  // Every deletion done; the kept listings know the files are gone.
  void Wait();

 private:
  void Work();

  std::vector<std::string> paths_;  // host paths of the files to delete
  std::vector<char> deleted_;       // one flag per path, set by the workers
  std::vector<std::thread> workers_;
  size_t next_ = 0;                 // taken under the atomic below
  bool waited_ = false;
};

}  // namespace zep
