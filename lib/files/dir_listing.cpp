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
  uint64_t used = 0;  // when it was last looked into (a tick of `clock`)
  // Folded name -> the names on disk.
  std::unordered_map<std::string, std::vector<std::string>> by_folded;
};

std::map<std::string, Listing>& Kept() {
  static std::map<std::string, Listing> kept;
  return kept;
}

uint64_t reads = 0;
uint64_t clock = 0;

// Makes room for one more listing: the one looked into longest ago goes.
void MakeRoom() {
  auto& kept = Kept();
  while (kept.size() >= kKeptDirectoryListings) {
    auto oldest = kept.begin();
    for (auto it = kept.begin(); it != kept.end(); ++it) {
      if (it->second.used < oldest->second.used) oldest = it;
    }
    kept.erase(oldest);
  }
}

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
    it->second.used = ++clock;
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
  fresh.used = ++clock;
  for (auto& n : names) fresh.by_folded[FoldCase(n)].push_back(std::move(n));
  for (auto& [folded, list] : fresh.by_folded) std::sort(list.begin(), list.end());
  if (it != kept.end()) {
    it->second = std::move(fresh);
    return &it->second;
  }
  MakeRoom();
  return &kept.emplace(dir, std::move(fresh)).first->second;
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
  const std::string folded = FoldCase(name);
  auto entry = l.by_folded.find(folded);
  if (added) {
    auto& list = entry != l.by_folded.end() ? entry->second : l.by_folded[folded];
    auto at = std::lower_bound(list.begin(), list.end(), name);
    if (at == list.end() || *at != name) list.insert(at, std::string(name));
  } else if (entry != l.by_folded.end()) {
    // No empty entries are left behind: a process that creates and
    // deletes many names keeps only what is there.
    auto& list = entry->second;
    auto at = std::lower_bound(list.begin(), list.end(), name);
    if (at != list.end() && *at == name) list.erase(at);
    if (list.empty()) l.by_folded.erase(entry);
  }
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

size_t KeptDirectoryListingCount() { return Kept().size(); }

}  // namespace zep
