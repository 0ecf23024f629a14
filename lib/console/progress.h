// How far a loop over records or files has come, on one line kept current
// while the loop runs: a loop never pauses per item (that would make a big
// file take hours), it shows this line instead:
//
//   "`2[`%1,234`2 of `%100,000`2] records  1%"
//   "`2[`%12`2] files"                    (when the whole count is not known)
//
// The line stands at the cursor, below the loop's own lines: Lift clears it
// before the loop writes a line of its own there, and the next Step writes
// it again below that line. Lift it when the loop ends, so the screen then
// holds the loop's own lines only.
#pragma once

#include <cstdint>
#include <string>

namespace zep {

class Console;

class ProgressLine {
 public:
  // what: the items counted ("records", "sites"); total 0 when not known.
  ProgressLine(Console& con, std::string what, uint64_t total = 0)
      : con_(con), what_(std::move(what)), total_(total) {}

  // One more item done: the line shows the new count.
  void Step() { Advance(1); }
  // n more items done at once (a block of records): the line is written
  // once, with the new count.
  void Advance(uint64_t n);
  // Clears the line (the cursor goes to the start of its row).
  void Lift();

  uint64_t Done() const { return done_; }
  // The line's text for a count (code page 437 with colour codes).
  std::string Text() const;

 private:
  Console& con_;
  std::string what_;
  uint64_t total_;
  uint64_t done_ = 0;
  bool shown_ = false;
};

}  // namespace zep
