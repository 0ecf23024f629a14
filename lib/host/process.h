// Starting a child program on the host: an argument vector, an environment,
// a working directory and standard streams redirected to files; then waiting
// for it. The runner (lib/files/runner.h) builds on this.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "console.h"

namespace zep {

struct Redirection {
  enum class Mode {
    kRead,    // standard input from an existing file
    kCreate,  // created, or emptied when it exists
    kAppend,  // appended to; created when it cannot be opened
  };
  std::string path;  // host path
  Mode mode = Mode::kRead;
};

struct ProcessSpec {
  std::string program;            // host path of the file to execute
  std::vector<std::string> argv;  // argv[0] included
  std::optional<std::vector<std::string>> env;  // NAME=value; nullopt: inherit ours
  std::string cwd;                              // empty: ours
  std::optional<Redirection> in, out, err;
};

struct SpawnResult {
  enum class Failure { kNone, kRedirection, kStart };
  Failure failure = Failure::kNone;
  int error = 0;  // errno of the failure
  pid_t pid = -1;
};

// Starts the child; it runs until WaitProcess.
SpawnResult SpawnProcess(const ProcessSpec& child);

// Waits for the child to end: its exit code (0-255), or 0x0100 plus the
// signal number for a child ended by a signal.
int WaitProcess(pid_t pid);

// What a program keeps about its children for the whole run: the command
// processor, found once on the first run; the private environment that
// SetChildVariable builds; the exit code of the child that ended last; the
// screen save buffer.
struct ChildState {
  bool shell_searched = false;
  std::string shell;       // host path of the command processor; empty: none known
  std::string shell_args;  // its own start-up arguments; end with a blank when not empty
  std::optional<std::vector<std::string>> private_env;
  int last_exit_code = 0;
  std::optional<ScreenImage> saved_screen;
};

// Exit status encoding shared by WaitProcess and its users.
inline constexpr int kSignalled = 0x0100;

}  // namespace zep
