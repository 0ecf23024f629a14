// Reading the first lines of a small text file.
#pragma once

#include <string>
#include <vector>

namespace zep {

struct Context;

// The first max_lines lines of a text file (CR LF or LF line ends), each cut
// to 255 characters as a short string. Fewer when the file ends earlier.
std::vector<std::string> ReadFirstLines(const Context& ctx, const std::string& name,
                                        size_t max_lines);

}  // namespace zep
