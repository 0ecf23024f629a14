#include "console.h"

#include <algorithm>

namespace zep {

// With all rows dirty, the first TakeDirty reports the whole screen.
Console::Console() { dirty_.set(); }
Console::~Console() = default;

void Console::Touched() {
  cursor_moved_ = true;
  Present();
  cursor_moved_ = false;
}

void Console::PutGlyph(uint8_t ch) {
  // The count covers an unbroken run from the top: with 3 rows out, a change in row index 1 cuts
  // it to 1, and the unchanged row index 2 goes out again too.
  if (cy_ < emitted_rows_) emitted_rows_ = cy_;  // a changed row goes out again
  cells_[cy_][cx_] = Cell{ch, attr_};
  // Once per character: plain bit operations, no test of the glyph or the
  // row (a blank glyph marks its row too, which only costs a look).
  dirty_[static_cast<size_t>(cy_)] = true;
  inked_ |= RowBit(cy_);
  if (cx_ < win_x2_) {
    ++cx_;
  } else {
    // The wrap comes as soon as the last column is filled, so a glyph in the window's last cell
    // scrolls at once.
    cx_ = win_x1_;
    LineFeed();
  }
}

void Console::LineFeed() {
  if (cy_ < win_y2_) {
    ++cy_;
  } else {
    ScrollUp();
  }
}

void Console::ScrollUp() {
  const bool whole_width = win_x1_ == 0 && win_x2_ == kScreenCols - 1;
  if (whole_width && win_y1_ == 0) {
    if (emitted_rows_ > 0) {
      --emitted_rows_;  // the top row has been handed on already
    } else {
      RowLeft(1);
    }
  } else if (whole_width) {
    // A window below a fixed head scrolls: the head goes out first (once),
    // then each line that leaves the window, so the record keeps its order.
    for (; emitted_rows_ < win_y1_; ++emitted_rows_) RowLeft(emitted_rows_ + 1);
    RowLeft(win_y1_ + 1);
  }
  for (int r = win_y1_; r < win_y2_; ++r) {
    // Going downwards, each row is read before the next step overwrites it.
    std::copy(&cells_[r + 1][win_x1_], &cells_[r + 1][win_x2_ + 1], &cells_[r][win_x1_]);
    dirty_.set(static_cast<size_t>(r));
    // A narrower window leaves the rest of the row as it was.
    const bool below = (inked_ & RowBit(r + 1)) != 0;
    // At full width the row takes over exactly the mark of the row below; a narrower window may
    // only add a mark, as text beside it can remain.
    if (whole_width) inked_ &= ~RowBit(r);
    if (below) inked_ |= RowBit(r);
  }
  std::fill(&cells_[win_y2_][win_x1_], &cells_[win_y2_][win_x2_ + 1], Cell{' ', attr_});
  dirty_.set(static_cast<size_t>(win_y2_));
  if (whole_width) inked_ &= ~RowBit(win_y2_);
}

void Console::Write(std::string_view text) {
  Changing();
  if (!text.empty()) shown_ = true;
  for (char c : text) {
    auto ch = static_cast<uint8_t>(c);
    switch (ch) {
      case '\r':
        cx_ = win_x1_;
        break;
      case '\n':
        LineFeed();
        break;
      case '\b':
        // Backspace only moves the cursor; the glyph stays until something overwrites it.
        if (cx_ > win_x1_) --cx_;
        break;
      case 7:
        Bell();
        break;
      default:
        PutGlyph(ch);
    }
  }
  Touched();
}

void Console::WriteLn(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void Console::ClrScr() {
  const bool whole = win_x1_ == 0 && win_y1_ == 0 && win_x2_ == kScreenCols - 1 &&
                     win_y2_ == kScreenRows - 1;
  Changing();
  // This must come before the fill, while the cells and inked_ still describe the old text.
  if (whole) EmitScreen();
  shown_ = true;
  const bool whole_width = win_x1_ == 0 && win_x2_ == kScreenCols - 1;
  for (int r = win_y1_; r <= win_y2_; ++r) {
    std::fill(&cells_[r][win_x1_], &cells_[r][win_x2_ + 1], Cell{' ', attr_});
    dirty_.set(static_cast<size_t>(r));
    if (whole_width) inked_ &= ~RowBit(r);
  }
  cx_ = win_x1_;
  cy_ = win_y1_;
  Touched();
}

void Console::ClrEol() {
  Changing();
  shown_ = true;
  std::fill(&cells_[cy_][cx_], &cells_[cy_][win_x2_ + 1], Cell{' ', attr_});
  dirty_.set(static_cast<size_t>(cy_));
  if (cx_ == 0 && win_x2_ == kScreenCols - 1) inked_ &= ~RowBit(cy_);
  Touched();
}

void Console::GotoXY(int col, int row) {
  // As in the CRT unit, a position outside the window is ignored. Checked
  // against the window's size before anything is added, so no column or row
  // can overflow.
  if (col < 1 || row < 1 || col > win_x2_ - win_x1_ + 1 || row > win_y2_ - win_y1_ + 1) return;
  cx_ = win_x1_ + col - 1;
  cy_ = win_y1_ + row - 1;
  Touched();
}

void Console::SetForeground(int colour) {
  attr_ = static_cast<uint8_t>((attr_ & 0xF0) | (colour & 0x0F));
}

void Console::SetBackground(int colour) {
  // Mask 0x8F keeps blink and foreground: 0x1E with colour 4 becomes 0x0E | 0x40 = 0x4E.
  attr_ = static_cast<uint8_t>((attr_ & 0x8F) | ((colour & 0x07) << 4));
}

void Console::SetBlink(bool on) {
  attr_ = static_cast<uint8_t>(on ? (attr_ | 0x80) : (attr_ & 0x7F));
}

void Console::SetCursorShape(int start, int end) {
  cursor_start_ = start;
  cursor_end_ = end;
  Touched();
}

void Console::Window(int x1, int y1, int x2, int y2) {
  // A rectangle that does not fit is ignored, leaving window and cursor as they were.
  if (x1 < 1 || y1 < 1 || x2 > kScreenCols || y2 > kScreenRows || x1 > x2 || y1 > y2) return;
  // Edges are stored from 0 and inclusive: Window(5, 2, 10, 3) gives columns 4 to 9 and rows 1 to
  // 2.
  win_x1_ = x1 - 1;
  win_y1_ = y1 - 1;
  win_x2_ = x2 - 1;
  win_y2_ = y2 - 1;
  cx_ = win_x1_;
  cy_ = win_y1_;
  Touched();
}

ScreenImage Console::SaveScreen() const {
  ScreenImage image{};
  size_t i = 0;
  for (const auto& row : cells_) {
    for (const Cell& c : row) {
      image[i++] = c.ch;
      image[i++] = c.attr;
    }
  }
  return image;
}

void Console::RestoreScreen(const ScreenImage& image) {
  Changing();
  // A row handed on already whose text the image changes goes out again.
  for (int r = 0; r < emitted_rows_; ++r) {
    const uint8_t* saved = &image[static_cast<size_t>(r) * kScreenCols * 2];
    bool same = true;
    for (int c = 0; c < kScreenCols && same; ++c) {
      // Character 0 looks like a blank, so a swap between the two, or a change of attribute alone,
      // does not send the row out again.
      auto shown = [](uint8_t ch) { return ch == 0 ? uint8_t{' '} : ch; };
      same = shown(cells_[r][c].ch) == shown(saved[c * 2]);
    }
    if (!same) {
      emitted_rows_ = r;
      break;
    }
  }
  size_t i = 0;
  for (auto& row : cells_) {
    for (Cell& c : row) {
      c.ch = image[i++];
      c.attr = image[i++];
    }
  }
  dirty_.set();
  // Sets the low 25 bits. The image may have text in any row, so each is marked and RowLength
  // looks at the cells.
  inked_ = RowBit(kScreenRows) - 1;
  shown_ = true;
  Touched();
}

int Console::RowLength(int row) const {
  // A clear bit proves the row blank; a set bit only means the cells must be scanned.
  if ((inked_ & RowBit(row - 1)) == 0) return 0;
  const Cell* cells = cells_[row - 1];
  int end = kScreenCols;
  while (end > 0 && (cells[end - 1].ch == ' ' || cells[end - 1].ch == 0)) --end;
  return end;
}

std::string Console::RowText(int row) const {
  const Cell* cells = cells_[row - 1];
  std::string text(static_cast<size_t>(RowLength(row)), ' ');
  for (size_t i = 0; i < text.size(); ++i) {
    if (cells[i].ch != 0) text[i] = static_cast<char>(cells[i].ch);
  }
  return text;
}

void Console::RowLeft(int row) {
  const Cell* cells = cells_[row - 1];
  const int n = RowLength(row);
  for (int i = 0; i < n; ++i) row_text_[i] = cells[i].ch == 0 ? ' ' : static_cast<char>(cells[i].ch);
  LineLeft(std::string_view(row_text_, static_cast<size_t>(n)));
}

int Console::LastShownRow() const {
  int last = kScreenRows;
  while (last > 0 && RowLength(last) == 0) --last;
  return last;
}

void Console::EmitScreen() {
  const int last = LastShownRow();
  for (int r = emitted_rows_ + 1; r <= last; ++r) RowLeft(r);
  // Counting starts afresh, since the rows are about to be cleared or the program is ending.
  emitted_rows_ = 0;
}

void Console::EmitHeldLines() {
  const int last = LastShownRow();
  for (int r = emitted_rows_ + 1; r <= last; ++r) RowLeft(r);
  // The maximum keeps the count from falling: with 5 rows out and row 3 the last with text, it
  // stays 5.
  emitted_rows_ = std::max(emitted_rows_, last);
}

int Console::ReadKey() {
  const int key = ReadKeyEndingLater();
  if (!ends_put_off_) EndKeyWait();
  return key;
}

int Console::ReadKeyEndingLater() {
  shown_ = true;
  Present();
  FlushOutput();
  // A key the backend holds already (the scan code after the 0 of an
  // extended key) is no wait: the run goes on working without a word.
  const bool waits = key_waits_ != nullptr && !KeyHeld();
  if (waits) {
    // A wait owed its end still has the lock left: it starts from there.
    end_owed_ = false;
    key_waits_->Starts();
  }
  int key = NextKey();
  end_owed_ = end_owed_ || waits;
  scan_code_pending_ = key == 0 && !scan_code_pending_;
  return key;
}

void Console::EndKeyWait() {
  if (!end_owed_) return;
  end_owed_ = false;
  if (key_waits_ != nullptr) key_waits_->Ends();
}

bool Console::KeyPressed() {
  shown_ = true;
  Present();
  FlushOutput();
  return HasKey();
}

std::bitset<kScreenRows> Console::TakeDirty() {
  auto d = dirty_;
  // Resetting here means a row is reported again only after another change.
  dirty_.reset();
  return d;
}

void Console::Finish() { EmitScreen(); }

}  // namespace zep
