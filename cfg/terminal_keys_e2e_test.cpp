// The built programs as the sysop meets them: in terminals of other sizes
// than 80 x 25, with Ctrl+S typed in a field, stopped with Ctrl+Z, and driven
// by a script through a pipe with the keys a terminal sends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "records/player_record.h"
#include "support/game_dir.h"
#include "support/run_piped.h"
#include "support/tmux_session.h"

namespace zep::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::string Player(int seed, uint8_t active) {
  PlayerRecord r;
  r.SetName("Player " + std::to_string(seed));
  r.SetActive(active);
  return std::string(reinterpret_cast<const char*>(r.data()), PlayerRecord::kSize);
}

// The text without blanks: a line wrapped by a narrow terminal loses the
// blank at its break.
std::string NoBlanks(std::string text) {
  std::erase(text, ' ');
  std::erase(text, '\n');
  return text;
}

// Whether `stty -a` shows the flag on ("ixon") rather than off ("-ixon").
bool FlagOn(const std::string& modes, const std::string& flag) {
  std::istringstream words(modes);
  for (std::string w; words >> w;) {
    if (w == flag) return true;
    if (w == "-" + flag) return false;
  }
  ADD_FAILURE() << flag << " not in " << modes;
  return false;
}

// The hacker-site add (main-menu entry 11, then A) asks for the prize on row
// 25. On a terminal of 24 or 10 rows the rows up to the cursor's are shown,
// so the prompt is on the terminal's last row; Ctrl+S moves left in the
// field (flow control is off while zepcfg runs) and the next character is
// put in there: 5, 0, Ctrl+S, 1 gives 510.
TEST(TerminalSizes, TheHackerSitePrizePromptIsInViewAndCtrlSMovesLeftInItsField) {
  struct Case {
    int cols, rows;
  } cases[] = {{80, 25}, {80, 24}, {40, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + " x " + std::to_string(c.rows));
    TempDir game;
    SetUpGame(game);
    TmuxOptions options;
    options.cwd = game.Path();
    options.cols = c.cols;
    options.rows = c.rows;
    TmuxSession s({BinaryPath("zepcfg")}, options);
    ASSERT_TRUE(s.Started()) << s.Error();
    ASSERT_TRUE(s.WaitForText("Del Old Mail")) << s.Text();
    for (int i = 1; i < 11; ++i) s.SendKeys({"Down"});
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForText("You wish to ?")) << s.Text();
    s.Type("A");
    ASSERT_TRUE(s.WaitForText("Enter The New Target Site:")) << s.Text();
    s.Type("bank");
    s.SendKeys({"Enter"});
    s.Type("a");
    ASSERT_TRUE(s.WaitForText("Enter the Phone Number :")) << s.Text();
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForText("Enter The New Prize for this Site:")) << s.Text();
    EXPECT_EQ(s.Row(c.rows), "Enter The New Prize for this Site:");
    EXPECT_EQ(s.Cursor().row, c.rows);
    EXPECT_EQ(s.Cursor().col, 36);
    EXPECT_FALSE(FlagOn(s.LineModes(), "ixon"));

    s.Type("50");
    s.SendKeys({"C-s"});
    s.Type("1");
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForText("Save this site [Y n] ? :")) << s.Text();
    EXPECT_THAT(s.Text(), HasSubstr("Prize       :510"));
    s.Type("n");
    ASSERT_TRUE(s.WaitForText("You wish to ?")) << s.Text();
    s.SendKeys({"Escape"});
    ASSERT_TRUE(s.WaitForText("Del Old Mail")) << s.Text();
    s.SendKeys({"Escape"});
    ASSERT_TRUE(s.WaitForExit()) << s.Text();
    EXPECT_EQ(s.ExitStatus(), 0);
    // After the end the terminal has flow control again, and a small one
    // was told what the screen needs.
    EXPECT_TRUE(FlagOn(s.LineModes(), "ixon"));
    const std::string notice = "Terminal " + std::to_string(c.cols) + " x " + std::to_string(c.rows) +
                               ", smaller than 80 x 25: the part around the cursor was shown.";
    if (c.cols == 80 && c.rows < 25) {
      // At 80 columns the line stands on one row of its own: it does not wrap.
      bool whole_row = false;
      for (int r = 1; r <= c.rows; ++r) whole_row = whole_row || s.Row(r) == notice;
      EXPECT_TRUE(whole_row) << s.Text();
    } else if (c.rows < 25) {
      EXPECT_THAT(NoBlanks(s.Text()), HasSubstr(NoBlanks(notice)));
    } else {
      EXPECT_THAT(s.Text(), Not(HasSubstr("smaller than 80 x 25")));
    }
  }
}

