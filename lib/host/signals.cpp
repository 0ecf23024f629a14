#include "signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "work_files.h"

namespace zep {
namespace {

constexpr int kTermination[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<void (*)()> g_restore{nullptr};
std::atomic<pid_t> g_child{0};
volatile sig_atomic_t g_pending = 0;

void OnTermination(int sig, siginfo_t* info, void*) {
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
    return;
  }
  RemoveWorkFiles();
  if (auto restore = g_restore.load()) restore();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);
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

void SetTerminalRestore(void (*restore)()) { g_restore.store(restore); }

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

void EndBySignal(int sig) {
  RemoveWorkFiles();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  std::_Exit(128 + sig);
}

}  // namespace zep
