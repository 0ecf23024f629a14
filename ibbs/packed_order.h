// A board never goes back to older data, whatever order one board's
// packets arrive, are tossed or are unpacked in.
//
// The rule: every file a board sends carries, as its entry's time in the
// archive, the time it had on that board when it was packed; pkunzip gives
// the unpacked file that time. A file from a sender replaces one of the
// same sender and name (letter case aside) only when its time is not
// earlier:
// - when an archive is unpacked, against the file of that name that still
//   waits in infiles from an earlier archive of that sender;
// - when the import takes a file, against the time of the last file of that
//   name it took from that sender, kept in taken.dat of the game directory
//   (one line per sender and name: address, name, time in seconds since
//   1970), replaced whole and atomically before the files taken are put in
//   place (a take recorded for a file that then stays in infiles is
//   harmless: that file's time is the one recorded, and a file of equal
//   time is taken).
// An earlier file is skipped with a line (at the import, it goes into
// infiles/refused). Only the times of one sender are compared with each
// other, so a board whose clock is some minutes off among the others
// changes nothing; a file of equal time (a board that did not change it
// since) is taken.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace zep {

struct Context;

inline constexpr const char* kTakenRecord = "taken.dat";

// What pkunzip left in stage goes into into, file by file, unless a file of
// that name there is newer (that one stays, the staged one goes, with a
// line naming sender). stage is removed and into synced. Host paths. False when a file
// could not be put into place (the archive is then kept for a later run).
bool MergeUnpacked(Context& ctx, const std::string& stage, const std::string& into, const std::string& sender);

// taken.dat: the time of the last file of each name taken from each sender.
class TakenRecord {
 public:
  // Reads taken.dat of the current directory; lines that are no record are
  // passed over (the next take writes the file anew without them).
  void Load(const Context& ctx);
  // The time of the file of this name (lower case) last taken from sender.
  std::optional<int64_t> Last(const std::string& sender, const std::string& lower) const;
  // Records a take (taken.dat is replaced by Save).
  void Took(const std::string& sender, const std::string& lower, int64_t time);
  // Replaces taken.dat when a take was recorded since the last Save.
  void Save(const Context& ctx);

 private:
  std::map<std::pair<std::string, std::string>, int64_t> last_;
  bool changed_ = false;
};

}  // namespace zep
