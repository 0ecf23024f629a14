// Putting a received file in place: by a rename where it can, else by a
// copy (CopyWithAttributes).
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace zep {

struct Context;

// The directories a run's renames changed, synced once when the run has
// put its files in place (a sync per file costs more than the rename).
// Until then a power failure may undo a rename: the file is then back where
// it came from and is taken again, and the file it was to replace is whole.
class PlacedDirectories {
 public:
  PlacedDirectories() = default;
  PlacedDirectories(const PlacedDirectories&) = delete;
  PlacedDirectories& operator=(const PlacedDirectories&) = delete;
  // A host path whose directory a rename changed.
  void Changed(const std::string& host_path);
  // Syncs every directory changed since the last Sync.
  void Sync();

 private:
  std::map<std::string, std::string> dirs_;  // directory -> a path in it
};

// source in place of target (DOS names or host paths), with what
// CopyWithAttributes gives the copy: the target keeps its name as it is on
// disk, the permission bits and (where the process may) the owner and
// group of the file it replaces, or those of a file this process creates;
// its twins in other letter case go; the old file stays whole until the new
// one is in place. Where source is a regular file of one name, of this
// process's user, on the target's file system, it is synced and renamed
// over target (source is then gone; its directory and target's are noted in
// dirs). Anywhere else it is copied, and source stays. Returns what
// CopyWithAttributes returns.
int PlaceReceived(Context& ctx, std::string_view source, std::string_view target, PlacedDirectories& dirs);

}  // namespace zep