// A terminal made smaller and larger again while zepcfg waits in its menu:
// the menu follows the new size at once.
// The viewer in a terminal of 24 rows: line 1 stays in view under the
// status line of the rows shown, and PgDn brings line 24 to the top.
TEST(TerminalSizes, TheViewerShowsEveryLineAt80By24) {
  TempDir dir;
  std::string text;
  for (int i = 1; i <= 60; ++i) text += "line " + std::to_string(i) + "\r\n";
  dir.Write("sysop.doc", text);
  TmuxOptions options;
  options.cwd = dir.Path();
  options.cols = 80;
  options.rows = 24;
  TmuxSession s({BinaryPath("viewer"), dir.File("sysop.doc")}, options);
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForText("lines 1-23 of 60")) << s.Text();
  EXPECT_EQ(s.Row(1), "line 1");
  EXPECT_EQ(s.Row(23), "line 23");
  s.SendKeys({"PageDown"});
  ASSERT_TRUE(s.WaitForText("lines 24-46 of 60")) << s.Text();
  EXPECT_EQ(s.Row(1), "line 24");
  s.SendKeys({"Escape"});
  ASSERT_TRUE(s.WaitForExit()) << s.Text();
  EXPECT_EQ(s.ExitStatus(), 0);
}

// A terminal whose locale is not UTF-8 gets the screen in its own character
// set: in LANG=C (ASCII) a double box is + and -, an e acute is e; in a
// UTF-8 locale the glyphs themselves.
TEST(TerminalLocale, WithoutUtf8TheScreenHasPlainStandIns) {
  struct Case {
    const char* locale;
    const char* shown;
  } cases[] = {{"C", "+-+ Caf e #"}, {"C.UTF-8", "\u2554\u2550\u2557 Caf \u00E9 \u2588"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    TempDir dir;
    dir.Write("sysop.doc", "\xC9\xCD\xBB Caf \x82 \xDB\r\n");
    TmuxOptions options;
    options.cwd = dir.Path();
    options.env = {std::string("LANG=") + c.locale};
    TmuxSession s({BinaryPath("viewer"), dir.File("sysop.doc")}, options);
    ASSERT_TRUE(s.Started()) << s.Error();
    ASSERT_TRUE(s.WaitForText("lines 1-1 of 1")) << s.Text();
    EXPECT_EQ(s.Row(1), c.shown);
    s.SendKeys({"Escape"});
    ASSERT_TRUE(s.WaitForExit()) << s.Text();
  }
}

TEST(TerminalSizes, AResizeWhileRunningIsFollowed) {
  TempDir game;
  SetUpGame(game);
  TmuxOptions options;
  options.cwd = game.Path();
  TmuxSession s({BinaryPath("zepcfg")}, options);
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForText("Fix On_Now Stat")) << s.Text();
  const std::string title = "                             ZUZAZOD & IVIVU [1.0] CONFIG+";
  EXPECT_EQ(s.Row(1), title);
  // The menu bar is on row 2 (Config Menu): at 80 x 10 it stays in view.
  s.Tmux({"resize-window", "-t", "e2e", "-x", "80", "-y", "10"});
  ASSERT_TRUE(s.WaitForText("Create New League")) << s.Text();
  EXPECT_EQ(s.Lines().size(), 10u);
  EXPECT_EQ(s.Row(1), title);
  EXPECT_EQ(s.Row(2), " Config Menu");
  s.SendKeys({"Up"});  // to the last entry, on row 18: the rows up to it are shown
  ASSERT_TRUE(s.WaitForText("Setup A Contest")) << s.Text();
  EXPECT_EQ(s.Cursor().row, 10);
  s.Tmux({"resize-window", "-t", "e2e", "-x", "80", "-y", "25"});
  ASSERT_TRUE(s.WaitForText("CONFIG+")) << s.Text();
  EXPECT_EQ(s.Row(1), title);
  s.SendKeys({"Escape"});
  ASSERT_TRUE(s.WaitForExit()) << s.Text();
}

