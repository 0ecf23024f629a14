// What a program gets from the host: its console, its clock, the current
// directory, where its own program file lies, its arguments and environment.
// Every program is a function of a Context, so tests run it in-process with a
// scripted console and a virtual clock.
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
  std::string cwd;          // the current directory: absolute host path, no trailing '/'
  std::string program_dir;  // the directory holding the running program's file
  std::vector<std::string> args;  // command-line arguments, without the program name
  Environment env;
  ChildState children{};  // the child-program runner's state (lib/files/runner.h)
};

using ProgramFn = int (*)(Context&);

// Runs a program to its end: its return value, or the code of a ProgramExit,
// is the exit code. The console is finished and a report line, if any, shown.
int RunTool(Context& ctx, ProgramFn program);

// main() of a real program: host console (terminal or plain text), real clock,
// the process's current directory and environment.
int ToolMain(int argc, char** argv, ProgramFn program);

}  // namespace zep
