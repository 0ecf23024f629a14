/*
 * Reads the file in blocks of 1024 bytes and splits it at LF, carrying an unfinished line over to
 * the next block.
 */
#include "text_lines.h"

#include "console/text.h"
#include "files/dos_file.h"

namespace zep {

std::vector<std::string> ReadFirstLines(const Context& ctx, const std::string& name,
                                        size_t max_lines) {
  DosFile file = DosFile::Open(ctx, name, DosFile::Mode::kRead);
  std::vector<std::string> lines;
  std::string line;
  bool in_line = false;
  auto finish = [&] {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(ShortText(line));
    line.clear();
    in_line = false;
  };
  char buf[1024];
  uint64_t off = 0;
  while (lines.size() < max_lines) {
    size_t n = file.ReadAt(off, buf, sizeof buf);
    if (n == 0) break;
    off += n;
    for (size_t i = 0; i < n && lines.size() < max_lines; ++i) {
      if (buf[i] == '\n') {
        finish();
      } else {
        in_line = true;
        // The rest of an overlong line is dropped up to its LF; it does not become a line of its
        // own.
        if (line.size() <= kMaxText) line += buf[i];  // one more, for a CR at the cut
      }
    }
  }
  // A last line without LF still counts, while an LF at the very end adds no empty line.
  if (in_line && lines.size() < max_lines) finish();
  return lines;
}

}  // namespace zep
