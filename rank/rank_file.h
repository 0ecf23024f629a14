// A rank file in the data directory, replaced whole through a work file and
// a rename, so it is never left half-written. The rename is as far as a
// replacement goes: a rank file is made again from the gangster files by
// the next run, and a sync per file would cost more than reading the
// league.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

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
  void Store();

 private:
  const Context& ctx_;
  std::string target_, work_;
  std::optional<std::string> text_, stored_;
  uint32_t written_at_;
};

}  // namespace zep
