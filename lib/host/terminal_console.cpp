#include "terminal_console.h"

// clang-format off
#include <curses.h>
#include <term.h>
// clang-format on
#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cwchar>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "cp437.h"
#include "exit.h"
#include "key_table.h"
#include "plain_console.h"
#include "signals.h"

// term.h defines these as macros over the terminal description.
#undef lines
#undef columns

namespace zep {
namespace {

TerminalConsole* g_active = nullptr;

// Called by the termination handler (host/signals.h) before the process
// ends by a signal.
void RestoreActiveTerminal() {
  if (g_active != nullptr) g_active->RestoreTerminal();
}

// Ctrl+Z: the shell gets its terminal while the program is stopped, and the
// screen comes back when it goes on, as for a child program.
struct sigaction g_old_stop;
// While a child program has the terminal, it stays the child's after the
// stop as well: the screen comes back when the child ends.
void OnStop(int) {
  const bool held = g_active != nullptr && g_active->HoldsTerminal();
  if (held) g_active->Suspend();
  std::raise(SIGSTOP);
  if (held) g_active->Resume();
}

// A resize: ncurses notes it for its next key read; we note it too, so that
// output that goes on without a key wait (a long pass) follows it at once.
struct sigaction g_old_winch;
volatile sig_atomic_t g_resized = 0;
void OnWinch(int sig) {
  g_resized = 1;
  if ((g_old_winch.sa_flags & SA_SIGINFO) == 0 && g_old_winch.sa_handler != SIG_DFL &&
      g_old_winch.sa_handler != SIG_IGN && g_old_winch.sa_handler != nullptr)
    g_old_winch.sa_handler(sig);
}

// Writes a terminfo string straight to standard output, in order with what
// ncurses has already flushed.
std::string g_cap_out;
int CapOut(int c) {
  g_cap_out += static_cast<char>(c);
  return c;
}
void WriteCap(const char* cap) {
  if (cap == nullptr || cap == reinterpret_cast<const char*>(-1)) return;
  g_cap_out.clear();
  tputs(cap, 1, CapOut);
  const char* p = g_cap_out.data();
  size_t left = g_cap_out.size();
  while (left > 0) {
    ssize_t n = write(STDOUT_FILENO, p, left);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
}
void WriteNamedCap(const char* name) { WriteCap(tigetstr(name)); }
bool HasCap(const char* cap) { return cap != nullptr && cap != reinterpret_cast<const char*>(-1); }
// A terminfo string as the bytes tputs makes of it (padding included).
std::string CapBytes(const char* cap) {
  if (!HasCap(cap)) return {};
  g_cap_out.clear();
  tputs(cap, 1, CapOut);
  return g_cap_out;
}
bool WriteAll(const std::string& bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = write(STDOUT_FILENO, p, left);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// Whatever the terminal gets next (the shell's prompt, a child's output)
// starts in its own default colours: every attribute off, the default pair.
void ResetAttributes() {
  WriteNamedCap("sgr0");
  WriteNamedCap("op");
}

// Leaves the alternate screen that ncurses entered. The terminal then puts
// the cursor back where it was before the alternate screen, while ncurses
// still believes it where its last output left it: move it there, or the
// next update starts drawing at the wrong place.
void LeaveAlternateScreen() {
  WriteNamedCap("rmcup");
  int y = 0, x = 0;
  getyx(curscr, y, x);
  WriteCap(tiparm(tigetstr("cup"), y, x));
}

// The terminal speaks the character set of the locale the environment names
// (LANG=C: ASCII); one that names no locale installed here gives C.
void UseTerminalLocale() {
  if (std::setlocale(LC_CTYPE, "") == nullptr) std::setlocale(LC_CTYPE, "C");
}

// Whether the locale's character set has the code point (as one character
// the terminal can be sent).
bool LocaleHas(char32_t cp) {
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return true;
  char buf[MB_LEN_MAX];
  std::mbstate_t state{};
  return std::wcrtomb(buf, static_cast<wchar_t>(cp), &state) != static_cast<size_t>(-1);
}

bool CanDrawScreen() {
  int err = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &err) != OK) return false;
  char* cup = tigetstr("cup");
  bool ok = cup != nullptr && cup != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  return ok;
}

// For the flush deadline of Present, asked after every output operation: the
// coarse clock (a few ms fine, far finer than kFlushAfterMs) costs no
// hardware clock read.
int64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// DOS colour numbers to curses colours (DOS: blue 1, red 4; curses: red 1, blue 4).
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

}  // namespace

std::unique_ptr<TerminalConsole> TerminalConsole::Open() {
  if (!isatty(STDOUT_FILENO)) return nullptr;
  UseTerminalLocale();
  if (!CanDrawScreen()) return nullptr;
  // The terminal is taken over only when the program first shows something
  // or waits for a key (Present, NextKey): a program that ends quietly leaves
  // the sysop's screen as it was.
  std::unique_ptr<TerminalConsole> con(new TerminalConsole);
  con->glyphs_ = ScreenGlyphs(LocaleHas);
  return con;
}

TerminalConsole::TerminalConsole() {
  key_tty_ = isatty(STDIN_FILENO) != 0;
  if (!key_tty_) byte_keys_ = std::make_unique<ByteKeys>(STDIN_FILENO);
}

bool TerminalConsole::EnsureStarted() {
  if (!started_) {
    started_ = true;
    broken_ = !Start();
  }
  return !broken_;
}

bool TerminalConsole::Start() {
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) return false;
  set_term(screen);
  active_ = true;
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  set_escdelay(25);
  typeahead(-1);  // never hold output back for keys already typed
  colour_ = has_colors();
  if (colour_) {
    start_color();
    colours16_ = COLORS >= 16;
    const int fgs = colours16_ ? 16 : 8;
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < fgs; ++fg) {
        int pair = 1 + bg * fgs + fg;
        if (pair >= COLOR_PAIRS) continue;
        short c = static_cast<short>(kCursesColour[fg & 7] + ((fg & 8) != 0 ? 8 : 0));
        init_pair(static_cast<short>(pair), c, kCursesColour[bg]);
      }
    }
  }
  PrepareDirect();
  // ncurses enters the alternate screen on its first refresh; leave it at
  // once, so the screen is drawn where it stays after the program ends, and
  // have the next refresh clear and draw everything there. Until it has
  // once come back from endwin, ncurses sends a refresh in pieces, a write
  // at every cursor move; after that a refresh goes out in one write.
  //
  // Flow control off: Ctrl+S and Ctrl+Q reach the program as keys (Ctrl+S is
  // the line editor's cursor left). ncurses keeps these modes as the
  // program's and gives the terminal its own back (with flow control as it
  // was) whenever it is handed back: at the end, for a child, while stopped.
  termios modes{};
  if (tcgetattr(STDOUT_FILENO, &modes) == 0) {
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON);
    tcsetattr(STDOUT_FILENO, TCSADRAIN, &modes);
  }
  refresh();
  def_prog_mode();
  endwin();
  refresh();
  LeaveAlternateScreen();
  clearok(curscr, TRUE);
  FollowCursor();

  g_active = this;
  SetConsoleEnd(RestoreActiveTerminal);
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = OnStop;
  sigaction(SIGTSTP, &sa, &g_old_stop);
  struct sigaction winch {};
  sigemptyset(&winch.sa_mask);
  winch.sa_handler = OnWinch;
  // As ncurses's own: no SA_RESTART, so that a key wait comes back and
  // shows the new size at once.
  winch.sa_flags = 0;
  sigaction(SIGWINCH, &winch, &g_old_winch);
  return true;
}

