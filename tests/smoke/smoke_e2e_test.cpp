// zepsmoke built and run for real: in a terminal (tmux) and with pipes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>


#include "support/run_piped.h"
#include "support/tmux_session.h"

namespace zep::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::string kQuestion = "Is the screen right [Y/n]: ";
// Waits and row checks use this form while the question is still open; once an answer follows, the
// blank is inside the row and kQuestion applies.
const std::string kQuestionShown = "Is the screen right [Y/n]:";  // trailing blank trimmed

std::string Smoke() { return BinaryPath("zepsmoke"); }

// The style of the first character of word in a ColourText row.
CellStyle StyleOf(const std::string& colour_row, const std::string& plain_row, const std::string& word) {
  // The offset in the string serves as the column only because this row is plain ASCII, one byte
  // to a cell; StyleAt counts from 1.
  size_t at = plain_row.find(word);
  EXPECT_NE(at, std::string::npos) << word;
  return StyleAt(colour_row, static_cast<int>(at) + 1);
}

// DOS and terminals number the colours differently (red is 4 in DOS and 1 in ANSI), so the
// expected colour goes through PaletteOfDos.
CellStyle Fg(int dos, bool blink = false) {
  CellStyle st;
  st.fg = PaletteOfDos(dos);
  st.bg = 0;
  st.blink = blink;
  return st;
}

// The question holds the program still while its live screen is checked. After the answer the main
// rows are checked again, now on the terminal's normal screen.
TEST(SmokeTerminal, ShowsColoursBoxAndPositionsAndKeepsTheLastScreen) {
  TempDir dir;
  TmuxOptions options;
  options.cwd = dir.Path();
  TmuxSession s({Smoke(), "ask"}, options);
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForText(kQuestionShown)) << s.Text();

  const std::string plain = s.Row(1);
  // The first line of the coloured text is the same row as plain, so a word found in one can be
  // looked up in the other.
  const std::string colours = s.ColourText().substr(0, s.ColourText().find('\n'));
  EXPECT_EQ(plain, "Smoke: green red light blue blinking red grey");
  EXPECT_EQ(StyleOf(colours, plain, "Smoke"), Fg(15));
  EXPECT_EQ(StyleOf(colours, plain, "green"), Fg(2));
  EXPECT_EQ(StyleOf(colours, plain, "red "), Fg(4));
  EXPECT_EQ(StyleOf(colours, plain, "light blue"), Fg(9));
  EXPECT_EQ(StyleOf(colours, plain, "blinking"), Fg(4, true));
  EXPECT_EQ(StyleOf(colours, plain, "grey"), Fg(7));

  std::string bar;
  // The box text has 19 characters and a blank on each side, so the bar is 21 long.
  for (int i = 0; i < 21; ++i) bar += "═";
  EXPECT_EQ(s.Row(3), "╔" + bar + "╗");
  EXPECT_EQ(s.Row(4), "║ Code page 437 ■ box ║");
  EXPECT_THAT(s.Row(5), ::testing::StartsWith("╚═"));
  EXPECT_EQ(s.Row(10), std::string(29, ' ') + "At column 30, row 10");
  CursorState cursor = s.Cursor();
  // The question is 27 characters with its blank, which leaves the cursor in column 28.
  EXPECT_EQ(cursor.col, static_cast<int>(kQuestion.size()) + 1);
  EXPECT_EQ(cursor.row, 12);
  // Smoke hides the cursor during its short pause, so this also shows that it was turned on again.
  EXPECT_TRUE(cursor.visible);

  // A small n is enough: the program answers No as it would for a capital one.
  s.SendKeys({"n"});
  ASSERT_TRUE(s.WaitForExit()) << s.Text();
  EXPECT_EQ(s.ExitStatus(), 0);
  // The terminal is back on its normal screen, and the program's last screen is on it.
  EXPECT_EQ(s.Row(1), plain);
  EXPECT_EQ(s.Row(10), std::string(29, ' ') + "At column 30, row 10");
  EXPECT_EQ(s.Row(12), kQuestion + "No");
  EXPECT_EQ(s.Row(20), "Smoke done.");
}

