// Reading the first lines of a small text file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/text.h"

namespace zep {

struct Context;

// The first max_lines lines of a text file (CR LF or LF line ends), each cut
// to max_len characters; fewer when the file ends earlier. A last line
// without a line end counts; a DOS end-of-file mark (Ctrl+Z) ends the text.
// A file that cannot be opened or read ends the
// program with the run-time error report.
std::vector<std::string> ReadTextLines(const Context& ctx, std::string_view name, size_t max_lines,
                                       size_t max_len = kMaxText);

}  // namespace zep
