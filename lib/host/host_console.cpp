#include "host_console.h"

#include <unistd.h>

#include <cstdio>

#include "plain_console.h"
#include "terminal_console.h"

namespace zep {

std::unique_ptr<Console> MakeHostConsole() {
  if (isatty(STDOUT_FILENO)) {
    if (auto terminal = TerminalConsole::Open()) return terminal;
  }
  // Room for a whole screen of UTF-8 lines, so one goes out in one write.
  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  auto plain = std::make_unique<PlainConsole>(STDIN_FILENO, stdout, stderr);
  plain->WriteHeldLinesOnTermination();
  return plain;
}

}  // namespace zep
