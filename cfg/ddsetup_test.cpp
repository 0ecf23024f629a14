#include "ddsetup.h"

#include <gtest/gtest.h>

#include <string>

#include "cfg_test_util.h"
#include "zep_ctl.h"

namespace zep::cfg {
namespace {

TEST(CtlForm, TheThreeKeywordsGoFirstAndEveryOtherLineStays) {
  const std::vector<std::string> old = {"; door set-up", "ComPort 1", "bbsname  Old Board  ", "SYSOPFIRST Jo",
                                        "", "LOCKBAUD 38400", "SysopLast Ng"};
  CtlForm form = FormFromCtl(old);
  EXPECT_EQ(form.sysop_first, "Jo");
  EXPECT_EQ(form.sysop_last, "Ng");
  EXPECT_EQ(form.bbs_name, "Old Board");
  form.bbs_name = "New Board";
  EXPECT_EQ(CtlWithForm(old, form),
            "SYSOPFIRST Jo\r\nSYSOPLAST Ng\r\nBBSNAME New Board\r\n; door set-up\r\nComPort 1\r\n\r\n"
            "LOCKBAUD 38400\r\n");
  // The keyword must be a whole word at the start of the line.
  EXPECT_EQ(FormFromCtl({"BBSNAMEX y", "; BBSNAME z"}).bbs_name, "");
}

class DdsetupRun : public CfgDir {
 protected:
  bool Run() {
    return RunUntilKeysEnd([&] { code = Ddsetup(ctx); });
  }
  // Ddsetup returns 0 or 1, so -1 means that it has not come back yet.
  int code = -1;
};

TEST_F(DdsetupRun, EditsTheFormAndReplacesTheFile) {
  Write("zep.ctl", "SYSOPFIRST Jo\r\nSYSOPLAST Ng\r\nBBSNAME Old\r\n; kept\r\n");
  EXPECT_FALSE(Run());
  EXPECT_EQ(con.RowText(4), "  A] Sysop's first name : Jo");
  EXPECT_EQ(con.RowText(8), "  C] Name of the board  : Old");
  // The field opens with the old value in it, so three backspaces take out "Old" before the new
  // name is typed.
  con.Type("C\b\b\bThe Lost Arcade\rS");
  EXPECT_TRUE(Run());
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Read("zep.ctl"), "SYSOPFIRST Jo\r\nSYSOPLAST Ng\r\nBBSNAME The Lost Arcade\r\n; kept\r\n");
  EXPECT_EQ(BoardNameFromCtl(ctx), "The Lost Arcade");
  EXPECT_FALSE(Exists("zep.$$$"));
}

// A line another run added while the form was open stays.
TEST_F(DdsetupRun, TheSaveKeepsWhatAnotherRunWroteMeanwhile) {
  Write("zep.ctl", "SYSOPFIRST Jo\r\nSYSOPLAST Ng\r\nBBSNAME Old\r\n");
  AtKeyWait other(2, [&] { Write("zep.ctl", "SYSOPFIRST Jo\r\nSYSOPLAST Ng\r\nBBSNAME Old\r\nLOCKBAUD 38400\r\n"); });
  con.TellKeyWaits(&other);
  con.Type("C\b\b\bNew\rS");
  EXPECT_TRUE(Run());
  con.TellKeyWaits(nullptr);
  EXPECT_EQ(Read("zep.ctl"), "SYSOPFIRST Jo\r\nSYSOPLAST Ng\r\nBBSNAME New\r\nLOCKBAUD 38400\r\n");
}

TEST_F(DdsetupRun, QuittingLeavesTheFileAsItWas) {
  Write("zep.ctl", "sysopfirst a\nrest\n");
  // The edit of B reaches only the form, so q leaves even the bare LF line ends alone.
  con.Type("Bxyz\rq");
  EXPECT_TRUE(Run());
  EXPECT_EQ(Read("zep.ctl"), "sysopfirst a\nrest\n");
}

TEST_F(DdsetupRun, ANewFileNeedsAllThreeLines) {
  // The blank after S answers the "Press a key" pause; the keys then run out at the redrawn form.
  con.Type("AJane\rS ");
  EXPECT_FALSE(Run());
  EXPECT_FALSE(Exists("zep.ctl"));
  EXPECT_NE(con.AllText().find("All three lines must be filled in"), std::string::npos);
  con.Type("AJane\rBDoe\rCNight Owl\rS");
  EXPECT_TRUE(Run());
  EXPECT_EQ(Read("zep.ctl"), "SYSOPFIRST Jane\r\nSYSOPLAST Doe\r\nBBSNAME Night Owl\r\n");
}

// A full field takes no more letters, but one typed after Ctrl+S is
// inserted: the value keeps the 30 characters the field showed.
TEST_F(DdsetupRun, AValueTypedPastItsFieldKeepsWhatTheFieldShowed) {
  std::string keys = "A" + std::string(30, 'j');
  // Twenty pairs take the text well past 30 characters; the cut to max_len leaves 29 j's and one
  // k.
  for (int i = 0; i < 20; ++i) keys += "\x13k";
  con.Type(keys + "\rBDoe\rCNight Owl\rS");
  EXPECT_TRUE(Run());
  EXPECT_EQ(Read("zep.ctl"), "SYSOPFIRST " + std::string(29, 'j') + "k\r\nSYSOPLAST Doe\r\nBBSNAME Night Owl\r\n");
}

}  // namespace
}  // namespace zep::cfg
