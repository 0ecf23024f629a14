// The top-players bulletin as one self-contained HTML page, for a board's
// web site: the lines and colours of ansi/ibtops.ans on a black ground in a
// monospace font, code page 437 shown as the same characters in UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace zep {

struct Context;

// The page for the bulletin's bytes (code page 437 text with the ANSI colour
// sequences the bulletin uses: ESC[...m and ESC[2J; CR LF line ends), with
// title (code page 437) as the page's title and heading.
std::string BulletinHtml(std::string_view ansi, std::string_view title);

// The page's title: the league (the name of its co-ordinating board in
// site.dat) and the time of the run.
std::string BulletinHtmlTitle(Context& ctx);

// Writes the page for the bulletin's bytes to the file the sysop named
// (relative to the game directory or absolute), replaced in one rename.
void WriteHtmlBulletin(Context& ctx, std::string_view file, std::string_view ansi);

}  // namespace zep
