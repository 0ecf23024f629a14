// Small text files as lines: CR LF or LF ends, a DOS end-of-file mark
// (Ctrl+Z) ends the text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zep::cfg {

std::vector<std::string> SplitLines(std::string_view text);

// Blanks and tabs off both ends.
std::string_view TrimBlanks(std::string_view s);

}  // namespace zep::cfg
