// An open file. Failures that a step does not handle itself go to the
// run-time error report (FailIo) with the operation and the file's name.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/work_files.h"

namespace zep {

struct Context;

class DosFile {
 public:
  enum class Mode {
    kRead,       // existing file, read only
    kReadWrite,  // existing file
    kCreate,     // created, or emptied when it exists (case twins replaced)
    // A work file: any stale entry of the name removed first, then created
    // new and exclusively, never through a symbolic link, owner-only (0600);
    // a termination signal removes it while this object holds it.
    kCreateNew,
  };

  // Opens a DOS name relative to ctx.cwd; on failure nullopt and *error.
  // Only regular files are opened, without ever blocking on a FIFO or a
  // device: a directory gives EISDIR, anything else EINVAL. A name held by
  // case twins (several entries in different letter case) ends the program
  // with a one-line error naming them, before anything is changed. A
  // symbolic link of another user is followed only where that user could
  // itself do what the open does (the link rule of open_file.h; else
  // EACCES). A name holding a NUL byte is refused (EINVAL).
  static std::optional<DosFile> TryOpen(const Context& ctx, std::string_view name, Mode mode,
                                        int* error = nullptr);
  // The same, but a failure ends the program with the run-time error report
  // ("create" for kCreate and kCreateNew, else "open"), naming the file as
  // it is on disk.
  static DosFile Open(const Context& ctx, std::string_view name, Mode mode);

  DosFile(DosFile&& other) noexcept;
  DosFile& operator=(DosFile&& other) noexcept;
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  // Writes what is still buffered and closes, without reporting: a program
  // that ends early leaves every appended byte it can in the file. A work
  // file (kCreateNew) not yet moved into place or deleted is removed
  // instead: a program that ends early leaves no half-written work file.
  ~DosFile();

  const std::string& Name() const { return name_; }  // as given
  const std::string& Path() const { return path_; }  // host path
  // The file as reports name it: its path as on disk, relative to the
  // current directory when it lies under it.
  const std::string& ReportName() const { return report_; }
  bool IsOpen() const { return fd_ >= 0; }
  // Whether descriptor fd (opened by this file's name, say) is open on this
  // very file, not on one that took its name meanwhile.
  bool IsFileOf(int fd) const;
  int Fd() const { return fd_; }  // -1 when closed; for a look at the open file (fstat)

  uint64_t Size();  // buffered bytes included
  // Reads up to n bytes at off; the count read (0 at the end).
  size_t ReadAt(uint64_t off, void* buf, size_t n);
  // Appends at the end of the file through a write buffer.
  void Append(const void* data, size_t n);
  // Writes n bytes at off (after what is buffered has gone out).
  void WriteAt(uint64_t off, const void* data, size_t n);
  // Appends the first n bytes of another file, copied inside the kernel
  // where the file system allows it; false when from held fewer bytes. A
  // file appended to itself gets its first n bytes once.
  bool AppendFrom(DosFile& from, uint64_t n);
  void Flush();  // the write buffer to the file
  void Sync();   // Flush, then to the disk (fsync)
  // Flush, then starts writing the n bytes at off to the disk without
  // waiting for them (a hint: nothing is reported), so that the Sync of a
  // large file written in order then waits for its last bytes only.
  void StartWriteBack(uint64_t off, uint64_t n);
  void Close();  // Flush and close; a failure is reported
  // Drops the write buffer and closes without reporting (a file given up).
  void Discard();

