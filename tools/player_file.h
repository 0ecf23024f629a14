// Shared steps of the player-file tools.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "files/dos_file.h"
#include "files/file_ops.h"
#include "files/record_file.h"

namespace zep {

struct Context;

// j * 100 / n without overflow, for the percentages of a pass.
inline uint64_t Percent(uint64_t j, uint64_t n) { return j / n * 100 + j % n * 100 / n; }

// Moves the finished work file (a DOS name, e.g. "user.dat" in the current
// directory) over target through FileReplacement::MoveOver: target is at
// every moment either its complete old or its complete new contents. An I/O
// error ends the program with the run-time error report and leaves target
// as it was.
void MoveOver(Context& ctx, std::string_view work, std::string_view target, std::string_view beside);

// Whether there is a player file to pass over: false when no entry holds
// the name, and the pass ends quietly; an entry that is no regular file (a
// directory, a FIFO, a link that leads nowhere) ends the program with the
// one-line report and its error number, as an unreadable file does.
bool HasPlayerFile(Context& ctx, std::string_view users);

// The end of a pass without a player file (a new board has no players yet):
// exit code 0, the screen left as it was, and one line saying so.
[[noreturn]] void NoPlayersYet(std::string_view program);

// The files of a pass of the pack or the upgrade: the work file user.dat
// and, while the pass runs, the backup that becomes users.old at its end.
struct PassFiles {
  RecordFile out;
  // users.old as a second name of the file users.dat is now (work name
  // users.$$$), put in place once users.dat was replaced; null when the
  // backup was copied instead.
  std::unique_ptr<FileReplacement> backup;
};

// The steps the pack and the upgrade share before their pass: first what
// could refuse the pass (users.dat opened for reading, its replacement
// prepared where it is, the work file user.dat created new and owner-only
// in the current directory and opened for the pass), so a refused pass
// leaves users.old as it was; then the backup of users.dat; the three step
// messages at column 38, the third one given.
//
// The backup is the file users.dat is now, kept under a second name where
// users.dat is a regular file with no other name, on the file system of
// user.dat: no byte is copied, and it has the bytes, mode and owner of
// users.dat as they were. Elsewhere (a symbolic link, another file system,
// no hard links) users.dat is copied to users.old, which is replaced in one
// rename and gets the mode and owner of users.dat. Either way a run cut
// short leaves the previous backup, and users.old never shares its file with
// the live users.dat (a users.dat that cannot be opened is no reason to stop).
PassFiles BackUpAndOpenWorkFile(Context& ctx, std::string_view users, std::string_view third_step);

// The end of the pass (user.dat closed): user.dat moved over users.dat as
// MoveOver does, then the kept backup renamed over users.old.
void FinishPass(Context& ctx, PassFiles& files, std::string_view users);

// The old- and new-size lines at column 38 of rows 9 and 10.
void WriteSizeLines(Context& ctx, std::string_view old_size, std::string_view new_size);

}  // namespace zep