// The closing line tells the size the terminal ends with: none after a small
// terminal was made large enough, the new size after one was made smaller.
TEST(TerminalSizes, TheClosingLineTellsTheSizeAtTheEnd) {
  struct Case {
    int cols, rows;          // at the start
    int end_cols, end_rows;  // after the resize
    const char* line;        // on the screen after the end; nullptr: none
  } cases[] = {
      {80, 20, 100, 30, nullptr},
      {80, 25, 80, 20, "Terminal 80 x 20, smaller than 80 x 25: the part around the cursor was shown."},
      {80, 20, 100, 22, "Terminal 100 x 22, smaller than 80 x 25: the part around the cursor was shown."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows) + " to " + std::to_string(c.end_cols) + "x" +
                 std::to_string(c.end_rows));
    TempDir game;
    SetUpGame(game);
    TmuxOptions options;
    options.cwd = game.Path();
    options.cols = c.cols;
    options.rows = c.rows;
    TmuxSession s({BinaryPath("zepcfg")}, options);
    ASSERT_TRUE(s.Started()) << s.Error();
    ASSERT_TRUE(s.WaitForText("Config Menu")) << s.Text();
    s.Tmux({"resize-window", "-t", "e2e", "-x", std::to_string(c.end_cols), "-y", std::to_string(c.end_rows)});
    s.SendKeys({"Escape"});
    ASSERT_TRUE(s.WaitForExit()) << s.Text();
    if (c.line == nullptr) {
      EXPECT_THAT(s.Text(), Not(HasSubstr("smaller than 80 x 25"))) << s.Text();
    } else {
      bool whole_row = false;
      for (int r = 1; r <= c.end_rows; ++r) whole_row = whole_row || s.Row(r) == c.line;
      EXPECT_TRUE(whole_row) << s.Text();
      EXPECT_THAT(s.Text(), Not(HasSubstr("Terminal " + std::to_string(c.cols) + " x " + std::to_string(c.rows))));
    }
  }
}

// What each cell of the screen looks like, up to the last character of its
// row: the character and its background, and for a character other than a
// blank its foreground, bold and blink. tmux's colour text carries the
// attributes on from row to row: each row is read after the attribute
// changes of the rows above it.
std::vector<std::string> Looks(TmuxSession& s) {
  const std::vector<std::string> plain = s.Lines();
  std::vector<std::string> colour_rows;
  std::istringstream in(s.ColourText());
  for (std::string row; std::getline(in, row);) colour_rows.push_back(row);
  std::vector<std::string> looks;
  std::string carried;  // the attribute changes of the rows above
  for (size_t r = 0; r < plain.size() && r < colour_rows.size(); ++r) {
    std::vector<std::string> chars;  // the row's characters, UTF-8 each
    for (size_t i = 0; i < plain[r].size();) {
      size_t n = 1;
      while (i + n < plain[r].size() && (static_cast<uint8_t>(plain[r][i + n]) & 0xC0) == 0x80) ++n;
      chars.push_back(plain[r].substr(i, n));
      i += n;
    }
    const std::string row = carried + colour_rows[r];
    for (size_t col = 1; col <= chars.size(); ++col) {
      const std::string& ch = chars[col - 1];
      const CellStyle st = StyleAt(row, static_cast<int>(col));
      std::string look = std::to_string(r + 1) + "," + std::to_string(col) + " " + ch + " bg" + std::to_string(st.bg);
      if (ch != " ")
        look += " fg" + std::to_string(st.fg) + (st.bold ? " bold" : "") + (st.blink ? " blink" : "");
      looks.push_back(look);
    }
    for (size_t i = 0; i < colour_rows[r].size(); ++i) {
      if (colour_rows[r][i] != '\x1b') continue;
      const size_t end = colour_rows[r].find('m', i);
      if (end == std::string::npos) break;
      carried += colour_rows[r].substr(i, end + 1 - i);
      i = end;
    }
  }
  return looks;
}

