// A real temporary directory for tests, and the few file helpers tests use
// on it: the in-process fixture (files/test_dir.h) and the end-to-end
// helpers (tests/support) both build on this one.
//
//   TempDir dir;                         // fresh, removed at the end
//   dir.Write("data/users.dat", bytes);  // missing directories are made
//   EXPECT_EQ(dir.Read("data/users.old"), bytes);
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace zep {

// A new empty directory under $TMPDIR (else /tmp), removed with everything
// in it when the object goes, also where a test shut the owner out of a
// directory (chmod 000) or left it read-only. Names are host paths relative
// to the directory ("a/b" for a file in a subdirectory).
class TempDir {
 public:
  // The directory is named "<prefix>-XXXXXX"; throws when it cannot be made.
  explicit TempDir(std::string_view prefix = "zep-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  // The path of a name inside the directory.
  std::string File(std::string_view name) const;

  void Write(std::string_view name, std::string_view bytes) const { WriteAt(File(name), bytes); }
  std::string Read(std::string_view name) const { return ReadAt(File(name)); }
  bool Exists(std::string_view name) const { return ExistsAt(File(name)); }
  void Mkdir(std::string_view name) const { MkdirAt(File(name)); }
  bool IsDir(std::string_view name) const { return IsDirAt(File(name)); }
  std::set<std::string> Names(std::string_view name = ".") const { return NamesAt(File(name)); }

  // The same on any host path.
  // Writes a file with these bytes (missing parent directories made, an
  // existing file truncated); throws when it cannot.
  static void WriteAt(const std::string& path, std::string_view bytes);
  // The bytes of a file; empty when it cannot be read.
  static std::string ReadAt(const std::string& path);
  // Any entry, a dangling symbolic link too (links are not followed).
  static bool ExistsAt(const std::string& path);
  // Makes the directory and any missing parents.
  static void MkdirAt(const std::string& path);
  static bool IsDirAt(const std::string& path);
  // The names in a directory, exactly as on disk; throws when it cannot be
  // listed.
  static std::set<std::string> NamesAt(const std::string& dir);
  // Removes the entry and everything under it, giving the owner access to
  // each directory first; links are removed, never followed. Nothing when
  // it does not exist; errors are ignored.
  static void RemoveTree(const std::string& path);

 private:
  std::string path_;
};

}  // namespace zep
