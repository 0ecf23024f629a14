// The built zepcfg in a real terminal: each record editor reached from the
// main menu, its screen read back at its rows and columns with colours, and
// the files an add and an edit saved compared byte for byte.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "support/game_dir.h"
#include "support/tmux_session.h"

namespace zep {
namespace {

using e2e::BinaryPath;
using e2e::PaletteOfDos;
using e2e::SetUpGame;
using e2e::TempDir;
using ::testing::HasSubstr;

// Bytes of a record built at literal offsets.
struct Bytes {
  explicit Bytes(size_t n) : b(n, '\0') {}
  // Writes a length byte and the characters behind it, and leaves what lies past the new length.
  // Two calls at one offset therefore build a short text over a longer one: "BANK" over "The
  // WhiteHouse" leaves "WhiteHouse" behind it. The text must fit inside the n bytes, or the string
  // grows and the record has the wrong size.
  Bytes& Text(size_t off, const std::string& s) {
    b[off] = static_cast<char>(s.size());
    b.replace(off + 1, s.size(), s);
    return *this;
  }
  Bytes& Raw(size_t off, const std::string& s) {
    b.replace(off, s.size(), s);
    return *this;
  }
  std::string b;
};

// The foreground of a cell as the terminal shows it (bright colours may come
// as bold).
bool IsFg(const e2e::CellStyle& s, int dos) {
  // Light green, 10, passes as palette colour 10 or as colour 2 in bold; a colour below 8 must
  // match directly.
  return s.fg == PaletteOfDos(dos) || (dos >= 8 && s.fg == PaletteOfDos(dos - 8) && s.bold);
}

// The style at a cell, with the sequences of the rows above carried in.
e2e::CellStyle At(e2e::TmuxSession& s, int col, int row) {
  // A row can take its colour from a sequence further up, so the sequences of the rows above are
  // collected in order without their text and put before the row asked for. Columns then still
  // count from 1 in that row. The row must be one that the captured text holds.
  const std::string colour = s.ColourText();
  std::string carried;
  size_t at = 0;
  for (int r = 1; r < row; ++r) {
    const size_t nl = colour.find('\n', at);
    const std::string line = colour.substr(at, nl - at);
    for (size_t e = line.find('\x1b'); e != std::string::npos; e = line.find('\x1b', e + 1)) {
      const size_t m = line.find('m', e);
      if (m != std::string::npos) carried += line.substr(e, m - e + 1);
    }
    at = nl + 1;
  }
  // On a last row without a line break nl is npos, and the length npos - at still takes in the
  // rest of the text.
  const size_t nl = colour.find('\n', at);
  return e2e::StyleAt(carried + colour.substr(at, nl - at), col);
}

// Each test gets a game directory of its own, and zepcfg starts with it as working directory, so
// the files read back through game are the ones the program wrote.
class Editors : public ::testing::Test {
 protected:
  Editors() {
    SetUpGame(game);
    options.cwd = game.Path();
  }
  // From the main menu to entry k, Enter, and the editor's first text.
  void Open(e2e::TmuxSession& s, int entry, const std::string& shows) {
    // A failed ASSERT ends only this helper; the test that called it goes on.
    ASSERT_TRUE(s.WaitForText("CONFIG+")) << s.Text();
    // The menu starts on entry 1 each time it is shown, so entry 11 takes ten steps down.
    for (int i = 1; i < entry; ++i) s.SendKeys({"Down"});
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForText(shows)) << s.Text();
  }
  TempDir game;
  e2e::TmuxOptions options;
};

TEST_F(Editors, HackerSitesAddAndEdit) {
  e2e::TmuxSession s({BinaryPath("zepcfg")}, options);
  ASSERT_TRUE(s.Started()) << s.Error();
  Open(s, 11, "[The Hacker Sitez]");
  // The title takes 18 columns and five blanks follow, so the bracket is at column 24 and the
  // index checked below at 25.
  EXPECT_EQ(s.Row(1), "[The Hacker Sitez]     [0-0]");
  EXPECT_EQ(s.Row(3), "Target:The WhiteHouse");
  EXPECT_EQ(s.Row(5), "Phone Number:1-202-555-1989");
  EXPECT_EQ(s.Row(17), "Options: Edit, Next, Prev, First, Last, Jump,");
  EXPECT_TRUE(IsFg(At(s, 1, 1), 11));   // "[" light cyan
  EXPECT_TRUE(IsFg(At(s, 2, 1), 2));    // the title green
  EXPECT_TRUE(IsFg(At(s, 25, 1), 14));  // the index yellow
  EXPECT_TRUE(IsFg(At(s, 8, 3), 13));   // the target light magenta

  s.Type("A");
  ASSERT_TRUE(s.WaitForText("Enter The New Target Site:")) << s.Text();
  s.Type("bank");
  s.SendKeys({"Enter"});
  s.Type("a");
  ASSERT_TRUE(s.WaitForText("Enter the Phone Number :")) << s.Text();
  // Enter alone takes the number offered, which the expected record holds as 1-718-555-ABCD.
  s.SendKeys({"Enter"});
  // This 500 is not in the bytes compared at the end, as the edit has changed the record by then.
  s.Type("500");
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForText("Save this site [Y n] ? :")) << s.Text();
  // The target was typed in small letters and is shown and stored in capitals.
  EXPECT_EQ(s.Row(1), "Target Name :BANK");
  s.Type("y");
  // The screen stays on record 0 after the add; only the last index has gone up to 1. L then moves
  // to the new record, so that E edits that one.
  ASSERT_TRUE(s.WaitForText("[0-1]")) << s.Text();
  s.Type("L");
  ASSERT_TRUE(s.WaitForText("[1-1]")) << s.Text();
  s.Type("E");
  ASSERT_TRUE(s.WaitForText("Enter The New Target Site:")) << s.Text();
  // Enter alone keeps the target, so the edit changes only what b and the 3 stand for.
  s.SendKeys({"Enter"});
  s.Type("b");
  ASSERT_TRUE(s.WaitForText("for this Site:")) << s.Text();
  s.Type("3");
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForText("Enter the Phone Number :")) << s.Text();
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForText("Save this site [Y n] ? :")) << s.Text();
  s.Type("y");
  // Waiting for a text of the redrawn record makes sure that Escape is not sent while the save
  // question is still up.
  ASSERT_TRUE(s.WaitForText("ID:Filez")) << s.Text();
  s.SendKeys({"Escape"});
  ASSERT_TRUE(s.WaitForText("CONFIG+")) << s.Text();

  // The explicit length of 6 keeps the zero bytes; without it the string would end at the first of
  // them.
  const std::string sample = Bytes(137)
                                 .Text(0, "The WhiteHouse")
                                 .Raw(51, std::string("\x50\xC3\0\0\x01\0", 6))
                                 .Text(57, "1-202-555-1989")
                                 .Raw(136, "\x01")
                                 .b;
  // The add starts from the record shown: the target's old characters stay
  // behind its new length.
  const std::string added = Bytes(137)
                                .Text(0, "The WhiteHouse")
                                .Text(0, "BANK")
                                .Raw(51, std::string("\x03\0\0\0\x02\0", 6))
                                .Text(57, "1-718-555-ABCD")
                                .Raw(136, "\x01")
                                .b;
  // Record 0 must come through both the add and the edit unchanged.
  EXPECT_EQ(game.Read("data/hack.dat"), sample + added);
  s.SendKeys({"Escape"});
  ASSERT_TRUE(s.WaitForExit()) << s.Text();
  EXPECT_EQ(s.ExitStatus(), 0);
}

