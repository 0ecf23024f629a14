// The colour writer on any text (messages hold names and texts from the
// data files). The screen must show the text without its colour codes, each
// character in the foreground of the last code before it, the background
// never changed. Input: the starting attribute, a flag for the line end,
// then the text.
#include "console/color.h"
#include "fuzz_support.h"
#include "host/console.h"

namespace {

struct Shown {
  char ch;
  int fg;
  bool blink;
};

// The seventeen codes.
bool Code(char c, int* fg, bool* blink) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t start = data[0];
  const bool line_end = (data[1] & 1) != 0;
  std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);

  zep::TestConsole con;
  con.SetAttr(start);
  if (line_end) {
    zep::WriteColorLn(con, text);
  } else {
    zep::WriteColor(con, text);
  }

  // The model: the first 255 characters; a backtick and a code character
  // set the colour; a backtick before anything else is shown as it is.
  std::string_view t = text.substr(0, text.size() < 255 ? text.size() : 255);
  std::vector<Shown> shown;
  int fg = start & 0x0F;
  bool blink = (start & 0x80) != 0;
  for (size_t i = 0; i < t.size(); ++i) {
    int f;
    bool b;
    if (t[i] == '`' && i + 1 < t.size() && Code(t[i + 1], &f, &b)) {
      fg = f;
      blink = b;
      ++i;
      continue;
    }
    shown.push_back({t[i], fg, blink});
  }
  const int bg = (start >> 4) & 0x07;
  zep::fuzz::Expect(zep::AttrForeground(con.Attr()) == fg && zep::AttrBlink(con.Attr()) == blink &&
                        zep::AttrBackground(con.Attr()) == bg,
                    "the attribute after the call");

  // Control characters move the cursor; check the cells only without them.
  for (const Shown& s : shown) {
    if (s.ch == '\r' || s.ch == '\n' || s.ch == '\b' || s.ch == 7) return 0;
  }
  for (size_t k = 0; k < shown.size(); ++k) {
    const zep::Cell& c = con.At(static_cast<int>(k % 80) + 1, static_cast<int>(k / 80) + 1);
    if (c.ch != static_cast<uint8_t>(shown[k].ch) || zep::AttrForeground(c.attr) != shown[k].fg ||
        zep::AttrBlink(c.attr) != shown[k].blink || zep::AttrBackground(c.attr) != bg) {
      zep::fuzz::Fail("cell", std::to_string(k) + ": " + std::string(1, static_cast<char>(c.ch)) + "/" +
                                  std::to_string(c.attr),
                      std::string(1, shown[k].ch) + "/fg " + std::to_string(shown[k].fg));
    }
  }
  const zep::Cell& after = con.At(static_cast<int>(shown.size() % 80) + 1, static_cast<int>(shown.size() / 80) + 1);
  zep::fuzz::Expect(after == zep::Cell{}, "the cell behind the text is untouched");
  int col = line_end ? 1 : static_cast<int>(shown.size() % 80) + 1;
  int row = static_cast<int>(shown.size() / 80) + 1 + (line_end ? 1 : 0);
  zep::fuzz::Expect(con.CursorCol() == col && con.CursorRow() == row, "the cursor behind the text");
  return 0;
}
