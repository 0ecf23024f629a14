/*
 * Reads one line of input key by key, keeping the text, a position in it and the console cursor in
 * step. The field is drawn first if display is on; then each key changes the text and position,
 * and the check for a full field comes before the echo so that it can suppress it. The caller's
 * string is written only at the very end, which is why leaving on an extended key does not alter
 * it.
 */
#include "edit_line.h"

#include <algorithm>

#include "host/clock.h"
#include "host/console.h"
#include "host/context.h"
#include "keyboard.h"
#include "text.h"

namespace zep {
namespace {

// Control keys arrive as the letter's place in the alphabet: D is 4, S is 19.
constexpr int kCtrlD = 4, kBackspace = 8, kEnter = 13, kCtrlS = 19;

// Turns the spinner once at the cursor while no key is waiting.
void Spin(Console& con, Clock& clock, int& frame) {
  static constexpr char kBars[] = {'|', '/', '-', '\\'};
  const int col = con.WhereX(), row = con.WhereY();
  con.Write(std::string(1, kBars[frame]));
  frame = (frame + 1) % 4;
  // Write moved the cursor on, so it goes back before the pause and again after the blank that
  // wipes the bar; the next key then finds it where it was.
  con.GotoXY(col, row);
  PauseMs(clock, 30);
  con.Write(" ");
  con.GotoXY(col, row);
}

void CursorLeft(Console& con) { con.GotoXY(con.WhereX() - 1, con.WhereY()); }
void CursorRight(Console& con) { con.GotoXY(con.WhereX() + 1, con.WhereY()); }

}  // namespace

void EditLine(Console& con, Clock& clock, std::string& result, uint8_t max_len,
              uint8_t text_colour, uint8_t background, char mask, char fill, bool spinner,
              bool display, bool upper_case, bool digits_only, bool finish_when_full,
              std::string_view initial) {
  std::string text = ShortText(initial == std::string_view("\0", 1) ? std::string_view() : initial);
  // The cast matters where char is signed: a fill character above 127 would otherwise be negative
  // and be taken for one below the blank.
  const auto fill_ch = static_cast<uint8_t>(fill) < ' ' ? ' ' : fill;
  const auto mask_ch = static_cast<uint8_t>(mask);
  const uint8_t saved_attr = con.Attr();
  const size_t max = max_len;

  if (display) {
    const int col = con.WhereX(), row = con.WhereY();
    con.SetForeground(text_colour);
    con.SetBackground(background);
    con.Write(std::string(max, fill_ch));
    con.GotoXY(col, row);
    con.Write(mask_ch != 0 ? std::string(text.size(), mask) : text);
  }

  // Editing starts behind the initial text.
  size_t pos = text.size();
  int frame = 0;
  int key = 0;
  while (key != kEnter) {
    if (spinner) {
      // Only where someone sees it turn; else the key is simply waited for.
      if (con.Watched()) {
        while (!con.KeyPressed()) Spin(con, clock, frame);
      }
    }
    key = con.ReadKey();
    // A function or cursor key leaves the editor at once: nothing is
    // stored and its scan code waits for the caller.
    if (key == 0) return;
    if (upper_case && key >= 'a' && key <= 'z') key = key - 'a' + 'A';

    bool echo = false;
    if (key == kCtrlS) {
      if (pos > 1) {
        --pos;
        if (display) CursorLeft(con);
      }
    } else if (key == kCtrlD) {
      if (pos < max) {
        ++pos;
        text.insert(std::min(pos - 1, text.size()), 1, ' ');
        if (display) CursorRight(con);
      }
    } else if (key == kBackspace) {
      if (pos > 0) {
        --pos;
        if (display) {
          CursorLeft(con);
          con.Write(std::string(1, fill_ch));
          CursorLeft(con);
        }
        if (!text.empty()) text.pop_back();
      }
    } else if (key == kEnter) {
      if (display) con.WriteLn();
    } else if (key >= ' ') {
      const bool allowed = !digits_only || (key >= '0' && key <= '9') || key == '.';
      if (pos < max && allowed) {
        ++pos;
        // The position has already gone up, so the character goes in at pos - 1: "abc" at position
        // 1 takes an x and becomes "axbc" at position 2.
        text.insert(std::min(pos - 1, text.size()), 1, static_cast<char>(key));
        echo = true;
      }
    }

    // Enter is excluded because it has already ended the line above. If the initial text fills the
    // field, the first key that leaves the position there ends the input.
    if (finish_when_full && pos == max && key != kEnter) {
      // The character that filled the field is kept but not shown.
      key = kEnter;
      echo = false;
      if (display) con.WriteLn();
    }
    if (display && echo) {
      con.Write(std::string(1, mask_ch > ' ' ? mask : static_cast<char>(key)));
    }
  }

  if (display) con.SetAttr(saved_attr);
  result = ShortText(text);
}

void EditLine(Context& ctx, std::string& result, uint8_t max_len, uint8_t text_colour,
              uint8_t background, char mask, char fill, bool spinner, bool display,
              bool upper_case, bool digits_only, bool finish_when_full, std::string_view initial) {
  EditLine(ctx.con, ctx.clock, result, max_len, text_colour, background, mask, fill, spinner,
           display, upper_case, digits_only, finish_when_full, initial);
}

}  // namespace zep
