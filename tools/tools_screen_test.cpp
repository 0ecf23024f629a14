// The player tools' screens, character by character in their colours, at
// the rows and columns of their reports. The records are built here with the
// live and on-line marks at their offsets in the file (1061, 2619), so a
// tool that looks elsewhere shows other counts.
#include <gtest/gtest.h>

#include "files/test_dir.h"
#include "player_tools.h"
#include "screen_check.h"

namespace zep {
namespace {

using screen::ShowsAt;

// A record of `size` bytes with every byte 0x20 but Active (1061), OnNow
// (2619) and PlayerNo (2013, int16).
std::string Rec(uint8_t active, uint8_t on_now = 0, size_t size = 3374, int16_t player_no = 1) {
  std::string r(size, ' ');
  r[1061] = static_cast<char>(active);
  r[2013] = static_cast<char>(player_no & 0xFF);
  r[2014] = static_cast<char>((player_no >> 8) & 0xFF);
  if (size > 2619) r[2619] = static_cast<char>(on_now);
  return r;
}

struct At {
  int col, row;
  const char* coded;
};

class ToolsScreen : public TestDir {
 protected:
  ToolsScreen() { Mkdir("data"); }
  void ExpectScreen(const std::vector<At>& lines, int background = -1) {
    const screen::Screen s = screen::Now(con);
    for (const At& a : lines) EXPECT_TRUE(ShowsAt(s, a.col, a.row, a.coded, background)) << a.coded;
  }
};

TEST_F(ToolsScreen, DremmickReport) {
  Write("data/users.dat", Rec(1) + Rec(0) + Rec(1));
  ASSERT_EQ(RunTool(ctx, Dremmick), 0);
  ExpectScreen({
      {1, 1, "`9Dremmick 0.1"},
      {1, 2, "`%Opening up your `$Users.dat"},
      {38, 1, "`5Browsing `$Accounts `5in Users.Dat"},
      {38, 2, "`#Removing `$crap `#and packing file... "},
      {73, 2, "`@100`%%"},
      {38, 3, "`2Bum Accounts [`!1`2]"},
      {38, 4, "`$All Done! "},
      {38, 6, "`!Life should be this easy ;-) "},
      {38, 9, "`3Old `9Users.Dat `3Filesize `5[`$10,122`5]"},
      {38, 10, "`3New `9Users.Dat `3Filesize `5[`%6,748`5]"},
      {38, 11, "`5[`#2`5] profile(s) Buffed."},
      {38, 12, "`2[`$1`2] bum account(s) removed."},
  });
}

TEST_F(ToolsScreen, DremmickWithNothingToRemove) {
  Write("data/users.dat", Rec(1));
  ASSERT_EQ(RunTool(ctx, Dremmick), 0);
  ExpectScreen({
      {38, 3, "`2Bum Accounts [`!0`2]"},
      {38, 11, "`5[`#1`5] profile(s) Buffed."},
      {38, 12, "`2[`$Zero`2] Accounts removed."},
  });
}

TEST_F(ToolsScreen, PlyrupgReport) {
  Write("data/users.dat", Rec(1, 0, 3198) + Rec(0, 0, 3198) + Rec(1, 0, 3198));
  ASSERT_EQ(RunTool(ctx, Plyrupg), 0);
  ExpectScreen({
      {1, 1, "`9Upgrading Your Users Datafile.."},
      {1, 2, "`%Opening up `$Users.dat"},
      {38, 1, "`5Browsing `$Accounts `5in Users.Dat"},
      {38, 2, "`#Packing and updating file... "},
      {73, 2, "`@100`%%"},
      {73, 3, "`$Done! "},
      {38, 6, "`!Life should be this easy ;-) "},
      {38, 9, "`3Old `9Users.Dat `3Filesize `5[`$9,594`5]"},
      {38, 10, "`3New `9Users.Dat `3Filesize `5[`%6,748`5]"},
      {38, 11, "`5[`22`5] profile(s) upgraded. "},
  });
}

TEST_F(ToolsScreen, OnnowfixReportOnABlackBackground) {
  // The repair counts on-line records whether live or not; only live ones
  // print a progress mark.
  Write("data/users.dat", Rec(1, 1) + Rec(0, 1) + Rec(1, 0) + Rec(0, 0));
  con.SetBackground(1);
  ASSERT_EQ(RunTool(ctx, Onnowfix), 0);
  ExpectScreen(
      {
          {1, 1, "`9Opening up `!Users.Dat`0..."},
          {1, 3, "`9Checking `%On `9Now `9Status... "},
          {1, 5, "`%.."},
          {1, 6, "`5[`$2`5] `9account(s) fixed, `%users`9 database updated.  "},
      },
      0);
  EXPECT_EQ(con.RowText(5), "..");
}

TEST_F(ToolsScreen, OnnowfixWithoutAPlayerFile) {
  con.SetBackground(1);
  ASSERT_EQ(RunTool(ctx, Onnowfix), 0);
  ExpectScreen({{1, 3, "`4Data file Corrupt or misssing "}}, 0);
}

}  // namespace
}  // namespace zep