TerminalConsole::~TerminalConsole() { Finish(); }

// The terminal's size now: what the kernel says (a resize not followed yet
// included), else the size ncurses last followed.
void TerminalConsole::SizeNow(int* rows, int* cols) const {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    *rows = size.ws_row;
    *cols = size.ws_col;
    return;
  }
  *rows = LINES;
  *cols = COLS;
}

int TerminalConsole::ViewRows() const { return active_ ? std::max(1, std::min(LINES, kScreenRows)) : kScreenRows; }

bool TerminalConsole::FollowCursor() {
  const int rows = std::max(1, std::min(LINES, kScreenRows));
  const int cols = std::max(1, std::min(COLS, kScreenCols));
  const int row = CursorRow() - 1, col = CursorCol() - 1;
  const int top = row < rows ? 0 : row - rows + 1;
  const int left = col < cols ? 0 : col - cols + 1;
  if (top == top_ && left == left_) return false;
  top_ = top;
  left_ = left;
  return true;
}

// Model row `row` (from 0) at terminal row row - top_, from column left_ on:
// the cells from the first to the last that differ from what the row was
// last drawn with (all of them when `whole`). Returns whether any were.
bool TerminalConsole::DrawRow(int row, bool whole) {
  const int cols = std::min(COLS, kScreenCols - left_);
  const int at = row - top_;
  if (at < 0 || at >= LINES || cols <= 0) return false;
  const Cell* model = &At(left_ + 1, row + 1);
  Cell* drawn = drawn_[row];
  int first = 0, end = cols;
  if (!whole) {
    while (first < cols && model[first] == drawn[first]) ++first;
    if (first == cols) return false;
    while (model[end - 1] == drawn[end - 1]) --end;
  }
  cchar_t cells[kScreenCols];
  for (int c = first; c < end; ++c) {
    const Cell& cell = model[c];
    drawn[c] = cell;
    const int fg = AttrForeground(cell.attr);
    const int bg = AttrBackground(cell.attr);
    attr_t attrs = AttrBlink(cell.attr) ? A_BLINK : A_NORMAL;
    short pair = 0;
    if (colour_) {
      int p = colours16_ ? 1 + bg * 16 + fg : 1 + bg * 8 + (fg & 7);
      if (p < COLOR_PAIRS) pair = static_cast<short>(p);
      if (!colours16_ && (fg & 8) != 0) attrs |= A_BOLD;
    } else {
      if ((fg & 8) != 0) attrs |= A_BOLD;
      if (bg != 0) attrs |= A_REVERSE;
    }
    wchar_t glyph[2] = {static_cast<wchar_t>(glyphs_[cell.ch]), L'\0'};
    setcchar(&cells[c - first], glyph, attrs, pair, nullptr);
  }
  mvadd_wchnstr(at, first, cells, end - first);
  return true;
}

