// ARRIVAL.CFG, the optional list of the directories the mailer receives
// each link's files into (binkd's inbound-from/<address> with session
// passwords, for example). Where it names a link's directory, an archive is
// believed to come from that link only when it lies there.
//
// A text file in the game's main directory, CR LF or LF lines. An empty
// line or one whose first character is ';' is a comment. Every other line
// is one link: its net address, one or more blanks or tabs, and the
// directory by its absolute path (to the end of the line; blanks at its end
// do not count). One address per line, one directory per address.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "net_address.h"

namespace zep {

struct Context;

inline constexpr std::string_view kArrivalCfg = "ARRIVAL.CFG";

struct ArrivalDir {
  NetAddress address;
  std::string dir;  // as written in the file
  int line = 0;     // its line in ARRIVAL.CFG
};

// The links of ARRIVAL.CFG in the current directory, in the file's order;
// empty when there is no such file. A line that is no link (no address, no
// directory, a relative one, a control character, an address or directory
// named twice) ends the run with one line naming the file, the line and the
// value (exit code 22). A link's directory that is common_inbound (IBBS.CFG's
// directory of received files, where every link's files may land) proves
// nothing and is refused the same way.
std::vector<ArrivalDir> LoadArrivalDirs(const Context& ctx, std::string_view common_inbound = {});

// The link whose address is this one, or nullptr.
const ArrivalDir* ArrivalDirOf(const std::vector<ArrivalDir>& dirs, const NetAddress& address);

}  // namespace zep
