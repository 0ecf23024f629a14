// Starting child programs: the tools run the pack tool, archivers, batch
// files, the door set-up program and a text viewer, wait for them and get
// one 16-bit result code.
//
// On Linux the caller stays in memory while the child runs (there is nothing
// to swap out); the terminal is handed to the child (Console::Suspend) and
// the screen is shown again when it ends (Console::Resume).
//
// Names follow the DOS rules of dos_path.h, with these additions: a name
// ending in .EXE or .COM also matches the same name without the extension,
// and only files with a run bit are programs (a DOS program, which starts
// with "MZ", is passed over and the search goes on). A parameter string becomes the
// child's arguments split at blanks and tabs (a double-quoted stretch is one
// argument, the quotes removed) after its redirections are cut out; no shell
// sees it unless the command processor is the program being run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zep {

struct Context;

// Swap options and needed paragraphs of the callers in this system.
inline constexpr uint16_t kSwapAll = 0x0207;
inline constexpr uint16_t kAlwaysSwap = 0xFFFF;

// Result codes of RunProgram besides the child's exit code (0x00nn) and a
// child ended by a signal (0x0100 + signal number).
inline constexpr uint16_t kRunNotFound = 0x0200;        // 0x0201-0x0207: invalid name
inline constexpr uint16_t kRunNoShell = 0x0207;         // no command processor
inline constexpr uint16_t kRunStartFailed = 0x0300;     // + the system's error number
inline constexpr uint16_t kRunBadRedirection = 0x0600;  // + error number opening its file

// Runs program with the parameter string and waits for it. An empty program
// runs the command processor itself with the parameters. Swap options 0 make
// the child replace the caller: the caller ends with the child's exit code.
// Other swap options and the needed paragraphs only matter on DOS.
uint16_t RunProgram(Context& ctx, std::string_view program, std::string_view params,
                    uint16_t swap_options, uint16_t needed_paragraphs, bool pass_env);

// FindOnPath, then RunProgram(kSwapAll, kAlwaysSwap, true); the result is
// not looked at, and nothing runs when the program is found nowhere.
void RunFound(Context& ctx, std::string_view name, std::string_view args);

// The command through the command processor ("/C"), with the screen saved
// before and restored after.
void RunShellCommand(Context& ctx, std::string_view command);

// The plain start: look-up of .BAT, .COM, .EXE (each as written, then on
// PATH), no redirections. 0 when the child started and ended (its exit code
// then from LastChildExitCode), 2 when nothing was found, else the system's
// error number of the start.
uint16_t RunDirect(Context& ctx, std::string_view name, std::string_view params);

// The exit code of the child that ended last (0x0100 + signal number for a
// child ended by a signal).
uint16_t LastChildExitCode(const Context& ctx);

// NAME=value into the private environment that children are given (built
// on first use as a copy of the program's environment). See the .cpp for
// the result.
uint16_t SetChildVariable(Context& ctx, std::string_view assignment);

// The 4000-byte screen save buffer: one screen from SaveScreen to RestoreScreen.
void SaveScreen(Context& ctx);
void RestoreScreen(Context& ctx);

// --- The pieces, for the programs that need them and for tests.

enum ProgramKind : int {
  kProgramExecutable = 1,
  kProgramBatch = 2,
  kProgramShell = 3,  // the empty name: the command processor itself
  kProgramNotFound = 0,
  // negative: invalid name (−1 bad drive, −2 bad directory, −3 wildcards or
  // no file name, −4 bad drive letter, −5 path too long, −6 disk error,
  // −7 no command processor)
};

struct ProgramLookup {
  int kind = kProgramNotFound;
  std::string path;  // host path of the hit
};

// The runner's program look-up: as written (relative to ctx.cwd), then,
// for a name without drive or directory, along PATH.
ProgramLookup LookUpProgram(Context& ctx, std::string_view name);

// The parameter string as arguments.
std::vector<std::string> SplitParameters(std::string_view params);

}  // namespace zep