void TerminalConsole::DrawAll() {
  for (int r = 0; r < kScreenRows; ++r) DrawRow(r, true);
  TakeDirty();
  drawn_once_ = true;
}

// The bytes that draw each code-page-437 byte and set each attribute, made
// once: the same glyphs, colours and attributes that ncurses sends for
// DrawRow's cells. Without a cursor address or the colour strings the
// changes go through ncurses.
void TerminalConsole::PrepareDirect() {
  const char* cup = tigetstr("cup");
  const char* sgr0 = tigetstr("sgr0");
  const char* setaf = tigetstr("setaf");
  const char* setab = tigetstr("setab");
  direct_ = HasCap(cup) && HasCap(sgr0) && (!colour_ || (HasCap(setaf) && HasCap(setab)));
  // A terminal that moves on (or scrolls) at once after its last column
  // gets its bottom right cell from ncurses, which knows how to fill it.
  last_cell_safe_ = !tigetflag("am") || tigetflag("xenl") > 0;
  if (!direct_) return;
  for (int b = 0; b < 256; ++b) glyph_bytes_[b] = InTerminalCharset(std::string(1, static_cast<char>(b)));
  const std::string normal = CapBytes(sgr0), bold = CapBytes(tigetstr("bold")),
                    blink = CapBytes(tigetstr("blink")), reverse = CapBytes(tigetstr("rev")),
                    orig = CapBytes(tigetstr("op"));
  reset_bytes_ = normal + orig;
  for (int a = 0; a < 256; ++a) {
    const int fg = AttrForeground(static_cast<uint8_t>(a)), bg = AttrBackground(static_cast<uint8_t>(a));
    std::string& out = attr_bytes_[a];
    out = normal;
    if (colour_) {
      const int pair = colours16_ ? 1 + bg * 16 + fg : 1 + bg * 8 + (fg & 7);
      if (!colours16_ && (fg & 8) != 0) out += bold;
      if (pair < COLOR_PAIRS) {
        const int c = kCursesColour[fg & 7] + (colours16_ && (fg & 8) != 0 ? 8 : 0);
        out += CapBytes(tiparm(setaf, c));
        out += CapBytes(tiparm(setab, static_cast<int>(kCursesColour[bg])));
      } else {
        out += orig;
      }
    } else {
      if ((fg & 8) != 0) out += bold;
      if (bg != 0) out += reverse;
    }
    if (AttrBlink(static_cast<uint8_t>(a))) out += blink;
  }
}

