#include <algorithm>
#include <climits>
#include <string>
#include <utility>
#include "host/console.h"

#include <gtest/gtest.h>

#include "host/test_console.h"

namespace zep {
namespace {

// The scan code of an extended key is told apart from the same byte typed:
// Down is 0 then 80, and 80 is also "P".
TEST(ConsoleKeys, AScanCodeIsPendingOnlyBehindTheZeroOfItsKey) {
  TestConsole con;
  con.TypeExtended(scan::kDown);
  con.Type("P");
  EXPECT_FALSE(con.ScanCodePending());
  EXPECT_EQ(con.ReadKey(), 0);
  EXPECT_TRUE(con.ScanCodePending());
  EXPECT_EQ(con.ReadKey(), scan::kDown);
  EXPECT_FALSE(con.ScanCodePending());
  EXPECT_EQ(con.ReadKey(), 'P');
  EXPECT_FALSE(con.ScanCodePending());
}

// A loop that only reads after some keys puts off the end of the wait (the
// run lock taken back): the end comes when it asks for it, once, or not at
// all when the next wait starts first.
TEST(ConsoleKeys, TheEndOfAKeyWaitMayBePutOffUntilAskedFor) {
  struct Log final : Console::KeyWaits {
    std::string seen;
    void Starts() override { seen += '['; }
    void Ends() override { seen += ']'; }
  } waits;
  TestConsole con;
  con.TellKeyWaits(&waits);
  con.Type("abcdef");
  auto later = [&] { waits.seen += static_cast<char>(con.ReadKeyEndingLater()); };
  auto key = [&] { waits.seen += static_cast<char>(con.ReadKey()); };
  later();
  later();  // a key that only read: the next wait starts without an end
  con.EndKeyWait();
  con.EndKeyWait();  // nothing more is owed
  later();
  key();  // settles what is owed, then waits and ends
  con.EndKeyWait();
  {
    const KeyWaitEndsPutOff prompt(con);  // ReadKey too leaves the end owed
    key();
    key();
  }
  con.EndKeyWait();
  EXPECT_EQ(waits.seen, "[a[b][c[]d[e[f]");
  con.TellKeyWaits(nullptr);
}

TEST(ConsoleModel, WritesWrapAndScrollIntoTheTranscript) {
  TestConsole con;
  con.Write(std::string(80, 'a'));
  EXPECT_EQ(con.CursorCol(), 1);
  EXPECT_EQ(con.CursorRow(), 2);
  for (int i = 0; i < 24; ++i) con.WriteLn("line" + std::to_string(i));
  // 25 lines were filled after the wrapped one: the first scrolled off.
  ASSERT_EQ(con.Transcript().size(), 1u);
  EXPECT_EQ(con.Transcript()[0], std::string(80, 'a'));
  EXPECT_EQ(con.RowText(1), "line0");
}

TEST(ConsoleModel, ControlsActAndBellIsNoGlyph) {
  TestConsole con;
  con.Write("abc\bX\rZ\a");
  EXPECT_EQ(con.RowText(1), "ZbX");
  EXPECT_EQ(con.Bells(), 1);
  EXPECT_EQ(con.CursorCol(), 2);
}

TEST(ConsoleModel, ClearKeepsBackgroundAndEmitsTheScreen) {
  TestConsole con;
  con.GotoXY(10, 3);
  con.Write("hello");
  con.SetBackground(1);
  con.ClrScr();
  EXPECT_EQ(con.Transcript(), (std::vector<std::string>{"", "", "         hello"}));
  EXPECT_EQ(AttrBackground(con.At(80, 25).attr), 1);
  EXPECT_EQ(con.CursorCol(), 1);
  EXPECT_EQ(con.CursorRow(), 1);
}

TEST(ConsoleModel, WindowRestrictsOutputAndScrolling) {
  TestConsole con;
  con.GotoXY(1, 25);
  con.Write("bottom");
  con.Window(5, 2, 10, 3);
  con.Write("1234567890ab");  // wraps inside the window and scrolls it
  EXPECT_EQ(con.RowText(2), "    7890ab");
  EXPECT_EQ(con.RowText(3), "");
  EXPECT_EQ(con.RowText(25), "bottom");
  EXPECT_TRUE(con.Transcript().empty());
}

TEST(ConsoleModel, LinesScrollingOutOfAWindowReachTheTranscriptInOrder) {
  TestConsole con;
  con.WriteLn("head 1");
  con.WriteLn("head 2");
  con.Window(1, 3, 80, 25);
  for (int i = 1; i <= 30; ++i) con.WriteLn("line " + std::to_string(i));
  con.Window(1, 1, 80, 25);
  con.ClrScr();
  std::vector<std::string> expected = {"head 1", "head 2"};
  for (int i = 1; i <= 30; ++i) expected.push_back("line " + std::to_string(i));
  EXPECT_EQ(con.Transcript(), expected);

  // A head row written again after it went out goes out again.
  TestConsole again;
  again.WriteLn("head");
  again.Window(1, 2, 80, 25);
  for (int i = 1; i <= 25; ++i) again.WriteLn("x");
  again.Window(1, 1, 80, 25);
  again.Write("new");
  again.Finish();
  // Two lines scrolled out of the window behind the head; then the rewritten
  // head and the 23 lines still in the window.
  std::vector<std::string> rest = {"head", "x", "x", "newd"};
  rest.resize(27, "x");
  EXPECT_EQ(again.Transcript(), rest);
}

// Text that a clear, a line clear or a scroll leaves standing (outside a
// narrower window, left of the cursor) is still on the screen and goes out
// at the end; text moved up by a scroll goes out from its new row.
TEST(ConsoleModel, TextLeftStandingByClearsAndScrollsStillGoesOut) {
  struct Case {
    const char* name;
    void (*run)(TestConsole&);
    std::vector<std::string> expected;
  } cases[] = {
      {"a narrow window scrolls beside text",
       [](TestConsole& c) {
         c.GotoXY(1, 2);
         c.Write("abc");
         c.GotoXY(1, 4);
         c.Write("def");
         c.Window(5, 2, 10, 4);
         c.Write("\r\n\r\n\r\n");  // the window's rows move up by one
         c.Window(1, 1, 80, 25);
       },
       {"", "abc", "", "def"}},
      {"a narrow window is cleared beside text",
       [](TestConsole& c) {
         c.GotoXY(1, 2);
         c.Write("abcdefgh");
         c.Window(3, 1, 4, 5);
         c.ClrScr();
         c.Window(1, 1, 80, 25);
       },
       {"", "ab  efgh"}},
      {"a line cleared from its third column",
       [](TestConsole& c) {
         c.Write("abcdef");
         c.GotoXY(3, 1);
         c.ClrEol();
       },
       {"ab"}},
      {"a whole line cleared, then a row below written",
       [](TestConsole& c) {
         c.WriteLn("gone");
         c.Write("kept");
         c.GotoXY(1, 1);
         c.ClrEol();
       },
       {"", "kept"}},
      {"a window below a head scrolls its text up",
       [](TestConsole& c) {
         c.WriteLn("head");
         c.Window(1, 2, 80, 3);
         c.Write("x\r\ny\r\nz");
         c.Window(1, 1, 80, 25);
       },
       {"head", "x", "y", "z"}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    TestConsole con;
    t.run(con);
    con.Finish();
    EXPECT_EQ(con.Transcript(), t.expected);
  }
}

TEST(ConsoleModel, SaveAndRestoreTheFourThousandBytes) {
  TestConsole con;
  con.SetAttr(0x1E);
  con.Write("X");
  ScreenImage image = con.SaveScreen();
  EXPECT_EQ(image[0], 'X');
  EXPECT_EQ(image[1], 0x1E);
  EXPECT_EQ(image.size(), 4000u);
  con.ClrScr();
  con.RestoreScreen(image);
  EXPECT_EQ(con.At(1, 1), (Cell{'X', 0x1E}));
}

TEST(ConsoleModel, GotoOutsideTheScreenIsIgnored) {
  TestConsole con;
  con.GotoXY(5, 5);
  con.GotoXY(81, 1);
  con.GotoXY(1, 26);
  EXPECT_EQ(con.CursorCol(), 5);
  EXPECT_EQ(con.CursorRow(), 5);
}

// Extreme positions inside a window that does not start at the left or top
// edge: nothing may overflow into a position inside or outside the screen.
TEST(ConsoleModel, GotoWithExtremeValuesInAWindowIsIgnored) {
  TestConsole con;
  con.Window(10, 5, 40, 10);
  con.GotoXY(3, 2);
  for (auto [col, row] : {std::pair{INT_MAX, 1}, {1, INT_MAX}, {INT_MAX, INT_MAX}, {INT_MIN, 1},
                          {1, INT_MIN}, {32, 1}, {1, 7}, {0, 1}}) {
    SCOPED_TRACE(std::to_string(col) + "," + std::to_string(row));
    con.GotoXY(col, row);
    EXPECT_EQ(con.CursorCol(), 12);
    EXPECT_EQ(con.CursorRow(), 6);
  }
  con.GotoXY(31, 6);  // the window's last cell
  EXPECT_EQ(con.CursorCol(), 40);
  EXPECT_EQ(con.CursorRow(), 10);
  con.Write("x");  // the last cell: the window scrolls up by one
  EXPECT_EQ(con.At(40, 9).ch, 'x');
  EXPECT_EQ(con.At(41, 9).ch, ' ');
}

TEST(ConsoleModel, EmptyKeyScriptFailsTheWait) {
  TestConsole con;
  con.Type("a");
  EXPECT_EQ(con.ReadKey(), 'a');
  EXPECT_THROW(con.ReadKey(), KeyScriptEmpty);
}

}  // namespace
}  // namespace zep
