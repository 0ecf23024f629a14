#include "viewer.h"

#include <algorithm>

#include "console/color.h"
#include "host/console.h"
#include "host/cp437.h"
#include "line_input.h"
#include "zep_ctl.h"

namespace zep::cfg {

std::vector<std::string> PagerLines(std::string_view text) {
  std::vector<std::string> lines;
  for (const std::string& raw : SplitLines(text)) {
    std::string line;
    for (char c : raw) {
      if (c == '\t') {
        // The column is the length built so far: after "ab" a tab adds 6 blanks, and at a multiple
        // of eight it adds a full 8.
        line.append(8 - line.size() % 8, ' ');
      } else if (c == '\r' || c == '\n' || c == '\b' || c == '\a') {
        line += ' ';
      } else {
        line += c;
      }
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

namespace {

// The text rows in view: all but the status line, which stands on the last
// row the terminal shows (a terminal of 24 rows shows rows 1 to 24 while the
// cursor stands on row 24).
size_t TextRows(const Console& con) { return static_cast<size_t>(std::max(1, con.ViewRows() - 1)); }

size_t MaxTop(const Console& con, const std::vector<std::string>& lines) {
  return lines.size() > TextRows(con) ? lines.size() - TextRows(con) : 0;
}

void Draw(Console& con, const std::vector<std::string>& lines, size_t top, const std::string& name) {
  const int text_rows = static_cast<int>(TextRows(con));
  con.SetAttr(0x07);
  for (int r = 0; r < kScreenRows; ++r) {
    con.GotoXY(1, r + 1);
    const size_t k = top + static_cast<size_t>(r);
    if (r < text_rows && k < lines.size()) con.Write(std::string_view(lines[k]).substr(0, kScreenCols));
    if (con.WhereY() == r + 1) con.ClrEol();
  }
  const size_t last = std::min(lines.size(), top + static_cast<size_t>(text_rows));
  std::string bar = " " + name + "  " + (lines.empty() ? std::string("empty")
                                                      : "lines " + std::to_string(top + 1) + "-" +
                                                            std::to_string(last) + " of " +
                                                            std::to_string(lines.size()));
  const std::string keys = "\x18\x19 PgUp PgDn Home End  Esc exit ";
  const size_t width = kScreenCols - 1;  // the last cell would scroll the screen
  if (bar.size() + keys.size() > width) bar.resize(width > keys.size() ? width - keys.size() : 0);
  bar += std::string(width - bar.size() - keys.size(), ' ') + keys;
  con.SetAttr(0x1F);
  con.GotoXY(1, text_rows + 1);
  con.Write(bar);
  con.SetAttr(0x07);
}

}  // namespace
}  // namespace zep::cfg

namespace zep {

int Viewer(Context& ctx) {
  using namespace cfg;
  Console& con = ctx.con;
  if (ctx.args.size() != 1) {
    con.WriteLn("usage: viewer <file>");
    return 1;
  }
  const std::string& name = ctx.args[0];
  auto text = ReadSmallFile(ctx, name, 16 << 20);
  if (!text) {
    con.ClrScr();
    WriteColorLn(con, "`4Cannot open `%" + Utf8ToCp437(name) + "`4.");
    WriteColor(con, "`2Press a key. ");
    ReadOneKey(con);
    return 1;
  }
  const std::vector<std::string> lines = PagerLines(*text);
  size_t top = 0;
  std::string shown = Utf8ToCp437(name);
  if (size_t slash = shown.find_last_of("/\\"); slash != std::string::npos) shown = shown.substr(slash + 1);
  con.SetCursorShape(0x26, 7);
  con.ClrScr();
  for (;;) {
    top = std::min(top, MaxTop(con, lines));  // the terminal may have grown
    Draw(con, lines, top, shown);
    int key = con.ReadKey();
    if (key == 27 || key == 'q' || key == 'Q') break;
    // The size may change while a key is awaited: a page is what is in view.
    const size_t page = TextRows(con), max_top = MaxTop(con, lines);
    if (key != 0) {
      if (key == ' ') top = std::min(max_top, top + page);
      continue;
    }
    switch (con.ReadKey()) {
      case scan::kUp: top = top > 0 ? top - 1 : 0; break;
      case scan::kDown: top = std::min(max_top, top + 1); break;
      case scan::kPgUp: top = top > page ? top - page : 0; break;
      case scan::kPgDn: top = std::min(max_top, top + page); break;
      case scan::kHome: top = 0; break;
      case scan::kEnd: top = max_top; break;
      default: break;
    }
  }
  con.SetAttr(0x07);
  con.ClrScr();
  con.SetCursorShape(6, 7);
  return 0;
}

}  // namespace zep
