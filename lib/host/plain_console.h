// The console when standard output is not a terminal (cron, a BBS event, a
// pipe): each screen goes out as plain text lines when it is cleared, as
// lines scroll off and when the program ends; keys come from standard input
// as a terminal sends them (host/byte_keys.h), and the end of standard input
// ends the program. Nobody watches it: a pause takes no time (host/clock.h).
// The lines that output calls hand on are buffered: they go out in one write
// at the end of a call that comes after a quiet spell of a tenth of a second,
// once 32 KiB are waiting, and always before a key wait, a child program, a
// report and the end, so progress still shows while a burst of lines (one
// per player) costs a few writes, not one each.
//
// The lines a screen holds also go out before a child program starts
// (Suspend), so that a log has them before the child's own output; a line
// the program changes afterwards goes out again as it is then. The host's
// console also writes them when a caught termination ends the process.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "byte_keys.h"
#include "console.h"

namespace zep {

// One key as one byte read from fd. At the end of the input the program ends
// with kExitInputEnded and a one-line report saying so.
int ReadKeyByte(int fd);
// Whether a byte (or the end of the input) is waiting on fd.
bool KeyByteWaiting(int fd);

// The coarse monotonic clock, in milliseconds.
int64_t CoarseClockMs();

class PlainConsole final : public Console {
 public:
  // now_ms: a monotonic clock in milliseconds for the quiet spell (tests
  // give their own).
  using MsClock = int64_t (*)();
  PlainConsole(int in_fd, std::FILE* out, std::FILE* err, MsClock now_ms = &CoarseClockMs)
      : keys_(in_fd), out_(out), err_(err), now_ms_(now_ms) {}
  ~PlainConsole() override;
  void Suspend() override;
  void Report(std::string_view line) override;
  void Finish() override;

  // Makes this the console whose held lines go out when a caught
  // termination ends the process (host/signals.h): written straight to the
  // output's file descriptor from the handler, unless the signal came in the
  // middle of an output call, whose lines are then lost. The buffered lines
  // go out first. One console at a time; the host's console is it.
  void WriteHeldLinesOnTermination();

 protected:
  int NextKey() override { return keys_.Next(); }
  bool HasKey() override { return keys_.Waiting(); }
  bool KeyHeld() const override { return keys_.Held(); }
  void LineLeft(std::string_view line) override;
  void Changing() override { Hold(); }
  void Present() override;
  void FlushOutput() override;

 private:
  // Between Hold and Release the model and the output are in the middle of
  // a change, and the termination handler leaves them alone. Nested calls
  // count; only the outermost pair is seen by the handler.
  void Hold();
  void Release();
  static void WriteHeldLinesNow();  // the handler's part

  ByteKeys keys_;
  std::FILE* out_;
  std::FILE* err_;
  MsClock now_ms_;
  static constexpr size_t kBufferBytes = 32 * 1024;
  static constexpr int64_t kBufferMs = 100;
  std::string pending_;  // UTF-8 lines not yet written
  int64_t flushed_ms_ = -(int64_t{1} << 62);  // when pending_ last went out (monotonic)
  int holds_ = 0;
  bool watched_ = false;
  int out_fd_ = -1;  // of out_, for the handler
};

}  // namespace zep
