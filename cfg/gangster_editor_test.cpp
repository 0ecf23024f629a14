#include <gtest/gtest.h>

#include <string>

#include "editor_test_util.h"
#include "editors.h"

namespace zep::cfg {
namespace {

constexpr size_t kRec = 2656;

// A gangster record as npcgen writes one (the fields the editor touches
// and their derived game fields), every other byte a pattern of its index.
std::string Npc(uint8_t seed, const std::string& name, uint8_t level, int32_t power) {
  std::string r(kRec, '\0');
  for (size_t i = 0; i < kRec; ++i) r[i] = static_cast<char>((i * 7 + seed * 31 + 3) & 0xFF);
  auto i16 = [&](size_t off, int v) {
    r[off] = static_cast<char>(v & 0xFF);
    r[off + 1] = static_cast<char>((v >> 8) & 0xFF);
  };
  auto i32 = [&](size_t off, int32_t v) {
    for (int k = 0; k < 4; ++k) r[off + k] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * k)) & 0xFF);
  };
  auto text = [&](size_t off, const std::string& t) {
    r[off] = static_cast<char>(t.size());
    r.replace(off + 1, t.size(), t);
  };
  r[0] = 1;                  // InUse
  text(1, name);             // Name, string[60]
  text(72, "MALE");          // Sex, string[6]
  i32(81, 20);               // Kills1
  i32(85, 89);               // Kills2
  text(89, "Bat");           // Weapon, string[30]
  text(120, "`9Protector");  // Armour, string[30]
  // Gold 30000 in real48: exponent 129 + 14, mantissa 30000 / 16384 - 1.
  r.replace(155, 6, std::string("\x8F\x00\x00\x00\x60\x6A", 6));
  i32(161, 12);                // Stones
  r[165] = static_cast<char>(level);
  text(446, "`7Vuvav");        // Label, string[40]
  r[502] = 0;                  // IsBoss
  text(503, "`4Hey you");      // Phrase, string[50]
  i32(556, 0);                 // RaceWins
  text(560, "NPC");            // NpcTag
  i16(566, 500 * level);       // the level points npcgen derives
  i16(568, 500 * level);
  i32(570, power);             // npcgen's copy of Power
  i32(574, power);             // Power
  return r;
}

class GangsterEditor : public EditorTest {
 protected:
  void Ghettos(int n) {
    std::string all;
    for (int i = 0; i < n; ++i) all += Npc(static_cast<uint8_t>(i), "G" + std::to_string(i), 2, 1100 + i);
    Write("data/ghetto.dat", all);
  }
  std::string Rec(size_t k) const { return Read("data/ghetto.dat").substr(k * kRec, kRec); }
};

// Keys of an edit: the 15 fields in order (Name, Sex, Weapon, Armour,
// Label, Phrase, Gold, Stones, Level, Kills1, Kills2, Power, RaceWins,
// IsBoss, InUse), each answer replacing the shown value ("" keeps it), then
// the answer to the save question.
std::string EditKeys(const std::vector<std::pair<int, std::string>>& answers, char save = 'y') {
  std::string keys = "E";
  for (int field = 0; field < 15; ++field) {
    for (const auto& [f, typed] : answers) {
      // Clearing the shown value (at most 60 characters) before typing.
      if (f == field) keys += std::string(60, '\b') + typed;
    }
    keys += "\r";
  }
  return keys + save;
}

TEST_F(GangsterEditor, TheBrowserKeysMoveOverTheRecordsAndTheHeaderNamesIndexAndCount) {
  Ghettos(5);
  con.Type("NNPLNFJ3\rP\r\x1b");
  EditGhetto(session);
  EXPECT_EQ(Shown("[The Ghetto's Vavad]"), (std::vector<int>{0, 1, 2, 1, 4, 0, 0, 3, 2, 3}));
  EXPECT_TRUE(Saw("[0-4]   5 gangsters"));
  EXPECT_TRUE(Saw("Name:G3\n"));
  EXPECT_TRUE(Saw("Armour:Protector\n"));  // colour codes shown as colours
  EXPECT_TRUE(Saw("Level:2   Power:1103"));
  EXPECT_TRUE(Saw("Gold:30,000   Stones:12"));
  EXPECT_EQ(con.KeysLeft(), 0u);
}

