// The terminal backend as the sysop's shell sees it around a program run:
// built programs in a real terminal (tmux), between two shell commands.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "support/run_piped.h"
#include "support/tmux_session.h"

namespace zep::e2e {
namespace {

// A shell line around the program: a line before, the program, a line after.
std::vector<std::string> Around(const std::string& program) {
  return {"/bin/sh", "-c", "printf 'BEFORE\\n'; \"$0\"; printf 'AFTER\\n'", program};
}

int RowOf(TmuxSession& s, const std::string& text) {
  auto lines = s.Lines();
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == text) return static_cast<int>(i) + 1;
  return 0;
}

// dremmick in a game directory without a player file ends with one line:
// the terminal is never taken over, so what the shell showed before stays
// and the shell goes on right below the line.
TEST(TerminalHandBack, AQuietEndLeavesTheScreenAsItWas) {
  TempDir dir;
  dir.Mkdir("data");
  TmuxOptions options;
  options.cwd = dir.Path();
  TmuxSession s(Around(BinaryPath("dremmick")), options);
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForExit()) << s.Text();
  EXPECT_EQ(s.ExitStatus(), 0);
  EXPECT_EQ(s.Row(1), "BEFORE");
  EXPECT_EQ(s.Row(2), "dremmick: no data/users.dat yet (no players): nothing to do.");
  EXPECT_EQ(s.Row(3), "AFTER");
  EXPECT_EQ(s.Row(4), "");
}

// A program that drew its screen leaves it standing, and the shell's next
// output is in the terminal's own colours (default foreground and
// background, nothing bold or blinking), not in the program's last one.
TEST(TerminalHandBack, TheLastScreenStaysAndTheShellGoesOnInItsOwnColours) {
  TempDir dir;
  TmuxOptions options;
  options.cwd = dir.Path();
  TmuxSession s(Around(BinaryPath("zepsmoke")), options);
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForExit()) << s.Text();
  EXPECT_EQ(s.ExitStatus(), 0);
  EXPECT_EQ(s.Row(1), "Smoke: green red light blue blinking red grey");
  int after = RowOf(s, "AFTER");
  ASSERT_GT(after, 1) << s.Text();
  // From the shell's line on, the rows are the terminal's own: what the
  // shell writes and the blank rest of the screen.
  std::string colours = s.ColourText() + "\n";
  size_t start = 0;
  for (int r = 1; r < after; ++r) start = colours.find('\n', start) + 1;
  for (int r = after; r <= 25 && start < colours.size(); ++r) {
    size_t end = colours.find('\n', start);
    std::string row = colours.substr(start, end - start);
    for (int col : {1, 5, 6, 40, 80}) EXPECT_EQ(StyleAt(row, col), CellStyle{}) << "row " << r << " column " << col;
    start = end + 1;
  }
}

}  // namespace
}  // namespace zep::e2e
