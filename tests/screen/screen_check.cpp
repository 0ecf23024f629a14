/*
 * Decodes colour-coded text into cells and compares them with a copy of the console's screen.
 * Plain and ShowsAt share Decode, so both treat codes alike. RecordingConsole stores such copies
 * while a program runs, and WithRow searches them by the text of one row.
 */
#include "screen_check.h"

#include <stdexcept>

namespace zep::screen {
namespace {

// One expected cell. The colour is -1 for text before the first code, which gives ShowsAt nothing
// to compare, so it insists on a leading code.
struct Shown {
  uint8_t ch;
  int fg;
  bool blink;
};

// The seventeen colour codes and their foreground colours.
bool Code(char c, int* fg, bool* blink) {
  // The two tables pair up by position: '0' gives 10, '%' gives 15, and 'r' and 'y' reuse 4 and 14
  // with blinking.
  static const char kCodes[] = "1234567890!@#$%ry";
  static const int kColours[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 4, 14};
  for (int i = 0; i < 17; ++i) {
    if (kCodes[i] == c) {
      *fg = kColours[i];
      *blink = c == 'r' || c == 'y';
      return true;
    }
  }
  return false;
}

std::vector<Shown> Decode(std::string_view coded, bool* starts_with_code) {
  std::vector<Shown> out;
  int fg = -1;
  bool blink = false;
  *starts_with_code = coded.size() >= 2 && coded[0] == '`' && Code(coded[1], &fg, &blink);
  for (size_t i = 0; i < coded.size(); ++i) {
    int f;
    bool b;
    // A backquote with no known code after it is kept as an ordinary character. A code lasts until
    // the next one, so "`5[`$3`5]" gives three cells in colours 5, 14 and 5.
    if (coded[i] == '`' && i + 1 < coded.size() && Code(coded[i + 1], &f, &b)) {
      fg = f;
      blink = b;
      ++i;
      continue;
    }
    out.push_back({static_cast<uint8_t>(coded[i]), fg, blink});
  }
  return out;
}

}  // namespace

std::string Screen::RowText(int row) const {
  std::string s;
  for (int c = 1; c <= kScreenCols; ++c) s += static_cast<char>(Char(c, row));
  // For a blank row the search gives npos, and npos + 1 wraps to 0, so the whole string is erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

Screen Now(const Console& con) { return Screen{con.SaveScreen()}; }

std::string Plain(std::string_view coded) {
  bool ignored;
  std::string s;
  for (const Shown& c : Decode(coded, &ignored)) s += static_cast<char>(c.ch);
  return s;
}

::testing::AssertionResult ShowsAt(const Screen& screen, int col, int row, std::string_view coded,
                                   int background) {
  bool starts_with_code;
  std::vector<Shown> want = Decode(coded, &starts_with_code);
  if (!starts_with_code) return ::testing::AssertionFailure() << "the expected text must begin with a colour code";
  // Three characters at column 78 end at 77 + 3 = 80 and fit; a fourth does not.
  if (col - 1 + static_cast<int>(want.size()) > kScreenCols) {
    return ::testing::AssertionFailure() << "the expected text runs past column 80";
  }
  std::string got_text;
  for (size_t i = 0; i < want.size(); ++i) got_text += static_cast<char>(screen.Char(col + static_cast<int>(i), row));
  for (size_t i = 0; i < want.size(); ++i) {
    const int c = col + static_cast<int>(i);
    const uint8_t ch = screen.Char(c, row), a = screen.Attr(c, row);
    if (ch != want[i].ch || AttrForeground(a) != want[i].fg || AttrBlink(a) != want[i].blink ||
        (background >= 0 && AttrBackground(a) != background)) {
      return ::testing::AssertionFailure()
             << "row " << row << " from column " << col << " shows \"" << got_text << "\"; column " << c
             << " holds '" << static_cast<char>(ch) << "' in colour " << AttrForeground(a) << " on "
             << AttrBackground(a) << (AttrBlink(a) ? ", blinking" : "") << ", expected '"
             << static_cast<char>(want[i].ch) << "' in colour " << want[i].fg
             << (want[i].blink ? ", blinking" : "")
             << (background >= 0 ? " on " + std::to_string(background) : std::string());
    }
  }
  return ::testing::AssertionSuccess();
}

std::vector<Screen> RecordingConsole::WithRow(int row, std::string_view text) const {
  std::vector<Screen> out;
  for (const Screen& s : screens_) {
    if (s.RowText(row) == text) out.push_back(s);
  }
  return out;
}

void RecordingConsole::Finish() {
  // The last screen has no line leaving it to trigger a copy, so it is kept here.
  Keep();
  Console::Finish();
}

// A program under test that waits for a key fails at once instead of hanging.
int RecordingConsole::NextKey() { throw std::logic_error("the program waited for a key"); }

void RecordingConsole::Keep() {
  Screen now = Now(*this);
  // Only the latest copy is compared, so repeats in a row are dropped but a screen that comes back
  // later is kept again.
  if (screens_.empty() || screens_.back().image != now.image) screens_.push_back(now);
}

}  // namespace zep::screen
