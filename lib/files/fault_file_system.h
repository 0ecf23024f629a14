// A file system for tests: the real one underneath, with calls that fail on
// purpose and a crash at a chosen call.
//
//   FaultFileSystem fs;
//   ScopedFileSystem use(fs);
//   fs.FailNth(FileSystem::Call::kRename, 1, EIO);  // the next rename fails
//   fs.CrashAt(7);  // the 7th changing call and everything after it do nothing
//
// After a crash every call fails with EIO and changes nothing (descriptors
// are still closed), as if the process had been killed at that call:
// destructors and error paths that run afterwards cannot touch the disk.
// DropUnsyncedData then plays a power failure on top: what was written to a
// file since its last sync is lost.
#pragma once

#include <sys/types.h>

#include <array>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "file_system.h"

namespace zep {

class FaultFileSystem : public FileSystem {
 public:
  // The nth call of kind from now on (1: the next one) fails with error.
  void FailNth(Call kind, int n, int error);
  // Every call of kind fails with error (0: none any more).
  void FailAll(Call kind, int error);
  // The nth changing call from now on (1: the next one) is where the
  // process dies. Changing calls: opens, writes, truncates, syncs, renames,
  // links, unlinks, mkdir, chmod and chown.
  void CrashAt(int n);
  bool Crashed() const { return crashed_; }
  // Runs once at the crash point, before the call that dies: what happens
  // outside the program's file calls at that moment (a termination
  // signal's handler removing the work files, a look at the disk). It must
  // not call Fs().
  void OnCrash(std::function<void()> at_crash) { at_crash_ = std::move(at_crash); }

  // The entry at path (a link itself, not its end) reports this owner to
  // Stat and Fstat, as if another user had made it.
  void SeeOwner(const std::string& path, uid_t uid, gid_t gid);
  // The owner asked for by the last Fchown; (-1, -1) before any.
  std::pair<uid_t, gid_t> LastChown() const { return last_chown_; }

  int Count(Call kind) const { return counts_[static_cast<size_t>(kind)]; }
  int ChangingCalls() const { return changing_; }

  // Every file written since its last sync is cut back to its size at that
  // sync (a file created or emptied and never synced becomes empty).
  void DropUnsyncedData();

  int Open(const std::string& path, int flags, mode_t mode) override;
  ssize_t Read(int fd, void* buf, size_t n, int64_t off) override;
  ssize_t Write(int fd, const void* buf, size_t n, int64_t off) override;
  ssize_t CopyRange(int in, int64_t* in_off, int out, size_t n) override;
  int Truncate(int fd, int64_t size) override;
  int Sync(int fd) override;
  int Close(int fd) override;
  int Fstat(int fd, struct stat* st) override;
  int Stat(const std::string& path, struct stat* st, bool follow) override;
  int ReadLink(const std::string& path, std::string* target) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Exchange(const std::string& a, const std::string& b) override;
  int Link(const std::string& from, const std::string& to) override;
  int Unlink(const std::string& path) override;
  int Rmdir(const std::string& path) override;
  int Mkdir(const std::string& path, mode_t mode) override;
  int Fchmod(int fd, mode_t mode) override;
  int Fchown(int fd, uid_t uid, gid_t gid) override;
  int List(const std::string& dir, std::vector<std::string>* names) override;

 private:
  using Inode = std::pair<dev_t, ino_t>;
  struct Data {
    std::string path;  // where the file was last seen
    int64_t synced = 0;
    bool dirty = false;
  };
  // false (errno set) when this call is to fail or the process is dead.
  bool Pass(Call kind, bool changing);
  void Written(int fd);
  void Owner(struct stat* st) const;
  void Forget(const std::string& path);

  // The calls may come from several threads (deletions running beside a
  // write); the controls and counts are for the test's own thread.
  std::mutex mu_;
  RealFileSystem real_;
  std::array<int, kCallKinds> counts_{};
  std::map<std::pair<size_t, int>, int> fail_at_;  // (kind, call number) -> error
  std::array<int, kCallKinds> fail_all_{};
  int changing_ = 0;
  int crash_at_ = 0;
  bool crashed_ = false;
  std::function<void()> at_crash_;
  std::map<int, Inode> fds_;
  std::map<Inode, Data> data_;
  std::map<Inode, std::pair<uid_t, gid_t>> owners_;
  std::pair<uid_t, gid_t> last_chown_{static_cast<uid_t>(-1), static_cast<gid_t>(-1)};
};

// The crash harness of the kill tests: a run once whole, counting its
// changing calls, then once killed at each of them, with a check of what
// every killed run left.
//
//   CrashAtEveryCall({
//       .prepare = [&] { Reset(); },             // the same files before every run
//       .run = [&] { RunTool(ctx, Dremmick); },  // a ProgramExit ends a run
//       .whole = [&](FaultFileSystem&) { fresh = Read("data/users.dat"); },
//       .check = [&](int call, FaultFileSystem& fs) { ... },
//   });
struct CrashRuns {
  std::function<void()> prepare;
  std::function<void()> run;
  // After the whole run, outside its file system, which is still there
  // (its counts): what the run left.
  std::function<void(FaultFileSystem&)> whole = nullptr;
  // Before each killed run, with its file system: OnCrash, FailNth...
  std::function<void(FaultFileSystem&)> arm = nullptr;
  // After each killed run, outside its file system, which is still there
  // (DropUnsyncedData plays a power failure on top).
  std::function<void(int call, FaultFileSystem&)> check;
  // Also a run past the last call, which the harness never reaches.
  bool past_the_end = false;
};
// The number of changing calls of the whole run.
int CrashAtEveryCall(const CrashRuns& runs);

}  // namespace zep
