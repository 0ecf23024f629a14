/*
 * Ends a program by throwing ProgramExit, so the stack unwinds and local objects are destroyed on
 * the way to the catch.
 */
#include "exit.h"

#include <cstring>

namespace zep {

void EndProgram(int code) { throw ProgramExit{code, {}}; }

std::string IoErrorReport(std::string_view operation, std::string_view file, int error) {
  std::string line = "Run-time error: cannot ";
  line += operation;
  line += " \"";
  line += file;
  line += "\": ";
  line += std::strerror(error);
  line += " (error ";
  line += std::to_string(error);
  line += ")";
  return line;
}

void FailIo(std::string_view operation, std::string_view file, int error) {
  // Clamped before the report is built, so both agree: 300 gives code 255 and "(error 255)".
  if (error <= 0 || error > 255) error = 255;  // an exit code is one byte
  throw ProgramExit{error, IoErrorReport(operation, file, error)};
}

}  // namespace zep