// With 8 colours there is no separate bright set, so a bright colour must come out as its dark
// partner in bold.
TEST(SmokeTerminal, EightColourTerminalShowsBrightAsBold) {
  TmuxOptions options;
  options.term = "xterm";  // 8 colours
  TmuxSession s({Smoke()}, options);
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForExit()) << s.Text();
  const std::string plain = s.Row(1);
  const std::string colours = s.ColourText().substr(0, s.ColourText().find('\n'));
  auto bold = [](int dos) {
    // DOS colours 8 to 15 are the first eight made bright: 15 becomes bold 7 and 9 becomes bold 1.
    CellStyle st = Fg(dos - 8);
    st.bold = true;
    return st;
  };
  EXPECT_EQ(StyleOf(colours, plain, "Smoke"), bold(15));
  EXPECT_EQ(StyleOf(colours, plain, "light blue"), bold(9));
  EXPECT_EQ(StyleOf(colours, plain, "green"), Fg(2));
  EXPECT_EQ(StyleOf(colours, plain, "grey"), Fg(7));
}

TEST(SmokeTerminal, KeysComeBackAsDosKeys) {
  struct Key {
    std::string tmux;  // a tmux key name, or literal text
    bool literal;
    std::string codes;
  };
  // Special keys give 0 and a second code, and letters outside ASCII give their code page 437
  // number, such as 130 for é. Escape has to stay last because it ends the program.
  const std::vector<Key> keys = {
      {"Up", false, "0 72"},     {"Down", false, "0 80"},  {"Left", false, "0 75"},
      {"Right", false, "0 77"},  {"Home", false, "0 71"},  {"End", false, "0 79"},
      {"PPage", false, "0 73"},  {"NPage", false, "0 81"}, {"IC", false, "0 82"},
      {"DC", false, "0 83"},     {"F1", false, "0 59"},    {"F10", false, "0 68"},
      {"BSpace", false, "8"},    {"Enter", false, "13"},   {"Tab", false, "9"},
      {"C-j", false, "10"},      {"a", true, "97"},        {"Z", true, "90"},
      {"é", true, "130"},        {"█", true, "219"},       {"ñ", true, "164"},
      {"Escape", false, "27"},
  };
  TmuxSession s({Smoke(), "keys"});
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForText("Escape ends:")) << s.Text();
  // The keys mode hides the cursor before it prints its prompt, so the check can follow the wait
  // directly.
  EXPECT_FALSE(s.Cursor().visible);
  int n = 0;
  for (const Key& k : keys) {
    if (k.literal) {
      s.Type(k.tmux);
    } else {
      s.SendKeys({k.tmux});
    }
    // The running number catches a key that arrives as two: every later line would then carry a
    // number one too high.
    const std::string shown = "Key " + std::to_string(++n) + ": " + k.codes;
    EXPECT_TRUE(s.WaitForText(shown)) << k.tmux << " should give " << k.codes << "\n" << s.Row(13);
  }
  ASSERT_TRUE(s.WaitForExit()) << s.Text();
  EXPECT_EQ(s.ExitStatus(), 0);
}

// The terminal is back in line mode with echo, as the shell expects it.
void ExpectLineMode(TmuxSession& s) {
  // The added blank lets the first mode match as well, and the blanks around each word keep
  // "-icanon" from passing for "icanon".
  const std::string modes = " " + s.LineModes();
  EXPECT_THAT(modes, HasSubstr(" icanon ")) << modes;
  EXPECT_THAT(modes, HasSubstr(" echo ")) << modes;
}

// Each signal gets a session of its own, since the program does not survive it.
TEST(SmokeTerminal, SignalRestoresTheTerminal) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    TmuxSession s({Smoke(), "ask"});
    ASSERT_TRUE(s.Started()) << s.Error();
    ASSERT_TRUE(s.WaitForText(kQuestionShown)) << s.Text();
    EXPECT_THAT(s.LineModes(), HasSubstr(" -icanon ")) << "curses mode while it runs";
    int pid = s.Pid();
    // Checked before kill, because 0 or -1 there would signal a whole group of processes instead
    // of one.
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, sig), 0);
    ASSERT_TRUE(s.WaitForExit()) << sig << "\n" << s.Text();
    // The usual shell form for death by a signal: SIGTERM, number 15, gives 143.
    EXPECT_EQ(s.ExitStatus(), 128 + sig) << "it dies of the signal";
    ExpectLineMode(s);
    EXPECT_EQ(s.Row(12), kQuestionShown) << "the last screen stays";
  }
}

