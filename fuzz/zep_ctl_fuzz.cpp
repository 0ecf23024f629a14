// The door control file zep.ctl with any content. A keyword's value is the
// rest of the first line whose first word (up to a blank or tab, after the
// line's own blanks and tabs) is the keyword in any letter case, without
// the blanks and tabs around it; a line starting with ';' is a comment.
// ddsetup's new file holds the three keyword lines first, then every other
// line of the old file in its order, CR LF each, and reads back as the form
// it was written from. The board's name read from the file (its first 64K)
// is BBSNAME's value.
#include <string>
#include <vector>

#include "ddsetup.h"
#include "fuzz_support.h"
#include "text_lines.h"
#include "zep_ctl.h"

namespace {

using zep::fuzz::Expect;
using zep::fuzz::ExpectEq;
using zep::fuzz::Lines;

bool Blank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(std::string s) {
  while (!s.empty() && Blank(s.back())) s.pop_back();
  size_t i = 0;
  while (i < s.size() && Blank(s[i])) ++i;
  return s.substr(i);
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

std::optional<std::string> Value(const std::vector<std::string>& lines, const std::string& keyword) {
  for (const std::string& raw : lines) {
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == ';') continue;
    size_t end = 0;
    while (end < line.size() && !Blank(line[end])) ++end;
    if (Upper(line.substr(0, end)) == keyword) return Trim(line.substr(end));
  }
  return std::nullopt;
}

std::string Show(const std::optional<std::string>& v) { return v ? "\"" + *v + "\"" : "(none)"; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zep::fuzz::MemDir dir;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = Lines(text);
  const auto split = zep::cfg::SplitLines(text);
  ExpectEq(static_cast<long long>(split.size()), static_cast<long long>(lines.size()), "line count");
  for (size_t i = 0; i < lines.size(); ++i) ExpectEq(split[i], lines[i], "line");

  const char* const keywords[] = {"SYSOPFIRST", "SYSOPLAST", "BBSNAME"};
  for (const char* k : keywords) ExpectEq(Show(zep::cfg::CtlValue(lines, k)), Show(Value(lines, k)), k);

  // ddsetup's form from this file, and a form it may save (filled in, no
  // blanks around the values, as the form keeps them).
  const zep::cfg::CtlForm form = zep::cfg::FormFromCtl(lines);
  ExpectEq(form.bbs_name, Value(lines, "BBSNAME").value_or(""), "the form's board name");
  zep::cfg::CtlForm saved = form;
  if (saved.sysop_first.empty()) saved.sysop_first = "Morvandel";
  if (saved.sysop_last.empty()) saved.sysop_last = "Pelgrave";
  if (saved.bbs_name.empty()) saved.bbs_name = "The Lost Arcade";
  const std::string written = zep::cfg::CtlWithForm(lines, saved);
  std::vector<std::string> want = {"SYSOPFIRST " + saved.sysop_first, "SYSOPLAST " + saved.sysop_last,
                                   "BBSNAME " + saved.bbs_name};
  for (const std::string& line : lines) {
    bool keyword_line = false;
    for (const char* k : keywords) keyword_line = keyword_line || Value({line}, k).has_value();
    if (!keyword_line) want.push_back(line);
  }
  std::string want_text;
  for (const std::string& l : want) want_text += l + "\r\n";
  ExpectEq(written, want_text, "ddsetup's new zep.ctl");
  const zep::cfg::CtlForm again = zep::cfg::FormFromCtl(Lines(written));
  ExpectEq(again.sysop_first + "|" + again.sysop_last + "|" + again.bbs_name,
           saved.sysop_first + "|" + saved.sysop_last + "|" + saved.bbs_name, "the new file read back");

  if (size > 0 && (data[0] & 0x07) == 0) {
    dir.Only("ZEP.CTL", data, size);
    const auto head = Lines(text.substr(0, 64 * 1024));
    ExpectEq(zep::cfg::BoardNameFromCtl(dir.ctx()), Value(head, "BBSNAME").value_or(""), "the board's name");
  }
  return 0;
}
