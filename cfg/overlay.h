// zepcfg's overlay: the resource file zepcfg.ovr that lies beside the
// program and holds the texts the editor does not build in: the help
// screens, the main menu's status line, the default access password and the
// table of the game's own add-on modules.
//
// The file is code-page-437 text (CR LF or LF line ends). Its first line is
// the header kOverlayHeader; then sections, each opened by a line starting
// with '@', and a last line "@end" (a file cut short is not used):
//
//   @status              one line: the status text, with {board}, {address}
//                        and {data} standing for this board's name, its net
//                        address and the data directory
//   @password            one line: the default access password
//   @module              one line per module: title|data file (six lines)
//   @help <name>         the lines of the help screen <name>
//
// Lines starting with ';' are comments, outside and inside sections.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zep::cfg {

inline constexpr std::string_view kOverlayHeader = "ZEPCFG OVERLAY 1";
inline constexpr std::string_view kOverlayName = "zepcfg.ovr";
inline constexpr size_t kBuiltInModules = 6;

struct BuiltInModule {
  std::string title;      // the module's name as the IGM list shows it
  std::string data_file;  // the data file it keeps in the game directory
};

struct OverlayResources {
  std::string status_text;
  std::string default_access_password;
  std::vector<BuiltInModule> modules;               // kBuiltInModules rows
  std::map<std::string, std::vector<std::string>> help;  // name (lower case) -> lines
};

enum class OverlayOutcome {
  kLoaded,
  kMissing,   // no file of that name
  kUnusable,  // present but unreadable, not ours, or incomplete
};

struct OverlayLoad {
  OverlayOutcome outcome = OverlayOutcome::kMissing;
  OverlayResources resources;
};

// The overlay beside a program file: the program's path with ".ovr" in place
// of its extension, or added when it has none ("/usr/bin/zepcfg" gives
// "/usr/bin/zepcfg.ovr").
std::string OverlayPathFor(std::string_view program_path);

// Reads and checks the overlay at a host path.
OverlayLoad LoadOverlay(const std::string& host_path);

// The same from the file's contents (for the loader and tests).
bool ParseOverlay(std::string_view contents, OverlayResources* out);

}  // namespace zep::cfg
