#include "signals.h"

#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "work_files.h"

namespace zep {
namespace {

constexpr int kTermination[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<void (*)()> g_console_end{nullptr};
std::atomic<pid_t> g_child{0};
volatile sig_atomic_t g_pending = 0;

// Removes the unfinished work files, lets the console have its last word
// (console_end, when there is one) and ends the process by sig: its default
// action restored, the signal unblocked and raised. Safe inside a signal
// handler.
[[noreturn]] void EndNow(int sig, void (*console_end)()) {
  RemoveWorkFiles();
  if (console_end != nullptr) console_end();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);  // not reached when the default action ends the process
}

void OnTermination(int sig, siginfo_t* info, void*) {
  const int saved_errno = errno;  // the program goes on when a child has the signal
  const pid_t child = g_child.load();
  if (child > 0) {
    // A Ctrl+C typed at the terminal reached the child with us: the child
    // decides, and we follow only when it dies of it. Anything sent to us
    // alone is passed on, and we end after the child.
    const bool from_terminal = sig == SIGINT && info != nullptr && info->si_code == SI_KERNEL;
    if (!from_terminal) {
      kill(child, sig);
      g_pending = sig;
    }
    errno = saved_errno;
    return;
  }
  EndNow(sig, g_console_end.load());
}

}  // namespace

void InstallSignalHandling() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  sigaction(SIGXFSZ, &ignore, nullptr);

  struct sigaction catcher {};
  catcher.sa_sigaction = OnTermination;
  catcher.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&catcher.sa_mask);
  for (int sig : kTermination) sigaddset(&catcher.sa_mask, sig);
  for (int sig : kTermination) {
    // A signal ignored by whoever started us (nohup, a BBS event runner)
    // stays ignored.
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &catcher, nullptr);
  }
}

void SetConsoleEnd(void (*end)()) { g_console_end.store(end); }

void WriteBeforeEnd(int fd, const char* data, size_t size) {
  // A piece of at most PIPE_BUF bytes goes into a pipe that polls writable
  // whole, without blocking.
  while (size > 0) {
    pollfd p{fd, POLLOUT, 0};
    int ready = poll(&p, 1, 1000);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (p.revents & POLLOUT) == 0) return;
    ssize_t n = write(fd, data, std::min<size_t>(size, PIPE_BUF));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}

void SetForegroundChild(pid_t pid) { g_child.store(pid); }

void BlockTerminationSignals(bool block) {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kTermination) sigaddset(&set, sig);
  sigprocmask(block ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

int TakeTermination() {
  BlockTerminationSignals(true);
  int sig = g_pending;
  g_pending = 0;
  BlockTerminationSignals(false);
  return sig;
}

void EndBySignal(int sig) { EndNow(sig, nullptr); }

}  // namespace zep
