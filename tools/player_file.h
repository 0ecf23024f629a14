// Shared steps of the player-file tools.
#pragma once

#include <cstdint>
#include <string_view>

#include "files/file_ops.h"
#include "files/record_file.h"

namespace zep {

struct Context;

// The data directory of the player-file tools: "data" under the current
// directory. File names are appended to it.
inline constexpr std::string_view kToolDataDir = kDataDir;

// j * 100 / n without overflow, for the percentages of a pass.
inline uint64_t Percent(uint64_t j, uint64_t n) { return j / n * 100 + j % n * 100 / n; }

// Moves the finished work file (a DOS name, e.g. "user.dat" in the current
// directory) over target through FileReplacement::MoveOver: target is at
// every moment either its complete old or its complete new contents. An I/O
// error ends the program with the run-time error report and leaves target
// as it was.
void MoveOver(Context& ctx, std::string_view work, std::string_view target, std::string_view beside);

// The steps the pack and the upgrade share before their pass: users.dat
// copied to users.old, which is replaced in one rename and gets the mode and
// owner of users.dat, so a run cut short leaves the previous backup (a
// users.dat that cannot be opened is no reason to stop); the work file
// user.dat created new (owner-only) in the current directory and opened for
// the pass, and the three step messages at column 38, the third one given.
RecordFile BackUpAndOpenWorkFile(Context& ctx, std::string_view users, std::string_view third_step);

// The old- and new-size lines at column 38 of rows 9 and 10.
void WriteSizeLines(Context& ctx, std::string_view old_size, std::string_view new_size);

}  // namespace zep
