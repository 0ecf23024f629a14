// The 80 x 25 colour text screen and the keyboard, as a DOS program sees them.
//
// Console holds the screen model (cells of a code-page-437 character and a
// text attribute, the cursor, the current attribute, the cursor shape and the
// output window) and does everything the CRT routines of DOS did to it.
// Subclasses decide where the model is shown and where keys come from: a real
// terminal, plain text lines on standard output, or a test script.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

namespace zep {

inline constexpr int kScreenCols = 80;
inline constexpr int kScreenRows = 25;

// A DOS text attribute byte: bits 0-3 foreground, 4-6 background, 7 blink.
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

inline constexpr int AttrForeground(uint8_t a) { return a & 0x0F; }
inline constexpr int AttrBackground(uint8_t a) { return (a >> 4) & 0x07; }
inline constexpr bool AttrBlink(uint8_t a) { return (a & 0x80) != 0; }

// Extended keys arrive as 0 followed by one of these scan codes.
namespace scan {
inline constexpr int kF1 = 59, kF10 = 68, kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75,
                     kRight = 77, kEnd = 79, kDown = 80, kPgDn = 81, kIns = 82, kDel = 83;
}

using ScreenImage = std::array<uint8_t, kScreenCols * kScreenRows * 2>;

class Console {
 public:
  Console();
  virtual ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // --- Output, at the cursor in the current attribute. Columns and rows
  // count from 1 and are relative to the window, as in the DOS CRT unit.
  // CR, LF, BS and BEL act as controls; every other byte is a glyph.
  void Write(std::string_view cp437);
  void WriteLn(std::string_view cp437 = {});
  void ClrScr();
  void ClrEol();
  void GotoXY(int col, int row);
  int WhereX() const { return cx_ - win_x1_ + 1; }
  int WhereY() const { return cy_ - win_y1_ + 1; }

  uint8_t Attr() const { return attr_; }
  void SetAttr(uint8_t attr) { attr_ = attr; }
  void SetForeground(int colour);  // 0-15; keeps background and blink
  void SetBackground(int colour);  // 0-7; keeps foreground and blink
  void SetBlink(bool on);

  // Cursor shape as start and end scan lines; a start line with bit 5 set
  // switches the cursor off.
  void SetCursorShape(int start, int end);
  bool CursorVisible() const { return (cursor_start_ & 0x20) == 0; }
  int CursorStart() const { return cursor_start_; }
  int CursorEnd() const { return cursor_end_; }

  // Restricts output to a rectangle (screen columns and rows from 1); the
  // cursor goes to its top left. Window(1, 1, 80, 25) is the whole screen.
  void Window(int x1, int y1, int x2, int y2);

  // The 4000 bytes of the text screen: character then attribute, row by row.
  ScreenImage SaveScreen() const;
  void RestoreScreen(const ScreenImage& image);

  // --- Reading the model (absolute screen columns and rows from 1).
  const Cell& At(int col, int row) const { return cells_[row - 1][col - 1]; }
  std::string RowText(int row) const;  // code page 437, trailing blanks trimmed
  // The last row that holds anything but blanks; 0 when the screen is blank.
  int LastShownRow() const;
  int CursorCol() const { return cx_ + 1; }
  int CursorRow() const { return cy_ + 1; }

  // --- Keyboard. ReadKey waits for one key: a code-page-437 byte, or 0
  // followed (on the next call) by a scan code for an extended key.
  int ReadKey();
  bool KeyPressed();
  // Whether the last key ReadKey returned was the 0 of an extended key whose
  // scan code has not been read yet.
  bool ScanCodePending() const { return scan_code_pending_; }

  // Told when ReadKey starts and ends waiting for a key (a run that leaves
  // its run lock while the sysop is away, host/run_lock.h); none by default.
  class KeyWaits {
   public:
    virtual void Starts() = 0;
    virtual void Ends() = 0;  // may end the program (a ProgramExit)

   protected:
    ~KeyWaits() = default;
  };
  void TellKeyWaits(KeyWaits* to) { key_waits_ = to; }
  // ReadKey for a loop that after some keys only reads and shows (a
  // browser's moving keys): the end of the wait (KeyWaits::Ends, which takes
  // the run lock back) is put off until EndKeyWait. The caller calls it
  // before it does anything for the key but read and show; a key that only
  // moves to another record needs none. The scan code after a 0 is read the
  // same way. The next wait, or EndKeyWait, settles what is owed.
  int ReadKeyEndingLater();
  void EndKeyWait();
  // While on, ReadKey too leaves the end of its wait owed: a prompt whose
  // answer only leads to reading (a browser's jump to a record number).
  void PutOffKeyWaitEnds(bool on) { ends_put_off_ = on; }

  // Makes everything written so far visible now. A backend may hold output
  // back while the program works (the terminal does, so that the screen for
  // one key goes out in one write); it is always shown before a key wait, and
  // the host shows it before a pause and before a child program runs.
  void Flush() { FlushOutput(); }