// The cells a key changes (sent on their own) look exactly as the same
// screen drawn whole: the menu after Down, compared with the menu drawn
// anew after a resize to 100 x 30 and back, on a terminal of 256 colours and
// one of 8 (bright as bold), and again after a key that follows the
// redrawn screen.
TEST(TerminalSizes, ChangedCellsLookAsTheWholeScreenDrawnAnew) {
  for (const char* term : {"tmux-256color", "screen", "xterm"}) {
    SCOPED_TRACE(term);
    TempDir game;
    SetUpGame(game);
    TmuxOptions options;
    options.cwd = game.Path();
    options.term = term;
    TmuxSession s({BinaryPath("zepcfg")}, options);
    ASSERT_TRUE(s.Started()) << s.Error();
    ASSERT_TRUE(s.WaitForText("Fix On_Now Stat")) << s.Text();
    auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(400)); };
    auto down_then_redrawn = [&] {
      s.SendKeys({"Down", "Down"});
      settle();
      const std::vector<std::string> keyed = Looks(s);
      const CursorState at = s.Cursor();
      s.Tmux({"resize-window", "-t", "e2e", "-x", "100", "-y", "30"});
      settle();
      s.Tmux({"resize-window", "-t", "e2e", "-x", "80", "-y", "25"});
      settle();
      const std::vector<std::string> redrawn = Looks(s);
      ASSERT_EQ(redrawn.size(), keyed.size()) << s.Text();
      ASSERT_GT(keyed.size(), 400u) << s.Text();  // the menu's rows were read
      std::vector<std::string> differ;  // keyed -> redrawn
      for (size_t i = 0; i < keyed.size(); ++i)
        if (keyed[i] != redrawn[i]) differ.push_back(keyed[i] + " -> " + redrawn[i]);
      EXPECT_THAT(differ, ::testing::IsEmpty());
      EXPECT_EQ(s.Cursor().row, at.row);
      EXPECT_EQ(s.Cursor().col, at.col);
    };
    down_then_redrawn();
    down_then_redrawn();
    s.SendKeys({"Escape"});
    ASSERT_TRUE(s.WaitForExit()) << s.Text();
  }
}

// A resize while a program writes without waiting for a key (zepsmoke's
// work: "Working n" on row 13 for 3 seconds) is followed at once: at 80 x 10
// the rows 4 to 13 are shown, the working line on the last.
TEST(TerminalSizes, AResizeDuringLongWorkIsFollowedAtOnce) {
  TmuxSession s({BinaryPath("zepsmoke"), "work"});
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForText("Working")) << s.Text();
  s.Tmux({"resize-window", "-t", "e2e", "-x", "80", "-y", "10"});
  ASSERT_TRUE(s.WaitForTextGone("Smoke:")) << s.Text();
  EXPECT_FALSE(s.Ended());  // followed while the work lasts
  EXPECT_EQ(s.Row(10).rfind("Working ", 0), 0u) << s.Text();
  ASSERT_TRUE(s.WaitForExit()) << s.Text();
}

// Ctrl+Z: the shell gets the terminal in its own modes (line mode, echo,
// flow control) and writes over the menu; after fg the menu is drawn again
// and the terminal is the program's once more.
TEST(TerminalStop, CtrlZHandsTheTerminalBackAndFgDrawsTheScreenAgain) {
  TempDir game;
  SetUpGame(game);
  TmuxOptions options;
  options.cwd = game.Path();
  options.env = {"PS1=$ ", "HISTFILE=/dev/null"};
  TmuxSession s({"bash", "--norc", "--noprofile", "--noediting", "-i"}, options);
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForText("$")) << s.Text();
  s.Type(BinaryPath("zepcfg"));
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForText("Fix On_Now Stat")) << s.Text();
  std::string modes = s.LineModes();
  EXPECT_FALSE(FlagOn(modes, "icanon"));
  EXPECT_FALSE(FlagOn(modes, "ixon"));

  s.SendKeys({"C-z"});
  ASSERT_TRUE(s.WaitForText("Stopped")) << s.Text();
  modes = s.LineModes();
  EXPECT_TRUE(FlagOn(modes, "icanon")) << modes;
  EXPECT_TRUE(FlagOn(modes, "echo")) << modes;
  EXPECT_TRUE(FlagOn(modes, "ixon")) << modes;

  s.Type("fg");
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForTextGone("Stopped")) << s.Text();
  ASSERT_TRUE(s.WaitForText(" Del Old Mail")) << s.Text();
  EXPECT_EQ(s.Row(1), "                             ZUZAZOD & IVIVU [1.0] CONFIG+");
  EXPECT_EQ(s.Row(3), " Del Old Mail");
  modes = s.LineModes();
  EXPECT_FALSE(FlagOn(modes, "icanon"));
  EXPECT_FALSE(FlagOn(modes, "ixon"));
  s.SendKeys({"Escape"});
  ASSERT_TRUE(s.WaitForTextGone("Fix On_Now Stat")) << s.Text();
}

