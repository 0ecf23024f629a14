// An open file. Failures that a step does not handle itself go to the
// run-time error report (FailIo) with the operation and the file's name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zep {

struct Context;

class DosFile {
 public:
  enum class Mode {
    kRead,       // existing file, read only
    kReadWrite,  // existing file
    kCreate,     // created, or emptied when it exists (case twins replaced)
  };

  // Opens a DOS name relative to ctx.cwd; on failure nullopt and *error.
  // A directory is never opened as a file (EISDIR).
  static std::optional<DosFile> TryOpen(const Context& ctx, std::string_view name, Mode mode,
                                        int* error = nullptr);
  // The same, but a failure ends the program with the run-time error report
  // ("create" for kCreate, else "open").
  static DosFile Open(const Context& ctx, std::string_view name, Mode mode);

  DosFile(DosFile&& other) noexcept;
  DosFile& operator=(DosFile&& other) noexcept;
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  // Writes what is still buffered and closes, without reporting: a program
  // that ends early leaves every appended byte it can in the file.
  ~DosFile();

  const std::string& Name() const { return name_; }  // as given, for reports
  const std::string& Path() const { return path_; }  // host path
  bool IsOpen() const { return fd_ >= 0; }

  uint64_t Size();  // buffered bytes included
  // Reads up to n bytes at off; the count read (0 at the end).
  size_t ReadAt(uint64_t off, void* buf, size_t n);
  // Appends at the end of the file through a write buffer.
  void Append(const void* data, size_t n);
  // Writes n bytes at off (after what is buffered has gone out).
  void WriteAt(uint64_t off, const void* data, size_t n);
  // Appends the first n bytes of another file, copied inside the kernel
  // where the file system allows it; false when from held fewer bytes.
  bool AppendFrom(DosFile& from, uint64_t n);
  void Flush();  // the write buffer to the file
  void Sync();   // Flush, then to the disk (fsync)
  void Close();  // Flush and close; a failure is reported
  // Drops the write buffer and closes without reporting (a file given up).
  void Discard();

 private:
  DosFile(int fd, std::string name, std::string path);
  void WriteOut(const uint8_t* data, size_t n);
  void CloseQuietly();
  int fd_ = -1;
  std::string name_, path_;
  std::vector<uint8_t> wbuf_;
};

// A whole-file replacement that can never leave the target half-written: the
// new contents go to a work file beside the target, are synced, and one
// rename moves them over the target (and its case twins are removed), so
// the target is always either the complete old or the complete new file.
// How far a replacement goes before it counts as done: to the disk (the
// new contents survive a power failure), or only as far as the rename (a
// killed program never leaves the target half-written).
enum class Durability { kToDisk, kRenameOnly };

class FileReplacement {
 public:
  // target and work are DOS names relative to ctx.cwd, in the same directory.
  // The work file is created (emptied when it exists) at once.
  FileReplacement(const Context& ctx, std::string_view target, std::string_view work);
  ~FileReplacement();  // without Commit the work file is removed
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  DosFile& File() { return file_; }
  // Syncs and closes the work file, renames it over the target (which keeps
  // its permission bits) and syncs the directory.
  void Commit(Durability durability = Durability::kToDisk);

 private:
  std::string target_name_, target_path_;
  DosFile file_;
  bool done_ = false;
};

// Syncs the directory holding a host path, so that a rename or a new name
// in it reaches the disk; a failure is reported under name.
void SyncDirectoryOf(const std::string& host_path, std::string_view name);

// Writes a whole text file through FileReplacement.
void ReplaceFileContents(const Context& ctx, std::string_view target, std::string_view work,
                         std::string_view contents, Durability durability = Durability::kToDisk);

}  // namespace zep
