#include "dos_path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "host/context.h"

namespace zep {
namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::string Join(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

// The directory part and the last component of a host path.
std::pair<std::string, std::string> SplitLast(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {".", std::string(path)};
  std::string dir(path.substr(0, slash));
  if (dir.empty()) dir = "/";
  return {dir, std::string(path.substr(slash + 1))};
}

// Every name in dir other than "." and "..".
std::vector<std::string> ReadNames(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return names;
  while (dirent* e = readdir(d)) {
    std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    names.emplace_back(n);
  }
  closedir(d);
  return names;
}

// The entry of dir named name, exact first, then in any letter case.
std::optional<std::string> FindChild(const std::string& dir, std::string_view name) {
  std::string exact = Join(dir, name);
  if (Exists(exact)) return exact;
  if (name == "." || name == "..") return std::nullopt;
  std::optional<std::string> best;
  for (auto& n : ReadNames(dir)) {
    if (SameNameIgnoringCase(n, name) && (!best || n < *best)) best = std::move(n);
  }
  if (!best) return std::nullopt;
  return Join(dir, *best);
}

bool HasWildcard(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

bool Glob(std::string_view p, std::string_view n) {
  size_t pi = 0, ni = 0;
  size_t star = std::string_view::npos, mark = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == '?' || LowerAscii(p[pi]) == LowerAscii(n[ni]))) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = ni;
    } else if (star != std::string_view::npos) {
      pi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

}  // namespace

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

std::string HostPath(const Context& ctx, std::string_view dos_name) {
  std::string_view rest = dos_name;
  bool absolute = false;
  if (rest.size() >= 2 && rest[1] == ':' &&
      ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
    rest.remove_prefix(2);
    absolute = true;
  }
  if (!rest.empty() && (rest[0] == '/' || rest[0] == '\\')) absolute = true;

  std::string out = absolute ? std::string() : ctx.cwd;
  while (!out.empty() && out.back() == '/') out.pop_back();
  size_t i = 0;
  while (i < rest.size()) {
    size_t j = i;
    while (j < rest.size() && rest[j] != '/' && rest[j] != '\\') ++j;
    std::string_view part = rest.substr(i, j - i);
    if (!part.empty() && part != ".") {
      out += '/';
      out += part;
    }
    i = j + 1;
  }
  if (out.empty()) out = "/";
  return out;
}

std::optional<std::string> FindEntry(std::string_view host_path) {
  std::string path(host_path);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty()) return std::nullopt;
  if (Exists(path)) return path;

  std::string cur = path[0] == '/' ? "/" : ".";
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string_view part = std::string_view(path).substr(i, j - i);
    if (!part.empty()) {
      auto next = FindChild(cur, part);
      if (!next) return std::nullopt;
      cur = std::move(*next);
    }
    i = j + 1;
  }
  if (path[0] != '/' && cur.rfind("./", 0) == 0) cur.erase(0, 2);
  return cur;
}

std::string PathToCreate(std::string_view host_path) {
  std::string path(host_path);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  auto [dir, name] = SplitLast(path);
  if (name.empty()) return path;
  auto found = FindEntry(dir);
  if (!found) return path;
  if (path.find('/') == std::string::npos) return name;  // relative, in "."
  return Join(*found, name);
}

void RemoveCaseTwins(std::string_view host_path) {
  auto [dir, name] = SplitLast(host_path);
  if (name.empty()) return;
  auto found = FindEntry(dir);
  if (!found) return;
  for (const auto& n : ReadNames(*found)) {
    if (n == name || !SameNameIgnoringCase(n, name)) continue;
    std::string twin = Join(*found, n);
    struct stat st;
    if (lstat(twin.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) unlink(twin.c_str());
  }
}

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  if (Glob(pattern, name)) return true;
  // "NAME.*" also matches NAME without any extension, so "*.*" matches all.
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*") {
    return Glob(pattern.substr(0, pattern.size() - 2), name);
  }
  return false;
}

std::vector<std::string> ListMatching(std::string_view host_dir, std::string_view pattern) {
  std::vector<std::string> out;
  auto dir = FindEntry(host_dir);
  if (!dir) return out;
  for (auto& n : ReadNames(*dir)) {
    if (MatchesWildcard(pattern, n)) out.push_back(std::move(n));
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> ListPattern(const Context& ctx, std::string_view dos_pattern) {
  std::vector<std::string> out;
  std::string host = HostPath(ctx, dos_pattern);
  auto [dir, pattern] = SplitLast(host);
  if (pattern.empty()) return out;
  if (!HasWildcard(pattern)) {
    if (auto found = FindEntry(host)) out.push_back(*found);
    return out;
  }
  auto found_dir = FindEntry(dir);
  if (!found_dir) return out;
  for (const auto& n : ListMatching(*found_dir, pattern)) out.push_back(Join(*found_dir, n));
  return out;
}

std::string GameSubdir(const Context& ctx, std::string_view name) {
  std::string dir = HostPath(ctx, ".");
  auto found = FindChild(dir, name);
  struct stat st;
  std::string path =
      (found && stat(found->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ? *found : Join(dir, name);
  return path + "/";
}

std::vector<std::string> SearchPathDirectories(const Context& ctx, std::string_view path) {
  std::vector<std::string> dirs;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find_first_of(":;", i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view element = path.substr(i, j - i);
    if (!element.empty()) dirs.push_back(HostPath(ctx, element));
    i = j + 1;
  }
  return dirs;
}

}  // namespace zep
