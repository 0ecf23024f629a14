/*
 * Cuts text into copied lines and trims blanks from views.
 */
#include "text_lines.h"

namespace zep::cfg {

// "a\n\nb\n" gives "a", an empty line and "b"; the final line end adds no further line.
std::vector<std::string> SplitLines(std::string_view text) {
  if (size_t eof = text.find('\x1a'); eof != std::string_view::npos) text = text.substr(0, eof);
  std::vector<std::string> lines;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  // The result points into the caller's text, which must outlive it.
  return s;
}

}  // namespace zep::cfg