// Started below a shell's output, the program's screen still begins at the
// top row, with nothing of the shell's lines left on it.
TEST(SmokeTerminal, StartedBelowShellOutputDrawsFromTheTop) {
  // The argument after the script becomes $0, so exec puts zepsmoke in the shell's place with the
  // printed lines still on the terminal.
  TmuxSession s({"/bin/sh", "-c", "printf 'one\\ntwo\\nthree\\nfour long shell line that must go\\n'; exec \"$0\"", Smoke()});
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForExit()) << s.Text();
  EXPECT_EQ(s.Row(1), "Smoke: green red light blue blinking red grey");
  EXPECT_EQ(s.Row(10), std::string(29, ' ') + "At column 30, row 10");
  EXPECT_THAT(s.Text(), Not(HasSubstr("shell line")));
}

TEST(SmokeTerminal, ChildGetsTheTerminalAndTheScreenComesBack) {
  TmuxSession s({Smoke(), "child"});
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForText("child: type a line")) << s.Text();
  // Checked while the shell waits for its line: Suspend must have brought back line mode and echo
  // before the child started.
  ExpectLineMode(s);
  s.Type("hello");
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForExit()) << s.Text();
  EXPECT_EQ(s.ExitStatus(), 0);
  const std::string text = s.Text();
  EXPECT_THAT(text, HasSubstr("Back from the child, status 0"));
  // The child's output is written outside the console's own screen, so the redraw after Resume has
  // to cover it.
  EXPECT_THAT(text, Not(HasSubstr("child: type a line"))) << "the screen was redrawn";
  EXPECT_EQ(s.Row(1), "Smoke: green red light blue blinking red grey");
}

// What is written before a pause, and what a long stretch of work writes
// without a key wait, is on the terminal while the program is still at it:
// the screen that shows it does not yet show what comes after.
TEST(SmokeTerminal, APauseAndLongWorkShowTheirScreenWhileTheyLast) {
  TmuxSession s({Smoke(), "work"});
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForText("Pausing")) << s.Text();
  EXPECT_THAT(s.Text(), Not(HasSubstr("Working")));
  ASSERT_TRUE(s.WaitForText("Working")) << s.Text();
  EXPECT_THAT(s.Text(), Not(HasSubstr("Smoke done.")));
  ASSERT_TRUE(s.WaitForExit()) << s.Text();
  EXPECT_EQ(s.Row(20), "Smoke done.");
}

TEST(SmokeTerminal, StoppedWithCtrlZAndBroughtBack) {
  TmuxOptions options;
  // A known prompt to wait for, and no history file written by the test.
  options.env = {"PS1=$ ", "HISTFILE=/dev/null"};
  // Ctrl-Z and fg need a shell with job control, so bash runs interactively and without start-up
  // files that could change the prompt.
  TmuxSession s({"/bin/bash", "--norc", "--noprofile", "-i"}, options);
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForText("$")) << s.Text();
  s.Type("'" + Smoke() + "' ask");
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForText(kQuestionShown)) << s.Text();
  s.SendKeys({"C-z"});
  ASSERT_TRUE(s.WaitForText("Stopped")) << s.Text();
  s.Type("fg");
  s.SendKeys({"Enter"});
  // Back on: the whole screen is drawn again over the shell's lines.
  ASSERT_TRUE(s.WaitForTextGone("Stopped")) << s.Text();
  EXPECT_EQ(s.Row(1), "Smoke: green red light blue blinking red grey");
  EXPECT_EQ(s.Row(12), kQuestionShown);
  s.SendKeys({"y"});
  ASSERT_TRUE(s.WaitForText("Smoke done.")) << s.Text();
  // The program must still take keys after it was stopped, not just show its screen again.
  EXPECT_EQ(s.Row(12), kQuestion + "Yes");
}

