// End-to-end test support: a program running in a real terminal.
//
// TmuxSession starts a command in a tmux server of its own (a socket in its
// own temporary directory, so tests running side by side never meet), in one
// window of 80 x 25 with TERM set. The pane stays open after the command ends
// with the last screen as the command left it, and the exit status can be
// read. The destructor kills the server.
//
//   zep::e2e::TmuxOptions options;
//   options.cwd = dir.Path();
//   zep::e2e::TmuxSession s({zep::e2e::BinaryPath("zepcfg")}, options);
//   ASSERT_TRUE(s.WaitForText("Main menu")) << s.Text();
//   s.SendKeys({"Down", "Enter"});   // tmux key names: Up, F1, Escape, BSpace, C-c
//   s.Type("Hello");                 // literal text (UTF-8)
//   ASSERT_TRUE(s.WaitForExit());
//   EXPECT_EQ(s.ExitStatus(), 0);
//   EXPECT_EQ(s.Row(3), "...");
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "support/run_piped.h"

namespace zep::e2e {

struct TmuxOptions {
  std::string cwd;                     // where the command starts; empty: the test's directory
  std::string term = "tmux-256color";  // TERM for the command (its keys match what tmux sends)
  std::vector<std::string> env;        // further "NAME=value" for the command
  int cols = 80;
  int rows = 25;
};

struct CursorState {
  int col = 0;  // from 1
  int row = 0;  // from 1
  bool visible = false;
};

// The look of one character cell in a row of ColourText(). Colours are
// terminal palette numbers (0 black, 1 red, 2 green, 4 blue... 8-15 bright),
// -1 for the terminal's default.
struct CellStyle {
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool operator==(const CellStyle&) const = default;
};

// The style in force at column col (from 1, counting characters, not bytes)
// of one row of ColourText().
CellStyle StyleAt(std::string_view colour_row, int col);

// The terminal palette number for a DOS colour (DOS 1 blue is 4, 4 red is 1...).
int PaletteOfDos(int dos_colour);

class TmuxSession {
 public:
  using Ms = std::chrono::milliseconds;

  // Starts argv (argv[0] a path or a name on PATH). Started() tells whether
  // tmux took it; Error() says why not.
  explicit TmuxSession(const std::vector<std::string>& argv, TmuxOptions options = {});
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool Started() const { return started_; }
  const std::string& Error() const { return error_; }

  // Keys by tmux name ("Enter", "Escape", "Up", "F1", "y", "C-c").
  void SendKeys(const std::vector<std::string>& keys);
  // Text typed as it stands, each character one key.
  void Type(std::string_view utf8);

  // The screen now: one string per row (UTF-8), trailing blanks trimmed.
  std::vector<std::string> Lines();
  // Row r (from 1) of the screen, or "" past the end.
  std::string Row(int r);
  // All rows joined with '\n'.
  std::string Text();
  // The screen with its colours and attributes as terminal escape sequences
  // (SGR: "\x1b[32m" green, "\x1b[5m" blink...), rows joined with '\n'.
  std::string ColourText();
  CursorState Cursor();
  // The process id of the command while it runs (for sending it a signal).
  int Pid();
  // `stty -a` of the pane's terminal: whether a program left it in line mode
  // ("icanon", "echo") or raw ("-icanon", "-echo").
  std::string LineModes();

  // Polls until the screen shows the text (true), or the timeout passes.
  bool WaitForText(std::string_view text, Ms timeout = Ms(10000));
  // Polls until the screen no longer shows the text (true), or the timeout passes.
  bool WaitForTextGone(std::string_view text, Ms timeout = Ms(10000));
  // Polls until the command has ended (true), or the timeout passes.
  bool WaitForExit(Ms timeout = Ms(10000));
  bool Ended();
  // The command's exit status once it has ended (128 + N when signal N
  // ended it, as the shell reports it), else -1.
  int ExitStatus();

  // Runs one tmux command against this server (for anything not covered above).
  RunResult Tmux(std::vector<std::string> args);

 private:
  std::string Display(std::string_view format);
  std::string Capture(bool colours);

  TempDir dir_;
  std::string socket_;
  std::string config_;
  std::string status_file_;
  bool started_ = false;
  std::string error_;
};

}  // namespace zep::e2e