  // Who is on the other side. Watched: a person reads the screen (it is on
  // a terminal), so a pause that lets them read a message takes its time;
  // without one (cron, a BBS event, a pipe) nobody reads it and no pause is
  // taken. KeysTyped: the keys come from a person at a keyboard, so a timed
  // wait may be ended by a key; scripted keys are kept for the questions
  // they answer.
  virtual bool Watched() const { return false; }
  virtual bool KeysTyped() const { return false; }
  // How many rows of the screen are in view at once (1 to 25): a smaller
  // terminal shows the rows around the cursor.
  virtual int ViewRows() const { return kScreenRows; }

  // --- Life cycle.
  virtual void Suspend() {}  // a child program is about to use the terminal
  virtual void Resume() {}   // the child has ended: show the model again
  // The program ends: whatever the screen still holds is made final (the
  // terminal is given back with the last screen left on it).
  virtual void Finish();
  // One line that ends the program (a run-time error and the like), shown
  // after Finish where the sysop or a log can see it.
  virtual void Report(std::string_view line) = 0;

 protected:
  // Keys from the backend, without flushing; see ReadKey.
  virtual int NextKey() = 0;
  virtual bool HasKey() = 0;
  // Whether NextKey has a key without reading or waiting (one it has read
  // already); false when it cannot tell.
  virtual bool KeyHeld() const { return false; }
  // Called after every output operation: the changes since the last call
  // (rows marked dirty, the cursor and its shape) are to be shown, at once
  // or by the next FlushOutput.
  virtual void Present() {}
  // Shows whatever Present has held back. Called before every key wait.
  virtual void FlushOutput() {}
  virtual void Bell() {}
  // A full line of text leaves the screen: it scrolls off the top or the
  // screen is cleared. Code page 437, trailing blanks trimmed; the text lies
  // in a buffer of the console that the next line reuses.
  virtual void LineLeft(std::string_view /*cp437*/) {}

  // Rows changed since the last TakeDirty (bit r = screen row r + 1).
  std::bitset<kScreenRows> TakeDirty();
  bool CursorMoved() const { return cursor_moved_; }
  // Whether the program has shown anything yet: written or cleared something,
  // restored a screen, or waited for a key. Until then a backend may leave
  // the terminal as it found it.
  bool HasShown() const { return shown_; }

  // The model is about to change (a write, a clear, a restore): Present
  // follows once the change is done.
  virtual void Changing() {}

  // Hands every line of the screen not handed on yet, up to the last
  // non-blank row, to LineLeft, before the screen is cleared.
  void EmitScreen();
  // The same while the screen stays: the lines are handed on now (before a
  // child program writes to the same output) and remembered as gone out, so
  // that only lines the program changes afterwards go out again.
  void EmitHeldLines();
  // The first row not handed to LineLeft yet. With LastShownRow and At, it
  // only reads the model, so a signal handler may call it.
  int FirstHeldRow() const { return emitted_rows_ + 1; }

 private:
  void PutGlyph(uint8_t ch);
  void LineFeed();
  void ScrollUp();
  void Touched();
  int RowLength(int row) const;  // up to the last character that is not blank
  void RowLeft(int row);         // hands the row's text to LineLeft

  Cell cells_[kScreenRows][kScreenCols];
  int cx_ = 0, cy_ = 0;  // absolute, from 0
  int win_x1_ = 0, win_y1_ = 0, win_x2_ = kScreenCols - 1, win_y2_ = kScreenRows - 1;
  uint8_t attr_ = 0x07;
  int cursor_start_ = 6, cursor_end_ = 7;
  std::bitset<kScreenRows> dirty_;
  // Rows that may hold a character other than a blank (bit r: screen row
  // r + 1); the others are known blank without looking at their cells.
  static constexpr uint32_t RowBit(int r) { return uint32_t{1} << r; }
  uint32_t inked_ = 0;
  char row_text_[kScreenCols];  // the text RowLeft hands on
  int emitted_rows_ = 0;  // rows 1..n already handed to LineLeft (window scrolling)
  bool cursor_moved_ = true;
  bool shown_ = false;
  bool scan_code_pending_ = false;
  KeyWaits* key_waits_ = nullptr;
  bool end_owed_ = false;  // a wait ended without KeyWaits::Ends (ReadKeyEndingLater)
  bool ends_put_off_ = false;  // PutOffKeyWaitEnds
};

// Console::PutOffKeyWaitEnds for a scope: the keys of a prompt whose
// answer only moves to another record.
class KeyWaitEndsPutOff {
 public:
  explicit KeyWaitEndsPutOff(Console& con) : con_(con) { con_.PutOffKeyWaitEnds(true); }
  ~KeyWaitEndsPutOff() { con_.PutOffKeyWaitEnds(false); }
  KeyWaitEndsPutOff(const KeyWaitEndsPutOff&) = delete;
  KeyWaitEndsPutOff& operator=(const KeyWaitEndsPutOff&) = delete;

 private:
  Console& con_;
};

}  // namespace zep
