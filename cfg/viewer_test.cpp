#include "viewer.h"

#include <gtest/gtest.h>

#include <string>

#include "cfg_test_util.h"

namespace zep::cfg {
namespace {

TEST(PagerLines, TabsControlsAndLineEnds) {
  EXPECT_EQ(PagerLines("a\tb\r\nc\n\nlast"), (std::vector<std::string>{"a       b", "c", "", "last"}));
  // Nothing after the \x1a is kept, not even an empty last line.
  EXPECT_EQ(PagerLines("x\bq\a\n\x1ahidden"), (std::vector<std::string>{"x q ", }));
  EXPECT_EQ(PagerLines("\xC9\xCD\xBB"), (std::vector<std::string>{"\xC9\xCD\xBB"}));
}

class ViewerRun : public CfgDir {
 protected:
  ViewerRun() {
    std::string text;
    for (int i = 1; i <= 60; ++i) text += "line " + std::to_string(i) + "\r\n";
    Write("docs.txt", text);
    ctx.args = {P("docs.txt")};
  }
  bool Run() {
    // True means the viewer returned by itself; when the keys run out first, the result is false
    // and code is not assigned.
    return RunUntilKeysEnd([&] { code = Viewer(ctx); });
  }
  int code = -1;
};

TEST_F(ViewerRun, ScrollsByLineAndScreenAndEnds) {
  EXPECT_FALSE(Run());
  EXPECT_EQ(con.RowText(1), "line 1");
  EXPECT_EQ(con.RowText(24), "line 24");
  EXPECT_NE(con.RowText(25).find("docs.txt  lines 1-24 of 60"), std::string::npos) << con.RowText(25);
  EXPECT_EQ(con.At(1, 25).attr, 0x1F);
  struct Step {
    int scan;
    const char* top;
  };
  const Step steps[] = {{scan::kDown, "line 2"}, {scan::kPgDn, "line 26"}, {scan::kPgDn, "line 37"},
                        {scan::kDown, "line 37"}, {scan::kUp, "line 36"},  {scan::kHome, "line 1"},
                        {scan::kUp, "line 1"},   {scan::kEnd, "line 37"}, {scan::kPgUp, "line 13"}};
  // Each run starts the viewer again, so it gets every key up to the step.
  for (size_t i = 0; i < std::size(steps); ++i) {
    for (size_t j = 0; j <= i; ++j) con.TypeExtended(steps[j].scan);
    EXPECT_FALSE(Run());
    EXPECT_EQ(con.RowText(1), steps[i].top) << i;
  }
  con.Type("\x1b");
  EXPECT_TRUE(Run());
  EXPECT_EQ(code, 0);
  EXPECT_EQ(con.RowText(1), "");
}

// A terminal of 24 rows shows rows 1 to 24: 23 lines and the status line
// below them, which counts the lines in view; a page is 23 lines, so PgDn
// shows line 24 and then line 47 at the top, and skips none.
TEST_F(ViewerRun, OnATerminalOf24RowsEveryLineComesIntoView) {
  con.SetViewRows(24);
  EXPECT_FALSE(Run());
  EXPECT_EQ(con.RowText(1), "line 1");
  EXPECT_EQ(con.RowText(23), "line 23");
  EXPECT_NE(con.RowText(24).find("docs.txt  lines 1-23 of 60"), std::string::npos) << con.RowText(24);
  EXPECT_EQ(con.At(1, 24).attr, 0x1F);
  EXPECT_EQ(con.RowText(25), "");
  EXPECT_EQ(con.CursorRow(), 24);
  struct Step {
    int scan;
    const char* top;
    const char* bar;
  };
  const Step steps[] = {{scan::kPgDn, "line 24", "lines 24-46 of 60"},
                        {scan::kPgDn, "line 38", "lines 38-60 of 60"},
                        {scan::kPgUp, "line 15", "lines 15-37 of 60"},
                        {scan::kEnd, "line 38", "lines 38-60 of 60"}};
  for (size_t i = 0; i < std::size(steps); ++i) {
    for (size_t j = 0; j <= i; ++j) con.TypeExtended(steps[j].scan);
    EXPECT_FALSE(Run());
    EXPECT_EQ(con.RowText(1), steps[i].top) << i;
    EXPECT_NE(con.RowText(24).find(steps[i].bar), std::string::npos) << con.RowText(24);
  }
}

TEST_F(ViewerRun, AFileThatCannotBeOpenedIsSaidAndEndsWithOne) {
  ctx.args = {P("nothing.doc")};
  // This key answers the pause after the message; without it the run would not end by itself.
  con.Type(" ");
  EXPECT_TRUE(Run());
  EXPECT_EQ(code, 1);
  EXPECT_EQ(con.RowText(1), "Cannot open " + P("nothing.doc") + ".");
}

}  // namespace
}  // namespace zep::cfg
