// zepcfg's overlay zepcfg.ovr with any content. The file is text in lines
// (LF ends a line, a CR before it dropped, a DOS end-of-file mark ends the
// text) and comment lines (';') count for nothing, so the same lines with
// other line ends (LF alone where no line ends in CR), with an end-of-file mark and junk behind them, or with a
// comment line put in anywhere below the header, read the same. What reads
// as an overlay, written out again in the documented form, reads the same;
// and the loader on the file gives what the parser gives.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "overlay.h"

namespace {

using zep::cfg::OverlayResources;
using zep::fuzz::Expect;
using zep::fuzz::ExpectEq;
using zep::fuzz::Lines;

std::string Join(const std::vector<std::string>& lines, std::string_view end) {
  std::string out;
  for (const auto& l : lines) out += l + std::string(end);
  return out;
}

std::optional<OverlayResources> Parse(std::string_view text) {
  OverlayResources res;
  if (!zep::cfg::ParseOverlay(text, &res)) return std::nullopt;
  return res;
}

std::string Text(const std::optional<OverlayResources>& r) {
  if (!r) return "(not an overlay)";
  std::string out = r->status_text + "\n" + r->default_access_password + "\n";
  for (const auto& m : r->modules) out += m.title + "|" + m.data_file + "\n";
  for (const auto& [name, lines] : r->help) out += "@" + name + "\n" + Join(lines, "\n");
  return out;
}

std::string Written(const OverlayResources& r) {
  // The password is read without blanks around it: one in front keeps a
  // password that starts with '@' or ';' from reading as a section or a
  // comment.
  std::vector<std::string> lines = {"ZEPCFG OVERLAY 1", "@status",          r.status_text,
                                    "@password",        " " + r.default_access_password, "@module"};
  for (const auto& m : r.modules) lines.push_back(m.title + "|" + m.data_file);
  for (const auto& [name, text] : r.help) {
    lines.push_back("@help " + name);
    lines.insert(lines.end(), text.begin(), text.end());
  }
  lines.push_back("@end");
  return Join(lines, "\r\n");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zep::fuzz::MemDir dir;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto got = Parse(text);
  const std::string want = Text(got);

  const std::vector<std::string> lines = Lines(text);
  // (A line that ends in CR keeps it only before a CR LF end.)
  bool cr_at_end = false;
  for (const auto& l : lines) cr_at_end = cr_at_end || (!l.empty() && l.back() == '\r');
  const std::string_view end = cr_at_end ? "\r\n" : "\n";
  if (!cr_at_end) ExpectEq(Text(Parse(Join(lines, "\n"))), want, "the lines with LF ends");
  ExpectEq(Text(Parse(Join(lines, "\r\n") + "\x1a" + std::string(text.substr(0, 16)))), want,
           "the lines with CR LF ends and an end-of-file mark");
  if (!lines.empty()) {
    std::vector<std::string> commented = lines;
    const size_t at = 1 + (size > 0 ? data[0] : 0) % lines.size();
    commented.insert(commented.begin() + static_cast<long>(at), ";@end a comment");
    ExpectEq(Text(Parse(Join(commented, end))), want, "a comment line put in");
  }
  if (got) {
    Expect(got->modules.size() == 6, "six modules");
    ExpectEq(Text(Parse(Written(*got))), want, "written out and read again");
  }
  if (size > 0 && (data[0] & 0x0F) == 0) {
    dir.Only("zepcfg.ovr", data, size);
    const auto load = zep::cfg::LoadOverlay(dir.Path("zepcfg.ovr"));
    Expect((load.outcome == zep::cfg::OverlayOutcome::kLoaded) == got.has_value(), "the loader's outcome");
    if (got) ExpectEq(Text(load.resources), want, "the loader's resources");
  }
  return 0;
}