TEST_F(Editors, SiteEditorEditAndAdd) {
  e2e::TmuxSession s({BinaryPath("zepcfg")}, options);
  ASSERT_TRUE(s.Started()) << s.Error();
  Open(s, 3, "EDITING THE BOARDS");
  // The second number is the count of sites here, not the last index as in the hacker-site
  // browser: sites 0 and 1 give [2].
  EXPECT_EQ(s.Row(1), "EDITING THE BOARDS    SITE # [0]  OF [2]  [HUB]");
  EXPECT_EQ(s.Row(3), "1.BBS Name:Vexhollow");
  EXPECT_EQ(s.Row(9), "4.Node Number:66:100/0");
  EXPECT_EQ(s.Row(11), "(A)dd a site");
  EXPECT_EQ(s.Row(19), "Your Desire :");
  EXPECT_TRUE(IsFg(At(s, 1, 1), 10));   // the header light green
  EXPECT_TRUE(IsFg(At(s, 31, 1), 13));  // the site number light magenta
  EXPECT_TRUE(IsFg(At(s, 45, 1), 14));  // HUB yellow
  EXPECT_TRUE(IsFg(At(s, 1, 3), 4));    // "1" red
  EXPECT_TRUE(IsFg(At(s, 12, 3), 15));  // the name white

  s.Type("]");
  ASSERT_TRUE(s.WaitForText("SITE # [1]")) << s.Text();
  s.Type("3");
  // The field opens with the old name in it, and eight backspaces take out its eight characters.
  s.SendKeys({"BSpace", "BSpace", "BSpace", "BSpace", "BSpace", "BSpace", "BSpace", "BSpace"});
  s.Type("Ada");
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForText("3.Sysop Name:Ada")) << s.Text();
  // The new site is added and shown at once, with no save question to answer.
  s.Type("A");
  ASSERT_TRUE(s.WaitForText("SITE # [2]  OF [3]")) << s.Text();
  EXPECT_EQ(s.Row(3), "1.BBS Name:New BBS");
  s.Type("Q");
  ASSERT_TRUE(s.WaitForText("CONFIG+")) << s.Text();

  // The node number is stored with a blank at its end, which the row checked above does not show;
  // saving the other sites must keep it.
  const std::string site0 = Bytes(376)
                                .Text(0, "Vexhollow")
                                .Text(41, "Dorvale NY")
                                .Text(72, "66:100/0 ")
                                .Raw(328, "\x01")
                                .Text(330, "Morvandel")
                                .Raw(375, "\x01")
                                .b;
  // Only three characters of the old name are overwritten by "Ada", so "n Doe" stays behind the
  // new length.
  const std::string site1 = Bytes(376)
                                .Text(0, "Nowhere BBS")
                                .Text(41, "Anytown USA")
                                .Text(72, "66:100/1")
                                .Text(330, "John Doe")
                                .Text(330, "Ada")
                                .Raw(375, "\x01")
                                .b;
  // Nothing was typed for this site: these are the texts an added site starts with.
  const std::string site2 = Bytes(376)
                                .Text(0, "New BBS")
                                .Text(41, "Nowhere USA")
                                .Text(72, "1:100/0")
                                .Text(330, "John Doe")
                                .Raw(375, "\x01")
                                .b;
  EXPECT_EQ(game.Read("site.dat"), site0 + site1 + site2);
  s.SendKeys({"Escape"});
  ASSERT_TRUE(s.WaitForExit()) << s.Text();
}