TEST_F(GangsterEditor, NoFileOrAnEmptyOneIsSaidAndTheEditorGoesBack) {
  con.Type(" ");
  EditGhetto(session);
  EXPECT_TRUE(Saw("There is no ghetto.dat in the data directory"));
  EXPECT_FALSE(Exists("data/ghetto.dat"));
  Write("data/ghetto.dat", "");
  con.Type(" ");
  EditGhetto(session);
  EXPECT_TRUE(Saw("holds no gangster"));
  EXPECT_EQ(con.KeysLeft(), 0u);
}

TEST_F(GangsterEditor, AnEditSetsTheNamedFieldsAndKeepsEveryOtherByteAndTheTornTail) {
  Ghettos(3);
  const std::string tail = "torn part of a record";
  const std::string before = Read("data/ghetto.dat") + tail;
  Write("data/ghetto.dat", before);
  con.Type("N" +
           EditKeys({{0, "`%Vic"}, {1, "female"}, {2, "Axe"}, {3, "Vest"}, {4, "Boss"}, {5, "Go"}, {6, "123456"},
                     {7, "-4"}, {8, "3"}, {9, "7"}, {10, "2147483647"}, {11, "1299"}, {12, "9"}, {13, "1"}, {14, "0"}}) +
           "\x1b");
  EditGhetto(session);
  const std::string after = Read("data/ghetto.dat");
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(3 * kRec), tail);
  EXPECT_TRUE(after.substr(0, kRec) == before.substr(0, kRec));
  EXPECT_TRUE(after.substr(2 * kRec, kRec) == before.substr(2 * kRec, kRec));
  std::string want = before.substr(kRec, kRec);
  auto text = [&](size_t off, const std::string& t) {
    want[off] = static_cast<char>(t.size());
    want.replace(off + 1, t.size(), t);  // the bytes behind the text stay
  };
  want[0] = 0;                                                    // InUse
  text(1, "`%Vic");                                               // Name
  text(72, "FEMALE");                                             // Sex
  want.replace(81, 8, std::string("\x07\0\0\0\xFF\xFF\xFF\x7F", 8));  // Kills1, Kills2
  text(89, "Axe");                                                // Weapon
  text(120, "Vest");                                              // Armour
  // 123456 = 2^16 * 1.8837890625: exponent 145, mantissa 0.8837890625 * 2^39.
  want.replace(155, 6, std::string("\x91\x00\x00\x00\x20\x71", 6));  // Gold
  want.replace(161, 4, std::string("\xFC\xFF\xFF\xFF", 4));          // Stones -4
  want[165] = 3;                                                     // Level
  text(446, "Boss");                                                 // Label
  want[502] = 1;                                                     // IsBoss
  text(503, "Go");                                                   // Phrase
  want.replace(556, 4, std::string("\x09\0\0\0", 4));                // RaceWins
  want.replace(566, 4, std::string("\xDC\x05\xDC\x05", 4));          // 1500, 1500: the level points follow
  want.replace(570, 8, std::string("\x13\x05\0\0\x13\x05\0\0", 8));  // Power 1299 and its copy
  EXPECT_TRUE(after.substr(kRec, kRec) == want);
  for (size_t i = 0; i < kRec; ++i) {
    if (after[kRec + i] != want[i]) ADD_FAILURE() << "byte " << i;
  }
}

