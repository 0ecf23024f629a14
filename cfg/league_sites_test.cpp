/*
 * Tests of the site editor and of the league reset, run against real files in a test directory and
 * a scripted console. A test writes its input files, queues the keys, runs EditSites or
 * CreateNewLeague, then compares screen text and file bytes. Keys have to be queued before the
 * call, and they include the one that leaves the editor or ends a pause. site.dat is handled as a
 * row of 376-byte records, with site 0 as the hub.
 */
#include <gtest/gtest.h>

#include "editor_test_util.h"
#include "editors.h"
#include "records/site_record.h"

namespace zep::cfg {
namespace {

class Sites : public EditorTest {
 protected:
  // Gives known values to the fields, so that a test can build the expected record with the same
  // call and change just the fields it edited.
  static SiteRecord Site(const std::string& name, int16_t hub = 0, uint8_t in_use = 1) {
    SiteRecord r;
    r.SetBbsName(name);
    r.SetLocation("Town");
    r.SetNodeNumber("1:2/3");
    r.SetHub(hub);
    r.SetSysopName("Sysop");
    r.SetInUse(in_use);
    r.bytes[371] = 9;  // a spare field: carried
    return r;
  }
  void Ctl(const std::string& board) { Write("zep.ctl", "SYSOPFIRST Jo\r\nSYSOPLAST Doe\r\nBBSNAME " + board + "\r\n"); }
  std::vector<SiteRecord> All() const { return Records<SiteRecord>("site.dat"); }
};

TEST_F(Sites, AFirstRunCreatesTheTwoDefaultSitesAndShowsTheHub) {
  Ctl("Elsewhere");
  con.Type("Q");
  EditSites(session);
  // Starts as two records of zeros, so a stray byte that the editor leaves between the fields
  // fails the comparison too.
  std::string want(2 * 376, '\0');
  auto put = [&](size_t at, const std::string& bytes) { want.replace(at, bytes.size(), bytes); };
  put(0, "\x09Vexhollow");
  // Texts are stored behind a length byte. The literal is split because D is a hex digit and would
  // otherwise be read as part of the escape.
  put(41, "\x0a" "Dorvale NY");
  put(72, "\x09" "66:100/0 ");
  // The length 2 is needed: built from the bare literal, the string would end at the zero byte.
  // The hub value 1 is stored low byte first.
  put(328, std::string("\x01\x00", 2));
  put(330, "\x09Morvandel");
  put(375, "\x01");
  put(376 + 0, "\x0bNowhere BBS");
  put(376 + 41, "\x0b" "Anytown USA");
  put(376 + 72, "\x08" "66:100/1");
  put(376 + 330, "\x08John Doe");
  put(376 + 375, "\x01");
  EXPECT_EQ(Read("site.dat"), want);
  EXPECT_EQ(con.RowText(1), "EDITING THE BOARDS    SITE # [0]  OF [2]  [HUB]");
  EXPECT_EQ(con.RowText(3), "1.BBS Name:Vexhollow");
  EXPECT_EQ(con.RowText(5), "2.Location:Dorvale NY");
  EXPECT_EQ(con.RowText(7), "3.Sysop Name:Morvandel");
  EXPECT_EQ(con.RowText(9), "4.Node Number:66:100/0");
  EXPECT_EQ(con.RowText(11), "(A)dd a site");
  EXPECT_EQ(con.RowText(19), "Your Desire :");
}

// The default site.dat is created even when the editor then returns without drawing its screen. No
// key is typed, as none is asked for.
TEST_F(Sites, WithoutZepCtlNothingIsShown) {
  EditSites(session);
  EXPECT_TRUE(Exists("site.dat"));
  EXPECT_EQ(con.AllText().find("EDITING"), std::string::npos);
}

// A board listed as a site other than site 0 is refused, while the hub and a board that is not
// listed are let in.
TEST_F(Sites, TheCoOrdinatorCheck) {
  struct Case {
    const char* board;
    bool admitted;
  } cases[] = {
      {"  nowhere bbs ", false},  // a member site: case and blanks do not matter
      {"Nowhere BBS", false},
      {"VEXHOLLOW", true},  // the hub itself
      {"Somewhere Else", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.board);
    Write("site.dat", Bytes<SiteRecord>({Site("Vexhollow", 1), Site("Nowhere BBS")}));
    Ctl(c.board);
    // An admitted run needs Q to leave the editor; a refused one needs just a key for the pause
    // after the message.
    const std::string text = RunKeys(EditSites, c.admitted ? "Q" : " ");
    EXPECT_EQ(text.find("You are not the Co-ordinator") != std::string::npos, !c.admitted);
    EXPECT_EQ(text.find("EDITING THE BOARDS") != std::string::npos, c.admitted);
  }
}

// Site 1 is not in use, so the total is 3 while the numbers still run to 3. In the first case ]
// goes from 0 past 1 to 2, then to 3, then round to 0.
TEST_F(Sites, MovingSkipsSitesNotInUse) {
  struct Case {
    const char* keys;
    std::vector<int> shown;
  } cases[] = {
      {"]]]", {0, 2, 3, 0}},  // ] on the last site shows site 0
      {"[", {0, 0}},          // [ on site 0 stays
      {"L[", {0, 3, 2}},
      {"]][[", {0, 2, 3, 2, 0}},  // [ lands on the nearest site in use
      {"LF", {0, 3, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Write("site.dat", Bytes<SiteRecord>({Site("A", 1), Site("B", 0, 0), Site("C"), Site("D")}));
    Ctl("Elsewhere");
    const std::string text = RunKeys(EditSites, std::string(c.keys) + "Q");
    // Each list begins with the site shown on entry, before the first key; a move that stays put
    // shows the same number again.
    EXPECT_EQ(ShownIn(text, "SITE #"), c.shown);
    EXPECT_NE(text.find("OF [3]"), std::string::npos);
  }
}

// The second input is 5 bytes, too short for one record. It gets the same message as a file of
// unused sites, and neither file is changed.
TEST_F(Sites, NoSiteInUseSaysSoAndReturns) {
  for (const std::string& sites : {Bytes<SiteRecord>({Site("A", 1, 0), Site("B", 0, 0)}), std::string("short")}) {
    Write("site.dat", sites);
    Ctl("Elsewhere");
    const std::string text = RunKeys(EditSites, " ");
    EXPECT_NE(text.find("No site of site.dat is in use."), std::string::npos);
    EXPECT_EQ(ShownIn(text, "SITE #"), std::vector<int>{});
    EXPECT_EQ(Read("site.dat"), sites);
  }
}

// On site 1 the four Backspaces clear "Town" before the x's, and "Al" goes behind the existing
// "Sysop". "1:2/3" has 5 characters, so five of the ten 9s fill the field to 10.
TEST_F(Sites, EditsWriteTheRecordAndMakeSiteZeroTheHub) {
  Write("site.dat", Bytes<SiteRecord>({Site("A", 0), Site("B")}));
  Ctl("Elsewhere");
  // Enter keeps the name of site 0, yet it becomes the hub; site 1 gets a
  // 35-character location, stored with its first 30.
  // The node number's field of 10 ends when full; the 9s behind it are
  // keys the browser ignores.
  con.Type("1\r]2\b\b\b\b" + std::string(35, 'x') + "\r3Al\r4" + std::string(10, '9') + "Q");
  EditSites(session);
  auto all = All();
  SiteRecord want0 = Site("A", 1);
  // Comparing all the bytes also shows that the spare byte 371 survives an edit and that the hub
  // value of site 0 went from 0 to 1.
  EXPECT_EQ(all[0].bytes, want0.bytes);
  SiteRecord want1 = Site("B");
  want1.SetLocation(std::string(30, 'x'));
  want1.SetSysopName("SysopAl");
  want1.SetNodeNumber("1:2/399999");
  EXPECT_EQ(all[1].bytes, want1.bytes);
}

TEST_F(Sites, AddAppendsTheNewSiteAndShowsIt) {
  Write("site.dat", Bytes<SiteRecord>({Site("A", 1)}));
  Ctl("Elsewhere");
  con.Type("AQ");
  EditSites(session);
  auto all = All();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].BbsName(), "New BBS");
  EXPECT_EQ(con.RowText(1), "EDITING THE BOARDS    SITE # [1]  OF [2]");
  EXPECT_EQ(con.RowText(3), "1.BBS Name:New BBS");
  EXPECT_EQ(con.RowText(5), "2.Location:Nowhere USA");
  EXPECT_EQ(con.RowText(7), "3.Sysop Name:John Doe");
  EXPECT_EQ(con.RowText(9), "4.Node Number:1:100/0");
  std::string want(376, '\0');
  want.replace(0, 8, "\x07New BBS");
  want.replace(41, 12, "\x0bNowhere USA");
  want.replace(72, 8, "\x07" "1:100/0");
  want.replace(330, 9, "\x08John Doe");
  want[375] = 1;
  // Takes everything behind the first record, so a second appended record would fail here as well.
  EXPECT_EQ(Read("site.dat").substr(376), want);
}

class NewLeague : public EditorTest {
 protected:
  NewLeague() {
    Write("dpath.dat", "data\r\n");
    Write("site.dat", std::string(3 * 376, '\0'));
    Write("IBBS.CFG", "x\r\n");
    Write("data/users0.dat", "u0");
    Write("data/users2.dat", "u2");
    Write("data/ghetto0.dat", "g0");
    Write("data/users.dat", "me");
  }
};

TEST_F(NewLeague, RemovesThePlayerFilesOfTheSitesAndTheLeagueFiles) {
  // The blank after the yes ends the pause that follows the removal.
  con.Type("y ");
  CreateNewLeague(session);
  EXPECT_EQ(Names("data"), (std::set<std::string>{"ghetto0.dat", "users.dat"}));
  EXPECT_FALSE(Exists("site.dat"));
  EXPECT_FALSE(Exists("IBBS.CFG"));
  const std::string text = con.AllText();
  EXPECT_NE(text.find("Removed file data\\users0.dat\n"), std::string::npos);
  EXPECT_NE(text.find("Removed file data\\users2.dat\n"), std::string::npos);
  // A site without a player file is passed over with no message.
  EXPECT_EQ(text.find("users1"), std::string::npos);
  EXPECT_NE(text.find("MAKE UR LEAGUE FROM THE CONFIG MENU"), std::string::npos);
}

TEST_F(NewLeague, NoOrMissingFilesChangeNothing) {
  con.Type("n");
  CreateNewLeague(session);
  EXPECT_TRUE(Exists("site.dat"));
  // Without dpath.dat even a yes removes nothing. The first run was answered with no, so the files
  // are still there for this one.
  std::remove(P("dpath.dat").c_str());
  con.Type("Y");
  CreateNewLeague(session);
  EXPECT_TRUE(Saw("Nothing Done!"));
  EXPECT_TRUE(Exists("site.dat"));
  EXPECT_TRUE(Exists("data/users0.dat"));
}

}  // namespace
}  // namespace zep::cfg
