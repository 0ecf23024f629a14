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
  return std::make_unique<PlainConsole>(STDIN_FILENO, stdout, stderr);
}

}  // namespace zep
