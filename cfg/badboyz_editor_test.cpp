#include <gtest/gtest.h>

#include "editor_test_util.h"
#include "editors.h"
#include "records/gangsta_record.h"

namespace zep::cfg {
namespace {

class BadboyzEditor : public EditorTest {
 protected:
  static GangstaRecord Gangsta(const std::string& name) {
    GangstaRecord r;
    r.SetRealName(name);
    r.SetAlias("Ali");
    r.SetArrests(9);
    r.SetHacks(8);
    r.SetBounty(700);
    r.SetTag("`4tag");
    r.SetInUse(1);
    r.SetGangName("Crew");
    r.SetLastBustedBy("Cop");
    r.SetBustDate("12-12-1998");
    return r;
  }
  std::vector<GangstaRecord> All() const { return Records<GangstaRecord>("data/badboyz.dat"); }
};

std::string Text(const char* s, size_t n) { return std::string(s, n); }

TEST_F(BadboyzEditor, AMissingFileGetsTheSampleGangsta) {
  con.Type("\x1b");
  EditBadboyz(session);
  std::string want(201, '\0');
  want.replace(0, 10, "\x09Morvandel");
  want.replace(31, 9, "\x08Pelgrave");
  want.replace(62, 12, Text("\x01\0\0\0\x05\0\0\0\xA0\x86\x01\0", 12));
  // The motto is one character longer than its field holds.
  want.replace(74, 31, "\x1eI am the Ghost in your Machine");
  want[105] = 1;
  want[106] = 1;
  want.replace(107, 10, "\x09Sorrelkin");
  want[138] = 1;
  want.replace(139, 8, "\x07`%N/A`2");
  want.replace(170, 8, "\x07`%N/A`2");
  EXPECT_EQ(Read("data/badboyz.dat"), want);
  for (const char* line : {"Real Name:Morvandel", "Alias:Pelgrave", "Number of Hacks:5", "Times Arrested:1",
                           "Bounty:100000", "Gang Name:Sorrelkin[GANG LEADER]", "TAG:I am the Ghost in your Machine\n",
                           "Last Busted by N/A On N/A"}) {
    EXPECT_TRUE(Saw(line)) << line;
  }
}

// Keys of a whole dialogue: names kept (Enter on add, which starts empty,
// keeps the shown record's), the three numbers as given, gang Y, leader N.
std::string Dialogue(char key, const std::string& arrests, const std::string& hacks, const std::string& bounty) {
  return std::string(1, key) + "\r\r" + arrests + hacks + "yn\r" + bounty + "\ry";
}

TEST_F(BadboyzEditor, TheNumberRules) {
  // "\b" clears the pre-filled text; a full field ends the answer itself.
  struct Case {
    char key;
    const char* arrests;
    const char* hacks;
    const char* bounty;
    int32_t want_arrests, want_hacks, want_bounty;
  } cases[] = {
      {'A', "\r", "\r", "\r", 5, 3, 21000},                 // the pre-filled texts
      {'A', "\b\r", "\b\r", "\b\b\b\b\b\r", 5, 3, 21000},   // empty answers
      {'A', "\bx\r", "\by\r", "\b\b\b\b\bz\r", 4, 6, 10000},  // no numbers
      {'A', "\b-10", "\b-7\r", "\b\b\b\b\b100001", 1, 1, 50000},
      {'A', "\b0\r", "\b0\r", "\b\b\b\b\b0\r", 0, 0, 0},
      {'A', "\b\b-1\r", "\b12\r", "\b\b\b\b\b100000", 1, 12, 100000},
      {'E', "\r", "\r", "\r", 3, 6, 20000},
      {'E', "\b\r", "\b\r", "\b\b\b\b\b\r", 3, 6, 20000},
      {'E', "\bx\r", "\by\r", "\b\b\b\b\bz\r", 2, 2, 10000},
      {'E', "\b-5\r", "\b-7\r", "\b\b\b\b\b-1\r", 1, 1, 50000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.key) + " " + c.arrests + "|" + c.hacks + "|" + c.bounty);
    Write("data/badboyz.dat", Bytes<GangstaRecord>({Gangsta("Zero")}));
    RunKeys(EditBadboyz, Dialogue(c.key, c.arrests, c.hacks, c.bounty) + "\x1b");
    auto all = All();
    ASSERT_EQ(all.size(), c.key == 'A' ? 2u : 1u);
    const auto& r = all.back();
    EXPECT_EQ(r.Arrests(), c.want_arrests);
    EXPECT_EQ(r.Hacks(), c.want_hacks);
    EXPECT_EQ(r.Bounty(), c.want_bounty);
  }
}

TEST_F(BadboyzEditor, AddAppendsWithTheBustFieldsReset) {
  Write("data/badboyz.dat", Bytes<GangstaRecord>({Gangsta("Zero")}));
  con.Type("ANew Guy\rNG\r\r\rnyBoys\r\rMotto\ry\x1b");
  EditBadboyz(session);
  auto all = All();
  ASSERT_EQ(all.size(), 2u);
  GangstaRecord want = Gangsta("New Guy");
  want.SetAlias("NG");
  want.SetArrests(5);
  want.SetHacks(3);
  want.SetBounty(21000);
  want.SetInGang(0);
  want.SetGangLeader(1);
  want.SetGangName("Boys");
  want.SetTag("Motto");
  want.SetLastBustedBy("`%N/A`2");
  want.SetBustDate("`%N/A`2");
  EXPECT_EQ(all[1].bytes, want.bytes);
  // The leader is shown before saving even without a gang.
  EXPECT_TRUE(Saw("Bounty:21000\n\n[GANG LEADER]"));
  EXPECT_TRUE(Saw("Save this criminal [Y n] ? :"));
  EXPECT_EQ(Shown("[The Gangsta's Hangout]"), (std::vector<int>{0, 0}));
}

TEST_F(BadboyzEditor, EditSavedInPlaceAndAnsweredN) {
  const std::string before = Bytes<GangstaRecord>({Gangsta("Zero"), Gangsta("One")});
  Write("data/badboyz.dat", before);
  RunKeys(EditBadboyz, "NE\r\r\r\ryy\r\r\rn\x1b");
  EXPECT_EQ(Read("data/badboyz.dat"), before);

  con.Type("NE\b\b\bUno\r\r\r\ryy\r\r\ry\x1b");
  EditBadboyz(session);
  auto all = All();
  GangstaRecord want = Gangsta("Uno");
  want.SetArrests(3);
  want.SetHacks(6);
  want.SetBounty(20000);
  want.SetInGang(1);
  want.SetGangLeader(1);
  EXPECT_EQ(all[1].bytes, want.bytes);
  EXPECT_TRUE(Saw("Crew[$GANG LEADER]"));
  EXPECT_TRUE(Saw("Save this hacker [Y n] ? :"));
  EXPECT_EQ(Shown("[The Gangsta's Hangout]"), (std::vector<int>{0, 1, 1}));
}

TEST_F(BadboyzEditor, DeleteMarksAfterAYesOnly) {
  Write("data/badboyz.dat", Bytes<GangstaRecord>({Gangsta("Zero")}));
  con.Type("D\rDY\x1b");
  EditBadboyz(session);
  EXPECT_EQ(All()[0].InUse(), 0);
  EXPECT_EQ(Shown("[The Gangsta's Hangout]"), (std::vector<int>{0, 0, 0}));
  EXPECT_TRUE(Saw("[0-0]  [DELETED]"));
}

}  // namespace
}  // namespace zep::cfg
