/*
 * Tells whether DOS names exist and what they are, and makes and deletes files and directories for
 * them. Names become host paths and are then looked up on disk in any letter case: the existence
 * tests settle for one entry, while deleting and sizing go through LookUpEntry and end the program
 * when case twins make the name ambiguous. Successful changes are also passed on to the kept
 * directory listings, so that later look-ups do not rely on old ones.
 */
#include "file_ops.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "console/text.h"
#include "dir_listing.h"
#include "dos_path.h"
#include "file_system.h"
#include "host/context.h"
#include "host/exit.h"
#include "open_file.h"

namespace zep {
namespace {

// The stat of the entry a DOS name finds, following a final symbolic link.
bool StatOf(const Context& ctx, std::string_view name, struct stat* st, std::string* found_path) {
  auto found = FindEntry(HostPath(ctx, name));
  if (!found || Fs().Stat(*found, st, true) != 0) return false;
  if (found_path != nullptr) *found_path = *found;
  return true;
}

// The same for a look-up that reads: case twins end the program.
bool StatOfOne(const Context& ctx, std::string_view name, std::string_view operation, struct stat* st,
               std::string* found_path) {
  EntryLookup found = LookUpEntry(HostPath(ctx, name));
  if (found.Twins()) FailCaseTwins(ctx, operation, found.twins);
  if (!found.path || Fs().Stat(*found.path, st, true) != 0) return false;
  if (found_path != nullptr) *found_path = *found.path;
  return true;
}

bool HasWildcard(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

bool IsDirPath(const std::string& host) {
  struct stat st;
  return Fs().Stat(host, &st, true) == 0 && S_ISDIR(st.st_mode);
}

// Deeper than any tree the system makes: a loop of directories (through a
// bind mount, say) ends with ELOOP instead of running out of stack.
constexpr int kMaxTreeDepth = 64;

void DeleteTreeAt(const Context& ctx, const std::string& dir, int depth) {
  // The top directory is depth 0, so depth 65 is the first one refused.
  if (depth > kMaxTreeDepth) FailIo("remove", DiskName(ctx, dir), ELOOP);
  std::vector<std::string> names;
  if (Fs().List(dir, &names) != 0) FailIo("list", DiskName(ctx, dir), errno);
  for (const auto& n : names) {
    std::string path = dir + "/" + n;
    struct stat st;
    // Links are not followed: a link to a directory is unlinked below like a file, and its target
    // is not entered.
    if (Fs().Stat(path, &st, false) != 0) continue;  // gone meanwhile
    if (S_ISDIR(st.st_mode)) {
      DeleteTreeAt(ctx, path, depth + 1);
    } else if (Fs().Unlink(path) != 0) {
      FailIo("delete", DiskName(ctx, path), errno);
    }
  }
  if (Fs().Rmdir(dir) != 0) FailIo("remove", DiskName(ctx, dir), errno);
  ForgetDirectoryListings();
}

}  // namespace

bool FileExists(const Context& ctx, std::string_view name) {
  struct stat st;
  return StatOf(ctx, name, &st, nullptr) && S_ISREG(st.st_mode);
}

bool EntryExists(const Context& ctx, std::string_view pattern) {
  if (HasWildcard(pattern)) return !ListPattern(ctx, pattern).empty();
  return FindEntry(HostPath(ctx, pattern)).has_value();
}

bool IsDirectory(const Context& ctx, std::string_view path) {
  struct stat st;
  return StatOf(ctx, path, &st, nullptr) && S_ISDIR(st.st_mode);
}

bool DirExists(const Context& ctx, std::string_view path) {
  struct stat st;
  std::string found;
  // A name with a NUL byte is refused, since c_str() would make access test only the part before
  // it. X_OK on a directory is the right to enter it.
  return StatOf(ctx, CleanPath(path), &st, &found) && S_ISDIR(st.st_mode) &&
         found.find('\0') == std::string::npos && access(found.c_str(), X_OK) == 0;
}

void EnsureDir(Context& ctx, std::string_view path) {
  // The test ignores letter case as DOS does; the directory is created in
  // the case the caller wrote.
  std::string clean = CleanPath(path);
  if (DirExists(ctx, clean)) return;
  std::string made = PathToCreate(HostPath(ctx, clean));
  if (Fs().Mkdir(made, 0777) == 0) ListingAdded(DirOf(made), BaseOf(made));
}

void MakeDirChain(Context& ctx, std::string_view path) {
  std::string host = HostPath(ctx, path);
  std::string cur = "/";
  size_t i = 1;
  while (i < host.size()) {
    size_t j = host.find('/', i);
    if (j == std::string::npos) j = host.size();
    std::string level = (cur == "/" ? "/" : cur + "/") + host.substr(i, j - i);
    bool made = false;
    // Another process may make the level between the look-up and the mkdir; the mkdir then fails
    // and a further attempt can find the directory. A plain file in the way fails all four
    // attempts, and the chain stops there.
    for (int attempt = 0; attempt < 4 && !made; ++attempt) {
      auto found = FindEntry(level);
      if (found && IsDirPath(*found)) {
        // The case on disk is carried on to the next level: with DATA present, /data/new goes on
        // as /DATA/new.
        level = *found;
        made = true;
      } else if (Fs().Mkdir(level, 0777) == 0) {
        ListingAdded(DirOf(level), BaseOf(level));
        made = true;
      }
    }
    if (!made) return;
    cur = level;
    i = j + 1;
  }
}

void DeleteIfExists(Context& ctx, std::string_view name) {
  struct stat st;
  std::string found;
  // Case twins end the program here, before anything is deleted. A missing name, or one that is
  // not a regular file, is quietly left.
  if (!StatOfOne(ctx, name, "delete", &st, &found) || !S_ISREG(st.st_mode)) return;
  if (Fs().Unlink(found) == 0) ListingRemoved(DirOf(found), BaseOf(found));
}

void DeleteOrFail(Context& ctx, std::string_view name) {
  struct stat st;
  std::string found;
  if (!StatOfOne(ctx, name, "delete", &st, &found) || !S_ISREG(st.st_mode)) return;
  if (Fs().Unlink(found) != 0) {
    // ENOENT means the file went away after the look-up, which is the result wanted anyway.
    if (errno != ENOENT) FailIo("delete", DiskName(ctx, found), errno);
    return;
  }
  ListingRemoved(DirOf(found), BaseOf(found));
}

void DeleteTree(Context& ctx, std::string_view dir) {
  // HostPath turns an empty name into the current directory, which would then be deleted whole.
  // The root test after it also catches forms such as "C:\" that become "/".
  if (dir.empty()) return;
  std::string host = HostPath(ctx, dir);
  if (host == "/") return;
  EntryLookup found = LookUpEntry(host);
  if (found.Twins()) FailCaseTwins(ctx, "remove", found.twins);
  struct stat st;
  // The stat does not follow a final link, so a link to a directory is left alone together with
  // its target.
  if (!found.path || Fs().Stat(*found.path, &st, false) != 0 || !S_ISDIR(st.st_mode)) return;
  DeleteTreeAt(ctx, *found.path, 0);
}

FileSize FileSizeOf(const Context& ctx, std::string_view name) {
  struct stat st;
  std::string found;
  uint32_t size = 0;
  // The rfind from position 0 tests whether the name on disk begins with a point; such a hidden
  // file reports size 0.
  if (StatOfOne(ctx, name, "read", &st, &found) && S_ISREG(st.st_mode) &&
      found.substr(found.rfind('/') + 1).rfind('.', 0) != 0) {
    uint64_t bytes = static_cast<uint64_t>(st.st_size);
    // Larger sizes stop at the 32-bit limit: 5,000,000,000 bytes give 4,294,967,295 instead of
    // wrapping to 705,032,704.
    size = bytes > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                        : static_cast<uint32_t>(bytes);
  }
  return FileSize{size, FormatThousands(size)};
}

}  // namespace zep
