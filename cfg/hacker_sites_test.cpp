#include <gtest/gtest.h>

#include "editor_test_util.h"
#include "editors.h"
#include "records/hack_site_record.h"

namespace zep::cfg {
namespace {

class HackerSites : public EditorTest {
 protected:
  static HackSiteRecord Site(const std::string& target, uint8_t in_use = 1) {
    HackSiteRecord r;
    r.SetTarget(target);
    r.SetPrize(300);
    r.SetPrizeKind(1);
    r.SetPhone("555-0000");
    r.SetLastHackedBy("`4Joe");
    r.SetHackDate("01-02-1999");
    r.SetHackTime("10:00");
    r.SetInUse(in_use);
    r.bytes[60 + 14] = 0x77;  // behind the phone number's characters: carried
    return r;
  }
  std::vector<HackSiteRecord> Sites() const { return Records<HackSiteRecord>("data/hack.dat"); }
};

TEST_F(HackerSites, AMissingFileGetsTheSampleSite) {
  con.Type("\x1b");
  EditHackerSites(session);
  std::string want(137, '\0');
  want.replace(0, 15, "\x0eThe WhiteHouse");
  want.replace(51, 6, std::string("\x50\xC3\x00\x00\x01\x00", 6));
  want.replace(57, 15, "\x0e" "1-202-555-1989");
  want[136] = 1;
  EXPECT_EQ(Read("data/hack.dat"), want);
  EXPECT_EQ(Shown("[The Hacker Sitez]"), std::vector<int>{0});
  for (const char* line : {"Target:The WhiteHouse", "Phone Number:1-202-555-1989", "Prize:50000", "ID:Points",
                           "Last Hacked By:Unknown Hacker", "On:N/A", "AT:N/A"}) {
    EXPECT_TRUE(Saw(line)) << line;
  }
}

TEST_F(HackerSites, ThePrizeRule) {
  struct Case {
    const char* kind;
    const char* typed;  // a full field of 6 ends the answer by itself
    int32_t stored;
  } cases[] = {
      {"a", "100000", 100000}, {"a", "100001", 20000}, {"a", "0\r", 20000}, {"a", "-5\r", 20000},
      {"a", "1\r", 1},         {"b", "10\r", 10},      {"b", "11\r", 7},    {"b", "0\r", 7},
      {"a", "abc\r", 5},       {"b", "xy\r", 5},       {"a", "\r", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.typed);
    Write("data/hack.dat", Bytes<HackSiteRecord>({Site("old")}));
    RunKeys(EditHackerSites, std::string("Anew\r") + c.kind + "\r" + c.typed + "y\x1b");
    auto sites = Sites();
    ASSERT_EQ(sites.size(), 2u);
    EXPECT_EQ(sites[1].Prize(), c.stored);
    EXPECT_EQ(sites[1].PrizeKind(), c.kind[0] == 'a' ? 1 : 2);
  }
}

TEST_F(HackerSites, AddAppendsFromTheShownRecordAndStartsOver) {
  // The file ends in a part of a record: it stays at the end, behind the
  // record added.
  Write("data/hack.dat", Bytes<HackSiteRecord>({Site("zero"), Site("one")}) + "cut short");
  // On record 1: add, target typed in lower case, default phone.
  con.Type("NAnew site\rb\r5\ry\x1b");
  EditHackerSites(session);
  auto sites = Sites();
  ASSERT_EQ(sites.size(), 3u);
  HackSiteRecord want = Site("one");
  want.SetTarget("NEW SITE");
  want.SetPrizeKind(2);
  want.SetPrize(5);
  want.SetPhone("1-718-555-ABCD");
  want.SetLastHackedBy("");
  want.SetHackDate("");
  want.SetHackTime("");
  EXPECT_EQ(sites[2].bytes, want.bytes);
  EXPECT_EQ(Read("data/hack.dat").substr(3 * 137), "cut short");
  EXPECT_EQ(Shown("[The Hacker Sitez]"), (std::vector<int>{0, 1, 0}));
  EXPECT_TRUE(Saw("Target Name :NEW SITE"));
  EXPECT_TRUE(Saw("Numer:1-718-555-ABCD"));
}

// Blanks inserted after Ctrl+S land at 49 and 50 of a longer target: it is
// cut to the 50 characters of its field before it is cleaned, so no blank
// ends what is stored.
TEST_F(HackerSites, ATargetTypedPastItsFieldIsStoredWithoutBlanksAtItsEnd) {
  Write("data/hack.dat", Bytes<HackSiteRecord>({Site("zero")}));
  con.Type("A" + std::string(49, 'a') + "\x13 \x13 \rb\r5\r\ry\x1b");
  EditHackerSites(session);
  const std::string file = Read("data/hack.dat");
  ASSERT_EQ(file.size(), 2 * 137u);
  EXPECT_EQ(static_cast<uint8_t>(file[137]), 48);  // the target's length byte, offset 0
  EXPECT_EQ(file.substr(138, 48), std::string(48, 'A'));
}

TEST_F(HackerSites, AddAnsweredNLeavesTheFileAsItWas) {
  const std::string before = Bytes<HackSiteRecord>({Site("zero"), Site("one")}) + "tail";
  Write("data/hack.dat", before);
  con.Type("NAnew\ra555\r7\rn\x1b");
  EditHackerSites(session);
  EXPECT_EQ(Read("data/hack.dat"), before);
  EXPECT_EQ(Shown("[The Hacker Sitez]"), (std::vector<int>{0, 1, 1}));
}

TEST_F(HackerSites, EditWritesInPlaceAndPutsADeletedSiteBackInUse) {
  Write("data/hack.dat", Bytes<HackSiteRecord>({Site("zero"), Site("one", 0)}));
  // Enter keeps the target and the phone number.
  con.Type("NE\rb9\r\ry\x1b");
  EditHackerSites(session);
  auto sites = Sites();
  ASSERT_EQ(sites.size(), 2u);
  HackSiteRecord want = Site("one");
  want.SetTarget("ONE");  // every answer goes through the upper-casing
  want.SetPrizeKind(2);
  want.SetPrize(9);
  want.SetPhone("555-0000");
  EXPECT_EQ(sites[1].bytes, want.bytes);
  EXPECT_EQ(sites[0].bytes, Site("zero").bytes);
  EXPECT_EQ(Shown("[The Hacker Sitez]"), (std::vector<int>{0, 1, 1}));
}

TEST_F(HackerSites, DeleteMarksTheSiteNotInUseAfterAYes) {
  const std::string before = Bytes<HackSiteRecord>({Site("zero"), Site("one")});
  Write("data/hack.dat", before);
  con.Type("NDnDy\x1b");
  EditHackerSites(session);
  auto sites = Sites();
  EXPECT_EQ(sites[1].InUse(), 0);
  sites[1].SetInUse(1);
  EXPECT_EQ(Bytes(sites), before) << "nothing but the in-use byte";
  EXPECT_EQ(Shown("[The Hacker Sitez]"), (std::vector<int>{0, 1, 1, 1}));
  EXPECT_TRUE(Saw("[1-1]  [DELETED]"));
}

}  // namespace
}  // namespace zep::cfg