// The changed cells of the dirty rows straight to the terminal, in one
// write with the cursor's place: ncurses's picture of the screen is then
// out of date until the next time it draws everything (SyncCurses). False
// when these changes need ncurses (the bottom right cell of a terminal that
// moves on after it): nothing was sent.
bool TerminalConsole::FlushDirect(std::bitset<kScreenRows> dirty) {
  const int cols = std::min(COLS, kScreenCols - left_);
  struct Span {
    int row, first, end;
  } spans[kScreenRows];
  int n = 0;
  for (int row = 0; row < kScreenRows && cols > 0; ++row) {
    const int at = row - top_;
    if (!dirty.test(static_cast<size_t>(row)) || at < 0 || at >= LINES) continue;
    const Cell* model = &At(left_ + 1, row + 1);
    const Cell* drawn = drawn_[row];
    int first = 0, end = cols;
    while (first < cols && model[first] == drawn[first]) ++first;
    if (first == cols) continue;
    while (model[end - 1] == drawn[end - 1]) --end;
    if (!last_cell_safe_ && at == LINES - 1 && end == COLS) return false;
    spans[n++] = {row, first, end};
  }
  const int crow = CursorRow() - 1 - top_, ccol = CursorCol() - 1 - left_;
  const bool inside = crow >= 0 && ccol >= 0 && crow < LINES && ccol < COLS;
  const int want = CursorVisible() && inside ? 1 : 0;
  if (want != cursor_shown_) {
    curs_set(want);
    cursor_shown_ = want;
  }
  const bool moved = inside && (crow != cursor_row_ || ccol != cursor_col_);
  if (n == 0 && !moved) return true;
  std::string& out = direct_out_;
  out.clear();
  int attr = -1;
  for (int i = 0; i < n; ++i) {
    const Span& sp = spans[i];
    out += CupBytes(sp.row - top_, sp.first);
    const Cell* model = &At(left_ + 1, sp.row + 1);
    Cell* drawn = drawn_[sp.row];
    for (int c = sp.first; c < sp.end; ++c) {
      const Cell cell = model[c];
      drawn[c] = cell;
      if (cell.attr != attr) {
        attr = cell.attr;
        out += attr_bytes_[cell.attr];
      }
      out += glyph_bytes_[cell.ch];
    }
  }
  // The terminal's attributes back to normal, as ncurses leaves them after
  // its updates and believes them to be.
  if (attr >= 0) out += reset_bytes_;
  if (inside && (n > 0 || moved)) {
    out += CupBytes(crow, ccol);
    cursor_row_ = crow;
    cursor_col_ = ccol;
  }
  curses_stale_ = true;
  WriteAll(out);
  return true;
}

// The bytes that put the cursor at row, col of the terminal (from 0, inside
// the 80 x 25 shown), made the first time they are needed.
const std::string& TerminalConsole::CupBytes(int row, int col) {
  std::string& bytes = cup_bytes_[row][col];
  if (bytes.empty()) bytes = CapBytes(tiparm(tigetstr("cup"), row, col));
  return bytes;
}

// Before ncurses draws again after FlushDirect: it gets the whole model and
// forgets what it believed the terminal shows, so it sends all of it.
bool TerminalConsole::SyncCurses() {
  if (!curses_stale_) return false;
  curses_stale_ = false;
  clearok(curscr, TRUE);
  DrawAll();
  return true;
}

