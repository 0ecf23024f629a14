#include "file_ops.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "console/text.h"
#include "dos_path.h"
#include "host/context.h"
#include "host/exit.h"

namespace zep {
namespace {

// The stat of the entry a DOS name finds, following a final symbolic link.
bool StatOf(const Context& ctx, std::string_view name, struct stat* st, std::string* found_path) {
  auto found = FindEntry(HostPath(ctx, name));
  if (!found || stat(found->c_str(), st) != 0) return false;
  if (found_path != nullptr) *found_path = *found;
  return true;
}

bool HasWildcard(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

bool IsDirPath(const std::string& host) {
  struct stat st;
  return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void DeleteTreeAt(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) FailIo("list", dir, errno);
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    std::string_view n = e->d_name;
    if (n != "." && n != "..") names.emplace_back(n);
  }
  closedir(d);
  for (const auto& n : names) {
    std::string path = dir + "/" + n;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;  // gone meanwhile
    if (S_ISDIR(st.st_mode)) {
      DeleteTreeAt(path);
    } else if (unlink(path.c_str()) != 0) {
      FailIo("delete", path, errno);
    }
  }
  if (rmdir(dir.c_str()) != 0) FailIo("remove", dir, errno);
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
  return StatOf(ctx, CleanPath(path), &st, &found) && S_ISDIR(st.st_mode) &&
         access(found.c_str(), X_OK) == 0;
}

void EnsureDir(Context& ctx, std::string_view path) {
  // The test ignores letter case as DOS does; the directory is created in
  // the case the caller wrote.
  std::string clean = CleanPath(path);
  if (DirExists(ctx, clean)) return;
  mkdir(PathToCreate(HostPath(ctx, clean)).c_str(), 0777);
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
    for (int attempt = 0; attempt < 4 && !made; ++attempt) {
      auto found = FindEntry(level);
      if (found && IsDirPath(*found)) {
        level = *found;
        made = true;
      } else if (mkdir(level.c_str(), 0777) == 0) {
        made = true;
      }
    }
    if (!made) return;
    cur = level;
    i = j + 1;
  }
}

void DeleteIfExists(Context& ctx, std::string_view name) {
  if (!FileExists(ctx, name)) return;
  auto found = FindEntry(HostPath(ctx, name));
  if (!found) return;
  unlink(found->c_str());
  RemoveCaseTwins(*found);
}

void DeleteTree(Context& ctx, std::string_view dir) {
  if (dir.empty()) return;
  std::string host = HostPath(ctx, dir);
  if (host == "/") return;
  auto found = FindEntry(host);
  struct stat st;
  if (!found || lstat(found->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  DeleteTreeAt(*found);
}

FileSize FileSizeOf(const Context& ctx, std::string_view name) {
  struct stat st;
  std::string found;
  uint32_t size = 0;
  if (StatOf(ctx, name, &st, &found) && S_ISREG(st.st_mode) &&
      found.substr(found.rfind('/') + 1).rfind('.', 0) != 0) {
    uint64_t bytes = static_cast<uint64_t>(st.st_size);
    size = bytes > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                        : static_cast<uint32_t>(bytes);
  }
  return FileSize{size, FormatThousands(size)};
}

}  // namespace zep
