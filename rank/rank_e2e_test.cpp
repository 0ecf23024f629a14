// lgrank as built, on a fixture league in a temporary game directory; the
// bulletin it writes shown in a real terminal.
#include <gtest/gtest.h>

#include "records/gangster_record.h"
#include "records/site_record.h"
#include "support/game_records.h"
#include "support/run_piped.h"
#include "support/tmux_session.h"

namespace zep {
namespace {

using e2e::CellStyle;
using e2e::Gangster;
using e2e::StyleAt;

// tmux drops the screen of a pane whose command ends within about a second
// of its start: quick commands are kept alive a little, with their status.
std::vector<std::string> KeptAlive(const std::string& command) {
  return {"/bin/sh", "-c", command + "; s=$?; echo; echo \"exit status $s\"; sleep 1.5; exit $s"};
}

std::string Site(const std::string& name) {
  SiteRecord s;
  s.SetBbsName(name);
  return std::string(reinterpret_cast<const char*>(s.data()), SiteRecord::kSize);
}

TEST(LgrankEndToEnd, BulletinReadsRightInATerminal) {
  e2e::TempDir game;
  game.Write("site.dat", Site("Rusty Tap") + Site("Night Owl"));
  game.Write("data/ghetto0.dat", Gangster("`4Red `%Rosa", "FEMALE", 30, 1234567.6, 1500, false, 7) +
                                     Gangster("Big Sal", "MALE", 55, 88000, 1700, true, 2));
  // A file from a DOS board, in upper case.
  game.Write("data/GHETTO1.DAT", Gangster("Dot Marlowe", "FEMALE", 12, 30500, 1900, false, 1234567) +
                                     Gangster("`9Knuckles", "MALE", 90, 41000, 1200, false, 3));
  game.Write("ansi/.keep", "");

  {
    e2e::TmuxOptions options;
    options.cwd = game.Path();
    e2e::TmuxSession run(KeptAlive("'" + e2e::BinaryPath("lgrank") + "'"), options);
    ASSERT_TRUE(run.Started()) << run.Error();
    ASSERT_TRUE(run.WaitForExit()) << run.Text();
    EXPECT_NE(run.Text().find("exit status 0"), std::string::npos) << run.Text();
    EXPECT_NE(run.Text().find("Created top players ANSI file [" + game.Path() + "/ansi/ibtops.ans]"),
              std::string::npos)
        << run.Text();
  }
  ASSERT_TRUE(game.Exists("ansi/ibtops.ans"));

  // The whole bulletin is 30 lines: a window tall enough to hold it and the
  // line tmux adds when cat ends.
  e2e::TmuxOptions options;
  options.cwd = game.Path();
  options.rows = 40;
  e2e::TmuxSession cat(KeptAlive("cat ansi/ibtops.ans"), options);
  ASSERT_TRUE(cat.Started()) << cat.Error();
  ASSERT_TRUE(cat.WaitForExit());
  const std::vector<std::string> want = {
      "",
      std::string(25, ' ') + "VavAD ToP StatS",
      "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-",
      "",
      " THE TOP [FEMALE] KILLER",
      "Red Rosa of [Rusty Tap] with 30 total kills.",
      "",
      " THE TOP [MALE] KILLER",
      "Knuckles of [Night Owl] with 90 total kills.",
      "",
      " THE RICHEST WOMAN",
      "Red Rosa of [Rusty Tap] with 1,234,568 Gold.",
      "",
      " THE RICHEST MAN",
      "Big Sal of [Rusty Tap] with 88,000 Gold.",
      "",
      " THE MOST POWERFUL MAN",
      "Big Sal of [Rusty Tap] with 1,700 power points.",
      "",
      " THE MOST POWERFUL WOMAN",
      "Dot Marlowe of [Night Owl] with 1,900 power points.",
      "",
      " THE MOST POWERFUL GHETTO BOSS",
      "Big Sal of [Rusty Tap] with 55 total kills.",
      "",
      " THE BEST RUNNER",
      "Dot Marlowe of [Night Owl] with 1,234,567 wins.",
      "",
      " THE TOP BOARD",
      "[Night Owl] with [102] total kills.",
  };
  std::vector<std::string> lines = cat.Lines();
  ASSERT_GE(lines.size(), want.size()) << cat.Text();
  for (size_t r = 0; r < want.size(); ++r) EXPECT_EQ(lines[r], want[r]) << "row " << r + 1;

  // Colours: bright white title, bright green rule and headings, bright
  // magenta names, green joining text, bright blue boards, yellow values.
  std::string colour = cat.ColourText();
  std::vector<std::string> rows;
  for (size_t at = 0;;) {
    size_t nl = colour.find('\n', at);
    rows.push_back(colour.substr(at, nl - at));
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  ASSERT_GE(rows.size(), want.size());
  // tmux writes only the changes from cell to cell, across rows too: a row's
  // style starts from the sequences of the rows above it.
  auto style = [&](int row, int col) {
    std::string carried;
    for (int r = 0; r + 1 < row; ++r) {
      const std::string& text = rows[static_cast<size_t>(r)];
      for (size_t at = text.find('\x1b'); at != std::string::npos; at = text.find('\x1b', at + 1)) {
        size_t end = text.find('m', at);
        if (end != std::string::npos) carried += text.substr(at, end - at + 1);
      }
    }
    return StyleAt(carried + rows[static_cast<size_t>(row - 1)], col);
  };
  auto is = [](const CellStyle& s, int fg, bool bold) { return s.fg == fg && s.bold == bold; };
  EXPECT_TRUE(is(style(2, 28), 7, true));                  // VavAD
  EXPECT_TRUE(is(style(3, 1), 2, true));                   // the rule
  EXPECT_TRUE(is(style(5, 2), 2, true));                   // a heading
  EXPECT_TRUE(is(style(6, 1), 5, true)) << rows[5];        // Red Rosa
  EXPECT_TRUE(is(style(6, 10), 2, false)) << rows[5];      // of [
  EXPECT_TRUE(is(style(6, 14), 4, true)) << rows[5];       // Rusty Tap
  EXPECT_TRUE(is(style(6, 25), 2, false)) << rows[5];      // ] with
  EXPECT_TRUE(is(style(6, 31), 3, true)) << rows[5];       // 30
  EXPECT_TRUE(is(style(6, 34), 2, false)) << rows[5];      // total kills.
  EXPECT_TRUE(is(style(30, 2), 5, true)) << rows[29];      // Night Owl
  EXPECT_TRUE(is(style(30, 19), 3, true)) << rows[29];     // 102
}

}  // namespace
}  // namespace zep
