// The console on a real terminal (standard output is a terminal), drawn with
// ncursesw so that terminfo knows the escape sequences and decodes the keys.
//
// The 80 x 25 model is drawn at the top left of the terminal: code page 437
// as the matching Unicode glyphs in the locale's character set (LC_CTYPE;
// where it lacks a glyph, as in LANG=C, a plain ASCII stand-in: + - | for
// box drawing, # for blocks, the base letter of an accented one), the 16
// foreground and 8 background colours, blink, the hardware cursor. Changes
// are gathered and go to the terminal together, in one write, when the
// program waits for a key or pauses (Console::Flush), before a child program
// gets the terminal, at the end, and while output goes on for longer than
// kFlushAfterMs without such a stop, so a long run of output still shows as
// it goes. ncurses draws the whole screen (at the start, after a resize, a
// move of the part shown, a child); the changes in between are sent as our
// own bytes (FlushDirect), which is what a key costs. Keys come back as DOS keys: code-page-437 bytes,
// or 0 and a scan code for cursor and function keys. When standard input is
// not a terminal, keys are its bytes, decoded as on the plain console
// (host/byte_keys.h).
//
// A terminal smaller than 80 x 25 (many open at 80 x 24) shows the part of
// the screen around the cursor: the top rows and left columns while the
// cursor is among them, else the rows and columns up to the cursor's, so the
// line being typed on is always in view. A resize is followed at once. When
// the terminal is handed back at the end and is still too small, one line on
// standard error says what size the screen needs. While the program holds the terminal, flow
// control is off (Ctrl+S is the line editor's cursor left, not a stop);
// the terminal gets its own modes back whenever it is handed back.
//
// The screen is drawn on the terminal's normal screen, not the alternate one,
// so the program's last screen stays visible after it ends, as on the DOS
// console. The terminal is taken over at the first output or key wait (a
// program that ends without showing anything leaves the screen untouched),
// and given back, with its default attributes, on Finish, on Suspend (a
// child program runs) and before the process ends by SIGINT, SIGTERM or
// SIGHUP.
#pragma once

#include <cstdint>
#include <array>
#include <bitset>
#include <deque>
#include <memory>
#include <string>

#include "byte_keys.h"
#include "console.h"

namespace zep {

class TerminalConsole final : public Console {
 public:
  static constexpr int kFlushAfterMs = 40;

  // Takes over the terminal on standard output; nullptr when it cannot show
  // the screen (unknown terminal type, or one that cannot place the cursor).
  static std::unique_ptr<TerminalConsole> Open();
  ~TerminalConsole() override;

  void Suspend() override;
  void Resume() override;
  void Finish() override;
  void Report(std::string_view line) override;
  bool Watched() const override { return true; }
  bool KeysTyped() const override { return key_tty_; }
  int ViewRows() const override;

  // Whether the program has the terminal now (not before the first output,
  // nor while a child program runs, nor after the end).
  bool HoldsTerminal() const { return active_; }

  // Gives the terminal back: the last screen stays, the cursor goes below it.
  // Safe to call more than once, and from a signal handler as a last resort.
  void RestoreTerminal();

 protected:
  int NextKey() override;
  bool HasKey() override;
  bool KeyHeld() const override;
  void Present() override;
  void FlushOutput() override;
  void Bell() override;
  void LineLeft(std::string_view line) override;

 private:
  TerminalConsole();
  bool Start();
  // Takes the terminal over on first use; false when that failed (the
  // screen then goes out as plain lines).
  bool EnsureStarted();
  bool DrawRow(int row, bool whole);
  void PrepareDirect();
  bool FlushDirect(std::bitset<kScreenRows> dirty);
  bool SyncCurses();  // true when it drew everything
  const std::string& CupBytes(int row, int col);
  void DrawAll();
  // Moves the terminal's cursor to the model's; true when it moved or was
  // shown or hidden since the last call.
  bool PlaceCursor();
  // Reads one key from the terminal into pending_ (nothing when !wait and
  // no key is there). Ends the program when the terminal input is gone.
  void Fetch(bool wait);
  int PromptRow() const;
  // Moves the shown part of the screen so that the cursor is in it; true
  // when it moved (everything is then drawn again).
  bool FollowCursor();
  void SizeNow(int* rows, int* cols) const;

  // The text of code page 437 in the terminal's character set (plain lines).
  std::string InTerminalCharset(std::string_view cp437) const;

  std::unique_ptr<ByteKeys> byte_keys_;  // when standard input is no terminal
  // What each byte is drawn as: its glyph where the locale's character set
  // has it, else its plain stand-in (host/cp437.h).
  std::array<char32_t, 256> glyphs_{};
  int top_ = 0, left_ = 0;  // the first row and column of the model shown (from 0)
  // What each row's cells were last drawn with, from column left_ on.
  Cell drawn_[kScreenRows][kScreenCols];
  bool drawn_once_ = false;  // drawn_ holds what the terminal shows
  bool direct_ = false;        // changes go out as our own bytes (FlushDirect)
  bool last_cell_safe_ = true;
  bool curses_stale_ = false;  // ncurses's picture is out of date
  std::array<std::string, 256> glyph_bytes_;
  std::array<std::string, 256> attr_bytes_;
  std::string reset_bytes_;  // sgr0 and op
  std::string cup_bytes_[kScreenRows][kScreenCols];
  std::string direct_out_;
  int cursor_row_ = -1, cursor_col_ = -1;  // where PlaceCursor last put it

  std::deque<int> pending_;
  bool key_tty_ = true;      // keys from the terminal, else bytes of stdin
  bool colours16_ = false;   // colours 8-15 exist, else bright is bold
  bool colour_ = false;      // the terminal has colours at all
  int cursor_shown_ = -1;    // what curs_set last got
  bool started_ = false;     // the terminal was taken over (or tried)
  bool broken_ = false;      // taking it over failed
  bool active_ = false;      // in curses mode
  bool finished_ = false;
  bool owed_ = false;        // changes not yet sent to the terminal
  bool bell_owed_ = false;   // a bell to ring after them
  int64_t owed_since_ = 0;   // when the oldest of them was made (monotonic ms)
};

}  // namespace zep
