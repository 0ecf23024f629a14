#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "signals.h"

extern char** environ;

namespace zep {
namespace {

int OpenRedirection(const Redirection& r) {
  switch (r.mode) {
    case Redirection::Mode::kRead:
      return open(r.path.c_str(), O_RDONLY | O_CLOEXEC);
    case Redirection::Mode::kCreate:
      return open(r.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    case Redirection::Mode::kAppend: {
      int fd = open(r.path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      if (fd < 0) fd = open(r.path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      return fd;
    }
  }
  return -1;
}

std::vector<char*> Pointers(const std::vector<std::string>& v) {
  std::vector<char*> p;
  p.reserve(v.size() + 1);
  for (const auto& s : v) p.push_back(const_cast<char*>(s.c_str()));
  p.push_back(nullptr);
  return p;
}

// Closes the parent's copies of the redirection files in every case.
struct FdSet {
  int fd[3] = {-1, -1, -1};
  ~FdSet() {
    for (int f : fd)
      if (f >= 0) close(f);
  }
};

}  // namespace

bool RunsOnThisHost(const std::string& path) {
  // Never blocks: a FIFO or device is no program anyway, and O_NONBLOCK
  // keeps the open from waiting on one.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return true;
  char head[2] = {0, 0};
  ssize_t n;
  do {
    n = read(fd, head, sizeof head);
  } while (n < 0 && errno == EINTR);
  close(fd);
  return !(n == 2 && head[0] == 'M' && head[1] == 'Z');
}

SpawnResult SpawnProcess(const ProcessSpec& child) {
  SpawnResult result;
  FdSet fds;
  const std::optional<Redirection>* redirs[3] = {&child.in, &child.out, &child.err};
  for (int i = 0; i < 3; ++i) {
    if (!redirs[i]->has_value()) continue;
    fds.fd[i] = OpenRedirection(**redirs[i]);
    if (fds.fd[i] < 0) {
      result.failure = SpawnResult::Failure::kRedirection;
      result.error = errno;
      return result;
    }
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int i = 0; i < 3; ++i) {
    if (fds.fd[i] >= 0) posix_spawn_file_actions_adddup2(&actions, fds.fd[i], i);
  }
  if (!child.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, child.cwd.c_str());

  // The child starts with the default action for every signal we ignore or
  // catch, and with nothing blocked.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults, empty;
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&defaults, sig);
  sigemptyset(&empty);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &empty);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> argv = Pointers(child.argv);
  std::vector<char*> envp;
  if (child.env) envp = Pointers(*child.env);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, child.program.c_str(), &actions, &attr, argv.data(),
                       child.env ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    result.failure = SpawnResult::Failure::kStart;
    result.error = rc;
    return result;
  }
  result.pid = pid;
  return result;
}

int WaitProcess(pid_t pid) {
  // As while system() waits: the keyboard's quit signal is meant for the
  // child that has the terminal, not for us. (Interrupts are the business of
  // the termination handler, signals.h.)
  struct sigaction ignore {}, old_quit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGQUIT, &ignore, &old_quit);
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  sigaction(SIGQUIT, &old_quit, nullptr);
  if (r < 0) return kSignalled;  // no such child: treat as ended abnormally
  if (WIFSIGNALED(status)) return kSignalled + WTERMSIG(status);
  return WEXITSTATUS(status) & 0xFF;
}

namespace {

class RealProcessRunner final : public ProcessRunner {
 public:
  ChildRun StartAndWait(const ProcessSpec& child) override {
    ChildRun run;
    BlockTerminationSignals(true);
    run.spawn = SpawnProcess(child);
    if (run.spawn.failure == SpawnResult::Failure::kNone) SetForegroundChild(run.spawn.pid);
    BlockTerminationSignals(false);
    if (run.spawn.failure != SpawnResult::Failure::kNone) return run;
    run.status = WaitProcess(run.spawn.pid);
    SetForegroundChild(0);
    run.termination = TakeTermination();
    return run;
  }
};

}  // namespace

ProcessRunner& RealProcesses() {
  static RealProcessRunner real;
  return real;
}

}  // namespace zep
