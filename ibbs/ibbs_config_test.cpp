#include "ibbs/ibbs_config.h"

#include <gtest/gtest.h>

#include "console/keyboard.h"
#include "files/test_dir.h"

namespace zep {
namespace {

using IbbsConfigTest = TestDir;

// What follows the ninth setting, beginning with the empty line. It is spelled out here and not
// built from kIbbsCfgComments, so a changed entry in that table makes the comparisons fail.
const std::string kComments =
    "\r\n"
    "(**************  IBBS.CFG - Everything after line 9 is ignored. ************)\r\n"
    "Line 1:  Your Net Address\r\n"
    "Line 2:  The To Net Address\r\n"
    "Line 3:  This Door's Name\r\n"
    "Line 4:  Netmail Path\r\n"
    "Line 5:  Incoming File Path\r\n"
    "Line 6:  Name Of Directory To Decompress Incoming Files To\r\n"
    "Line 7:  Name Of Directory Holding Outgoing Files To Be Compressed\r\n"
    "Line 8:  Name Of Directory Holding Compressed Outgoing Files\r\n"
    "Line 9:  Name Of Directory Holding Compressed Incoming Files\r\n";

TEST_F(IbbsConfigTest, SampleFileAndItsDirectories) {
  con.Type("n");
  con.Type("\r");  // the MoRe prompt
  IbbsConfig cfg = LoadIbbsConfig(ctx);

  EXPECT_EQ(Read("IBBS.CFG"),
            "66:100/0\r\n66:100/0\r\nDADIVIZ\r\nC:\\FD\\NETMAIL\r\nC:\\FD\\FILE\r\n"
            "INFILES\r\nOUTFILES\r\nOUTZIP\r\nINZIP\r\n" + kComments);
  // Nine settings, one empty line and ten comment lines make 20.
  size_t lines = 0;
  for (char c : Read("IBBS.CFG")) lines += c == '\n';
  EXPECT_EQ(lines, 20u);
  // The path files hold full lower-case paths under the current directory, while the sample's own
  // lines are the relative OUTFILES and INFILES.
  EXPECT_EQ(Read("opath.dat"), ctx.cwd + "/outfiles\r\n");
  EXPECT_EQ(Read("mpath.dat"), ctx.cwd + "/infiles\r\n");
  for (const char* dir : {"outzip", "inzip", "outfiles", "infiles"}) EXPECT_TRUE(IsDir(dir)) << dir;
  // The exact set also shows that reading the sample back made no second, upper-case INFILES or
  // OUTFILES beside the lower-case ones, and that the work file IBBS.$$$ is gone.
  EXPECT_EQ(Names(), (std::set<std::string>{"IBBS.CFG", "opath.dat", "mpath.dat", "outzip", "inzip",
                                            "outfiles", "infiles"}));

  // The run carries on with the sample's settings.
  EXPECT_EQ(cfg.OwnAddress, "66:100/0");
  EXPECT_EQ(cfg.ToAddress, "66:100/0");
  EXPECT_EQ(cfg.DoorName, "DADIVIZ");
  EXPECT_EQ(cfg.NetmailPath, "C:\\FD\\NETMAIL");
  EXPECT_EQ(cfg.IncomingPath, "C:\\FD\\FILE");
  // The separator is added on loading; the file itself holds plain INFILES.
  EXPECT_EQ(cfg.InfilesDir, "INFILES/");
  EXPECT_EQ(cfg.InzipDir, "INZIP/");
  EXPECT_EQ(cfg.StartDir, ctx.cwd + "/");

  const std::string text = con.AllText();
  EXPECT_NE(text.find("Your IBBS.CFG doesn't exist create it now [Y] :\n"), std::string::npos);
  EXPECT_NE(text.find("I created a sample ibbs.cfg for you,read the ibbs setup in the docs.\n"
                      "You can edit the ibbs.cfg from the zepcfg config menu. MoRe\n"),
            std::string::npos);
  EXPECT_EQ(con.KeysLeft(), 0u);
}

TEST_F(IbbsConfigTest, DialogueAnsweredWithEnterEverywhere) {
  con.Type("\r");                // create it now: Enter is yes
  // Enter accepts what each field starts with. For the two addresses None turns into the fallback,
  // the door name is already filled in, and for the two paths None is stored as the word itself.
  con.Type("\r\r\r\r\r");        // five questions
  IbbsConfig cfg = LoadIbbsConfig(ctx);

  const std::string d = ctx.cwd;
  EXPECT_EQ(Read("IBBS.CFG"), "66:100/100\r\n66:100/0\r\nZuzazod & Ivivu\r\nNone\r\nNone\r\n" + d +
                                  "/infiles\r\n" + d + "/outfiles\r\n" + d + "/outzip\r\n" + d +
                                  "/inzip\r\n" + kComments);
  EXPECT_EQ(Read("mpath.dat"), d + "/infiles\r\n");
  EXPECT_EQ(Read("opath.dat"), d + "/outfiles\r\n");
  for (const char* dir : {"outzip", "inzip", "outfiles", "infiles"}) EXPECT_TRUE(IsDir(dir)) << dir;
  EXPECT_EQ(cfg.OwnAddress, "66:100/100");
  EXPECT_EQ(cfg.DoorName, "Zuzazod & Ivivu");
  EXPECT_EQ(cfg.NetmailPath, "None");
  EXPECT_EQ(cfg.OutzipDir, d + "/outzip/");
  // The pause after "Creating now..." is the one wait in this run.
  EXPECT_EQ(clock.TicksWaited(), uint64_t(PauseTicks(1500)));
  EXPECT_EQ(con.KeysLeft(), 0u);

  const std::string text = con.AllText();
  for (const char* line : {
           "Creating now...\n",
           "[1]Enter your net address   [ie: 66:100/1]   :\n\n"
           "If you do not have one or you're not part of a league hit enter\n\nNet Address None\n",
           "[2]Enter the TO net address [ie: 66:100/0]  :\n\n"
           "If you do not have one or you're not part of a league hit enter\n\nTo Net Address None\n",
           "[3] Enter the door's name : Zuzazod & Ivivu\n",
           "[4] Enter FULL netmail path [ie: C:\\FD\\NETMAIL\\] :\n"
           "If you do not have a frontend or you're not part of a league hit enter\nPath None\n",
           "[5]Enter FULL incoming files path [ie:C:\\FD\\FILE\\] :\n"
           "If you do not have a frontend or you're not part of a league hit enter\n\nPath None\n",
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
}

TEST_F(IbbsConfigTest, DialogueTakesTypedAnswersAsTheyAre) {
  const std::string mail = ctx.cwd + "/Mail/NetMail";
  // This directory exists beforehand, so the last path below needs no key for a create question.
  Mkdir("Inbound");
  con.Type("y");
  con.Type("\b\b\b\b1:2/3\r");     // own address
  con.Type("\b\b\b\bnone\r");      // "none" is the default too
  // Fifteen backspaces, one for each character of the default door name.
  con.Type("\b\b\b\b\b\b\b\b\b\b\b\b\b\b\bMy Door\r");
  // An empty path repeats the question, whereas an empty address would take its fallback.
  con.Type("\b\b\b\b\r");          // an erased path is asked again...
  // The y after Enter goes to AskCreateDir, as the directory is not there yet.
  con.Type("\b\b\b\b" + mail + "\r" + "y");  // ...then a new directory, created
  con.Type("\b\b\b\b" + ctx.cwd + "/Inbound\r");
  IbbsConfig cfg = LoadIbbsConfig(ctx);

  EXPECT_EQ(cfg.OwnAddress, "1:2/3");
  EXPECT_EQ(cfg.ToAddress, "66:100/0");
  EXPECT_EQ(cfg.DoorName, "My Door");
  EXPECT_EQ(cfg.NetmailPath, mail);  // not upper-cased
  EXPECT_EQ(cfg.IncomingPath, ctx.cwd + "/Inbound");
  EXPECT_TRUE(IsDir("Mail/NetMail"));
  EXPECT_EQ(con.KeysLeft(), 0u);
  const std::string text = con.AllText();
  size_t first = text.find("[4] Enter FULL netmail path");
  ASSERT_NE(first, std::string::npos);
  // Searching from one past the first hit proves that the question was printed twice.
  EXPECT_NE(text.find("[4] Enter FULL netmail path", first + 1), std::string::npos);
}

// The door-name field does not end when full; a character typed after
// Ctrl+S is inserted, so the editor's text can outgrow the field. The door
// name is what the field showed: its first fifteen characters.
TEST_F(IbbsConfigTest, DialogueKeepsTheDoorNameToItsField) {
  con.Type("y\r\r");
  con.Type(std::string(15, '\b') + "ABCDEFGHIJKLMNO");
  // The P's go in before the O under the cursor, so the first fifteen characters become A to N and
  // one P. The escape stops at 13 because P is no hex digit; a letter from A to F would be taken
  // into it.
  for (int i = 0; i < 25; ++i) con.Type("\x13P");
  con.Type("\r\r\r");
  IbbsConfig cfg = LoadIbbsConfig(ctx);

  EXPECT_EQ(con.KeysLeft(), 0u);
  EXPECT_EQ(cfg.DoorName, "ABCDEFGHIJKLMNP");
  // 39 is 12 + 10 + 17: the two addresses and the fifteen-character name, each with its CR LF.
  EXPECT_EQ(Read("IBBS.CFG").substr(0, 39), "66:100/100\r\n66:100/0\r\nABCDEFGHIJKLMNP\r\n");
}

// A refused answer comes back as the field's text: an Enter on it is
// refused again, never taken for the None the field started with. A full
// field waits for Enter.
TEST_F(IbbsConfigTest, DialogueAsksAgainForAnAddressOrPathItCannotUse) {
  Mkdir("mail");
  con.Type("y");
  con.Type("66:100/1\r");  // typed behind the "None" it starts with: None66:100/1 fills the field
  con.Type("\r");          // asked again with None66:100/1: refused again
  con.Type("\b\b\b\b\b\b\b\b\b\b\b\b66:100/1\r");
  con.Type("\b\b\b\b1:2/3@x\r");
  con.Type("\b\b\r");  // "1:2/3@x" comes back: two Backspaces leave 1:2/3
  con.Type("\r");
  con.Type("66:100/0\r");                  // a path typed behind "None"...
  con.Type(std::string(12, '\b') + "mail\r");  // ...a relative one...
  con.Type("\b\b\b\b" + ctx.cwd + "/mail\r");
  con.Type("\r");
  IbbsConfig cfg = LoadIbbsConfig(ctx);

  EXPECT_EQ(con.KeysLeft(), 0u);
  EXPECT_EQ(cfg.OwnAddress, "66:100/1");
  EXPECT_EQ(cfg.ToAddress, "1:2/3");
  EXPECT_EQ(cfg.NetmailPath, ctx.cwd + "/mail");
  EXPECT_EQ(cfg.IncomingPath, "None");
  EXPECT_EQ(Names(), (std::set<std::string>{"IBBS.CFG", "mpath.dat", "opath.dat", "mail", "infiles",
                                            "outfiles", "outzip", "inzip"}));
  const std::string text = con.AllText();
  const std::string twice = "Net Address None66:100/1\nNone66:100/1 is no net address (zone:net/node): erase the None first\n";
  const size_t first = text.find(twice);
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_NE(text.find(twice, first + twice.size()), std::string::npos) << text;
  EXPECT_NE(text.find("Path mail\nmail is not a full path"), std::string::npos) << text;
  for (const char* line : {
           "1:2/3@x is no net address (zone:net/node)\n",
           "None66:100/0 is not a full path (/...) or None: erase the None first\n",
           "mail is not a full path (/...) or None\n",
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
}

TEST_F(IbbsConfigTest, ExistingFileIsReadAsItStands) {
  // The lower-case name is found as IBBS.CFG, and the six lines not present are read as empty
  // settings.
  Write("ibbs.cfg", " 1:1/1 \r\n2:2/2\r\nDoor\r\n");
  IbbsConfig cfg = LoadIbbsConfig(ctx);
  EXPECT_EQ(cfg.OwnAddress, " 1:1/1 ");  // no trimming
  EXPECT_EQ(cfg.DoorName, "Door");
  EXPECT_EQ(cfg.NetmailPath, "");
  // An empty directory setting becomes the bare separator, which is the existing root, so nothing
  // is made.
  EXPECT_EQ(cfg.InfilesDir, "/");
  EXPECT_EQ(con.AllText(), "");
  EXPECT_EQ(Names(), std::set<std::string>{"ibbs.cfg"});

  // The tenth line lies past the nine that are read. Backslashes inside a setting stay as written,
  // yet each part becomes a directory level on disk.
  Write("ibbs.cfg", "a\r\nb\r\nc\r\nd\r\ne\r\nwork\\in\r\nwork/out/\r\nzip\\\r\nwork\\a\\b\r\nignored\r\n");
  cfg = LoadIbbsConfig(ctx);
  EXPECT_EQ(cfg.InfilesDir, "work\\in/");
  EXPECT_EQ(cfg.OutfilesDir, "work/out/");
  EXPECT_EQ(cfg.OutzipDir, "zip\\");
  EXPECT_EQ(cfg.InzipDir, "work\\a\\b/");
  for (const char* dir : {"work/in", "work/out", "zip", "work/a/b"}) EXPECT_TRUE(IsDir(dir)) << dir;
}

// A dialogue broken off (the keys end, as standard input ends or a kill
// stops it) writes nothing; the next run asks again, as it does where an
// earlier run left an empty IBBS.CFG.
TEST_F(IbbsConfigTest, ABrokenOffDialogueWritesNothingAndTheNextRunAsksAgain) {
  // The first script runs out at question 1, the second at question 4 with three answers already
  // given.
  for (const char* keys : {"y", "y\r\r\r"}) {
    SCOPED_TRACE(keys);
    con.Type(keys);
    EXPECT_THROW(LoadIbbsConfig(ctx), KeyScriptEmpty);
    EXPECT_FALSE(Exists("IBBS.CFG"));
    EXPECT_FALSE(Exists("IBBS.$$$"));
  }
  // A file of size 0 counts as missing, so the create question comes up again.
  Write("IBBS.CFG", "");
  con.Type("n\r");  // the sample, then the MoRe prompt
  const IbbsConfig cfg = LoadIbbsConfig(ctx);
  EXPECT_NE(con.AllText().find("Your IBBS.CFG doesn't exist create it now [Y] : "), std::string::npos);
  EXPECT_EQ(cfg.OwnAddress, "66:100/0");
  EXPECT_EQ(cfg.DoorName, "DADIVIZ");
}

}  // namespace
}  // namespace zep
