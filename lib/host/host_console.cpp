#include "host_console.h"

#include <unistd.h>

#include <cstdio>

#include "plain_console.h"

namespace zep {

std::unique_ptr<Console> MakeHostConsole() {
  return std::make_unique<PlainConsole>(STDIN_FILENO, stdout, stderr);
}

}  // namespace zep
