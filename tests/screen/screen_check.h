// Checks of what a program left on the screen, character by character with
// its colour: the expected text is written as the program's messages are,
// with colour codes ("`5[`$3`5]"), and decoded here by a table of its own,
// so a wrong code or a wrong colour in the program shows.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/console.h"

namespace zep::screen {

// One screen as the program showed it: character and attribute per cell.
struct Screen {
  ScreenImage image{};
  uint8_t Char(int col, int row) const { return image[((row - 1) * kScreenCols + (col - 1)) * 2]; }
  uint8_t Attr(int col, int row) const { return image[((row - 1) * kScreenCols + (col - 1)) * 2 + 1]; }
  std::string RowText(int row) const;  // trailing blanks trimmed
};

Screen Now(const Console& con);

// The coloured text stands at col, row: each character, its foreground and
// blink as the codes select them, and, when background >= 0, that
// background. The text must begin with a colour code.
::testing::AssertionResult ShowsAt(const Screen& screen, int col, int row, std::string_view coded,
                                   int background = -1);

// A console that keeps every screen the program showed: the screen as it
// was whenever lines left it (cleared or scrolled off) and at the end.
class RecordingConsole final : public Console {
 public:
  const std::vector<Screen>& Screens() const { return screens_; }
  // The screens whose row holds exactly the text (colour codes stripped).
  std::vector<Screen> WithRow(int row, std::string_view text) const;
  void Finish() override;
  void Report(std::string_view line) override { reports_.emplace_back(line); }
  const std::vector<std::string>& Reports() const { return reports_; }

 protected:
  int NextKey() override;
  bool HasKey() override { return false; }
  void LineLeft(std::string_view) override { Keep(); }

 private:
  void Keep();
  std::vector<Screen> screens_;
  std::vector<std::string> reports_;
};

// The text without its colour codes, decoded by the same table.
std::string Plain(std::string_view coded);

}  // namespace zep::screen
