#include "main_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cfg_test_util.h"
#include "host/console.h"

namespace zep::cfg {
namespace {

// A separate copy of the labels, not kMenuLabels itself, so that an accidental change there is
// noticed.
const std::vector<std::string> kLabels = {
    "Config Menu",          "Del Old Mail",          "Edit Sites",
    "Trivia Editor",        "Reset Scores",          "Scrambled Word Editor",
    "Edit Profiles",        "Create New League",     "List Profiles",
    "Fix On_Now Stat",      "Edit Hacker Sites",     "List/Edit Vault Accts",
    "Edit/Make NPC's [the joint]", "Edit Voter Database", "The IGM Manager",
    "Player Editor [VavAd]", "Magazine Stand Setup", "Setup A Contest",
    "The File Manager",
};

// Counts overlapping matches too, since the search goes on one character behind each hit.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class MainMenu : public CfgDir {
 protected:
  // Joins the lines that were cleared off the screen. What is still showing is not in it, which
  // lets the tests tell a redraw from a first drawing.
  std::string Transcript() const {
    std::string t;
    for (const auto& line : con.Transcript()) t += line + "\n";
    return t;
  }
  // Runs the menu on the scripted keys; false when it waited for more.
  bool Run() {
    return RunUntilKeysEnd([&] { RunMainMenu(session); });
  }
  void Down(int n) {
    for (int i = 0; i < n; ++i) con.TypeExtended(scan::kDown);
  }
  // The entry drawn white on blue (0 when none is).
  int Highlighted() const {
    // Looks at the first letter of each label and goes through all 19 rows, so a highlight left
    // behind by a move is reported as a second one.
    int found = 0;
    for (int k = 1; k <= 19; ++k) {
      if (AttrAt(2, k + 1) == 0x1F) {
        EXPECT_EQ(found, 0) << "two entries highlighted";
        found = k;
      }
    }
    return found;
  }
};

TEST_F(MainMenu, DrawsLabelsTitleKeyHelpAndHighlight) {
  // With no key queued the menu draws itself once and stops at its first read.
  EXPECT_FALSE(Run());
  for (int k = 1; k <= 19; ++k) {
    const std::string& label = kLabels[static_cast<size_t>(k - 1)];
    SCOPED_TRACE(label);
    EXPECT_EQ(Cells(2, k + 1, label.size()), label);
    const uint8_t want = k == 1 ? 0x1F : 0x02;
    for (size_t i = 0; i < label.size(); ++i) EXPECT_EQ(AttrAt(2 + static_cast<int>(i), k + 1), want);
  }
  const std::string title = "ZUZAZOD & IVIVU [1.0] CONFIG+";
  EXPECT_EQ(Cells(30, 1, title.size()), title);
  EXPECT_EQ(AttrAt(30, 1), 0x1F);               // white on blue
  // The title starts in column 30 and has 17 characters before the "1.0", so that begins in column
  // 47.
  EXPECT_EQ(AttrAt(47, 1), 0x1B);               // "1.0" light cyan on blue
  EXPECT_EQ(AttrAt(58, 1), 0x14);               // "+" red on blue
  EXPECT_EQ(con.At(38, 10).ch, 18);             // the up-down arrow
  EXPECT_EQ(AttrAt(38, 10), 0x0D);              // light magenta on black
  // The help text has 36 characters; the five blanks show that nothing follows it up to column 79.
  EXPECT_EQ(Cells(39, 10, 41), " to Move enter to select Esc to exit" + std::string(5, ' '));
  EXPECT_EQ(AttrAt(40, 10), 0x08);
  EXPECT_EQ(AttrAt(48, 10), 0x0F);
  EXPECT_EQ(AttrAt(64, 10), 0x0E);
  EXPECT_EQ(Highlighted(), 1);
}

TEST_F(MainMenu, UpAndDownWrapAround) {
  con.TypeExtended(scan::kUp);
  EXPECT_FALSE(Run());
  EXPECT_EQ(Highlighted(), 19);
  // From entry 1, 18 steps reach entry 19 and the 19th wraps to 1.
  Down(19);
  EXPECT_FALSE(Run());
  EXPECT_EQ(Highlighted(), 1);
  // Three steps down lead to entry 4 and one up to 3, where the Left key leaves it.
  Down(3);
  con.TypeExtended(scan::kUp);
  con.TypeExtended(scan::kLeft);  // another extended key changes nothing
  EXPECT_FALSE(Run());
  EXPECT_EQ(Highlighted(), 3);
}

// zepcfg takes its run lock back when a key has come (KeyWaits::Ends),
// except for Up and Down, which only move the highlight.
TEST_F(MainMenu, UpAndDownTakeNoRunLock) {
  CountedKeyWaits waits;
  con.TellKeyWaits(&waits);
  Down(3);
  con.TypeExtended(scan::kUp);
  con.TypeExtended(scan::kLeft);
  con.Type("x\x1b");
  EXPECT_TRUE(Run());
  con.TellKeyWaits(nullptr);
  EXPECT_EQ(waits.ends, 3);  // Left, x and Escape
}

TEST_F(MainMenu, EscapeClearsTheScreenAndLeaves) {
  Down(4);
  con.Type("\x1b");
  EXPECT_TRUE(Run());
  // The background was set back to black before the clearing, and no label or help text may
  // remain.
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(con.RowText(r), "");
}

TEST_F(MainMenu, EntryFourteenRedrawsWithTheHighlightBackOnOne) {
  Down(13);
  con.Type("\r");
  EXPECT_FALSE(Run());
  // The Enter cleared the whole menu off the screen, and drew it again.
  EXPECT_EQ(Count(Transcript(), "Edit Voter Database"), 1u);
  EXPECT_EQ(Highlighted(), 1);
  // The entry creates no file: the data directory is still all there is.
  EXPECT_EQ(Names("."), (std::set<std::string>{"data"}));
}

// Entry 16 keeps its label and opens the gangster editor, which says when
// there is no ghetto.dat and goes back to the menu.
TEST_F(MainMenu, EntrySixteenOpensTheGangsterEditor) {
  Down(15);
  // Enter opens the editor, and the blank ends the pause after its message.
  con.Type("\r ");
  EXPECT_FALSE(Run());
  EXPECT_NE(Transcript().find("There is no ghetto.dat in the data directory"), std::string::npos);
  EXPECT_EQ(Count(Transcript(), "Player Editor [VavAd]"), 1u);
  EXPECT_EQ(Highlighted(), 1);
  EXPECT_EQ(Names("."), (std::set<std::string>{"data"}));
}

// Only Enter and Escape act among plain keys. The clearing at the start finds an empty screen, so
// it adds nothing to the transcript.
TEST_F(MainMenu, AnOtherKeyRedrawsOnlyTheFrame) {
  Down(2);
  con.Type("x7 \t");
  con.TypeExtended(scan::kF1);
  EXPECT_FALSE(Run());
  EXPECT_TRUE(con.Transcript().empty());  // never cleared
  EXPECT_EQ(Highlighted(), 3);
}

TEST_F(MainMenu, AfterAnEditorTheMenuComesBackWithEntryOneSelected) {
  Down(17);  // entry 18, Setup A Contest
  con.Type("\r\b\bx\r ");  // a length that is no number, then the pause
  EXPECT_FALSE(Run());
  EXPECT_EQ(Highlighted(), 1);
  EXPECT_EQ(Count(Transcript(), "That is not a number ya dolt."), 1u);
}

// The keys typed at the two mail prompts, and whether the file goes and DONE! appears.
struct MailCase {
  const char* keys;
  bool mail_deleted;
  bool done_shown;
};

TEST_F(MainMenu, PublicMailIsDeletedOnlyAfterAAndY) {
  const MailCase cases[] = {
      {"AY", true, true}, {"ay", true, true}, {"AN", false, false}, {"An", false, false},
      {"A\r", false, false}, {"Ax", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    // Written anew for each case, because an earlier case may have deleted it.
    Write("data/zepmail.dat", "mail");
    Down(1);
    con.Type("\r");
    con.Type(c.keys);
    // The clock and the console text add up over the cases, so the checks below compare with the
    // values from before this run.
    const uint64_t ticks = clock.TicksWaited();
    const size_t done_before = Count(con.AllText(), "DONE!");
    EXPECT_FALSE(Run());
    EXPECT_EQ(Exists("data/zepmail.dat"), !c.mail_deleted);
    EXPECT_EQ(con.AllText().find("Del all public mail [N y] :") != std::string::npos, true);
    EXPECT_EQ(Count(con.AllText(), "DONE!") - done_before, c.done_shown ? 1u : 0u);
    // A timer tick lasts about 54.9 ms, so 1500 ms come to 27.3 ticks, counted as 27.
    EXPECT_EQ(clock.TicksWaited() - ticks, c.done_shown ? 27u : 0u);  // 1500 ms
    EXPECT_EQ(Highlighted(), 1);
  }
}

TEST_F(MainMenu, YWithoutAPublicMailFileStillSaysDone) {
  Down(1);
  con.Type("\rAY");
  EXPECT_FALSE(Run());
  EXPECT_NE(con.AllText().find("DONE!"), std::string::npos);
  EXPECT_EQ(clock.TicksWaited(), 27u);
}

TEST_F(MainMenu, TheMailPromptStandsAtRowTwentyOne) {
  Down(1);
  con.Type("\r");
  // The keys end while the prompt waits for its answer, so it is still on the screen to be
  // checked.
  EXPECT_FALSE(Run());
  EXPECT_EQ(con.RowText(21), "Del [O]ld private mail or [A]ll public mail [O a] :");
  EXPECT_EQ(AttrAt(1, 21), 0x02);
  EXPECT_EQ(AttrAt(6, 21), 0x0F);  // the O
  EXPECT_EQ(AttrAt(46, 21), 0x0E);  // "O a"
}

// Enter and an unrelated letter act like O: they skip the public mail question and leave that file
// alone.
TEST_F(MainMenu, AnyKeyButAAtTheMailPromptGoesToThePrivateMail) {
  for (const char* key : {"O", "o", "\r", "q"}) {
    SCOPED_TRACE(key);
    Write("data/zepmail.dat", "mail");
    Down(1);
    con.Type("\r");
    con.Type(key);
    EXPECT_FALSE(Run());
    EXPECT_TRUE(Exists("data/zepmail.dat"));
    EXPECT_EQ(con.AllText().find("Del all public mail"), std::string::npos);
  }
}

// The no has to be tried first: the text of both runs is kept, so after a yes the check that
// RESETTING is absent could not hold.
TEST_F(MainMenu, ResetScoresAsksFirst) {
  Write("data/users.dat", Player(1, 1, "Ann"));
  Down(4);
  con.Type("\rN");
  EXPECT_FALSE(Run());
  EXPECT_NE(con.AllText().find("Reset Scores [N y] :"), std::string::npos);
  EXPECT_EQ(con.AllText().find("RESETTING"), std::string::npos);
  Down(4);
  con.Type("\ry");
  EXPECT_FALSE(Run());
  EXPECT_NE(con.AllText().find("RESETTING SCORES & POINTS PLEASE HOLD ON.."), std::string::npos);
}

}  // namespace
}  // namespace zep::cfg
