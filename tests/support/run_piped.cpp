/*
 * Runs a program to its end with pipes in place of a terminal and gathers what it wrote and how it
 * ended. RunPiped builds the environment, forks, and lets ExecChild turn the child into the
 * program. The parent then feeds input and drains both outputs in one poll loop until the outputs
 * end or the deadline passes, and finally reaps the child. BinaryPath and EnvironmentWith help
 * callers name a program and adjust its variables.
 */
#include "support/run_piped.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace zep::e2e {
namespace fs = std::filesystem;

std::string BinaryPath(std::string_view name) {
  const char* dir = std::getenv("ZEP_BIN_DIR");
  if (dir != nullptr && *dir != '\0') return std::string(dir) + "/" + std::string(name);
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  // If the link cannot be read, self is empty and the result is the bare name, which RunPiped then
  // looks up on PATH.
  return (self.parent_path() / std::string(name)).string();
}

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  for (const std::string& change : changes) {
    std::string name = change.substr(0, change.find('='));
    // Comparing with the '=' included keeps longer names: a change to TERM leaves TERMINFO alone.
    // Removing first also means a later change to the same name wins.
    std::erase_if(env, [&](const std::string& v) { return v.compare(0, name.size() + 1, name + "=") == 0; });
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  return env;
}

namespace {

// The pointers lead into the given strings, which must outlive the result and stay unchanged. The
// null at the end is what exec needs to find the end of the list.
std::vector<char*> CArgs(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

[[noreturn]] void ExecChild(std::vector<std::string> argv, std::vector<std::string> env,
                            const std::string& cwd) {
  if (!cwd.empty() && chdir(cwd.c_str()) != 0) {
    std::string msg = "cannot enter " + cwd + ": " + std::strerror(errno) + "\n";
    (void)!write(STDERR_FILENO, msg.data(), msg.size());
    // _exit skips the exit handlers and stdio buffers that the child inherited from the test
    // process.
    _exit(127);
  }
  auto cargv = CArgs(argv);
  auto cenv = CArgs(env);
  execvpe(cargv[0], cargv.data(), cenv.data());
  // Reached only when exec failed. Standard error is the pipe by now, so this text arrives in
  // RunResult::err.
  std::string msg = "cannot run " + argv[0] + ": " + std::strerror(errno) + "\n";
  (void)!write(STDERR_FILENO, msg.data(), msg.size());
  _exit(127);
}

}  // namespace

RunResult RunPiped(const std::vector<std::string>& argv, const RunOptions& options) {
  RunResult result;
  int in[2], out[2], err[2];
  // Close-on-exec drops the child's spare pipe ends. If the program kept a copy of in[1], its own
  // standard input would never end.
  if (argv.empty() || pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 ||
      pipe2(err, O_CLOEXEC) != 0) {
    result.exit_code = 127;
    result.err = "cannot start: no command or no pipes";
    return result;
  }
  std::vector<std::string> env = EnvironmentWith(options.env);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    // dup2 onto the same number keeps close-on-exec (the test's own 0-2
    // may have been closed, so a pipe can already sit there).
    for (int fd = 0; fd < 3; ++fd) fcntl(fd, F_SETFD, 0);
    setsid();  // no controlling terminal: /dev/tty cannot be opened either
    ExecChild(argv, env, options.cwd);
  }
  // The parent must give up the child's ends, or its reads would never see the end of the outputs.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  signal(SIGPIPE, SIG_IGN);  // a program that does not read all its input
  // A blocking write of a large input could hang both sides: the program stuck on a full output
  // pipe, this process stuck writing.
  fcntl(in[1], F_SETFL, O_NONBLOCK);

  size_t written = 0;
  if (options.input.empty()) {
    close(in[1]);
    in[1] = -1;
  }
  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  int open_outputs = 2;
  while (open_outputs > 0) {
    // poll skips negative descriptors, so an output that has ended, set to -1 below, needs no
    // special case.
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      result.timed_out = true;
      break;
    }
    int n = poll(fds, in[1] >= 0 ? 3 : 2, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    for (int i = 0; i < 2; ++i) {
      // A hang-up is read too, since bytes may still be in the pipe; only a read of 0 marks its
      // end.
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      char buf[4096];
      ssize_t got = read(fds[i].fd, buf, sizeof buf);
      if (got > 0) {
        (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(fds[i].fd);
        (i == 0 ? out[0] : err[0]) = -1;
        --open_outputs;
      }
    }
    if (in[1] >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      ssize_t put = write(in[1], options.input.data() + written, options.input.size() - written);
      if (put > 0) written += static_cast<size_t>(put);
      // A full pipe or an interrupted call is tried again later. Other errors, such as a program
      // that closed its input, end the feeding without failing the run.
      if ((put < 0 && errno != EAGAIN && errno != EINTR) || written == options.input.size()) {
        close(in[1]);
        in[1] = -1;
      }
    }
  }
  for (int fd : {out[0], err[0], in[1]}) {
    if (fd >= 0) close(fd);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

}  // namespace zep::e2e
