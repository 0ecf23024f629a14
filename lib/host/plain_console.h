// The console when standard output is not a terminal (cron, a BBS event, a
// pipe): each screen goes out as plain text lines when it is cleared, as
// lines scroll off and when the program ends; keys are bytes of standard
// input, and the end of standard input ends the program. The lines that one
// output call hands on go out together, in one write, at the end of that
// call (and before any key wait), so progress still shows at once.
#pragma once

#include <cstdio>
#include <string>

#include "console.h"

namespace zep {

// One key as one byte read from fd. At the end of the input the program ends
// with kExitInputEnded and a one-line report saying so.
int ReadKeyByte(int fd);
// Whether a byte (or the end of the input) is waiting on fd.
bool KeyByteWaiting(int fd);

class PlainConsole final : public Console {
 public:
  PlainConsole(int in_fd, std::FILE* out, std::FILE* err) : in_fd_(in_fd), out_(out), err_(err) {}
  void Report(std::string_view line) override;
  void Finish() override;

 protected:
  int NextKey() override { return ReadKeyByte(in_fd_); }
  bool HasKey() override { return KeyByteWaiting(in_fd_); }
  void LineLeft(std::string_view line) override;
  void Present() override { FlushOutput(); }
  void FlushOutput() override;

 private:

  int in_fd_;
  std::FILE* out_;
  std::FILE* err_;
  std::string pending_;  // UTF-8 lines not yet written
};

}  // namespace zep
