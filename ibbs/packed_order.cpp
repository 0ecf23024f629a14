#include "packed_order.h"

#include <sys/stat.h>

#include <cstdlib>
#include <vector>

#include "console/color.h"
#include "console/text.h"
#include "files/dir_listing.h"
#include "files/dos_file.h"
#include "files/dos_path.h"
#include "files/file_ops.h"
#include "files/file_system.h"
#include "files/text_file.h"
#include "host/context.h"
#include "net_address.h"
#include "sender.h"

namespace zep {
namespace {

constexpr size_t kMaxRecordLines = 100000;

int64_t MtimeOf(const struct stat& st) { return static_cast<int64_t>(st.st_mtim.tv_sec); }

}  // namespace

bool MergeUnpacked(Context& ctx, const std::string& stage, const std::string& into, const std::string& sender) {
  bool placed = true;
  std::vector<std::string> names;
  NamesIn(stage, &names);
  for (const std::string& name : names) {
    const std::string from = stage + "/" + name;
    struct stat st, old;
    if (Fs().Stat(from, &st, false) != 0 || !S_ISREG(st.st_mode)) continue;
    // The one waiting keeps its name as it is on disk: no second file of
    // the name in another letter case.
    const EntryLookup there = LookUpEntry(into + "/" + name);
    const std::string to = there.path ? *there.path : into + "/" + name;
    if (there.path && Fs().Stat(*there.path, &old, false) == 0 && S_ISREG(old.st_mode) &&
        MtimeOf(old) > MtimeOf(st)) {
      WriteColorLn(ctx.con, "`4Skipped " + name + " from " + sender +
                                ": packed earlier than the one of that board that waits to be taken in.");
      continue;
    }
    if (Fs().Rename(from, to) == 0) {
      ListingAdded(into, to.substr(to.rfind('/') + 1));
    } else {
      WriteColorLn(ctx.con, "`4" + name + " from " + sender + " could not be put into " + DiskName(ctx, into) + ".");
      placed = false;
    }
  }
  DeleteTree(ctx, stage);
  // The new names are on disk before the archive they came from goes.
  SyncDirectoryOf(into + "/", into);
  return placed;
}

void TakenRecord::Load(const Context& ctx) {
  last_.clear();
  changed_ = false;
  if (!FileExists(ctx, kTakenRecord)) return;
  for (const std::string& line : ReadTextLines(ctx, kTakenRecord, kMaxRecordLines)) {
    const std::string address = GetField(line, ' ', 1), name = GetField(line, ' ', 2);
    const std::string time = GetField(line, ' ', 3);
    const auto parsed = ParseNetAddress(address);
    char* end = nullptr;
    const long long value = std::strtoll(time.c_str(), &end, 10);
    if (!parsed || name.empty() || time.empty() || *end != '\0') continue;
    last_[{AddressText(*parsed), name}] = value;
  }
}

std::optional<int64_t> TakenRecord::Last(const std::string& sender, const std::string& lower) const {
  const auto parsed = ParseNetAddress(sender);
  if (!parsed) return std::nullopt;
  const auto it = last_.find({AddressText(*parsed), lower});
  if (it == last_.end()) return std::nullopt;
  return it->second;
}

void TakenRecord::Took(const std::string& sender, const std::string& lower, int64_t time) {
  const auto parsed = ParseNetAddress(sender);
  if (!parsed) return;
  const std::pair<std::string, std::string> key{AddressText(*parsed), lower};
  const auto it = last_.find(key);
  if (it != last_.end() && it->second >= time) return;  // never back to an earlier time
  last_[key] = time;
  changed_ = true;
}

void TakenRecord::Save(const Context& ctx) {
  if (!changed_) return;
  std::string text;
  for (const auto& [k, value] : last_) text += k.first + " " + k.second + " " + std::to_string(value) + "\r\n";
  ReplaceFileContents(ctx, kTakenRecord, "taken.$$$", text);
  changed_ = false;
}

}  // namespace zep
