/*
 * Reads the file in blocks and splits them into lines by hand, carrying an unfinished line over
 * from one block to the next.
 */
#include "text_file.h"

#include "dos_file.h"

namespace zep {

std::vector<std::string> ReadTextLines(const Context& ctx, std::string_view name, size_t max_lines,
                                       size_t max_len) {
  DosFile file = DosFile::Open(ctx, name, DosFile::Mode::kRead);
  std::vector<std::string> lines;
  std::string line;
  bool in_line = false;
  auto finish = [&] {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line.substr(0, max_len));
    line.clear();
    in_line = false;
  };
  char buf[4096];
  uint64_t off = 0;
  bool at_end = false;  // a DOS end-of-file mark (Ctrl+Z) ends the text
  while (!at_end && lines.size() < max_lines) {
    size_t n = file.ReadAt(off, buf, sizeof buf);
    if (n == 0) break;
    off += n;
    for (size_t i = 0; i < n && lines.size() < max_lines; ++i) {
      if (buf[i] == '\x1a') {
        at_end = true;
        break;
      }
      if (buf[i] == '\n') {
        finish();
      } else {
        in_line = true;
        // With max_len 5, "abcde" CR is held as six characters and finish drops the CR; anything
        // longer is skipped up to the LF, so a huge line takes little memory.
        if (line.size() <= max_len) line += buf[i];  // one more, for a CR at the cut
      }
    }
  }
  // Text ending right after an LF leaves in_line false, so no empty extra line is added.
  if (in_line && lines.size() < max_lines) finish();
  return lines;
}

}  // namespace zep
