#include "own_entries.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cfg_test_util.h"
#include "files/fault_file_system.h"
#include "host/exit.h"
#include "host/console.h"

namespace zep::cfg {
namespace {

// Bytes per player record: record 0 is bytes 0 to 3373 of users.dat, and record 1 starts at 3374.
constexpr size_t kRec = 3374;

using Profiles = PlayerEntryDir;

TEST_F(Profiles, ProfileBrowserMovesLikeTheRecordBrowsers) {
  Users(3);
  struct Step {
    const char* keys;
    const char* header;
    const char* name;
  };
  // The keys add up, so each row starts where the row before it ended. J2 goes to record 2, J with
  // no number stays there, and J9 is past the last record, so it brings up the message checked
  // after the loop and shows record 0.
  const Step steps[] = {
      {"", "[The Player Profilez]     [0-2]", "Name:P0"}, {"N", "[1-2]", "Name:P1"}, {"\r", "[2-2]", "Name:P2"},
      {"n", "[0-2]", "Name:P0"},  // next on the last goes to the first
      {"P", "[0-2]", "Name:P0"},  // previous on the first stays
      {"L", "[2-2]", "Name:P2"},  {"p", "[1-2]", "Name:P1"},  {"F", "[0-2]", "Name:P0"},
      {"J2\r", "[2-2]", "Name:P2"}, {"J\r", "[2-2]", "Name:P2"}, {"J9\r", "[0-2]", "Name:P0"},
  };
  // Each run starts the browser again, so it gets every key up to the step.
  std::string keys;
  for (const Step& st : steps) {
    SCOPED_TRACE(st.keys);
    keys += st.keys;
    con.Type(keys);
    EXPECT_FALSE(Run(EditProfiles));
    EXPECT_NE(con.RowText(1).find(st.header), std::string::npos) << con.RowText(1);
    EXPECT_EQ(con.RowText(3), st.name);
    con.Type("\x1b");
    EXPECT_TRUE(Run(EditProfiles));
  }
  EXPECT_NE(con.AllText().find("Number too high"), std::string::npos);
}

TEST_F(Profiles, ACursorKeyAtTheJumpPromptIsNotTakenForALetter) {
  Users(3);
  // Down (0, 80) at the prompt: 80 is "P", which would go back to P0.
  con.Type(std::string("NJ") + '\0' + static_cast<char>(scan::kDown));
  EXPECT_FALSE(Run(EditProfiles));
  EXPECT_NE(con.RowText(1).find("[1-2]"), std::string::npos) << con.RowText(1);
  EXPECT_EQ(con.RowText(3), "Name:P1");
}

TEST_F(Profiles, ProfileShowsTheNamedFields) {
  Users(1);
  EXPECT_FALSE(Run(EditProfiles));
  EXPECT_EQ(con.RowText(3), "Name:P0");
  EXPECT_EQ(con.RowText(7), "Active:Yes");
  EXPECT_EQ(con.RowText(9), "On Line:Yes");
  EXPECT_EQ(con.RowText(14), "You wish to ?  :");
}

TEST_F(Profiles, AnEditedProfileChangesOnlyItsNamedFieldsAndIsSavedWhole) {
  Users(3);
  const std::string before = Read("data/users.dat");
  // Name P0 -> Bob, no longer live, on-line mark cleared, saved.
  con.Type("E\b\bBob\rnyy");
  EXPECT_FALSE(Run(EditProfiles));
  const std::string after = Read("data/users.dat");
  ASSERT_EQ(after.size(), before.size());
  // The expected record is the old one with single bytes patched: the length byte becomes 3 and
  // the name follows it. A save that rebuilt the record and lost other bytes would fail here.
  std::string want = before.substr(0, kRec);
  want[0] = 3;
  want.replace(1, 3, "Bob");
  want[1061] = 0;
  want[2619] = 0;
  want[2815] = want[2816] = 0;
  EXPECT_TRUE(after.substr(0, kRec) == want);
  EXPECT_TRUE(after.substr(kRec) == before.substr(kRec));
  EXPECT_FALSE(Exists("data/users.$$$"));
  EXPECT_EQ(con.RowText(3), "Name:Bob");  // shown again from the file
}

// Between two keys another run (the game, onnowfix) replaces users.dat:
// the save writes the edited record into the file as that run left it.
TEST_F(Profiles, ASaveKeepsWhatAnotherRunWroteWhileTheProfileWasEdited) {
  Users(3);
  std::string theirs = Read("data/users.dat");
  theirs[2 * kRec + 5] ^= 0x55;           // their change of player 2
  theirs += theirs.substr(kRec, kRec);    // and a new player
  AtKeyWait replacer(2, [&] {
    Write("data/users.new", theirs);
    ASSERT_EQ(std::rename(P("data/users.new").c_str(), P("data/users.dat").c_str()), 0);
  });
  con.TellKeyWaits(&replacer);
  con.Type("E\b\bBob\rnyy");
  EXPECT_FALSE(Run(EditProfiles));
  con.TellKeyWaits(nullptr);
  const std::string after = Read("data/users.dat");
  ASSERT_EQ(after.size(), 4 * kRec);
  EXPECT_EQ(after.substr(1, 3), "Bob");
  EXPECT_TRUE(after.substr(kRec) == theirs.substr(kRec));
}

// zepcfg takes its run lock back when a key has come (KeyWaits::Ends), but
// not for the keys that only move: Next, Prev, First, Last, a jump, the
// cursor keys.
TEST_F(Profiles, OnlyTheMovingKeysGoOnWithoutTheRunLock) {
  Users(3);
  CountedKeyWaits waits;
  con.TellKeyWaits(&waits);
  con.Type("NPLF\rJ2\r");
  con.TypeExtended(scan::kDown);
  con.Type("\x1b");
  EXPECT_TRUE(Run(EditProfiles));
  con.TellKeyWaits(nullptr);
  EXPECT_EQ(waits.ends, 1);  // Escape
}

TEST_F(Profiles, AnEditThatIsNotSavedChangesNothing) {
  Users(2);
  const std::string before = Read("data/users.dat");
  // Enter keeps the name, N and y ask for the same two changes as in the test above, and the last
  // N declines the save.
  con.Type("E\rNyN");
  EXPECT_FALSE(Run(EditProfiles));
  EXPECT_TRUE(Read("data/users.dat") == before);
  EXPECT_EQ(con.RowText(7), "Active:Yes");
}

TEST_F(Profiles, ProfilesWithoutAPlayerFileOrWithNoRecords) {
  con.Type(" ");
  EXPECT_TRUE(Run(EditProfiles));
  EXPECT_NE(con.AllText().find("Error! could not access file: " + P("data") + "/users.dat"), std::string::npos);
  // Five bytes are less than one record, so the file counts as having no profiles. The two blanks
  // typed next answer one message in each screen.
  Write("data/users.dat", "short");
  con.Type("  ");
  EXPECT_TRUE(Run(EditProfiles));
  EXPECT_TRUE(Run(ListProfiles));
  EXPECT_NE(con.AllText().find("There are no profiles in users.dat."), std::string::npos);
}

TEST_F(Profiles, ProfileListPagesThroughTheFile) {
  Users(40);
  EXPECT_FALSE(Run(ListProfiles));
  EXPECT_NE(con.RowText(1).find("[0-17] of 40 accounts"), std::string::npos) << con.RowText(1);
  // The number is right-aligned in six columns, and after two blanks the name fills 32.
  EXPECT_EQ(con.RowText(4), "     0  P0" + std::string(30, ' ') + "Yes   Yes");
  EXPECT_EQ(con.RowText(5), "     1  P1" + std::string(30, ' ') + "No    No");
  con.Type("N");
  EXPECT_FALSE(Run(ListProfiles));
  EXPECT_EQ(con.RowText(4).substr(0, 10), "    18  P1");
  // With 18 accounts to a page, 40 accounts make pages 0-17, 18-35 and 36-39. The last page fills
  // rows 4 to 7, so row 8 must be empty.
  con.Type("LN");  // the last page, and next stays there
  EXPECT_FALSE(Run(ListProfiles));
  EXPECT_NE(con.RowText(1).find("[36-39] of 40"), std::string::npos);
  EXPECT_EQ(con.RowText(8), "");
  con.Type("\x1b");
  EXPECT_TRUE(Run(ListProfiles));
}

TEST_F(Profiles, ACrashWhileAProfileIsSavedLeavesTheOldOrTheNewFile) {
  Users(3);
  const std::string before = Read("data/users.dat");
  const std::string keys = "E\b\bBob\rnyy\x1b";
  std::string saved;
  CrashAtEveryCall({
      .prepare = [&] { Write("data/users.dat", before); },
      .run =
          [&] {
            con.Type(keys);
            EditProfiles(session);
          },
      .whole =
          [&](FaultFileSystem&) {
            saved = Read("data/users.dat");
            ASSERT_FALSE(saved == before);
          },
      .check =
          [&](int at, FaultFileSystem& fs) {
            SCOPED_TRACE(at);
            fs.DropUnsyncedData();
            while (con.KeysLeft() > 0) con.ReadKey();
            const std::string got = Read("data/users.dat");
            EXPECT_TRUE(got == before || got == saved);
          },
  });
}

}  // namespace
}  // namespace zep::cfg
