#include "dos_path.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "dir_listing.h"
#include "file_system.h"
#include "host/context.h"
#include "host/exit.h"

namespace zep {
namespace {

// Any failure of Stat counts as absent, not only a missing entry.
bool Exists(const std::string& path) {
  struct stat st;
  return Fs().Stat(path, &st, false) == 0;
}

// An empty dir gives "/name", so a relative lookup has to pass "." instead.
std::string Join(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

// The directory part and the last component of a host path.
std::pair<std::string, std::string> SplitLast(std::string_view path) {
  // "users.dat" gives {".", "users.dat"}, "/users.dat" gives {"/", "users.dat"}, and a path ending
  // in a slash gives an empty name.
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {".", std::string(path)};
  std::string dir(slash == 0 ? std::string_view("/") : path.substr(0, slash));
  return {std::move(dir), std::string(path.substr(slash + 1))};
}

std::string Trimmed(std::string_view host_path) {
  std::string path(host_path);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The entry of dir named name: the exact name when it exists, else the one
// entry of that name in another letter case; with several, all of them
// (sorted) when strict, else the first in byte order. *listed tells whether
// dir could be read (a missing directory cannot).
EntryLookup FindChild(const std::string& dir, std::string_view name, bool strict, bool count_exact,
                      bool* listed = nullptr) {
  EntryLookup out;
  std::string exact = Join(dir, name);
  // These two are answered by Stat without consulting the listing, so *listed here means only that
  // the entry exists.
  if (name == "." || name == "..") {
    if (Exists(exact)) out.path = exact;
    if (listed != nullptr) *listed = out.path.has_value();
    return out;
  }
  bool read = false;
  std::vector<std::string> matches = CaseMatchesIn(dir, name, &read);
  if (listed != nullptr) *listed = read;
  if (matches.empty()) {
    // A directory we may search but not read: only the exact name can be found.
    if (!read && Exists(exact)) out.path = exact;
    return out;
  }
  bool has_exact = std::find(matches.begin(), matches.end(), name) != matches.end();
  // With "A.DAT" and "a.dat" on disk, a lookup of "a.dat" returns that entry, unless strict and
  // count_exact are both set; then it falls through and both are reported as twins.
  if (has_exact && !(strict && count_exact && matches.size() > 1)) {
    out.path = exact;
    return out;
  }
  if (matches.size() == 1 || !strict) {
    out.path = Join(dir, matches.front());
    return out;
  }
  for (const auto& m : matches) out.twins.push_back(Join(dir, m));
  return out;
}

// The walk of FindEntry and LookUpEntry: the directory part as written when
// it exists (its kept listing answers for the last component), else
// component by component in any letter case.
EntryLookup Walk(std::string_view host_path, bool strict) {
  EntryLookup out;
  std::string path = Trimmed(host_path);
  if (path.empty()) return out;
  if (path == "/") {
    out.path = path;
    return out;
  }
  auto [dir, name] = SplitLast(path);
  bool listed = false;
  out = FindChild(dir, name, strict, true, &listed);
  // The slower walk runs only when the directory as written is itself absent. A file missing from
  // an existing directory is a final answer.
  if (!out.path && out.twins.empty() && !listed && !Exists(dir)) {
    std::string cur = path[0] == '/' ? "/" : ".";
    size_t i = 0;
    while (i < dir.size()) {
      size_t j = dir.find('/', i);
      if (j == std::string::npos) j = dir.size();
      std::string_view part = std::string_view(dir).substr(i, j - i);
      // Empty parts come from a leading or doubled slash; a leading "." is already the starting
      // point.
      if (!part.empty() && !(part == "." && i == 0)) {
        // count_exact is false for directories: one spelled exactly as asked is taken even when it
        // has twins.
        EntryLookup next = FindChild(cur, part, strict, false);
        // Either nothing matched or, when strict, several directories did; the twins returned are
        // then directories, not files.
        if (!next.path) return next;
        cur = std::move(*next.path);
      }
      i = j + 1;
    }
    out = FindChild(cur, name, strict, true);
  }
  if (path[0] != '/') {
    // SplitLast supplied "." for a bare name, so the result reads "./users.dat"; the prefix goes
    // so that a relative name comes back as relative as it was given.
    auto relative = [](std::string& p) {
      if (p.rfind("./", 0) == 0) p.erase(0, 2);
    };
    if (out.path) relative(*out.path);
    for (auto& t : out.twins) relative(t);
  }
  return out;
}

bool HasWildcard(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

// Matches without recursion by remembering the last '*' (star) and how far it has swallowed the
// name (mark). On a mismatch that star takes one more character and matching resumes after it. For
// "*AB" against "aab", 'B' fails on the second 'a', mark becomes 1, and "ab" then matches. Earlier
// stars never need another try.
bool Glob(std::string_view p, std::string_view n) {
  size_t pi = 0, ni = 0;
  size_t star = std::string_view::npos, mark = 0;
  while (ni < n.size()) {
    if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = ni;
    } else if (pi < p.size() && (p[pi] == '?' || LowerAscii(p[pi]) == LowerAscii(n[ni]))) {
      ++pi;
      ++ni;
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

std::string FoldCase(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

std::string HostPath(const Context& ctx, std::string_view dos_name) { return HostPathIn(ctx.cwd, dos_name); }

std::string HostPathIn(std::string_view cwd, std::string_view dos_name) {
  std::string_view rest = dos_name;
  bool absolute = false;
  if (rest.size() >= 2 && rest[1] == ':' &&
      ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
    rest.remove_prefix(2);
    absolute = true;
  }
  if (!rest.empty() && (rest[0] == '/' || rest[0] == '\\')) absolute = true;

  std::string out = absolute ? std::string() : std::string(cwd);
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

// An exact hit returns before any listing is consulted, so twins go unnoticed here; callers that
// must detect them use LookUpEntry.
std::optional<std::string> FindEntry(std::string_view host_path) {
  std::string path = Trimmed(host_path);
  if (!path.empty() && Exists(path)) return path;
  return Walk(path, false).path;
}

EntryLookup LookUpEntry(std::string_view host_path) { return Walk(host_path, true); }

std::string DiskName(const Context& ctx, std::string_view host_path) {
  std::string cwd = ctx.cwd;
  while (cwd.size() > 1 && cwd.back() == '/') cwd.pop_back();
  // The slash check keeps "/bbs2/x" whole when cwd is "/bbs". The path of cwd itself is also
  // returned unchanged.
  if (host_path.size() > cwd.size() + 1 && host_path.substr(0, cwd.size()) == cwd &&
      host_path[cwd.size()] == '/') {
    return std::string(host_path.substr(cwd.size() + 1));
  }
  return std::string(host_path);
}

// Never returns: the report travels in the thrown ProgramExit, with ENOTUNIQ as the exit code.
void FailCaseTwins(const Context& ctx, std::string_view operation, const std::vector<std::string>& twins) {
  std::string line = "Run-time error: cannot ";
  line += operation;
  line += ' ';
  for (size_t i = 0; i < twins.size(); ++i) {
    if (i > 0) line += i + 1 == twins.size() ? " and " : ", ";
    line += '"' + DiskName(ctx, twins[i]) + '"';
  }
  line += ": one name held by " + std::to_string(twins.size()) +
          " files in different letter case; nothing changed (error " + std::to_string(ENOTUNIQ) + ")";
  throw ProgramExit{ENOTUNIQ, line};
}

// The directory takes its case from the disk and the last component keeps the case asked for: with
// "/bbs/DATA" present, "/bbs/data/New.dat" gives "/bbs/DATA/New.dat". If the directory is not
// found, the path is returned as written.
std::string PathToCreate(std::string_view host_path) {
  std::string path = Trimmed(host_path);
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
  for (const auto& n : CaseMatchesIn(*found, name)) {
    if (n == name) continue;
    std::string twin = Join(*found, n);
    struct stat st;
    // Directories are left alone and a failed unlink is passed over silently. The kept listing is
    // told only after a successful removal, so it stays in step with the disk.
    if (Fs().Stat(twin, &st, false) == 0 && !S_ISDIR(st.st_mode) && Fs().Unlink(twin) == 0) {
      ListingRemoved(*found, n);
    }
  }
}

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  if (Glob(pattern, name)) return true;
  // "NAME.*" also matches NAME without any extension, so "*.*" matches all.
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*") {
    // "README.*" fails on "readme" above for want of a dot, then matches here as "README".
    return Glob(pattern.substr(0, pattern.size() - 2), name);
  }
  return false;
}

std::vector<std::string> ListMatching(std::string_view host_dir, std::string_view pattern) {
  std::vector<std::string> out;
  auto dir = FindEntry(host_dir);
  if (!dir) return out;
  std::vector<std::string> names;
  NamesIn(*dir, &names);
  for (auto& n : names) {
    if (MatchesWildcard(pattern, n)) out.push_back(std::move(n));
  }
  // Sorting makes the result independent of the order in which the directory yields its names.
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> ListPattern(const Context& ctx, std::string_view dos_pattern) {
  std::vector<std::string> out;
  std::string host = HostPath(ctx, dos_pattern);
  auto [dir, pattern] = SplitLast(host);
  if (pattern.empty()) return out;
  // Wildcards count only in the last component; a '*' in the directory part is looked up
  // literally. A plain name gives at most one path, even when it has twins.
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
  auto found = FindChild(dir, name, false, false).path;
  struct stat st;
  // The result is a usable prefix whether or not the directory exists: when nothing suitable is
  // found, or the entry is not a directory, the name is joined as given.
  std::string path =
      (found && Fs().Stat(*found, &st, true) == 0 && S_ISDIR(st.st_mode)) ? *found : Join(dir, name);
  return path + "/";
}

std::vector<std::string> SearchPathDirectories(const Context& ctx, std::string_view path) {
  std::vector<std::string> dirs;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find_first_of(":;", i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view element = path.substr(i, j - i);
    // Empty elements are skipped, so "/a::/b;" yields two directories. Order is kept and nothing
    // checks that they exist.
    if (!element.empty()) dirs.push_back(HostPath(ctx, element));
    i = j + 1;
  }
  return dirs;
}

}  // namespace zep
