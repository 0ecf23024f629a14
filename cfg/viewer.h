// viewer: a pager for a text file on the 80 x 25 console (code page 437).
// Up/Down scroll a line, PgUp/PgDn a screen, Home/End go to the top and the
// bottom, Esc (or Q) ends. zepcfg starts it with the sysop documentation.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/context.h"

namespace zep::cfg {

// The lines of a text as the pager shows them: CR LF or LF ends, tabs to
// the next multiple of eight, control characters the screen would act on as
// blanks, a DOS end-of-file mark ends the text.
std::vector<std::string> PagerLines(std::string_view text);

}  // namespace zep::cfg

namespace zep {

int Viewer(Context& ctx);

}  // namespace zep
