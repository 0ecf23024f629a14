#include "plain_console.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "cp437.h"
#include "exit.h"

namespace zep {

int ReadKeyByte(int fd) {
  unsigned char byte = 0;
  for (;;) {
    ssize_t n = read(fd, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && errno == EINTR) continue;
    throw ProgramExit{kExitInputEnded,
                      "Input ended: the program waited for a key and standard input has no more"};
  }
}

bool KeyByteWaiting(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void PlainConsole::LineLeft(std::string_view line) {
  pending_ += Cp437ToUtf8(line);
  pending_ += '\n';
}

void PlainConsole::FlushOutput() {
  if (pending_.empty()) return;
  std::fwrite(pending_.data(), 1, pending_.size(), out_);
  std::fflush(out_);
  pending_.clear();
}

void PlainConsole::Finish() {
  Console::Finish();
  FlushOutput();
}

void PlainConsole::Report(std::string_view line) {
  FlushOutput();
  std::string text(line);
  text += '\n';
  std::fflush(out_);
  std::fwrite(text.data(), 1, text.size(), err_);
  std::fflush(err_);
}

}  // namespace zep
