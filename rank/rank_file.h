// A rank file in the data directory, replaced whole through a work file and
// a rename, so it is never left half-written. The rename is as far as a
// replacement goes: a rank file is made again from the gangster files by
// the next run, and a sync per file would cost more than reading the
// league. A rank file that already holds the text it is to get is left as
// it is (its time stays that of the run that wrote that text), so a run
// that finds the same winners as the last one replaces next to nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zep {

struct Context;

class RankFile {
 public:
  RankFile(const Context& ctx, const std::string& name);

  // A new text while a board is being read: it goes to the disk at once
  // when the timer tick has moved on since the last write, else with the
  // next Store. A run cut short so leaves the best found up to a tick ago,
  // without a rename for every competitor.
  void Set(std::string text);
  // The latest text to the disk if it is not there yet (the end of a board).
  // The first time, the file on disk is read: when it holds the text
  // already, it is not replaced.
  void Store();

 private:
  const Context& ctx_;
  std::string target_, work_;
  std::optional<std::string> text_, stored_;
  uint32_t written_at_;
};

// Removes the work files of the rank files (data/<rank file>.$$$) and of the
// bulletin (ansi/ibtops.$$$) that a killed run left: a kill between the swap
// of a rank file and the removal of the old one leaves the old one under the
// work name, and a rank file whose text does not change is never replaced
// again to take it away. A work file that a run still going holds stays.
void RemoveStaleRankWorkFiles(const Context& ctx);

// Whether the file a DOS name finds holds exactly text: a regular file of
// that name in that letter case, no symbolic link. Any doubt (missing, case
// twins, unreadable) gives false, and a replacement then decides.
bool OnDiskIs(const Context& ctx, std::string_view name, std::string_view text);

}  // namespace zep
