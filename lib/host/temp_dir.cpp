/*
 * Makes a uniquely named directory and deletes its tree on destruction. The static helpers do the
 * work on full host paths, and the constructor's path_ is the prefix File puts before each
 * relative name. Writing, creating and listing throw on failure, while reading and the checks give
 * an empty or false result and removal stays silent.
 */
#include "temp_dir.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace zep {
namespace fs = std::filesystem;

TempDir::TempDir(std::string_view prefix) {
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + std::string(prefix) +
                      "-XXXXXX";
  // mkdtemp replaces the X's inside templ itself, so the buffer must be writable and holds the
  // final name only after success.
  if (mkdtemp(templ.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary directory " + templ + ": " + std::strerror(errno));
  }
  path_ = templ;
}

TempDir::~TempDir() { RemoveTree(path_); }

std::string TempDir::File(std::string_view name) const { return path_ + "/" + std::string(name); }

void TempDir::WriteAt(const std::string& path, std::string_view bytes) {
  const fs::path p = path;
  std::error_code ec;
  // The error in ec is not examined: without the parent the open below fails, and the check after
  // close throws.
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffered bytes, so a late write error also shows in the stream state
  // tested next.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string TempDir::ReadAt(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

bool TempDir::ExistsAt(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

void TempDir::MkdirAt(const std::string& path) { fs::create_directories(path); }

bool TempDir::IsDirAt(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

std::set<std::string> TempDir::NamesAt(const std::string& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

void TempDir::RemoveTree(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    // A directory without read, write or search permission for its owner
    // cannot be listed or emptied, even by the owner.
    if ((st.st_mode & S_IRWXU) != S_IRWXU) chmod(path.c_str(), (st.st_mode & 07777) | S_IRWXU);
    // Names are gathered and the directory closed before recursing, so entries are not deleted
    // during the listing and no descriptor stays open per level.
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
      while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
      }
      closedir(d);
    }
    for (const std::string& name : names) RemoveTree(path + "/" + name);
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

}  // namespace zep