 private:
  friend class FileReplacement;
  friend uint8_t CopyFile(Context& ctx, std::string_view source, std::string_view dest);
  DosFile() = default;
  DosFile(int fd, std::string name, std::string path, std::string report);
  static std::optional<DosFile> OpenHost(const Context& ctx, std::string_view name,
                                         const std::string& host_path, Mode mode, bool fail,
                                         int* error);
  void WriteOut(const uint8_t* data, size_t n);
  void CloseQuietly();
  int fd_ = -1;
  std::string name_, path_, report_;
  std::vector<uint8_t> wbuf_;
  // Held for a work file (kCreateNew) until it is moved into place, deleted
  // or this object goes.
  WorkFileGuard guard_;
  std::pair<dev_t, ino_t> work_id_{0, 0};  // the work file's identity
};

// A whole-file replacement that can never leave the target half-written: the
// new contents go to a work file beside the target, are synced, and one
// rename moves them over the target, so the target is always either the
// complete old or the complete new file.
//
// A target held by case twins ends the program with a one-line error before
// anything is written; one entry of the name in another letter case is the
// one replaced (and then carries the case written here). A target that is a
// symbolic link is replaced at the end of the link (the work file lies
// beside that file) and stays a link, where the link rule of open_file.h
// lets it be written through: a link of the running user, or of a user who
// owns both the file at its end and that file's directory. Any other link
// is refused with a one-line error. The work file is
// created new and owner-only; at the commit it gets the mode and, where the
// process may, the owner and group of the file it replaces (a one-line
// notice says when the owner could not be kept).
// How far a replacement goes before it counts as done: to the disk (the
// new contents survive a power failure), or only as far as the rename (a
// killed program never leaves the target half-written; an existing target
// is swapped with the work file in one step and the old file deleted).
enum class Durability { kToDisk, kRenameOnly };

// What the target of a replacement is: a data file (which the sysop may keep
// as a symbolic link), or a backup or copy of ours, which is always a file of
// its own: a link in its place is replaced, never followed.
enum class TargetKind { kDataFile, kBackup };

class FileReplacement {
 public:
  // target and work are DOS names relative to ctx.cwd, in the same directory.
  // The work file is created at once (a stale one is removed first).
  FileReplacement(const Context& ctx, std::string_view target, std::string_view work,
                  TargetKind kind = TargetKind::kDataFile);
  ~FileReplacement();  // without Commit the work file is removed
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  DosFile& File() { return file_; }
  // The replacement takes the mode and owner of source rather than those of
  // the target (a backup gets those of the file it copies).
  void CarryModeOf(DosFile& source);
  // The replacement gets these permission bits, whatever the target's or
  // source's are (a file of secrets kept owner-only); the owner is carried
  // as before.
  void SetMode(mode_t mode);
  // Syncs and closes the work file, renames it over the target and syncs the
  // directory.
  void Commit(Durability durability = Durability::kToDisk);
  // Commit, but a rename over the target that fails gives its error number
  // (nothing moved, the work file where it was) instead of ending the
  // program; 0 once the work file is in place.
  int TryCommit(Durability durability = Durability::kToDisk);

  // The work file holds the only copy of something (the old contents of a
  // file that was replaced already): from now on neither this object nor a
  // termination signal removes it.
  void KeepWork();
  bool WorkKept() const { return kept_; }
  // Keeps the work file (KeepWork) under the first of names (DOS names; the
  // file stays in its own directory) that no entry holds in any letter case,
  // or under its own name where none is free or the move fails. The host
  // path where it is now.
  std::string KeepWorkAs(const std::vector<std::string>& names);

  // Moves a finished file (work, a DOS name, e.g. "user.dat" in the current
  // directory) over target so that target is at every moment either its
  // complete old or its complete new contents: renamed over target when
  // both lie on one file system, else copied to beside (a work file in
  // target's directory) which is renamed over target; work is then gone.
  static void MoveOver(const Context& ctx, std::string_view work, std::string_view target,
                       std::string_view beside);
  // MoveOver's first step alone: work renamed over target when both lie on
  // one file system (true); false, with nothing changed, when they do not.
  // placed, when given, runs right after the rename, before anything else
  // can fail (the old target is gone from then on).
  static bool RenameOver(const Context& ctx, std::string_view work, std::string_view target,
                         const std::function<void()>& placed = {});

  // A replacement whose new contents are an existing file, source (a host
  // path), given a second name (a hard link) as the work file beside the
  // target: no byte is written, and the target takes source's file as it is
  // (bytes, mode, owner) at the commit, which only renames. Null, with
  // nothing changed but a stale work file removed, where the link cannot be
  // made (another file system, a file system without hard links, a file the
  // process may not link). File() is not to be written.
  static std::unique_ptr<FileReplacement> LinkTo(const Context& ctx, std::string_view target,
                                                 std::string_view work, const std::string& source);

 private:
  FileReplacement(const Context& ctx, std::string_view target, TargetKind kind);
  void Prepare(std::string_view target, TargetKind kind);
  void SetModeAndOwner(DosFile& file);
  // Renames the finished work file over the target; 0 or the error number.
  int Place(const std::string& work, Durability durability);

  const Context* ctx_;
  std::string target_name_;
  std::string dest_;     // the file the rename replaces (a link's end for a link)
  std::string final_;    // the name the target has afterwards
  std::string work_dir_;  // where work files go: beside dest_
  DosFile file_;
  TargetKind kind_ = TargetKind::kDataFile;
  bool has_source_ = false;
  struct stat source_ {};
  bool has_mode_ = false;
  mode_t mode_ = 0;
  bool replaces_ = false;  // a regular file was in the target's place at the start
  bool done_ = false;
  bool kept_ = false;    // the work file outlives this object (KeepWork)
  bool linked_ = false;  // the work file is a second name of another file
  std::function<void()> placed_;  // run by Place right after the rename
};

// The one-line notices of replacements that could not keep the owner of
// what they replaced. They are shown on standard error when the program has
// ended (after its last screen), never in the middle of its screen.
const std::vector<std::string>& FileNotices();

// Syncs the directory holding a host path, so that a rename or a new name
// in it reaches the disk; a failure is reported under name.
void SyncDirectoryOf(const std::string& host_path, std::string_view name);

// Writes a whole text file through FileReplacement.
void ReplaceFileContents(const Context& ctx, std::string_view target, std::string_view work,
                         std::string_view contents, Durability durability = Durability::kToDisk);

}  // namespace zep
