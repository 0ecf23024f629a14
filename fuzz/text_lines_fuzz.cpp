// The text-line reader (the NPC lists, the rank files) on any file: lines
// end at LF with a CR before it dropped, a DOS end-of-file mark ends the
// text, a last line without a line end counts; at most max_lines lines,
// each cut to max_len characters. Input: max_lines, max_len, the file.
#include "files/text_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zep::fuzz::MemDir dir;
  if (size < 2) return 0;
  size_t max_lines = data[0] == 255 ? 1000000 : data[0];
  size_t max_len = data[1] == 255 ? 255 : data[1] % 64;
  dir.Only("lines.txt", data + 2, size - 2);
  std::vector<std::string> got = zep::ReadTextLines(dir.ctx(), "LINES.TXT", max_lines, max_len);

  std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  text = text.substr(0, text.find('\x1a'));
  std::vector<std::string> want;
  while (!text.empty() && want.size() < max_lines) {
    size_t lf = text.find('\n');
    std::string line(text.substr(0, lf));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    want.push_back(line.substr(0, max_len));
    text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
  }
  zep::fuzz::ExpectEq(static_cast<long long>(got.size()), static_cast<long long>(want.size()), "line count");
  for (size_t i = 0; i < got.size(); ++i) zep::fuzz::ExpectEq(got[i], want[i], "line");
  return 0;
}
