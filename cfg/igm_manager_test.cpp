#include <gtest/gtest.h>

#include "editor_test_util.h"
#include "editors.h"
#include "host/scoped_time_zone.h"
#include "records/mod_record.h"

namespace zep::cfg {
namespace {

class Igm : public EditorTest {
 protected:
  Igm() {
    clock.SetNow(1781524800);  // noon, 15 June 2026 (UTC)
    session.overlay.modules = {{"The Pawn Shop", "pawnshop.dat"}, {"Back Alley Dice", "dice.dat"}};
  }
  // Two areas carry marks: bytes 557 to 632 must survive a reuse of the slot, and the number at
  // 348 must be reset by it.
  static ModRecord Mod(const std::string& name, uint8_t in_use = 1) {
    ModRecord r;
    r.SetInUse(in_use);
    r.SetKind(1);
    r.SetName(name);
    r.SetPath("C:\\DOORS");
    r.SetGrade("7");
    for (size_t i = 557; i < 633; ++i) r.bytes[i] = 0x5A;  // never touched
    SetI32(r.data(), 348, 99);                             // kept by the game
    return r;
  }
  std::vector<ModRecord> All() const { return Records<ModRecord>("mod.dat"); }

  ScopedTimeZone utc_{"UTC"};  // the dates below are UTC's

  // The menu's A and a door installed with the answers given or the defaults.
  static std::string Install(const std::string& name, const std::string& drop = "\r",
                             const std::string& comment = "\r") {
    // In order: name, path, command line, drop file, Enter for both proposed directories, two
    // description lines, author, Enter for version, registration and grade, then the comment,
    // Enter for the password and Y to install.
    return "AD" + name + "\rc:\\door\\bre\\\\\rcall start.bat\r" + drop + "\r\rFun\r\rSeth\r\r\r\r" + comment + "\rY";
  }
};

TEST_F(Igm, InstallIntoAnEmptyFileAppendsRecordZero) {
  // No mod.dat is written first, so this also covers its creation by AddMod.
  con.Type(Install("`4B`2R`%E") + "Q");
  IgmManager(session);
  auto all = All();
  ASSERT_EQ(all.size(), 1u);
  const ModRecord& r = all[0];
  EXPECT_EQ(r.InUse(), 1);
  EXPECT_EQ(r.Kind(), 1);
  EXPECT_EQ(r.Name(), "`4B`2R`%E");
  EXPECT_EQ(r.Path(), "C:\\DOOR\\BRE");
  EXPECT_EQ(r.CommandLine(), "call start.bat");
  EXPECT_EQ(r.DropFileType(), "DOOR.SYS");
  EXPECT_EQ(r.DropReadDir(), ctx.cwd);
  EXPECT_EQ(r.DropFilePath(), "C:\\DOOR\\BRE");
  EXPECT_EQ(r.Desc1(), "Fun");
  EXPECT_EQ(r.Desc2(), "");
  EXPECT_EQ(r.Author(), "Seth");
  EXPECT_EQ(r.Version(), "N/A");
  EXPECT_EQ(r.Registered(), 1);  // Enter counts as yes
  EXPECT_EQ(r.Grade(), "5");
  EXPECT_EQ(r.Comment(), "Registered by Jone Doe!");
  EXPECT_EQ(r.Password(), "NONE");
  EXPECT_EQ(r.InstallDate(), "06-15-2026");
  EXPECT_EQ(r.EditDate(), "");
  EXPECT_TRUE(Saw("Installing a New Mod BRE .."));
  EXPECT_TRUE(Saw("Password: ****"));
}

// 49 characters, then a backslash and an E each typed after Ctrl+S: the
// field shows the path ending in E, the editor's text is 51 characters long
// with a backslash as its 50th. The stored path, cut to 50, ends in no
// backslash, and the drop file path it proposes is the same.
TEST_F(Igm, APathTypedPastItsFieldIsStoredWithoutATrailingBackslash) {
  // The editor's text becomes c:\, 45 d, e, a backslash and a last d. The cut to 50 drops that d,
  // then the trim drops the backslash, which leaves 49 characters.
  const std::string path_keys = "c:\\" + std::string(46, 'd') + "\x13\\\x13" "e";
  con.Type("ADx\r" + path_keys + "\rcall start.bat\r\r\r\rFun\r\rSeth\r\r\r\r\r\rYQ");
  IgmManager(session);
  auto all = All();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].Path(), "C:\\" + std::string(45, 'D') + "E");
  EXPECT_EQ(all[0].DropFilePath(), "C:\\" + std::string(45, 'D') + "E");
}

