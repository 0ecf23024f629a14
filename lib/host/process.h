// Starting a child program on the host: an argument vector, an environment,
// a working directory and standard streams redirected to files; then waiting
// for it. The runner (lib/files/runner.h) builds on this.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "console.h"
#include "environment.h"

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

// Whether a program file could start on this host: false for a DOS program
// (its first bytes are "MZ"), which a FAT or SMB copy may show with a run bit.
// A file that cannot be read is left to the start to judge.
bool RunsOnThisHost(const std::string& path);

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
  std::optional<Environment> private_env;
  int last_exit_code = 0;
  std::optional<ScreenImage> saved_screen;
};

// Exit status encoding shared by WaitProcess and its users.
inline constexpr int kSignalled = 0x0100;

// One child started and waited for.
struct ChildRun {
  SpawnResult spawn;  // pid is meaningless once the child has ended
  int status = 0;     // as WaitProcess gives it, when the child started
  // A termination signal that reached this process while the child ran and
  // was passed on to it (0: none): the caller must end by it too.
  int termination = 0;
};

// Starts child programs and waits for them. The real one is the default of
// every Context; tests put a fake in its place (host/fake_processes.h) to
// see what is started, with which arguments, directory and environment.
class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  virtual ChildRun StartAndWait(const ProcessSpec& child) = 0;
};

// SpawnProcess and WaitProcess, with termination signals passed on to the
// child while it runs (signals.h).
ProcessRunner& RealProcesses();

}  // namespace zep
