#include "dir_listing.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <unordered_map>

#include "dos_path.h"
#include "file_system.h"

namespace zep {
namespace {

struct Listing {
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{}, ctime{};
  // Folded name -> the names on disk.
  std::unordered_map<std::string, std::vector<std::string>> by_folded;
};

std::map<std::string, Listing>& Kept() {
  static std::map<std::string, Listing> kept;
  return kept;
}

uint64_t reads = 0;

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

void Stamp(Listing& l, const struct stat& st) {
  l.dev = st.st_dev;
  l.ino = st.st_ino;
  l.mtime = st.st_mtim;
  l.ctime = st.st_ctim;
}

// The kept listing of dir, read again when the directory changed under us.
Listing* Get(const std::string& dir) {
  auto& kept = Kept();
  struct stat st;
  if (Fs().Stat(dir, &st, true) != 0 || !S_ISDIR(st.st_mode)) {
    kept.erase(dir);
    return nullptr;
  }
  auto it = kept.find(dir);
  if (it != kept.end() && it->second.dev == st.st_dev && it->second.ino == st.st_ino &&
      SameTime(it->second.mtime, st.st_mtim) && SameTime(it->second.ctime, st.st_ctim)) {
    return &it->second;
  }
  std::vector<std::string> names;
  if (Fs().List(dir, &names) != 0) {
    if (it != kept.end()) kept.erase(it);
    return nullptr;
  }
  ++reads;
  Listing fresh;
  Stamp(fresh, st);
  for (auto& n : names) fresh.by_folded[FoldCase(n)].push_back(std::move(n));
  for (auto& [folded, list] : fresh.by_folded) std::sort(list.begin(), list.end());
  Listing& slot = kept[dir];
  slot = std::move(fresh);
  return &slot;
}

// After our own change: the listing is kept when it was current, with the
// directory's new times.
void Update(const std::string& dir, std::string_view name, bool added) {
  auto& kept = Kept();
  auto it = kept.find(dir);
  if (it == kept.end()) return;
  struct stat st;
  if (Fs().Stat(dir, &st, true) != 0) {
    kept.erase(it);
    return;
  }
  Listing& l = it->second;
  auto& list = l.by_folded[FoldCase(name)];
  auto at = std::lower_bound(list.begin(), list.end(), name);
  bool present = at != list.end() && *at == name;
  if (added && !present) list.insert(at, std::string(name));
  if (!added && present) list.erase(at);
  Stamp(l, st);
}

}  // namespace

std::vector<std::string> CaseMatchesIn(const std::string& dir, std::string_view name, bool* listed) {
  Listing* l = Get(dir);
  if (listed != nullptr) *listed = l != nullptr;
  if (l == nullptr) return {};
  auto it = l->by_folded.find(FoldCase(name));
  if (it == l->by_folded.end()) return {};
  return it->second;
}

bool NamesIn(const std::string& dir, std::vector<std::string>* names) {
  names->clear();
  Listing* l = Get(dir);
  if (l == nullptr) return false;
  for (const auto& [folded, list] : l->by_folded) names->insert(names->end(), list.begin(), list.end());
  std::sort(names->begin(), names->end());
  return true;
}

void ListingAdded(const std::string& dir, std::string_view name) { Update(dir, name, true); }

void ListingRemoved(const std::string& dir, std::string_view name) { Update(dir, name, false); }

void ForgetDirectoryListings() { Kept().clear(); }

uint64_t DirectoryReads() { return reads; }

}  // namespace zep