TEST_F(Igm, InstallReusesTheFirstDeletedSlot) {
  // Records 2 and 3 are both free, so the index chosen shows that the search starts at the front.
  Write("mod.dat", Bytes<ModRecord>({Mod("a"), Mod("b"), Mod("c", 0), Mod("d", 0), Mod("e")}));
  con.Type(Install("New") + "Q");
  IgmManager(session);
  auto all = All();
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[2].Name(), "New");
  EXPECT_EQ(all[2].InUse(), 1);
  // The mark 99 of the deleted mod is gone, while the byte checked next is still the old one.
  EXPECT_EQ(GetI32(all[2].data(), 348), 0);
  EXPECT_EQ(all[2].bytes[557], 0x5A);
  EXPECT_EQ(all[3].bytes, Mod("d", 0).bytes);
  EXPECT_TRUE(Saw("Found an empty slot.\nInstalling New Mod New hold on .."));
}

TEST_F(Igm, AShortCommentIsNotApplicableAndAbortWritesNothing) {
  // The 23 backspaces clear the proposed comment; ok has two characters, one too few to be kept.
  con.Type(Install("Two", "\r", std::string(23, '\b') + "ok\r") + "Q");
  IgmManager(session);
  EXPECT_EQ(All().at(0).Comment(), "N/A");

  const std::string before = Read("mod.dat");
  // Nine backspaces clear door.sys and its trailing blank.
  RunKeys(IgmManager, "ADX\rc:\\x\rrun\r\b\b\b\b\b\b\b\b\babort\rQ");
  EXPECT_EQ(Read("mod.dat"), before);
  // No name leaves the manager for the main menu at once.
  RunKeys(IgmManager, "AD\r");
  EXPECT_EQ(Read("mod.dat"), before);
}

TEST_F(Igm, EditFindsNamesWithoutTheirColourCodes) {
  Write("mod.dat", Bytes<ModRecord>({Mod("Tradewars"), Mod("`4B`2R`%E `0Door"), Mod("Usurper")}));
  // "bre" matches record 1 only; its edit menu shows the shown name.
  con.Type("Bbre\r\rXQ");
  IgmManager(session);
  EXPECT_TRUE(Saw("Is it BRE Door (Yes No Exit) [Y] :"));
  EXPECT_FALSE(Saw("Is it Tradewars"));
  EXPECT_TRUE(Saw("The [Dock] Edit Menu   [BRE Door]"));

  // The blank after Enter answers the pause that follows the message, so that Q reaches the menu.
  const std::string text = RunKeys(IgmManager, "Bnothing\r Q");
  EXPECT_NE(text.find("Mod not found"), std::string::npos);
  // Usurper is the last record: declining it leaves no record to try.
  const std::string declined = RunKeys(IgmManager, "Bu\rN Q");
  EXPECT_NE(declined.find("[Mod Not Found]"), std::string::npos);
}

