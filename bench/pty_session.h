// A program on a pseudo-terminal of 80 x 25 for the key-to-screen
// benchmarks: keys written to it, its output read until a marker arrives and
// then until it goes quiet.
//
// The terminal backend sends only what changed on the screen, so a marker
// must be text that the key changes (a record's name, a label whose colours
// change); a row that stays the same never arrives again. The screen update
// for a key has arrived with the last of its bytes: after the markers the
// output is read until it has been quiet for a while, and the time of its
// last bytes counts.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace zep::bench {

// A program on the master side of a pseudo-terminal of 80 x 25.
class Pty {
 public:
  Pty(const std::vector<std::string>& argv, const std::string& cwd) {
    struct winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    pid_ = forkpty(&fd_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      if (chdir(cwd.c_str()) != 0) _exit(126);
      setenv("TERM", "screen", 1);  // a terminal type without a repeat-character sequence
      std::vector<char*> args;
      for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
  }
  ~Pty() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }
  bool Ok() const { return pid_ > 0 && fd_ >= 0; }
  void Send(const std::string& keys) {
    if (write(fd_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) std::perror("write");
  }
  // Reads until what arrived since the last call holds the marker; false
  // after the timeout.
  bool WaitFor(const std::string& marker, int timeout_ms = 5000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      if (size_t at = got_.find(marker); at != std::string::npos) {
        got_.erase(0, at + marker.size());  // what came after it counts for the next wait
        return true;
      }
      int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count());
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, std::max(left, 0)) <= 0) {
        if (left <= 0) return false;
        continue;
      }
      if (!ReadSome()) return false;
    }
  }
  // Reads on until nothing more has arrived for quiet_ms: the end of the
  // program's output for a key, however many writes it took. The time the
  // last bytes arrived (in this call or in the WaitFor before it).
  std::chrono::steady_clock::time_point WaitQuiet(int quiet_ms) {
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, quiet_ms) <= 0 || !ReadSome()) return last_arrival_;
    }
  }
  // Takes what is waiting (for up to ms) and forgets it.
  void Drain(int ms = 100) {
    WaitFor("\x01\x02never", ms);
    got_.clear();
  }

 private:
  bool ReadSome() {
    char buf[65536];
    ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) return false;
    last_arrival_ = std::chrono::steady_clock::now();
    got_.append(buf, static_cast<size_t>(n));
    return true;
  }

  int fd_ = -1;
  pid_t pid_ = -1;
  std::string got_;
  std::chrono::steady_clock::time_point last_arrival_{};
};

}  // namespace zep::bench