TEST_F(GangsterEditor, EnterOnEveryFieldWritesTheRecordUnchangedAndNoDiscards) {
  Ghettos(2);
  // A gold that is not a whole number and a sex the layout does not name
  // stay as the file held them when they are not edited.
  std::string r = Read("data/ghetto.dat");
  r.replace(155, 6, std::string("\x81\x00\x00\x00\x00\x40", 6));  // 1.5
  r.replace(72, 5, std::string("\x04male", 5));
  Write("data/ghetto.dat", r);
  con.Type(EditKeys({}) + EditKeys({{0, "Nobody"}}, 'n') + "\x1b");
  EditGhetto(session);
  EXPECT_TRUE(Read("data/ghetto.dat") == r);
  EXPECT_TRUE(Saw("Gold:1.50"));
}

TEST_F(GangsterEditor, DerivedFieldsThatNoLongerHoldNpcgensValuesStayAsTheyAre) {
  std::string r = Npc(1, "Old", 2, 1200);
  r.replace(566, 2, std::string("\x39\x30", 2));   // 12345: the game changed it
  r.replace(570, 4, std::string("\x01\0\0\0", 4));  // 1: the game changed it
  Write("data/ghetto.dat", r);
  con.Type(EditKeys({{8, "1"}, {11, "1000"}}) + EditKeys({{8, "200"}}) + "\x1b");
  EditGhetto(session);
  const std::string after = Read("data/ghetto.dat");
  EXPECT_EQ(static_cast<uint8_t>(after[165]), 200);
  EXPECT_EQ(after.substr(566, 2), std::string("\x39\x30", 2));   // kept
  EXPECT_EQ(after.substr(568, 2), std::string("\xF4\x01", 2));   // 500 after level 1; 100000 does not fit
  EXPECT_EQ(after.substr(570, 4), std::string("\x01\0\0\0", 4));  // kept
  EXPECT_EQ(after.substr(574, 4), std::string("\xE8\x03\0\0", 4));  // Power 1000
  EXPECT_TRUE(Saw("level points stay as they are: 100000 does not fit"));
}

TEST_F(GangsterEditor, ValuesBeyondWhatTheFieldsHoldAreRefusedWithALineAndAskedAgain) {
  Ghettos(1);
  const std::string before = Read("data/ghetto.dat");
  struct Case {
    int field;
    std::string bad;
    const char* line;
  };
  const Case cases[] = {
      {1, "boy", "Sex is MALE or FEMALE."},
      {6, "1099511627776", "Gold is a whole number from -1,099,511,627,775 to 1,099,511,627,775."},
      {6, "12ab", "Gold is a whole number from"},
      {7, "2147483648", "Stones is a whole number from -2,147,483,648 to 2,147,483,647."},
      {8, "256", "Level is a whole number from 0 to 255."},
      {8, "-1", "Level is a whole number from 0 to 255."},
      {9, "x", "Kills1 is a whole number from"},
      {13, "2", "IsBoss is 0 (no) or 1 (yes)."},
      {14, "yes", "InUse is 0 (no) or 1 (yes)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bad);
    std::string keys = "E";
    for (int field = 0; field < 15; ++field) {
      // The refused answer, then Enter on the value shown again.
      if (field == c.field) keys += std::string(60, '\b') + c.bad + "\r";
      keys += "\r";
    }
    const std::string text = RunKeys(EditGhetto, keys + "y\x1b");
    EXPECT_NE(text.find(c.line), std::string::npos) << text;
    EXPECT_TRUE(Read("data/ghetto.dat") == before);
  }
}

TEST_F(GangsterEditor, ATextLongerThanItsFieldIsRefused) {
  Ghettos(1);
  const std::string before = Read("data/ghetto.dat");
  // Ctrl+S moves back into the full field; what is typed then is inserted.
  std::string keys = "E" + std::string(2, '\b') + std::string(60, 'x') + "\x13yy\r\r";
  for (int field = 1; field < 15; ++field) keys += "\r";
  const std::string text = RunKeys(EditGhetto, keys + "y\x1b");
  EXPECT_NE(text.find("Name holds at most 60 characters."), std::string::npos) << text;
  EXPECT_TRUE(Read("data/ghetto.dat") == before);
}

}  // namespace
}  // namespace zep::cfg
