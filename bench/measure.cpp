/*
 * Each step runs in a forked child whose resource usage wait4 hands back, so the program being
 * measured needs no changes. RunSteps keeps one clock over the whole sequence, process start-up
 * included, and Median folds repeated samples into one. SyncFileSystem is a separate call, so its
 * flush stays outside the timed span.
 */
#include "measure.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace zep::bench {
namespace {

// One process to its end: its exit status and its (and its waited-for
// children's) peak resident size.
bool RunOne(const Step& s, long* peak_kb) {
  std::vector<char*> argv;
  for (const auto& a : s.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(s.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(126);
    if (!s.cwd.empty() && chdir(s.cwd.c_str()) != 0) _exit(126);
    execvp(argv[0], argv.data());
    // _exit, not exit: the child must not flush stdio buffers copied from the parent.
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  // Repeated when a signal interrupts the wait; otherwise status would still be 0 and read as
  // success.
  while (wait4(pid, &status, 0, &ru) < 0) {
  }
  *peak_kb = std::max(*peak_kb, ru.ru_maxrss);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

Sample RunSteps(const std::vector<Step>& steps) {
  Sample s;
  auto t0 = std::chrono::steady_clock::now();
  for (const auto& step : steps) {
    if (!RunOne(step, &s.peak_kb)) {
      s.ok = false;
      break;
    }
  }
  s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return s;
}

void SyncFileSystem(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  syncfs(fd);
  close(fd);
}

Sample Median(std::vector<Sample> samples) {
  if (samples.empty()) return {0, 0, false};
  std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.seconds < b.seconds; });
  // An even count takes the slower middle sample: of 4, index 2.
  Sample m = samples[samples.size() / 2];
  for (const auto& x : samples) {
    m.peak_kb = std::max(m.peak_kb, x.peak_kb);
    m.ok = m.ok && x.ok;
  }
  return m;
}

}  // namespace zep::bench
