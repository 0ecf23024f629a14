// zepup.bat, the script that unpacks the display and data packs of an
// upgrade: on this host a POSIX shell script run by the command processor.
#pragma once

#include <string>

namespace zep {

struct Context;

// Writes zepup.bat in the current directory: pkunzip (by the path where it
// is found) unpacks import_dir's zepansi.frn into ansi_dir and data.frn into
// data_dir (the import looks at what they hold before it puts it into ansi
// and data), then any *.doc and *.txt of the game directory (any letter
// case) move into docs. Every path is quoted. The script's exit code has
// kAnsiPackFailed set when zepansi.frn is there and did not unpack, and
// kDataPackFailed likewise for data.frn.
inline constexpr int kAnsiPackFailed = 1, kDataPackFailed = 2;
void WriteUpgradeScript(Context& ctx, const std::string& import_dir, const std::string& ansi_dir,
                        const std::string& data_dir);

// The command line that runs it.
std::string UpgradeScriptCommand(const Context& ctx);

// Text in single quotes for the shell.
std::string ShellQuote(const std::string& text);

}  // namespace zep
