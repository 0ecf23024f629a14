// The console when standard output is not a terminal (cron, a BBS event, a
// pipe): each screen goes out as plain text lines when it is cleared, as
// lines scroll off and when the program ends; keys are bytes of standard
// input, and the end of standard input ends the program.
#pragma once

#include <cstdio>

#include "console.h"

namespace zep {

class PlainConsole final : public Console {
 public:
  PlainConsole(int in_fd, std::FILE* out, std::FILE* err) : in_fd_(in_fd), out_(out), err_(err) {}
  void Report(std::string_view line) override;

 protected:
  int NextKey() override;
  bool HasKey() override;
  void LineLeft(std::string_view line) override;

 private:
  int in_fd_;
  std::FILE* out_;
  std::FILE* err_;
};

}  // namespace zep
