#include "plain_console.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "cp437.h"
#include "exit.h"
#include "signals.h"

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

int64_t CoarseClockMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool KeyByteWaiting(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

namespace {

// Who may touch the watched console's model and output: the program (busy)
// or the termination handler (ending), which never gives it back.
enum : int { kIdle, kBusy, kEnding };
std::atomic<int> g_state{kIdle};
std::atomic<PlainConsole*> g_watched{nullptr};

}  // namespace

PlainConsole::~PlainConsole() {
  FlushOutput();  // an end without Finish (a run-time error) keeps its lines
  if (!watched_) return;
  Hold();
  g_watched.store(nullptr);
  SetConsoleEnd(nullptr);
  holds_ = 0;
  watched_ = false;
  g_state.store(kIdle);
}

void PlainConsole::WriteHeldLinesOnTermination() {
  out_fd_ = fileno(out_);
  watched_ = true;
  g_watched.store(this);
  SetConsoleEnd(&PlainConsole::WriteHeldLinesNow);
}

void PlainConsole::Hold() {
  if (holds_++ > 0 || !watched_) return;
  int idle = kIdle;
  while (!g_state.compare_exchange_strong(idle, kBusy)) {
    // The handler, on another thread, is writing the screen out and ends
    // the process: the model stays as it has it.
    pause();
    idle = kIdle;
  }
}

void PlainConsole::Release() {
  if (holds_ == 0 || --holds_ > 0 || !watched_) return;
  g_state.store(kIdle);
}

// In the termination handler: only reads of the model, a static buffer and
// write(2).
void PlainConsole::WriteHeldLinesNow() {
  int idle = kIdle;
  if (!g_state.compare_exchange_strong(idle, kEnding)) return;  // in the middle of a change
  const PlainConsole* con = g_watched.load();
  if (con == nullptr) return;
  // The lines that left the screen and wait in the buffer go first; idle,
  // nobody changes it.
  WriteBeforeEnd(con->out_fd_, con->pending_.data(), con->pending_.size());
  static char text[kScreenRows * (kScreenCols * 3 + 1)];
  size_t n = 0;
  const int last = con->LastShownRow();
  for (int r = con->FirstHeldRow(); r <= last; ++r) {
    int end = kScreenCols;
    while (end > 0 && (con->At(end, r).ch == ' ' || con->At(end, r).ch == 0)) --end;
    for (int c = 1; c <= end; ++c) n += EncodeUtf8(Cp437ToUnicode(con->At(c, r).ch), text + n);
    text[n++] = '\n';
  }
  WriteBeforeEnd(con->out_fd_, text, n);
}

void PlainConsole::LineLeft(std::string_view line) {
  pending_ += Cp437ToUtf8(line);
  pending_ += '\n';
}

void PlainConsole::Present() {
  // A burst of output calls (a line per player) goes out in a few large
  // writes rather than one each; a call after a quiet spell goes out at once.
  if (pending_.size() >= kBufferBytes || now_ms_() - flushed_ms_ >= kBufferMs) FlushOutput();
  Release();  // the change that Changing began is done
}

void PlainConsole::FlushOutput() {
  if (pending_.empty()) return;
  Hold();
  std::fwrite(pending_.data(), 1, pending_.size(), out_);
  std::fflush(out_);
  pending_.clear();
  flushed_ms_ = now_ms_();
  Release();
}

void PlainConsole::Suspend() {
  // The child writes to the same output: what the screen holds goes first.
  Hold();
  EmitHeldLines();
  FlushOutput();
  Release();
}

void PlainConsole::Finish() {
  Hold();
  Console::Finish();
  FlushOutput();
  Release();
  // Everything is out: a termination from here on has nothing to add.
  if (watched_) {
    Hold();
    g_watched.store(nullptr);
    Release();
  }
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
