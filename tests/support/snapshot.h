// For end-to-end tests: every file under a directory with its bytes (a
// directory as "<dir>"), to show that a run changed nothing.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "host/temp_dir.h"

namespace zep::e2e {

inline std::map<std::string, std::string> Snapshot(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir.Path())) {
    std::string rel = std::filesystem::relative(e.path(), dir.Path()).string();
    files[rel] = e.is_regular_file() ? dir.Read(rel) : std::string("<dir>");
  }
  return files;
}

}  // namespace zep::e2e