TEST(SmokeTerminal, KeysFromAPipeWhileTheScreenIsATerminal) {
  struct Case {
    std::string shell;  // how standard input is given
    int status;
    std::string row12, row13;
  };
  // The first case finds its answer in the pipe; the second has no input at all, so the program
  // stops at the question with status 254 and reports why.
  const std::vector<Case> cases = {
      {"printf n | \"$0\" ask", 0, kQuestion + "No", ""},
      // The report comes after the terminal is given back, below the last screen.
      {"\"$0\" ask </dev/null", 254, kQuestionShown,
       "Input ended: the program waited for a key and standard input has no more"},
  };
  for (const Case& c : cases) {
    TmuxSession s({"/bin/sh", "-c", c.shell, Smoke()});
    ASSERT_TRUE(s.Started()) << s.Error();
    ASSERT_TRUE(s.WaitForExit()) << c.shell << "\n" << s.Text();
    EXPECT_EQ(s.ExitStatus(), c.status) << c.shell;
    const std::string colours = s.ColourText();
    // A coloured word shows that the screen is still drawn as a terminal screen although the keys
    // come from elsewhere.
    EXPECT_EQ(StyleOf(colours.substr(0, colours.find('\n')), s.Row(1), "green"), Fg(2)) << c.shell;
    EXPECT_EQ(s.Row(12), c.row12) << c.shell;
    EXPECT_EQ(s.Row(13), c.row13) << c.shell;
    ExpectLineMode(s);
  }
}

TEST(SmokeTerminal, SmallTerminalShowsWhatFits) {
  TmuxOptions options;
  options.cols = 40;
  options.rows = 10;
  TmuxSession s({Smoke(), "ask"}, options);
  ASSERT_TRUE(s.Started()) << s.Error();
  // The question on row 12 is below the terminal's 10 rows: the rows up to
  // the cursor's are shown (3 to 12), so the question is on the last one.
  ASSERT_TRUE(s.WaitForText("Is the screen right")) << s.Text();
  // Showing rows 3 to 12 puts the top of the box, drawn on row 3, on the first terminal row, and
  // the question, 12 - 2 = 10, on the last.
  EXPECT_EQ(s.Row(1), "╔═════════════════════╗");
  EXPECT_EQ(s.Row(10), "Is the screen right [Y/n]:");
  EXPECT_EQ(s.Cursor().row, 10);
  // Only the rows are shifted: the column is the same 28 as on a full-size terminal.
  EXPECT_EQ(s.Cursor().col, 28);
  s.SendKeys({"y"});
  ASSERT_TRUE(s.WaitForExit()) << s.Text();
  EXPECT_EQ(s.ExitStatus(), 0);
}

TEST(SmokePlain, WritesTheScreenAsTextAndReadsKeysFromStdin) {
  struct Case {
    std::string input;
    int exit_code;
    std::string answer_row;
    std::string err;
  };
  // In the second case x is not among the accepted keys and is passed over, so the n after it
  // answers. Empty input ends with 254 and leaves the question unanswered.
  const std::vector<Case> cases = {
      {"Y", 0, kQuestion + "Yes", ""},
      {"xn", 0, kQuestion + "No", ""},
      {"", 254, kQuestionShown,
       "Input ended: the program waited for a key and standard input has no more\n"},
  };
  for (const Case& c : cases) {
    RunOptions options;
    options.input = c.input;
    RunResult r = RunPiped({Smoke(), "ask"}, options);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.input << r.err;
    EXPECT_EQ(r.err, c.err);
    // The empty line between them is the screen's unused row 2, which plain output must keep.
    EXPECT_THAT(r.out, HasSubstr("Smoke: green red light blue blinking red grey\n\n"
                                 "╔══"));
    EXPECT_THAT(r.out, HasSubstr("\n║ Code page 437 ■ box ║\n"));
    EXPECT_THAT(r.out, HasSubstr("\n" + std::string(29, ' ') + "At column 30, row 10\n"));
    EXPECT_THAT(r.out, HasSubstr("\n" + c.answer_row + "\n"));
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << "no colour codes in plain text";
    EXPECT_EQ(r.out.find(" \n"), std::string::npos) << "trailing blanks are trimmed";
  }
}

// Without a mode word no part of Smoke reads a key, so the run must end normally with no input
// given.
TEST(SmokePlain, NeedsNoInputWhenItAsksNothing) {
  RunResult r = RunPiped({Smoke()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("Smoke done.\n"));
}

}  // namespace
}  // namespace zep::e2e
