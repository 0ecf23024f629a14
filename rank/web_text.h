// Texts from the league's boards (gangster names, board names, addresses:
// code page 437 bytes, any of them) made safe for the web pages and the
// data files of the league's site: every character the same character in
// UTF-8, markup and quotes escaped, nothing read as a colour sequence.
// Every text a page or a data file shows goes through here.
#pragma once

#include <string>
#include <string_view>

namespace zep {

// For HTML text and for attribute values in double or single quotes.
void AppendHtml(std::string& out, std::string_view cp437);
std::string Html(std::string_view cp437);

// A JSON string, quotes included.
void AppendJson(std::string& out, std::string_view cp437);
std::string Json(std::string_view cp437);

}  // namespace zep
