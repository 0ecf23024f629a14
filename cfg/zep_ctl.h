// The door control file zep.ctl: text lines of a keyword and its value
// ("BBSNAME The Lost Arcade"); lines starting with ';' are comments.
// SYSOPFIRST, SYSOPLAST and BBSNAME stand first, in that order, so that the
// board's name is the third line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text_lines.h"

namespace zep {
struct Context;
}

namespace zep::cfg {

inline constexpr std::string_view kCtlFile = "zep.ctl";

// The value of a keyword line (keyword compared without regard to letter
// case, value without surrounding blanks); nullopt when no line has it.
std::optional<std::string> CtlValue(const std::vector<std::string>& lines, std::string_view keyword);

// A whole small text file (at most max_bytes), or nullopt when it is missing
// or cannot be read.
std::optional<std::string> ReadSmallFile(const Context& ctx, std::string_view name,
                                         size_t max_bytes = 1 << 20);

// BBSNAME of zep.ctl, or empty when there is none.
std::string BoardNameFromCtl(const Context& ctx);

}  // namespace zep::cfg
