#include "run_dirs.h"

#include <sys/stat.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "dos_path.h"

namespace zep {
namespace {

constexpr std::array<const char*, 5> kPathFiles = {"dpath.dat", "apath.dat", "mpath.dat", "opath.dat",
                                                   "bapath.dat"};
// What marks a game directory: a file only a game's main directory holds.
constexpr std::array<const char*, 4> kGameFiles = {"dpath.dat", "IBBS.CFG", "zep.ctl", "site.dat"};
// A path file's line as the programs read it: at most 255 characters.
constexpr size_t kMaxLine = 255;

// The first line of a path file: up to LF or a DOS end-of-file mark, a CR
// before it dropped. nullopt when there is no such file.
std::optional<std::string> FirstLine(const std::string& game_dir, const char* name) {
  const auto found = FindEntry(game_dir + "/" + name);
  if (!found) return std::nullopt;
  std::ifstream in(*found, std::ios::binary);
  if (!in) return std::nullopt;
  std::string line;
  char c = 0;
  while (line.size() <= kMaxLine && in.get(c) && c != '\n' && c != '\x1a') line += c;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kMaxLine) line.resize(kMaxLine);
  return line;
}

std::optional<std::string> RealDirectory(const std::string& path) {
  char buf[PATH_MAX];
  if (realpath(path.c_str(), buf) == nullptr) return std::nullopt;
  struct stat st {};
  if (stat(buf, &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return std::string(buf);
}

bool SameDirectory(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool IsGameDirectory(const std::string& dir) {
  for (const char* name : kGameFiles)
    if (FindEntry(dir + "/" + name)) return true;
  return false;
}

// The game directory other than ours that dir lies in (or is), if any: the
// nearest directory up from it that holds a game's file, unless ours comes
// first.
std::optional<std::string> OtherGameDirectory(const std::string& game_dir, std::string dir) {
  for (;;) {
    if (SameDirectory(dir, game_dir)) return std::nullopt;
    if (IsGameDirectory(dir)) return dir;
    if (dir == "/") return std::nullopt;
    const auto slash = dir.rfind('/');
    dir = slash == 0 ? "/" : dir.substr(0, slash);
  }
}

}  // namespace

RunDirectories DirectoriesOfRun(const std::string& game_dir) {
  RunDirectories run{.dirs = {game_dir}, .lines = {}};
  for (const char* name : kPathFiles) {
    const auto line = FirstLine(game_dir, name);
    if (!line || line->empty()) continue;
    const std::string host = HostPathIn(game_dir, *line);
    const auto dir = RealDirectory(FindEntry(host).value_or(host));
    if (!dir) continue;
    run.dirs.push_back(*dir);
    const auto other = OtherGameDirectory(game_dir, *dir);
    if (!other) continue;
    bool known = false;
    for (const auto& d : run.dirs) known = known || d == *other;
    if (known) continue;
    run.dirs.push_back(*other);
    run.lines.push_back(std::string(name) + " leads to \"" + *dir + "\" in another game directory, \"" + *other +
                        "\"; this run locks that directory too.");
  }
  return run;
}

}  // namespace zep
