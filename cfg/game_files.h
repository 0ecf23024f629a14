// The small files in the game directory that zepcfg writes whole: path
// files (one line naming a directory) and the unpack scripts that go with
// them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "session.h"

namespace zep::cfg {

// Rewrites a one-line text file in the current directory (CR LF end),
// through a work file so that it is never left half-written.
void WritePathFile(Context& ctx, std::string_view name, std::string_view line);

// A word for a POSIX shell line: single-quoted unless it is plain.
std::string ShellQuote(std::string_view word);

// An unpack script for the sysop to run with sh on this host: the archive
// unpacked into the directory with pkunzip, then removed; when pkunzip
// fails the archive is kept, a line says so and the script ends with
// pkunzip's exit code. Where the package keeps pkunzip off PATH
// (/usr/lib/zep-tools), a first line adds that directory to the end of PATH.
void WriteUnpackScript(Context& ctx, std::string_view name, std::string_view archive,
                       std::string_view directory);

// The first line of a path file in the current directory, or nullopt when
// the file is missing or unreadable.
std::optional<std::string> ReadPathFile(const Context& ctx, std::string_view name);

}  // namespace zep::cfg
