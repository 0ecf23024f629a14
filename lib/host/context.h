// What a program gets from the host: its console, its clock, the current
// directory, where its own program file lies, its arguments and environment.
// Every program is a function of a Context, so tests run it in-process with a
// scripted console, a virtual clock and a fake process runner. Tests build it
// by field name (designated initializers); every field after `clock` has a
// default.
#pragma once

#include <string>
#include <vector>

#include "clock.h"
#include "console.h"
#include "environment.h"
#include "process.h"

namespace zep {

struct Context {
  Console& con;
  Clock& clock;
  std::string cwd{};          // the current directory: absolute host path, no trailing '/'
  std::string program_dir{};  // the directory holding the running program's file
  std::vector<std::string> args{};  // command-line arguments, without the program name
  Environment env{};
  ChildState children{};  // the child-program runner's state (lib/files/runner.h)
  ProcessRunner& processes = RealProcesses();  // starts and waits for child programs
  // Where the package installs the files every board shares (the NPC lists,
  // the sysop documentation), looked in after the game directory; empty:
  // nowhere (lib/files/shared_file.h).
  std::string share_dir{};
};

using ProgramFn = int (*)(Context&);

// Runs a program to its end: its return value, or the code of a ProgramExit,
// is the exit code. The console is finished and a report line, if any, shown.
// When the program must end by a signal (ProgramExit::signal), the code is
// 128 + the signal and *end_signal, if given, gets the signal.
int RunTool(Context& ctx, ProgramFn program, int* end_signal = nullptr);

// Whether a program takes the run lock of its game directory (host/run_lock.h)
// before it starts: every program that works on the game's files does.
enum class RunLock { kGameDirectory, kNone };

// What --help and --version show, and the run lock.
struct ProgramInfo {
  const char* name;     // the program's name as the sysop types it
  const char* version;  // the version, as --version shows it after the name
  // A few lines: what the program does, where it must run, its exit codes.
  const char* usage;
  RunLock lock = RunLock::kGameDirectory;
  // When given: true for the arguments of a run that only shows and changes
  // no file (zepibbs STATUS and READ), which then takes no lock, so that it
  // runs while another run holds it.
  bool (*shows_only)(const std::vector<std::string>& args) = nullptr;
};

// main() of a real program: host console (terminal or plain text), real clock,
// the process's current directory and environment, the signal rules of
// host/signals.h. An argument "--help" prints the usage, "--version" the name
// and version; both end with 0 and nothing else happens (no lock is taken).
// Then root in a game directory of another user takes on that user's
// identity (host/run_as_owner.h). Then the run lock of the current directory is taken (RunLock::kGameDirectory):
// a run that finds another waits for it, and ends with kExitRunLockTimeout
// when the wait is over before the other run. Every other argument
// reaches the program. A first argument "--bench-free-ticks" (benchmarks
// only) runs the program on a virtual clock, so that its pauses cost nothing.
int ToolMain(int argc, char** argv, ProgramFn program, const ProgramInfo& info);

}  // namespace zep
