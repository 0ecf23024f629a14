// lgrank's screens: the title bar and the line each ranking shows for each
// board, character by character in their colours, at their rows, in the
// order of the nine rankings. The site list and gangster files are built
// here byte by byte (a board's name at offset 0 of its 376-byte record).
#include <gtest/gtest.h>

#include <filesystem>

#include "host/clock.h"
#include "host/context.h"
#include "host/temp_dir.h"
#include "lgrank.h"
#include "screen_check.h"

namespace zep {
namespace {

namespace fs = std::filesystem;
using screen::ShowsAt;

std::string SiteRecordBytes(const std::string& name) {
  std::string r(376, '\0');
  r[0] = static_cast<char>(name.size());
  r.replace(1, name.size(), name);
  return r;
}

// The screen line of each ranking before the board's name, in the order
// lgrank ranks, and the row of its title bar.
struct Ranking {
  const char* line;
  int title_row;
};
const Ranking kRankings[] = {
    {"`2working with `0females `2on [`%", 2},
    {"`2working with `0males `2on [`%", 2},
    {"`2checking the ladies gold `2on [`%", 1},
    {"`2checking the guys gold `2on [`%", 1},
    {"`2checking the ladies power `2on [`%", 1},
    {"`2checking the guys power `2on [`%", 1},
    {"`2checking the boss `2on [`%", 1},
    {"`2checking the runners `2on [`%", 1},
    {"`2ranking the boards, checking kills `2on [`%", 1},
};

class RankScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir_ / "data");
    fs::create_directory(dir_ / "ansi");
  }
  void Put(const fs::path& rel, const std::string& bytes) { TempDir::WriteAt((dir_ / rel).string(), bytes); }

  TempDir temp_{"rank-screen"};
  fs::path dir_ = temp_.Path();
  screen::RecordingConsole con_;
  VirtualClock clock_;
};

// The title bar: shade blocks in blue, the title in white on blue, blocks
// in blue on black.
::testing::AssertionResult TitleBarAt(const screen::Screen& s, int row) {
  const std::string title = "VavAd INTERBBS Rankings Utility";
  std::vector<std::pair<uint8_t, int>> want;  // character, foreground + 16 * background
  for (uint8_t c : {176, 177, 178, 219}) want.push_back({c, 1});
  for (char c : title) want.push_back({static_cast<uint8_t>(c), 15 + 16 * 1});
  for (uint8_t c : {219, 178, 177, 176}) want.push_back({c, 1});
  for (size_t i = 0; i < want.size(); ++i) {
    const int col = static_cast<int>(i) + 1;
    const uint8_t a = s.Attr(col, row);
    if (s.Char(col, row) != want[i].first || AttrForeground(a) != want[i].second % 16 ||
        AttrBackground(a) != want[i].second / 16 || AttrBlink(a)) {
      return ::testing::AssertionFailure() << "title bar, row " << row << " column " << col << ": char "
                                           << int(s.Char(col, row)) << " attribute " << int(a);
    }
  }
  return ::testing::AssertionSuccess();
}

TEST_F(RankScreen, NineRankingsShowTheirLinePerBoardInOrder) {
  Put("site.dat", SiteRecordBytes("Alpha") + SiteRecordBytes("Beta BBS"));
  // Both boards have a gangster file; an empty one still gets its line.
  Put("data/ghetto0.dat", "");
  Put("data/ghetto1.dat", std::string(2656, '\0'));

  Context ctx{.con = con_, .clock = clock_, .cwd = dir_.string(), .program_dir = {}, .args = {}, .env = {}};
  ASSERT_EQ(RunTool(ctx, Lgrank), 0);

  size_t last = 0;
  for (const Ranking& r : kRankings) {
    SCOPED_TRACE(r.line);
    const std::string first = std::string(r.line) + "Alpha`2] ";
    const std::string second = std::string(r.line) + "Beta BBS`2] ";
    size_t found = con_.Screens().size();
    for (size_t i = last; i < con_.Screens().size(); ++i) {
      if (con_.Screens()[i].RowText(4) + " " == screen::Plain(first)) {
        found = i;
        break;
      }
    }
    ASSERT_LT(found, con_.Screens().size()) << "no screen (after the previous ranking's) shows "
                                            << screen::Plain(first) << " on row 4";
    const screen::Screen& s = con_.Screens()[found];
    EXPECT_TRUE(ShowsAt(s, 1, 4, first, 0));
    EXPECT_TRUE(ShowsAt(s, 1, 5, second, 0));
    EXPECT_TRUE(TitleBarAt(s, r.title_row));
    for (int row = 1; row <= 3; ++row) {
      if (row != r.title_row) {
        EXPECT_EQ(s.RowText(row), "") << "row " << row;
      }
    }
    EXPECT_EQ(s.RowText(6), "");
    last = found + 1;
  }
}

}  // namespace
}  // namespace zep
