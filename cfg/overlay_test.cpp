/*
 * Checks the overlay's path rule and parser directly, then the program's start with the overlay
 * missing, unusable or loaded. The parser tests spoil one thing at a time in the shipped text, so
 * that a refusal can be put down to that change. The start tests run the whole tool on a scripted
 * console and clock in a test directory, and compare exit code, screen text and waiting time; keys
 * have to be queued before the start.
 */
#include "overlay.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "cfg_test_util.h"
#include "zepcfg.h"

namespace zep::cfg {
namespace {

TEST(OverlayPath, BesideTheProgramWithOvrForItsExtension) {
  EXPECT_EQ(OverlayPathFor("/usr/local/bin/zepcfg"), "/usr/local/bin/zepcfg.ovr");
  EXPECT_EQ(OverlayPathFor("/games/ZEPCFG.EXE"), "/games/ZEPCFG.ovr");
  // The only dot belongs to a directory, so the name has no extension to replace.
  EXPECT_EQ(OverlayPathFor("/opt/zep.d/zepcfg"), "/opt/zep.d/zepcfg.ovr");
}

TEST(Overlay, TheShippedFileHoldsEveryResource) {
  OverlayResources res;
  ASSERT_TRUE(ParseOverlay(ShippedOverlay(), &res));
  EXPECT_EQ(res.default_access_password, "TOVEK");
  EXPECT_EQ(res.modules.size(), 6u);
  for (const auto& m : res.modules) {
    EXPECT_FALSE(m.title.empty());
    EXPECT_FALSE(m.data_file.empty());
  }
  ASSERT_TRUE(res.help.count("ibb"));
  EXPECT_GE(res.help["ibb"].size(), 9u);
  EXPECT_NE(res.status_text.find("{board}"), std::string::npos);
}

TEST(Overlay, AFileThatIsNotOursOrIncompleteIsRefused) {
  const std::string good = ShippedOverlay();
  // Stands for a file cut short before its closing line.
  std::string no_end = good.substr(0, good.find("@end"));
  std::string other_header = "ZEPCFG OVERLAY 2" + good.substr(good.find('\n'));
  std::string five_modules = good;
  // Erases the row from its title through its line end, which leaves five of the six rows the
  // parser demands.
  five_modules.erase(five_modules.find("Back Alley Dice"), five_modules.find('\n', five_modules.find("Back Alley Dice")) + 1 - five_modules.find("Back Alley Dice"));
  std::string unknown_section = good;
  unknown_section.insert(unknown_section.find("@end"), "@colours\nred\n");
  // The length 4 is given because the text holds a zero byte, at which the string would otherwise
  // end.
  for (const std::string& bad : {std::string(), std::string("MZ\x90\x00", 4), no_end, other_header, five_modules,
                                 unknown_section}) {
    // A null result is allowed: the parser then only checks.
    EXPECT_FALSE(ParseOverlay(bad, nullptr)) << bad.substr(0, 40);
  }
  // CR LF line ends read the same.
  std::string crlf;
  for (char c : good) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  OverlayResources res;
  EXPECT_TRUE(ParseOverlay(crlf, &res));
  EXPECT_EQ(res.default_access_password, "TOVEK");
}

class OverlayStart : public CfgDir {
 protected:
  int Start() {
    Context& c = ctx;
    return RunTool(c, Zepcfg);
  }
};

TEST_F(OverlayStart, MissingEndsWithCodeTwoAndTheFullPath) {
  std::remove(Prog("zepcfg.ovr").c_str());
  EXPECT_EQ(Start(), 2);
  const std::string text = con.AllText();
  EXPECT_NE(text.find("\xFE Gathering Your Dadiviz..\n\xFE Pumping up " + Prog("zepcfg") + "...\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Overlay file not found: " + Prog("zepcfg.ovr") + "\n"), std::string::npos) << text;
  EXPECT_EQ(clock.TicksWaited(), 36u);  // 1000 ms after the banner, 1000 ms after the message
  EXPECT_FALSE(Exists("IBBS.CFG"));
  EXPECT_EQ(AttrAt(1, 1) & 0x0F, 10);  // light green
}

TEST_F(OverlayStart, PresentButNotOursEndsWithCodeThreeAndThePathOnTheNextLine) {
  // The first line is not the header, so parsing stops there.
  WriteProgramFile("zepcfg.ovr", "not an overlay\r\n");
  EXPECT_EQ(Start(), 3);
  EXPECT_NE(con.AllText().find("Error loading overlay file:\n" + Prog("zepcfg.ovr") + "\n"), std::string::npos)
      << con.AllText();
  EXPECT_EQ(clock.TicksWaited(), 36u);
}

TEST_F(OverlayStart, UnreadableOrADirectoryEndsWithCodeThree) {
  std::remove(Prog("zepcfg.ovr").c_str());
  // A directory passes the look-up but is no regular file.
  std::filesystem::create_directory(Prog("zepcfg.ovr"));
  EXPECT_EQ(Start(), 3);
  std::filesystem::remove(Prog("zepcfg.ovr"));
  // Root may read a file whatever its mode, so the case proves nothing there.
  if (!RunningAsRoot()) {
    WriteProgramFile("zepcfg.ovr", ShippedOverlay());
    chmod(Prog("zepcfg.ovr").c_str(), 0);
    EXPECT_EQ(Start(), 3);
  }
}

TEST_F(OverlayStart, LoadedGoesOnToTheInterBbsSettingsAndTheFirstRun) {
  con.Type("N\r");  // no IBBS.CFG: the sample, and the pause after it
  EXPECT_EQ(Start(), 0);  // no zep.ctl: the first run ends the program
  EXPECT_NE(Read("IBBS.CFG").find("66:100/0"), std::string::npos);
  EXPECT_TRUE(IsDir("ansi"));
  EXPECT_EQ(con.Reports().size(), 1u);
}

TEST_F(OverlayStart, WithZepCtlTheMainMenuRunsUntilEscape) {
  // These three files supply the net address, the board name and the data directory that the
  // status line below must show.
  Write("IBBS.CFG", "1:2/3\r\n");
  Write("zep.ctl", "SYSOPFIRST A\r\nSYSOPLAST B\r\nBBSNAME The Lost Arcade\r\n");
  Write("dpath.dat", P("data") + "\r\n");
  con.Type("\x1b");
  EXPECT_EQ(Start(), 0);
  EXPECT_NE(con.AllText().find("ZUZAZOD & IVIVU [1.0] CONFIG+"), std::string::npos);
  EXPECT_NE(con.AllText().find("Board The Lost Arcade  Net 1:2/3  Data " + P("data")), std::string::npos)
      << con.AllText();
  EXPECT_TRUE(con.Reports().empty());
}

}  // namespace
}  // namespace zep::cfg