TEST_F(Igm, EditLetters) {
  // A null change expects the record to stay as it was; dated tells whether the edit date is
  // expected to be set.
  struct Case {
    const char* keys;  // after the record was chosen
    std::function<void(ModRecord&)> change;
    bool dated;
    const char* message = nullptr;
  } cases[] = {
      {"h\b\b\b\b\b\b\b\b\b\bReGiStErEd\r", [](ModRecord& r) { r.SetRegistered(1); }, true},
      {"h\b\b\b\b\b\b\b\b\b\bunregistered", [](ModRecord&) {}, true},
      {"h\b\b\b\b\b\b\b\b\b\bmaybe\r", nullptr, false, "Nothing Done"},
      {"aNew Name\r", [](ModRecord& r) { r.SetName("New Name"); }, true},
      {"c\r", nullptr, false, "Nothing Done"},
      {"cSecond\r", [](ModRecord& r) { r.SetDesc2("Second"); }, false},
      {"lnice one\r", [](ModRecord& r) { r.SetComment("NICE ONE"); }, false},
      {"m\r", [](ModRecord& r) { r.SetDropFileType("DOOR.SYS"); }, false},
      {"m\b\b\b\b\b\b\b\babort\r", nullptr, false},
      {"jsecret\r", [](ModRecord& r) { r.SetPassword("secret"); }, true},
      {"n", nullptr, false, "Nothing To Do"},
  };
  // A full field ends by itself, which is why the 12 letters of unregistered have no Enter after
  // them.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    const ModRecord before = Mod("Door");
    Write("mod.dat", Bytes<ModRecord>({before}));
    const std::string text = RunKeys(IgmManager, std::string("Bdoor\rY") + c.keys + "XQ");
    ModRecord want = before;
    if (c.change) c.change(want);
    if (c.dated) want.SetEditDate("06-15-2026");
    // Comparing all bytes also shows that no other field was changed.
    EXPECT_EQ(All().at(0).bytes, want.bytes);
    if (c.message != nullptr) {
      EXPECT_NE(text.find(c.message), std::string::npos);
    }
  }
}

TEST_F(Igm, UndeleteADeletedModule) {
  Write("mod.dat", Bytes<ModRecord>({Mod("Door", 0)}));
  const std::string text = RunKeys(IgmManager, "Bdoor\rYnXQ");
  // The record equals one that was never deleted, so undeleting sets no edit date.
  EXPECT_EQ(All().at(0).bytes, Mod("Door").bytes);
  EXPECT_NE(text.find("[Door]  *"), std::string::npos);
  EXPECT_NE(text.find("UNDELETED"), std::string::npos);
}

TEST_F(Igm, Delete) {
  auto seven = [&] {
    std::vector<ModRecord> mods;
    for (int i = 0; i < 7; ++i) mods.push_back(Mod("Mod " + std::to_string(i)));
    // This name equals a title in the overlay, so deleting record 3 must take pawnshop.dat with
    // it.
    mods[3] = Mod("The Pawn Shop");
    Write("mod.dat", Bytes(mods));
    Write("pawnshop.dat", "x");
  };
  seven();
  const std::string before = Read("mod.dat");
  // Seven records end at index 6. This message pauses by the clock, so no key follows it, unlike
  // the x case below.
  EXPECT_NE(RunKeys(IgmManager, "D7\rQ").find("Moron!"), std::string::npos);
  EXPECT_NE(RunKeys(IgmManager, "Dx\r Q").find("That's not a number sherlock!"), std::string::npos);
  RunKeys(IgmManager, "D3\rNQ");
  EXPECT_EQ(Read("mod.dat"), before);
  EXPECT_TRUE(Exists("pawnshop.dat"));

  const std::string text = RunKeys(IgmManager, "D3\rYQ");
  EXPECT_NE(text.find("Delete The Pawn Shop now [Y n ] :"), std::string::npos);
  EXPECT_EQ(All().at(3).InUse(), 0);
  EXPECT_FALSE(Exists("pawnshop.dat"));

  Write("mod.dat", Bytes<ModRecord>({Mod("a", 0)}));
  EXPECT_NE(RunKeys(IgmManager, "D Q").find("NO MODS FOUND"), std::string::npos);
}

TEST_F(Igm, TheListShowsEveryRecord) {
  Write("mod.dat", Bytes<ModRecord>({Mod("`4Red"), Mod("Gone", 0)}));
  // Two records fit one screen, so the blank is the key that closes the list.
  const std::string text = RunKeys(IgmManager, "C Q");
  EXPECT_NE(text.find("0     Red                       Door installed C:\\DOORS"), std::string::npos) << text;
  EXPECT_NE(text.find("1     Gone                      Door deleted   C:\\DOORS"), std::string::npos);
}

}  // namespace
}  // namespace zep::cfg
