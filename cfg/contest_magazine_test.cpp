// The contest set-up, the text-file menu and the password editor.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "cfg_test_util.h"
#include "editor_test_util.h"
#include "editors.h"
#include "files/dir_listing.h"
#include "files/fault_file_system.h"
#include "files/file_system.h"

namespace zep::cfg {
namespace {

class Contest : public EditorTest {};

TEST_F(Contest, TheLengthAndThePrize) {
  const std::string earlier(80, 'x');
  struct Case {
    const char* keys;
    bool earlier;          // a contest.dat is there before
    bool exists;           // contest.dat afterwards
    std::string contents;  // ... holding this
    const char* message;
  } cases[] = {
      {"\rA new car\r ", true, true,
       std::string("\0\0\x09" "A new car", 12) + std::string(66, '\0') + std::string("\x1e\0", 2),
       "Contest Setup, we start counting down tomorrow.."},
      {"\b\b7\rfame\r ", false, true,
       std::string("\0\0\x04" "fame", 7) + std::string(71, '\0') + std::string("\x07\0", 2), nullptr},
      // Not a number (or under a day): no contest, contest.dat there and
      // empty; no prize: contest.dat deleted.
      {"\b\bxx\r ", true, true, "", "That is not a number ya dolt."},
      {"\b\b0\r ", true, true, "", "That is not a number ya dolt."},
      {"\b\b-5\r ", false, true, "", "That is not a number ya dolt."},
      // "30", Ctrl+S, then "999" typed in front of the 0 (the field ends
      // itself when full): "39990" is more than the field's four digits and
      // would wrap in the record's word.
      {"\x13" "999 ", true, true, "", "That is not a number ya dolt."},
      {"\r\r", true, false, "", "Nothing Done.."},
      {"\r\r", false, false, "", "Nothing Done.."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    if (c.earlier) Write("data/contest.dat", earlier);
    else std::filesystem::remove(P("data/contest.dat"));
    const std::string text = RunKeys(SetupContest, c.keys);
    EXPECT_EQ(Exists("data/contest.dat"), c.exists);
    if (c.exists) {
      EXPECT_EQ(Read("data/contest.dat"), c.contents);
    }
    EXPECT_FALSE(Exists("data/contest.$$$"));
    if (c.message != nullptr) {
      EXPECT_NE(text.find(c.message), std::string::npos);
    }
  }
}

// The program ends while the set-up waits for the prize (input gone, a
// kill): the earlier contest is still there.
TEST_F(Contest, AnEndHalfwayLeavesTheEarlierContest) {
  Write("data/contest.dat", std::string(80, 'x'));
  con.Type("\r");
  EXPECT_THROW(SetupContest(session), KeyScriptEmpty);
  EXPECT_EQ(Read("data/contest.dat"), std::string(80, 'x'));
}

class MagazineStand : public EditorTest {
 protected:
  MagazineStand() { ParseOverlay(ShippedOverlay(), &session.overlay); }
  int Mode(const std::string& rel) const {
    struct stat st;
    return stat(P(rel).c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
  }
};

TEST_F(MagazineStand, TheMenuRepeatsUntilD) {
  con.Type("xeD");
  MagazineStandSetup(session);
  EXPECT_EQ(con.RowText(2), "                   \xB3         Text Filez Setup      \xB3");
  EXPECT_EQ(con.RowText(14), "                    You  Wish To : D");
  EXPECT_EQ(Count(con.AllText(), "install general text files"), 2u);  // drawn again after E
}

TEST_F(MagazineStand, WithoutPassDatEnterSetsTheDefaultPassword) {
  con.Type("c\rd");
  MagazineStandSetup(session);
  EXPECT_EQ(Read("pass.dat"), "TOVEK");
  EXPECT_EQ(Mode("pass.dat"), 0600);
  EXPECT_TRUE(Saw("Password set to [*****]"));
  EXPECT_FALSE(Saw("TOVEK"));
}

TEST_F(MagazineStand, ANewPasswordIsStoredUpperCasedAndNeverShown) {
  con.Type("csecret\rd");
  MagazineStandSetup(session);
  EXPECT_EQ(Read("pass.dat"), "SECRET");
  EXPECT_EQ(Mode("pass.dat"), 0600);
  EXPECT_TRUE(Saw("Password set to [******]"));

  Write("pass.dat", "OLDPASS");
  chmod(P("pass.dat").c_str(), 0644);
  const std::string nothing = RunKeys(MagazineStandSetup, "c\rd");
  EXPECT_NE(nothing.find("The Current Password [*******]"), std::string::npos);
  EXPECT_NE(nothing.find("Nothing Done."), std::string::npos);
  EXPECT_EQ(Read("pass.dat"), "OLDPASS");

  const std::string changed = RunKeys(MagazineStandSetup, "cnew one\rd");
  EXPECT_EQ(Read("pass.dat"), "NEW ONE");
  EXPECT_EQ(Mode("pass.dat"), 0600);
  EXPECT_NE(changed.find("Password Changed to [*******]"), std::string::npos);
  for (const char* secret : {"OLDPASS", "NEW ONE", "new one"}) EXPECT_EQ(changed.find(secret), std::string::npos);
}

// Typed after Ctrl+S, characters are inserted, and the field's text can
// grow past its 30 cells; pass.dat holds at most 30 characters.
TEST_F(MagazineStand, APasswordTypedPastTheFieldIsCutToThirty) {
  auto keys = [](char letter) {
    std::string k = "c" + std::string(29, letter);
    for (int i = 0; i < 10; ++i) k += "\x13" "b";
    return k + "\rd";
  };
  const std::string created = RunKeys(MagazineStandSetup, keys('a'));
  EXPECT_EQ(Read("pass.dat"), std::string(28, 'A') + "BB");
  EXPECT_NE(created.find("Password set to [" + std::string(30, '*') + "]"), std::string::npos);

  const std::string changed = RunKeys(MagazineStandSetup, keys('x'));
  EXPECT_EQ(Read("pass.dat"), std::string(28, 'X') + "BB");
  EXPECT_NE(changed.find("Password Changed to [" + std::string(30, '*') + "]"), std::string::npos);
}

// Blanks inserted after Ctrl+S stand at 29 and 30 of a longer answer: the
// password is cut to its 30 characters first, then cleaned, and pass.dat
// never holds a password ending in blanks.
TEST_F(MagazineStand, APasswordCutToThirtyKeepsNoBlanksAtItsEnd) {
  RunKeys(MagazineStandSetup, "c" + std::string(29, 'a') + "\x13 \x13 \rd");
  EXPECT_EQ(Read("pass.dat"), std::string(28, 'A'));
}

// Wherever the program dies while it writes the password, pass.dat is the
// earlier one as it was (bytes and mode) or the new one, owner-only; a change
// of mode that fails leaves the earlier one untouched.
TEST_F(MagazineStand, AnEndAtAnyCallLeavesTheEarlierOrTheNewPassword) {
  for (const bool earlier : {true, false}) {
    SCOPED_TRACE(earlier ? "a pass.dat before" : "no pass.dat before");
    const auto fresh = [&] {
      std::filesystem::remove(P("pass.dat"));
      std::filesystem::remove(P("pass.$$$"));
      if (earlier) {
        Write("pass.dat", "OLDPASS");
        chmod(P("pass.dat").c_str(), 0644);
      }
      ForgetDirectoryListings();
    };
    const auto expect_earlier_or_new = [&](const std::string& where) {
      if (!Exists("pass.dat")) {
        EXPECT_FALSE(earlier) << where;
        return;
      }
      const std::string now = Read("pass.dat");
      const int mode = Mode("pass.dat");
      EXPECT_TRUE((earlier && now == "OLDPASS" && mode == 0644) || (now == "NEW ONE" && mode == 0600))
          << where << ": \"" << now << "\" at " << std::oct << mode;
    };
    int code = 0;
    CrashAtEveryCall({
        .prepare = fresh,
        .run = [&] { code = ExitCode([&] { RunKeys(MagazineStandSetup, "cnew one\rd"); }); },
        .whole =
            [&](FaultFileSystem& fs) {
              EXPECT_GE(fs.Count(FileSystem::Call::kChmod), 1);
              EXPECT_EQ(Read("pass.dat"), "NEW ONE");
              EXPECT_EQ(Mode("pass.dat"), 0600);
            },
        .check =
            [&](int n, FaultFileSystem&) {
              EXPECT_EQ(code, EIO) << "killed at call " << n;
              expect_earlier_or_new("killed at call " + std::to_string(n));
            },
    });
    fresh();
    {
      FaultFileSystem fs;
      ScopedFileSystem use(fs);
      fs.FailAll(FileSystem::Call::kChmod, EPERM);
      EXPECT_EQ(ExitCode([&] { RunKeys(MagazineStandSetup, "cnew one\rd"); }), EPERM);
    }
    EXPECT_EQ(Exists("pass.dat"), earlier);
    expect_earlier_or_new("no change of mode allowed");
    EXPECT_FALSE(Exists("pass.$$$"));
  }
}

TEST_F(MagazineStand, TextFilesAreCopiedFromTheDirectoryGiven) {
  Mkdir("new");
  Write("new/a.txt", "general a");
  Write("new/B.TXT", "general b");
  Write("new/c.doc", "not a text file");
  Mkdir("data/text");
  Write("data/text/a.txt", "old a");
  // a.txt is there already: N keeps it.
  RunKeys(MagazineStandSetup, "a" + P("new") + "\rn d");
  EXPECT_EQ(Read("data/text/a.txt"), "old a");
  EXPECT_EQ(Read("data/text/B.TXT"), "general b");
  EXPECT_FALSE(Exists("data/text/c.doc"));

  RunKeys(MagazineStandSetup, "b" + P("new") + "\r d");
  EXPECT_EQ(Read("data/xtext/a.txt"), "general a");
  EXPECT_NE(RunKeys(MagazineStandSetup, "b" + P("nowhere") + "\r d").find("is not a directory"), std::string::npos);
}

}  // namespace
}  // namespace zep::cfg