bool TerminalConsole::PlaceCursor() {
  const int row = CursorRow() - 1 - top_, col = CursorCol() - 1 - left_;
  const bool inside = row >= 0 && col >= 0 && row < LINES && col < COLS;
  const int want = CursorVisible() && inside ? 1 : 0;
  bool moved = false;
  if (want != cursor_shown_) {
    curs_set(want);
    cursor_shown_ = want;
    moved = true;
  }
  if (inside) {
    moved = moved || row != cursor_row_ || col != cursor_col_;
    move(row, col);
    cursor_row_ = row;
    cursor_col_ = col;
  }
  return moved;
}

void TerminalConsole::Present() {
  if (!started_ && (!HasShown() || !EnsureStarted())) return;
  if (!active_) return;
  const int64_t now = MonotonicMs();
  if (!owed_) {
    owed_ = true;
    owed_since_ = now;
  } else if (now - owed_since_ >= kFlushAfterMs) {
    FlushOutput();
  }
}

void TerminalConsole::FlushOutput() {
  if (!active_ || !owed_) return;
  owed_ = false;
  bool resized = false;
  if (g_resized != 0) {
    g_resized = 0;
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
      resizeterm(size.ws_row, size.ws_col);
      FollowCursor();
      erase();
      clearok(curscr, TRUE);
      curses_stale_ = false;
      DrawAll();
      resized = true;
    }
  }
  bool changed = resized;
  if (FollowCursor() || !drawn_once_) {
    SyncCurses();
    DrawAll();
    changed = true;
  } else {
    auto dirty = TakeDirty();
    if (direct_ && !resized && FlushDirect(dirty)) {
      if (bell_owed_) {
        bell_owed_ = false;
        beep();
      }
      return;
    }
    if (SyncCurses()) changed = true;
    for (int r = 0; r < kScreenRows; ++r) {
      if (dirty.test(static_cast<size_t>(r)) && DrawRow(r, false)) changed = true;
    }
  }
  // Nothing drawn and the cursor where it was: the terminal has it all.
  if (PlaceCursor() || changed) refresh();
  if (bell_owed_) {
    bell_owed_ = false;
    beep();
  }
}

void TerminalConsole::Bell() {
  if (!active_) return;
  // Rung when the text written before it is shown, in the same order.
  bell_owed_ = true;
  if (!owed_) {
    owed_ = true;
    owed_since_ = MonotonicMs();
  }
}

void TerminalConsole::Fetch(bool wait) {
  timeout(wait ? -1 : 0);
  for (;;) {
    wint_t key = 0;
    int rc = get_wch(&key);
    if (rc == ERR) {
      if (!wait) return;
      if (errno == EINTR) continue;
      throw ProgramExit{kExitInputEnded,
                        "Input ended: the program waited for a key and the terminal has gone"};
    }
    if (rc == KEY_CODE_YES && key == static_cast<wint_t>(KEY_RESIZE)) {
      FollowCursor();
      erase();
      clearok(curscr, TRUE);
      curses_stale_ = false;
      DrawAll();
      PlaceCursor();
      refresh();
      owed_ = false;
      if (!wait) return;
      continue;
    }
    size_t before = pending_.size();
    for (int k : DosKeysFor(rc == KEY_CODE_YES, static_cast<uint32_t>(key))) pending_.push_back(k);
    if (pending_.size() > before || !wait) return;
  }
}

int TerminalConsole::NextKey() {
  EnsureStarted();
  if (pending_.empty()) {
    if (byte_keys_) return byte_keys_->Next();
    if (!active_) return ReadKeyByte(STDIN_FILENO);
    Fetch(true);
  }
  int key = pending_.front();
  pending_.pop_front();
  return key;
}

bool TerminalConsole::HasKey() {
  EnsureStarted();
  if (!pending_.empty()) return true;
  if (byte_keys_) return byte_keys_->Waiting();
  if (!active_) return KeyByteWaiting(STDIN_FILENO);
  Fetch(false);
  return !pending_.empty();
}

bool TerminalConsole::KeyHeld() const {
  if (!pending_.empty()) return true;
  return byte_keys_ != nullptr && byte_keys_->Held();
}

