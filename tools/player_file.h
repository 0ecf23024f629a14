// Shared steps of the player-file tools.
#pragma once

#include <string_view>

#include "files/record_file.h"

namespace zep {

struct Context;

// The data directory of the player-file tools: "data" under the current
// directory. File names are appended to it.
inline constexpr std::string_view kToolDataDir = "data\\";

// Moves the finished work file (a DOS name, e.g. "user.dat" in the current
// directory) over target so that target is at every moment either its
// complete old or its complete new contents: the work file is synced and
// renamed over target when both lie on one file system; otherwise it is
// copied to beside (a work file in target's directory), which is synced and
// renamed over target, and the work file is deleted. An I/O error ends the
// program with the run-time error report and leaves target as it was.
void MoveOver(Context& ctx, std::string_view work, std::string_view target, std::string_view beside);

// The steps the pack and the upgrade share before their pass: users.dat
// copied to users.old (a failed backup is no reason to stop), the work file
// user.dat created empty in the current directory and opened for the pass,
// and the three step messages at column 38, the third one given.
RecordFile BackUpAndOpenWorkFile(Context& ctx, std::string_view users, std::string_view third_step);

// The old- and new-size lines at column 38 of rows 9 and 10.
void WriteSizeLines(Context& ctx, std::string_view old_size, std::string_view new_size);

}  // namespace zep
