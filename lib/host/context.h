// What a program gets from the host: its console, its clock, the current
// directory, where its own program file lies, its arguments and environment.
// Every program is a function of a Context, so tests run it in-process with a
// scripted console, a virtual clock and a fake process runner. Tests build it
// by field name (designated initializers); every field after `clock` has a
// default.
#pragma once

#include <string>
#include <vector>

#include "arguments.h"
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
// before it starts: every program that works on the game's files does. An
// interactive one that may sit at a screen all night (zepcfg, ddsetup)
// holds it only while it works: it leaves it while it waits for a key and
// takes it again, with the normal wait, when the key has come.
enum class RunLock { kGameDirectory, kWhileWorking, kNone };

// What --help and --version show, the run lock and the arguments taken.
struct ProgramInfo {
  const char* name;     // the program's name as the sysop types it
  const char* version;  // the version, as --version shows it after the name
  // A few lines: what the program does, where it must run, its exit codes.
  const char* usage;
  RunLock lock = RunLock::kGameDirectory;
  // What the usage documents; every other argument is refused (host/arguments.h).
  ArgumentRules args = NoArguments();
  // Where the lock depends on the run mode (zepibbs STATUS changes nothing):
  // the lock of a run in the directory cwd with these (checked) arguments,
  // in place of `lock`.
  RunLock (*lock_for)(const std::string& cwd, const std::vector<std::string>& args) = nullptr;
};

// main() of a real program: host console (terminal or plain text), real clock,
// the process's current directory and environment, the signal rules of
// host/signals.h. An argument "--help" prints the usage, "--version" the name
// and version; both end with 0 and nothing else happens (no lock is taken).
// Then the arguments are checked against ProgramInfo::args: one the program
// does not take ends the run with kExitBadArguments and one line on standard
// error, before the lock and before any file. Then root in a game directory
// of another user takes on that user's identity (host/run_as_owner.h). Then
// the run lock of the current directory and the directories its path files
// lead to is taken (RunLock::kGameDirectory, kWhileWorking): a run that finds
// another waits for it, and ends with kExitRunLockTimeout when the wait is
// over before the other run. The checked arguments reach the program. A
// first argument "--bench-free-ticks" (benchmarks only) runs the program on
// a virtual clock, so that its pauses cost nothing.
int ToolMain(int argc, char** argv, ProgramFn program, const ProgramInfo& info);

}  // namespace zep
