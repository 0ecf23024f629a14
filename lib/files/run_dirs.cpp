#include "run_dirs.h"

#include <sys/stat.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

#include "dos_path.h"

namespace zep {
namespace {

constexpr std::array<const char*, 5> kPathFiles = {"dpath.dat", "apath.dat", "mpath.dat", "opath.dat",
                                                   "bapath.dat"};
// What marks a game directory: a file only a game's main directory holds.
constexpr std::array<const char*, 4> kGameFiles = {"dpath.dat", "IBBS.CFG", "zep.ctl", "site.dat"};
// A path file's line as the programs read it: at most 255 characters.
constexpr size_t kMaxLine = 255;

// IBBS.CFG's lines 6 to 9: the game's own league directories (infiles,
// outfiles, outzip, inzip), which zepibbs fills and empties. Lines 4 and 5
// are the mailer's.
constexpr size_t kFirstWorkLine = 6, kLastWorkLine = 9;

// The first lines of a file in the game directory: each up to LF, a CR
// before it dropped, cut to what the programs read; a DOS end-of-file mark
// ends the text. Empty when there is no such file.
std::vector<std::string> FirstLines(const std::string& game_dir, const char* name, size_t count) {
  std::vector<std::string> lines;
  const auto found = FindEntry(game_dir + "/" + name);
  if (!found) return lines;
  std::ifstream in(*found, std::ios::binary);
  std::string line;
  char c = 0;
  while (lines.size() < count && in.get(c) && c != '\x1a') {
    if (c != '\n') {
      if (line.size() <= kMaxLine) line += c;
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line.substr(0, kMaxLine));
    line.clear();
  }
  if (!line.empty() && lines.size() < count) {
    if (line.back() == '\r') line.pop_back();
    lines.push_back(line.substr(0, kMaxLine));
  }
  return lines;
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
  std::vector<std::pair<std::string, std::string>> named;  // the file that names it, the line
  for (const char* name : kPathFiles) {
    const auto lines = FirstLines(game_dir, name, 1);
    if (!lines.empty()) named.emplace_back(name, lines.front());
  }
  const auto ibbs = FirstLines(game_dir, "IBBS.CFG", kLastWorkLine);
  for (size_t n = kFirstWorkLine; n <= ibbs.size(); ++n)
    named.emplace_back("IBBS.CFG line " + std::to_string(n), ibbs[n - 1]);
  for (const auto& [name, line] : named) {
    if (line.empty()) continue;
    const std::string host = HostPathIn(game_dir, line);
    const auto dir = RealDirectory(FindEntry(host).value_or(host));
    if (!dir) continue;
    run.dirs.push_back(*dir);
    const auto other = OtherGameDirectory(game_dir, *dir);
    if (!other) continue;
    bool known = false;
    for (const auto& d : run.dirs) known = known || d == *other;
    if (known) continue;
    run.dirs.push_back(*other);
    run.lines.push_back(name + " leads to \"" + *dir + "\" in another game directory, \"" + *other +
                        "\"; this run locks that directory too.");
  }
  return run;
}

}  // namespace zep