// The row (from 0) where the shell goes on: below the last text, or below
// the cursor when that is further down.
int TerminalConsole::PromptRow() const {
  const int last = LastShownRow();
  int below_cursor = CursorCol() == 1 ? CursorRow() - 1 : CursorRow();
  return std::max(last, below_cursor);
}

void TerminalConsole::RestoreTerminal() {
  if (!active_) return;
  active_ = false;
  const int row = PromptRow() - top_;
  const int bottom = std::min(LINES, kScreenRows - top_ + 1) - 1;
  if (curses_stale_) {
    // ncurses no longer knows where the cursor is: place it ourselves.
    WriteCap(tiparm(tigetstr("cup"), std::min(row, bottom), 0));
  } else {
    move(std::min(row, bottom), 0);
    refresh();
  }
  // endwin leaves the alternate screen: enter it first, so that leaving it
  // brings back this screen with the cursor where it was saved.
  WriteNamedCap("smcup");
  endwin();
  WriteCap(tiparm(tigetstr("cup"), std::min(row, bottom), 0));
  ResetAttributes();
  if (row > bottom) WriteCap("\r\n");
  // The rows below the last text were drawn as the program's blank cells;
  // they go back to the terminal's own colours for the shell.
  WriteNamedCap("ed");
}

void TerminalConsole::Finish() {
  if (finished_) return;
  if (broken_) Console::Finish();  // the screen could not be drawn: plain lines
  if (active_) {
    Present();
    FlushOutput();
  }
  const bool was_active = active_;
  RestoreTerminal();
  finished_ = true;
  int rows = 0, cols = 0;
  if (was_active) SizeNow(&rows, &cols);
  if (was_active && (rows < kScreenRows || cols < kScreenCols)) {
    // The size the terminal ends with (a smaller one before a resize back
    // to a large enough size needs no word). One line that fits an
    // 80-column terminal without wrapping.
    const std::string line = "Terminal " + std::to_string(cols) + " x " + std::to_string(rows) +
                             ", smaller than 80 x 25: the part around the cursor was shown.\n";
    std::fflush(stdout);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
  if (g_active == this) {
    SetConsoleEnd(nullptr);
    sigaction(SIGTSTP, &g_old_stop, nullptr);
    sigaction(SIGWINCH, &g_old_winch, nullptr);
    g_active = nullptr;
  }
}

void TerminalConsole::Suspend() {
  if (!active_) return;
  Present();
  FlushOutput();
  def_prog_mode();
  WriteNamedCap("smcup");
  endwin();
  WriteCap(tiparm(tigetstr("cup"), std::clamp(CursorRow() - 1 - top_, 0, LINES - 1),
                  std::clamp(CursorCol() - 1 - left_, 0, COLS - 1)));
  ResetAttributes();
  active_ = false;
}

void TerminalConsole::Resume() {
  if (active_ || finished_ || !started_ || broken_) return;
  active_ = true;
  refresh();  // back into curses mode (ncurses enters the alternate screen)
  LeaveAlternateScreen();
  FollowCursor();  // the terminal may have been resized meanwhile
  erase();
  clearok(curscr, TRUE);
  curses_stale_ = false;
  cursor_shown_ = -1;
  DrawAll();
  PlaceCursor();
  refresh();
  owed_ = false;
}

std::string TerminalConsole::InTerminalCharset(std::string_view cp437) const {
  std::string out;
  char buf[MB_LEN_MAX];
  std::mbstate_t state{};
  for (char c : cp437) {
    const size_t n = std::wcrtomb(buf, static_cast<wchar_t>(glyphs_[static_cast<uint8_t>(c)]), &state);
    if (n != static_cast<size_t>(-1)) out.append(buf, n);
  }
  return out;
}

void TerminalConsole::LineLeft(std::string_view line) {
  if (!broken_) return;
  std::string text = InTerminalCharset(line);
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void TerminalConsole::Report(std::string_view line) {
  Finish();
  std::string text(line);
  text += '\n';
  std::fflush(stdout);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace zep
