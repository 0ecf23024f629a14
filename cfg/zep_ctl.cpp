/*
 * Finds values in keyword-and-value text: ReadSmallFile loads the file, CtlValue scans its lines,
 * and BoardNameFromCtl joins the two for one keyword.
 */
#include "zep_ctl.h"

#include "files/dos_file.h"
#include "host/ascii_case.h"

namespace zep::cfg {

std::optional<std::string> CtlValue(const std::vector<std::string>& lines, std::string_view keyword) {
  for (const std::string& raw : lines) {
    std::string_view line = TrimBlanks(raw);
    if (line.empty() || line[0] == ';') continue;
    size_t end = line.find_first_of(" \t");
    if (!SameNameIgnoringCase(line.substr(0, end), keyword)) continue;
    // The first matching line wins. A keyword standing alone gives an empty string, which differs
    // from the nullopt of a missing keyword.
    return std::string(end == std::string_view::npos ? std::string_view() : TrimBlanks(line.substr(end)));
  }
  return std::nullopt;
}

std::optional<std::string> ReadSmallFile(const Context& ctx, std::string_view name, size_t max_bytes) {
  auto file = DosFile::TryOpen(ctx, name, DosFile::Mode::kRead);
  if (!file) return std::nullopt;
  std::string text;
  char buf[4096];
  uint64_t off = 0;
  while (text.size() < max_bytes) {
    size_t n = file->ReadAt(off, buf, sizeof buf);
    if (n == 0) break;
    text.append(buf, n);
    off += n;
  }
  // Reading goes in steps of up to 4096 bytes, so the last step can overshoot the limit; the
  // excess is cut off without a sign to the caller.
  if (text.size() > max_bytes) text.resize(max_bytes);
  return text;
}

std::string BoardNameFromCtl(const Context& ctx) {
  auto text = ReadSmallFile(ctx, kCtlFile, 64 * 1024);
  if (!text) return {};
  return CtlValue(SplitLines(*text), "BBSNAME").value_or("");
}

}  // namespace zep::cfg