// Ctrl+Z while a child program has the terminal (zepsmoke's child reads a
// line): after fg the terminal is still the child's, in line mode, and the
// screen comes back only when the child has ended.
TEST(TerminalStop, CtrlZWhileAChildRunsLeavesTheTerminalToTheChild) {
  TmuxOptions options;
  options.env = {"PS1=$ ", "HISTFILE=/dev/null"};
  TmuxSession s({"bash", "--norc", "--noprofile", "--noediting", "-i"}, options);
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForText("$")) << s.Text();
  s.Type(BinaryPath("zepsmoke") + " child");
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForText("child: type a line")) << s.Text();
  s.SendKeys({"C-z"});
  ASSERT_TRUE(s.WaitForText("Stopped")) << s.Text();
  s.Type("fg");
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForText("zepsmoke child\n")) << s.Text();  // the shell's line for fg
  EXPECT_TRUE(FlagOn(s.LineModes(), "icanon"));
  s.Type("hello");
  s.SendKeys({"Enter"});
  // The child got its line and ended (in the program's keyboard mode it
  // would wait for ever: no echo, and Enter no line end).
  ASSERT_TRUE(s.WaitForText("Back from the child, status 0")) << s.Text();
  ASSERT_TRUE(s.WaitForText("Smoke done.")) << s.Text();
}

// A script sends what a terminal sends: ESC [ B or ESC O B for Down, a line
// end (LF or CR LF) for Enter. Down four times reaches Reset Scores, Enter
// opens it, Y confirms, a blank is the key for the pause, and the Esc at
// the end of the input leaves the menu.
TEST(PipedKeys, TerminalKeySequencesAndLineEndsDriveTheMenu) {
  struct Case {
    const char* what;
    std::string input;
  } cases[] = {
      {"ESC [ B and LF", "\x1b[B\x1b[B\x1b[B\x1b[B\nY \x1b"},
      {"ESC O B and CR LF", "\x1bOB\x1bOB\x1bOB\x1bOB\r\nY \x1b"},
      {"DOS key codes and CR", std::string("\0P\0P\0P\0P\rY \x1b", 13)},
  };
  for (const Case& c : cases) {
    TempDir game;
    SetUpGame(game);
    game.Write("data/users.dat", Player(1, 1) + Player(2, 0));
    RunOptions options;
    options.cwd = game.Path();
    options.input = c.input;
    RunResult r = RunPiped({BinaryPath("zepcfg")}, options);
    EXPECT_EQ(r.exit_code, 0) << c.what << "\n" << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr("Resetting Player 1")) << c.what;
    EXPECT_THAT(r.out, HasSubstr("[1] Users Done, reset complete.")) << c.what;
    EXPECT_TRUE(game.Exists("redepo.dat")) << c.what;
  }
}

// printf 'Y\n' | zepcfg in a new game directory: Y answers the first
// question, and the line end is Enter, which takes the first answer's
// initial text, so the second question comes.
TEST(PipedKeys, ALineEndIsEnterInAField) {
  TempDir game;
  RunOptions options;
  options.cwd = game.Path();
  options.input = "Y\n";
  RunResult r = RunPiped({BinaryPath("zepcfg")}, options);
  EXPECT_THAT(r.out, HasSubstr("Your IBBS.CFG doesn't exist create it now [Y] : Creating now..."));
  EXPECT_THAT(r.out, HasSubstr("[1]Enter your net address   [ie: 66:100/1]   :"));
  EXPECT_THAT(r.out, HasSubstr("Net Address None"));
  EXPECT_THAT(r.out, HasSubstr("[2]Enter the TO net address [ie: 66:100/0]  :"));
  EXPECT_EQ(r.exit_code, 254);  // then the input ends
}

// Without a terminal nobody reads the screen: a score reset of 200 players
// takes no pause at all (500 ms each on a terminal until now: 100 seconds).
TEST(PipedKeys, AScoreResetWithoutATerminalTakesNoPauses) {
  TempDir game;
  SetUpGame(game);
  std::string users;
  for (int i = 0; i < 200; ++i) users += Player(i, 1);
  game.Write("data/users.dat", users);
  RunOptions options;
  options.cwd = game.Path();
  options.input = "\x1b[B\x1b[B\x1b[B\x1b[B\nY \x1b";
  options.timeout = std::chrono::milliseconds(20000);
  RunResult r = RunPiped({BinaryPath("zepcfg")}, options);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("Resetting Player 199"));
  EXPECT_THAT(r.out, HasSubstr("[200] Users Done, reset complete."));
}

}  // namespace
}  // namespace zep::e2e
