// The text viewer on any file and any keys. The file's lines (LF ends one,
// a CR before it dropped, a DOS end-of-file mark ends the text) are shown
// with a tab as blanks to the next multiple of eight and CR, LF, BS and BEL
// as blanks; rows 1 to 24 show 24 lines from the top line on, each cut to
// 80 columns; Up and Down move the top line by one, PgUp, PgDn and the
// space bar by 24, Home and End to the first and the last screenful, never
// past either; row 25 names the file and the lines shown. Esc ends with a
// cleared screen and exit code 0; a missing file is a message, a key and
// exit code 1. Input: byte 0 holds the number of keys (low five bits) and
// whether the file is missing (bit 7), then one byte a key (its value
// modulo 10: Up, Down, PgUp, PgDn, Home, End, space, another character, F1,
// and Esc when the byte is 0xFF), then the file.
#include "console/keyboard.h"
#include "fuzz_support.h"
#include "host/exit.h"
#include "viewer.h"

using namespace zep;
using namespace zep::fuzz;

namespace {

std::vector<std::string> ModelLines(std::string_view text) {
  std::vector<std::string> lines;
  for (const std::string& raw : Lines(text)) {
    std::string line;
    for (char c : raw) {
      if (c == '\t') {
        do line += ' ';
        while (line.size() % 8 != 0);
      } else {
        line += (c == '\r' || c == '\n' || c == '\b' || c == '\a') ? ' ' : c;
      }
    }
    lines.push_back(line);
  }
  return lines;
}

// A row as the screen shows it: a NUL as a blank, no blanks at the end.
std::string Trimmed(std::string s) {
  for (char& c : s) {
    if (c == '\0') c = ' ';
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemDir dir;
  if (size == 0) return 0;
  const size_t n = std::min<size_t>(data[0] & 31, size - 1);
  const bool missing = (data[0] & 128) != 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1 + n), size - 1 - n);
  if (missing) {
    dir.fs().Clear();
  } else {
    dir.Only("doc.txt", reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }
  const std::vector<std::string> lines = ModelLines(text);
  const std::vector<std::string> got = cfg::PagerLines(text);
  for (size_t k = 0; k < std::max(got.size(), lines.size()); ++k) {
    ExpectEq(k < got.size() ? got[k] : "(none)", k < lines.size() ? lines[k] : "(none)", "a line shown");
  }

  TestConsole con;
  VirtualClock clock;
  Context ctx{.con = con, .clock = clock, .cwd = dir.cwd(), .args = {"doc.txt"}};
  // The top line after the keys, as the model moves it.
  const size_t max_top = lines.size() > 24 ? lines.size() - 24 : 0;
  size_t top = 0;
  bool ended = false;
  for (size_t i = 1; i <= n; ++i) {
    const uint8_t b = data[i];
    if (b == 0xFF) {
      con.Type("\x1b");
      ended = true;
      break;
    }
    switch (b % 10) {
      case 0: con.TypeExtended(scan::kUp); top = top > 0 ? top - 1 : 0; break;
      case 1: con.TypeExtended(scan::kDown); top = std::min(max_top, top + 1); break;
      case 2: con.TypeExtended(scan::kPgUp); top = top > 24 ? top - 24 : 0; break;
      case 3: con.TypeExtended(scan::kPgDn); top = std::min(max_top, top + 24); break;
      case 4: con.TypeExtended(scan::kHome); top = 0; break;
      case 5: con.TypeExtended(scan::kEnd); top = max_top; break;
      case 6: con.Type(" "); top = std::min(max_top, top + 24); break;
      case 7: con.Type("x"); break;
      default: con.TypeExtended(scan::kF1); break;
    }
  }
  int code = -1;
  try {
    code = Viewer(ctx);
  } catch (const KeyScriptEmpty&) {
  } catch (const ProgramExit& e) {
    Fail("the viewer ended the program", e.report, "");
  }
  if (missing) {
    if (con.AllText().find("Cannot open doc.txt.") == std::string::npos) Fail("a missing file", con.AllText(), "Cannot open doc.txt.");
    Expect(code == 1 || (code == -1 && n == 0), "a missing file: exit code 1 after a key");
    return 0;
  }
  if (ended) {
    ExpectEq(code, 0, "Esc: exit code");
    for (int r = 1; r <= 25; ++r) ExpectEq(con.RowText(r), "", "Esc: the screen is cleared");
    return 0;
  }
  Expect(code == -1, "the viewer waits for a key");
  for (int r = 1; r <= 24; ++r) {
    const size_t k = top + static_cast<size_t>(r - 1);
    const std::string want = k < lines.size() ? Trimmed(lines[k].substr(0, 80)) : "";
    ExpectEq(con.RowText(r), want, "a row of text");
  }
  const std::string bar = con.RowText(25);
  const std::string want_bar =
      " doc.txt  " + (lines.empty() ? std::string("empty")
                                    : "lines " + std::to_string(top + 1) + "-" +
                                          std::to_string(std::min(lines.size(), top + 24)) + " of " +
                                          std::to_string(lines.size()));
  ExpectEq(bar.substr(0, want_bar.size()), want_bar, "the status row");
  return 0;
}
