#include "config_menu.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "cfg_test_util.h"
#include "host/fake_processes.h"

namespace zep::cfg {
namespace {

class ConfigMenuTest : public CfgDir {
 protected:
  bool Run() {
    return RunUntilKeysEnd([&] { ConfigMenu(session); });
  }
  std::string G() const { return ctx.cwd; }
};

TEST_F(ConfigMenuTest, DrawsItsItemsAndThePathsFromThePathFiles) {
  Write("apath.dat", "/srv/zep/ansi/\r\n");
  Write("dpath.dat", "/srv/zep/data\r\nsecond line\r\n");
  EXPECT_FALSE(Run());
  EXPECT_EQ(con.RowText(1), std::string(35, ' ') + "[ConfiG  MenU]");
  EXPECT_EQ(con.RowText(2), "  a] make/edit ctl file (zep.ctl)");
  EXPECT_EQ(con.RowText(3), "  b] ansi files    [/srv/zep/ansi/]");
  EXPECT_EQ(con.RowText(4), "  c] data files    [/srv/zep/data]");
  EXPECT_EQ(con.RowText(5), "  d] edit ibbs.cfg file");
  EXPECT_EQ(con.RowText(6), "  e] outbound files dir");
  EXPECT_EQ(con.RowText(7), "  f] inbound files dir");
  EXPECT_EQ(con.RowText(8), "  g] edit/make setup file");
  EXPECT_EQ(con.RowText(10), "  i] vault transfers [YES]");
  EXPECT_EQ(con.RowText(11), "  j] read SYSOP doc file");
  EXPECT_EQ(con.RowText(13), "  Your choice (Q for main) :");
  EXPECT_EQ(AttrAt(3, 2) & 0x0F, 5);    // the key letter magenta
  EXPECT_EQ(AttrAt(21, 3) & 0x0F, 15);  // the path white
  EXPECT_EQ(AttrAt(38, 1) & 0x0F, 13);  // the title light magenta
  EXPECT_EQ(con.CursorCol(), 30);
  EXPECT_EQ(con.CursorRow(), 13);
}

TEST_F(ConfigMenuTest, VaultTransfersToggledTwiceAreAsBefore) {
  con.Type("I");
  EXPECT_FALSE(Run());
  EXPECT_TRUE(Exists("tfer.dat"));
  EXPECT_EQ(Read("tfer.dat"), "");
  EXPECT_EQ(con.RowText(10), "  i] vault transfers [NO]");
  con.Type("i");
  EXPECT_FALSE(Run());
  EXPECT_FALSE(Exists("tfer.dat"));
  EXPECT_EQ(con.RowText(10), "  i] vault transfers [YES]");
}

TEST_F(ConfigMenuTest, QReturnsAndOtherKeysAndGDoNothing) {
  con.Type("gGxz1 \r\x1bq");
  EXPECT_TRUE(Run());
  EXPECT_EQ(Names(), (std::set<std::string>{"data"}));
}

struct DirCase {
  const char* key;
  const char* explain;  // the first line shown before the prompt, if any
  const char* prompt;
  const char* sub;
  const char* file;
};

TEST_F(ConfigMenuTest, DirectoryPromptsOfferTheStandardDirectory) {
  const DirCase cases[] = {
      {"E", "This should be the same path as the ibbs outfiles dir", "Path to the outbound dir :", "outfiles",
       "opath.dat"},
      {"F", "This should be the same path as the ibbs infiles dir", "Path to the inbound dir :", "infiles",
       "mpath.dat"},
      {"C", nullptr, "Path to the data directory :", "data", "dpath.dat"},
  };
  for (const DirCase& c : cases) {
    SCOPED_TRACE(c.key);
    con.Type(c.key);
    EXPECT_FALSE(Run());  // waiting in the field
    const int prompt_row = c.explain ? 7 : 1;
    if (c.explain) {
      EXPECT_EQ(con.RowText(1), c.explain);
    }
    EXPECT_EQ(con.RowText(prompt_row), c.prompt);
    EXPECT_EQ(con.RowText(prompt_row + 1), G() + "/" + c.sub);  // the default in the field
    EXPECT_EQ(AttrAt(1, prompt_row + 1), 0x1F);
    // Enter takes the default; a missing directory is asked for (y makes it).
    con.Type(std::string(c.key) + "\r" + (IsDir(c.sub) ? "" : "y"));
    EXPECT_FALSE(Run());
    EXPECT_EQ(Read(c.file), G() + "/" + c.sub + "\r\n");
    EXPECT_TRUE(IsDir(c.sub));  // created: any key but N
  }
  EXPECT_EQ(Read("pdata.bat"), "pkunzip data.zip " + G() + "/data || { s=$?; echo 'data.zip could not be unpacked; it is kept.' >&2; exit $s; }\nrm -f -- data.zip\n");
  EXPECT_EQ(con.RowText(13), "  Your choice (Q for main) :");  // back in the menu
}

TEST_F(ConfigMenuTest, ATypedDirectoryIsStoredAsTypedAndMadeUnlessN) {
  // The field starts with the default: Backspace it away, type another.
  const std::string typed = G() + "/elsewhere/deep";
  con.Type("E" + std::string(G().size() + 9, '\b') + typed + "\rn");
  EXPECT_FALSE(Run());
  EXPECT_EQ(Read("opath.dat"), typed + "\r\n");
  EXPECT_FALSE(IsDir("elsewhere"));
  EXPECT_NE(con.AllText().find("Directory " + typed + " does not exists create it [y/n] :"), std::string::npos);
  con.Type("E" + std::string(G().size() + 9, '\b') + typed + "\r\r");
  EXPECT_FALSE(Run());
  EXPECT_TRUE(IsDir("elsewhere/deep"));
}

// A new data directory is taken at once: the editors behind the main menu
// use it without a restart.
TEST_F(ConfigMenuTest, ANewDataDirectoryIsUsedAtOnce) {
  Mkdir("other");
  const std::string typed = G() + "/other";
  con.Type("C" + std::string(G().size() + 5, '\b') + typed + "\r");
  EXPECT_FALSE(Run());
  EXPECT_EQ(Read("dpath.dat"), typed + "\r\n");
  EXPECT_EQ(session.data_dir, typed);
  EXPECT_EQ(session.DataFile("\\hack.dat"), typed + "/hack.dat");
}

TEST_F(ConfigMenuTest, AnsiPromptAddsOneSeparatorEvenBehindOneTyped) {
  con.Type("B");
  con.Type(G() + "/art/\r\r");  // typed with its separator; Enter makes it
  EXPECT_FALSE(Run());
  EXPECT_EQ(Read("apath.dat"), G() + "/art//\r\n");
  EXPECT_EQ(Read("pansi.bat"), "pkunzip screens.zip " + G() + "/art/ || { s=$?; echo 'screens.zip could not be unpacked; it is kept.' >&2; exit $s; }\nrm -f -- screens.zip\n");
  EXPECT_TRUE(IsDir("art"));
  EXPECT_NE(con.AllText().find("Path to the ANSI files dir eg c:\\door\\zep\\ansi :" + G() + "/art/"),
            std::string::npos);
  con.Type("Bc:\\zep\\scr\\\rn");
  EXPECT_FALSE(Run());
  EXPECT_EQ(Read("apath.dat"), "c:\\zep\\scr\\\\\r\n");
  con.Type("B\r");  // empty: nothing changes
  EXPECT_FALSE(Run());
  EXPECT_EQ(Read("apath.dat"), "c:\\zep\\scr\\\\\r\n");
}

// What the runner is asked to start, through the child-program seam.
TEST_F(ConfigMenuTest, DdsetupAndTheViewerStartFromTheGameDirectoryOrBesideZepcfg) {
  for (const char* helper : {"ddsetup", "viewer"}) {
    WriteProgramFile(helper, "#!/bin/sh\n");
    chmod(Prog(helper).c_str(), 0755);
  }
  Mkdir("game dir");
  Write("game dir/docs/sysop.doc", "the board's own");
  FakeProcesses fake;
  Environment env;
  env.Set("PATH", P("nowhere"));
  Context c{.con = con, .clock = clock, .cwd = P("game dir"), .program_dir = ctx.program_dir, .env = env,
            .processes = fake};
  CfgSession cs{.ctx = c, .overlay = session.overlay};
  con.Type("AJ");
  EXPECT_FALSE(RunUntilKeysEnd([&] { ConfigMenu(cs); }));
  ASSERT_EQ(fake.started.size(), 2u);
  EXPECT_EQ(fake.started[0].program, Prog("ddsetup"));
  EXPECT_EQ(fake.started[0].argv.size(), 1u);  // no parameters
  EXPECT_EQ(fake.started[1].program, Prog("viewer"));
  // The document's path is one argument, blank and all.
  ASSERT_EQ(fake.started[1].argv.size(), 2u);
  EXPECT_EQ(fake.started[1].argv[1], P("game dir") + "/docs/sysop.doc");
  EXPECT_EQ(con.RowText(13), "  Your choice (Q for main) :");

  // A ddsetup.exe in the game directory comes first.
  Write("game dir/ddsetup.exe", "#!/bin/sh\n");
  chmod(P("game dir/ddsetup.exe").c_str(), 0755);
  con.Type("A");
  EXPECT_FALSE(RunUntilKeysEnd([&] { ConfigMenu(cs); }));
  ASSERT_EQ(fake.started.size(), 3u);
  EXPECT_EQ(fake.started[2].program, P("game dir/ddsetup.exe"));
}

// J shows the board's own docs/sysop.doc, else the one in the shared
// directory; with neither, it says where it looked and starts nothing.
TEST_F(ConfigMenuTest, TheSysopDocComesFromTheGameDirectoryThenFromTheSharedDirectory) {
  WriteProgramFile("viewer", "#!/bin/sh\n");
  chmod(Prog("viewer").c_str(), 0755);
  Mkdir("game");
  Write("share/sysop.doc", "installed");
  FakeProcesses fake;
  Environment env;
  env.Set("PATH", P("nowhere"));
  Context c{.con = con, .clock = clock, .cwd = P("game"), .program_dir = ctx.program_dir, .env = env,
            .processes = fake, .share_dir = P("share")};
  CfgSession cs{.ctx = c, .overlay = session.overlay};
  struct Case {
    const char* own;     // the game directory's docs/sysop.doc, nullptr: none
    bool shared;         // the shared directory holds one
    const char* viewed;  // what the viewer is given, nullptr: not started
  } cases[] = {{"own", true, "game/docs/sysop.doc"}, {nullptr, true, "share/sysop.doc"}, {nullptr, false, nullptr}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.viewed ? k.viewed : "neither");
    std::filesystem::remove(P("game/docs/sysop.doc"));
    if (k.own) Write("game/docs/sysop.doc", k.own);
    if (!k.shared) std::filesystem::remove(P("share/sysop.doc"));
    fake.started.clear();
    con.Type(k.viewed ? "J" : "J ");
    EXPECT_FALSE(RunUntilKeysEnd([&] { ConfigMenu(cs); }));
    if (k.viewed) {
      ASSERT_EQ(fake.started.size(), 1u);
      EXPECT_EQ(fake.started[0].argv.at(1), P(k.viewed));
    } else {
      EXPECT_TRUE(fake.started.empty());
      const std::string text = con.AllText();
      EXPECT_NE(text.find("There is no sysop.doc; it is looked for as\n" + P("game/docs/sysop.doc") + "\n" +
                          P("share/sysop.doc") + "\nPress a key."),
                std::string::npos)
          << text;
    }
  }
}

// Installed, the viewer lies in lib/zep-tools beside the programs' bin.
TEST_F(ConfigMenuTest, TheViewerStartsFromThePackagesHelperDirectory) {
  const std::string usr = P("usr");
  std::filesystem::create_directories(usr + "/bin");
  std::filesystem::create_directories(usr + "/lib/zep-tools");
  Write("usr/lib/zep-tools/viewer", "#!/bin/sh\n");
  chmod(P("usr/lib/zep-tools/viewer").c_str(), 0755);
  Mkdir("game dir");
  Write("game dir/docs/sysop.doc", "the board's own");
  FakeProcesses fake;
  Environment env;
  env.Set("PATH", P("nowhere"));
  Context c{.con = con, .clock = clock, .cwd = P("game dir"), .program_dir = usr + "/bin", .env = env,
            .processes = fake};
  CfgSession cs{.ctx = c, .overlay = session.overlay};
  con.Type("J");
  EXPECT_FALSE(RunUntilKeysEnd([&] { ConfigMenu(cs); }));
  ASSERT_EQ(fake.started.size(), 1u);
  EXPECT_EQ(fake.started[0].program, usr + "/lib/zep-tools/viewer");
}

TEST_F(ConfigMenuTest, AMissingHelperProgramOnlyRedrawsTheMenu) {
  ctx.env.Set("PATH", P("nowhere"));
  con.Type("AJ");
  EXPECT_FALSE(Run());
  EXPECT_EQ(con.RowText(13), "  Your choice (Q for main) :");
}

const std::string kTwelveLines =
    "1:2/3\r\n1:2/0\r\nOLD DOOR\r\nNONE\r\nNONE\r\nIN/\r\nOUT/\r\nOZ/\r\nIZ/\r\n\r\ncomment\r\nmore\r\n";

TEST_F(ConfigMenuTest, IbbsEditorKeepsALineOnEnterAndWritesExactlyNineLines) {
  for (const char* d : {"IN", "OUT", "OZ", "IZ"}) Mkdir(d);
  Write("IBBS.CFG", kTwelveLines);
  con.Type("DN");
  EXPECT_FALSE(Run());
  EXPECT_EQ(con.RowText(1), "A.Your Net Address [1:2/3]");
  EXPECT_EQ(con.RowText(3), "C.The Door Name [OLD DOOR]");
  EXPECT_EQ(con.RowText(9), "I.Dir holding incoming zips [IZ/]");
  EXPECT_EQ(con.RowText(11), "[Q to exit ? for help]");
  EXPECT_EQ(con.RowText(13), "Edit what ? [A-I] :");
  con.Type("DNC\r");  // Enter on the empty field keeps the door name
  EXPECT_FALSE(Run());
  EXPECT_EQ(con.RowText(3), "C.The Door Name [OLD DOOR]");
  con.Type("DNC\rB  1:9/9 \rqQ");  // a typed value is cleaned: no blanks, capitals
  EXPECT_TRUE(Run());
  EXPECT_EQ(Read("IBBS.CFG"), "1:2/3\r\n1:9/9\r\nOLD DOOR\r\nNONE\r\nNONE\r\nIN/\r\nOUT/\r\nOZ/\r\nIZ/\r\n");
  EXPECT_EQ(session.own_address, "1:2/3");
}

// zepcfg waits for keys without the run lock: a line another run changed
// meanwhile is shown after the next key and kept by the save; the sysop's
// edits go over it.
TEST_F(ConfigMenuTest, IbbsEditorShowsAndKeepsWhatAnotherRunWroteMeanwhile) {
  for (const char* d : {"IN", "OUT", "OZ", "IZ"}) Mkdir(d);
  Write("IBBS.CFG", kTwelveLines);
  // Wait 1: the config menu's D; 2: the question N; 3: the editor's B.
  AtKeyWait other(3, [&] { Write("IBBS.CFG", "1:2/3\r\n1:2/0\r\nOLD DOOR\r\nC:\\NM\r\nNONE\r\nIN/\r\nOUT/\r\nOZ/\r\nIZ/\r\n"); });
  con.TellKeyWaits(&other);
  con.Type("DNB1:9/9\r");
  EXPECT_FALSE(Run());
  EXPECT_EQ(con.RowText(4), "D.Net Mail Path [C:\\NM]");
  Write("IBBS.CFG", kTwelveLines);
  other.waits = 0;
  con.Type("DNB1:9/9\rqQ");  // the same again, saved
  EXPECT_TRUE(Run());
  con.TellKeyWaits(nullptr);
  EXPECT_EQ(Read("IBBS.CFG"), "1:2/3\r\n1:9/9\r\nOLD DOOR\r\nC:\\NM\r\nNONE\r\nIN/\r\nOUT/\r\nOZ/\r\nIZ/\r\n");
}

TEST_F(ConfigMenuTest, IbbsEditorTypedTextIsUpperCasedAndTheFieldStandsAtItsColumn) {
  Write("IBBS.CFG", kTwelveLines);
  con.Type("DNAnew door");
  EXPECT_FALSE(Run());
  EXPECT_EQ(con.CursorRow(), 1);
  EXPECT_EQ(con.CursorCol(), 20 + 8);
  EXPECT_EQ(AttrAt(20, 1), 0x1F);
  con.Type("DNAnew door\rQ");
  EXPECT_FALSE(Run());
  EXPECT_EQ(Read("IBBS.CFG").substr(0, 10), "NEW DOOR\r\n");
}

// Typed after Ctrl+S, characters are inserted and the field's text grows
// past its fifteen cells: the door name keeps what the field showed.
TEST_F(ConfigMenuTest, IbbsEditorKeepsTheDoorNameToItsField) {
  Write("IBBS.CFG", kTwelveLines);
  std::string keys = "DNCabcdefghijklmn";
  for (int i = 0; i < 25; ++i) keys += "\x13p";
  con.Type(keys + "\rQ");
  EXPECT_FALSE(Run());
  EXPECT_EQ(Read("IBBS.CFG"), "1:2/3\r\n1:2/0\r\nABCDEFGHIJKLMPP\r\nNONE\r\nNONE\r\nIN/\r\nOUT/\r\nOZ/\r\nIZ/\r\n");
}

TEST_F(ConfigMenuTest, IbbsEditorHelpAndANewFile) {
  Write("IBBS.CFG", kTwelveLines);
  con.Type("DN?");
  EXPECT_FALSE(Run());
  EXPECT_EQ(con.RowText(1), "IBBS.CFG - the InterBBS settings of this board");
  EXPECT_EQ(AttrAt(1, 3) & 0x0F, 2);
  // Y: a new file through the set-up (here its sample), then the editor.
  con.Type("DYn\rQ");
  EXPECT_FALSE(Run());
  EXPECT_EQ(Read("IBBS.CFG"), "66:100/0\r\n66:100/0\r\nDADIVIZ\r\nC:\\FD\\NETMAIL\r\nC:\\FD\\FILE\r\nINFILES\r\n"
                              "OUTFILES\r\nOUTZIP\r\nINZIP\r\n");
}

// The program ends at the new file's first question or in its dialogue:
// the board's settings are still there.
TEST_F(ConfigMenuTest, IbbsEditorNewFileBrokenOffKeepsTheOldOne) {
  for (const char* keys : {"DY", "DY\r", "DY\r1:2/4\r"}) {
    SCOPED_TRACE(keys);
    Write("IBBS.CFG", kTwelveLines);
    con.Type(keys);
    EXPECT_FALSE(Run());
    EXPECT_EQ(Read("IBBS.CFG"), kTwelveLines);
  }
}

TEST_F(ConfigMenuTest, IbbsEditorWithoutAFileMakesOneFirst) {
  con.Type("Dn\r");
  EXPECT_FALSE(Run());
  EXPECT_EQ(con.RowText(1), "A.Your Net Address [66:100/0]");
  EXPECT_TRUE(IsDir("outzip"));
}

}  // namespace
}  // namespace zep::cfg
