// The top-players bulletin as one self-contained HTML page, for a board's
// web site: the lines and colours of ansi/ibtops.ans on a black ground in a
// monospace font, code page 437 shown as the same characters in UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "bulletin_text.h"

namespace zep {

struct Context;

// The page for the bulletin (code page 437 texts and the ANSI colour
// sequences the bulletin uses: ESC[...m and ESC[2J), with title (code page
// 437) as the page's title. The texts show as they are: a name holding ESC
// '[' shows it as characters, and colours nothing.
std::string BulletinHtml(const BulletinText& bulletin, std::string_view title);
// The same for bulletin bytes read back (ParseAnsi).
std::string BulletinHtml(std::string_view ansi, std::string_view title);

// The bulletin's lines as HTML (one line end after each), each run of one
// colour a <span> of the classes f0-f15 (text) and b1-b7 (ground) that
// BulletinColourRules defines; for the inside of a <pre>.
void AppendBulletinLines(std::string& out, const BulletinText& bulletin);
std::string BulletinColourRules();

// The page's title: the league (the name of its co-ordinating board in
// site.dat) and the time of the run.
std::string BulletinHtmlTitle(Context& ctx);

// Writes the page for the bulletin to the file the sysop named
// (relative to the game directory or absolute), replaced in one rename.
void WriteHtmlBulletin(Context& ctx, std::string_view file, const BulletinText& bulletin);

}  // namespace zep