TEST_F(Editors, EveryOtherEditorOnceAndTheContestSaved) {
  // One record of 629 bytes gives the editor a question to show; its counter then reads [0] of
  // [0], the second number being the last index.
  game.Write("data/trivia.dat", Bytes(629).Text(0, "Sport").Raw(51, "\x01").Text(52, "Who won?").Text(295, "ME").b);
  e2e::TmuxSession s({BinaryPath("zepcfg")}, options);
  ASSERT_TRUE(s.Started()) << s.Error();

  Open(s, 4, "Dadiviz Trivia Editor");
  EXPECT_EQ(s.Row(1), "            [Dadiviz Trivia Editor]");
  EXPECT_EQ(s.Row(3), "Question Number [0] of [0]");
  EXPECT_TRUE(IsFg(At(s, 14, 1), 2));
  s.SendKeys({"Escape"});

  Open(s, 6, "Quenna's Mind 0.1 Editor");
  EXPECT_EQ(s.Row(1), "           [ Quenna's Mind 0.1 Editor ]");
  EXPECT_THAT(s.Text(), HasSubstr("Scrambled Word : KNALB"));
  EXPECT_TRUE(IsFg(At(s, 12, 1), 5));
  s.SendKeys({"Escape"});

  Open(s, 13, "[The Gangsta's Hangout]");
  EXPECT_EQ(s.Row(3), "Real Name:Morvandel");
  s.SendKeys({"Escape"});

  Open(s, 15, "IGM SETUP");
  // The box's vertical line, byte B3 in code page 437, reaches the terminal as U+2502.
  EXPECT_EQ(s.Row(2), "                   \u2502        IGM SETUP              \u2502");
  EXPECT_EQ(s.Row(6), "[a] add a mod");
  s.Type("q");

  Open(s, 17, "Text Filez Setup");
  EXPECT_EQ(s.Row(6), "                    a] install general text files");
  s.Type("d");

  Open(s, 18, "Enter the length of the contest in days");
  EXPECT_EQ(s.Row(2), " Enter the length of the contest in days  30");
  // Enter alone keeps the 30 days offered.
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForText("What will they be playing for ?")) << s.Text();
  s.Type("fame");
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForText("Contest Setup, we start counting down tomorrow..")) << s.Text();
  // The closing message waits for a key before the menu comes back.
  s.SendKeys({"Space"});
  ASSERT_TRUE(s.WaitForText("CONFIG+")) << s.Text();
  // The prize text has its length byte at offset 2, and the 30 days are the 1E at offset 78; the
  // other bytes stay zero.
  EXPECT_EQ(game.Read("data/contest.dat"), Bytes(80).Text(2, "fame").Raw(78, "\x1e").b);

  Open(s, 8, "create new league r u sure");
  // The answer n must leave the league alone, which is why IBBS.CFG is looked for at the end.
  s.Type("n");
  s.SendKeys({"Escape"});
  ASSERT_TRUE(s.WaitForExit()) << s.Text();
  EXPECT_EQ(s.ExitStatus(), 0);
  EXPECT_TRUE(game.Exists("IBBS.CFG"));
}

}  // namespace
}  // namespace zep
