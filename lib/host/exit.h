// How a program ends before its last step: a normal end with an exit code
// (after a message the program has shown itself), or the run-time error
// report of an input/output error that no step handles, whose exit code is
// the operating system's error number.
#pragma once

#include <string>
#include <string_view>

namespace zep {

// Exit code of a program whose standard input ended while it waited for a key.
inline constexpr int kExitInputEnded = 254;

// Thrown to end the program; caught only by RunTool.
struct ProgramExit {
  int code = 0;
  std::string report;  // one line shown after the last screen; empty for a normal end
  // Not 0: the program ends by this signal once the console was given back
  // (a child it waited for died of it); code is then 128 + the signal.
  int signal = 0;
};

// Ends the program now with this exit code.
[[noreturn]] void EndProgram(int code);

// The run-time error report: ends the program with one line naming the
// operation, the file and the system's error text and number; the exit code
// is that number.
[[noreturn]] void FailIo(std::string_view operation, std::string_view file, int error);

// The text of that report, for FailIo and for tests.
std::string IoErrorReport(std::string_view operation, std::string_view file, int error);

}  // namespace zep
