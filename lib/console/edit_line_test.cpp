#include "console/edit_line.h"

#include <gtest/gtest.h>

#include "console/keyboard.h"
#include "host/clock.h"
#include "host/test_console.h"

namespace zep {
namespace {

constexpr char kCtrlS = 19, kCtrlD = 4;

struct Field {
  TestConsole con;
  VirtualClock clock{0};
  std::string result = "untouched";

  // A field at column 5 of row 2 behind a prompt, white on blue, as the
  // callers use it.
  void Edit(uint8_t max, std::string_view initial, bool full = false, bool digits = false,
            char mask = 0, bool upper = false, bool display = true) {
    con.GotoXY(1, 2);
    con.Write("Ask ");
    EditLine(con, clock, result, max, 15, 1, mask, 0, false, display, upper, digits, full,
             initial);
  }
};

TEST(EditLine, EnterAtOnceReturnsTheInitialTextInItsField) {
  Field f;
  f.con.SetAttr(0x07);
  f.con.Type("\r");
  f.Edit(8, "None");
  EXPECT_EQ(f.result, "None");
  EXPECT_EQ(f.con.RowText(2), "Ask None");
  // The whole field, text and blanks, is white on blue; the prompt is not.
  for (int col = 5; col <= 12; ++col) EXPECT_EQ(f.con.At(col, 2).attr, 0x1F) << col;
  EXPECT_EQ(f.con.At(13, 2).attr, 0x07);
  EXPECT_EQ(f.con.At(4, 2).attr, 0x07);
  EXPECT_EQ(f.con.Attr(), 0x07);  // colours restored
  EXPECT_EQ(f.con.CursorCol(), 1);
  EXPECT_EQ(f.con.CursorRow(), 3);
}

TEST(EditLine, TypingBackspaceAndTheFullField) {
  struct Case {
    const char* initial;
    const char* keys;
    uint8_t max;
    bool full;
    const char* result;
    const char* row;
  };
  const Case cases[] = {
      // Typed characters go to the end; Backspace removes the last one.
      {"ab", "cd\b\bxy\r", 10, false, "abxy", "Ask abxy"},
      // Backspace over the whole text and beyond stops at the field start.
      {"ab", "\b\b\b\bz\r", 10, false, "z", "Ask z"},
      // A full field ignores characters unless Backspace made room.
      {"abc", "de\bXY\r", 3, false, "abX", "Ask abX"},
      // Finishing when full: the filling character is kept but not shown.
      {"ab", "c", 3, true, "abc", "Ask ab"},
      // A field already full ends at the first key of any kind.
      {"abc", "\x1b", 3, true, "abc", "Ask abc"},
      {"abc", "z", 3, true, "abc", "Ask abc"},
      // Other control keys are ignored.
      {"", "\x01q\x1b\tw\r", 10, false, "qw", "Ask qw"},
  };
  for (const Case& c : cases) {
    Field f;
    f.con.Type(c.keys);
    f.Edit(c.max, c.initial, c.full);
    EXPECT_EQ(f.result, c.result) << c.keys;
    EXPECT_EQ(f.con.RowText(2), c.row) << c.keys;
    EXPECT_EQ(f.con.KeysLeft(), 0u) << c.keys;
    EXPECT_EQ(f.con.CursorRow(), 3) << c.keys;
    EXPECT_EQ(f.con.CursorCol(), 1) << c.keys;
  }
}

TEST(EditLine, DigitsOnlyTakesDigitsAndThePoint) {
  Field f;
  f.con.Type("1a2-.5+Z\r");
  f.Edit(5, "", false, true);
  EXPECT_EQ(f.result, "12.5");
  EXPECT_EQ(f.con.RowText(2), "Ask 12.5");
}

TEST(EditLine, MaskHidesTheInitialAndTypedText) {
  Field f;
  f.con.Type("xy\r");
  f.Edit(10, "pw", false, false, '*');
  EXPECT_EQ(f.result, "pwxy");
  EXPECT_EQ(f.con.RowText(2), "Ask ****");
  EXPECT_EQ(f.con.RowText(3), "");  // Enter leaves nothing on the next row
}

TEST(EditLine, CtrlSAndCtrlDMoveInsideTheText) {
  // After Ctrl+S a typed character goes before the last one in the text,
  // while the screen shows it over the old one.
  Field s;
  s.con.Type(std::string{kCtrlS} + "X\r");
  s.Edit(10, "abc");
  EXPECT_EQ(s.result, "abXc");
  EXPECT_EQ(s.con.RowText(2), "Ask abX");

  // Ctrl+S never goes below the first position.
  Field one;
  one.con.Type(std::string{kCtrlS, kCtrlS, kCtrlS} + "X\r");
  one.Edit(10, "ab");
  EXPECT_EQ(one.result, "aXb");

  // Ctrl+D inserts a blank and moves right without echo.
  Field d;
  d.con.Type(std::string{kCtrlD} + "c\r");
  d.Edit(10, "ab");
  EXPECT_EQ(d.result, "ab c");
  EXPECT_EQ(d.con.RowText(2), "Ask ab c");

  // Ctrl+D does not grow a full field.
  Field full;
  full.con.Type(std::string{kCtrlD} + "\r");
  full.Edit(2, "ab");
  EXPECT_EQ(full.result, "ab");
}

TEST(EditLine, CursorKeyLeavesTheResultAndItsScanCode) {
  Field f;
  f.con.SetAttr(0x07);
  f.con.Type("xy");
  f.con.TypeExtended(scan::kUp);
  f.Edit(10, "abc");
  EXPECT_EQ(f.result, "untouched");
  EXPECT_EQ(f.con.ReadKey(), scan::kUp);  // the second byte waits for the caller
  EXPECT_EQ(f.con.Attr(), 0x1F);          // the field's colours stay
}

TEST(EditLine, UpperCaseAndNoDisplay) {
  Field up;
  up.con.Type("ab1\r");
  up.Edit(10, "", false, false, 0, true);
  EXPECT_EQ(up.result, "AB1");

  Field hidden;
  hidden.con.SetAttr(0x07);
  hidden.con.Type("xy\r");
  hidden.Edit(10, "ab", false, false, 0, false, false);
  EXPECT_EQ(hidden.result, "abxy");
  EXPECT_EQ(hidden.con.RowText(2), "Ask");
  EXPECT_EQ(hidden.con.At(5, 2).attr, 0x07);
  EXPECT_EQ(hidden.con.CursorCol(), 5);  // nothing drawn, nothing moved
}

TEST(EditLine, ZeroCharacterCountsAsNoText) {
  Field f;
  f.con.Type("\r");
  f.Edit(10, std::string_view("\0", 1));
  EXPECT_EQ(f.result, "");
}

TEST(EditLine, FillCharacterShowsTheEmptyPart) {
  TestConsole con;
  VirtualClock clock{0};
  std::string result;
  con.Type("a\b\r");
  EditLine(con, clock, result, 4, 15, 1, 0, '.', false, true, false, false, false, "");
  EXPECT_EQ(result, "");
  EXPECT_EQ(con.RowText(1), "....");
  // A fill below a blank is a blank.
  TestConsole low;
  low.Type("\r");
  EditLine(low, clock, result, 4, 15, 1, 0, 3, false, true, false, false, false, "");
  EXPECT_EQ(low.At(1, 1).ch, ' ');
}

// A keyboard that has no key for the first few looks.
class SlowKeys final : public Console {
 public:
  SlowKeys(int idle, std::string keys, bool watched = true)
      : idle_(idle), keys_(std::move(keys)), watched_(watched) {}
  void Report(std::string_view) override {}
  bool Watched() const override { return watched_; }
  int looks = 0;

 protected:
  int NextKey() override {
    const int k = static_cast<unsigned char>(keys_.front());
    keys_.erase(0, 1);
    return k;
  }
  bool HasKey() override { return ++looks > idle_; }

 private:
  int idle_;
  std::string keys_;
  bool watched_;
};

TEST(EditLine, SpinnerTurnsWhileNoKeyWaitsAndLeavesNoTrace) {
  SlowKeys con(5, "ab\r");
  VirtualClock clock{0};
  std::string result;
  EditLine(con, clock, result, 10, 15, 1, 0, 0, true, true, false, false, false, "");
  EXPECT_EQ(result, "ab");
  EXPECT_EQ(con.RowText(1), "ab");  // the bar is wiped each time
  EXPECT_EQ(clock.TicksWaited(), uint64_t(5 * PauseTicks(30)));
}

// Nobody sees a spinner without a terminal: the key is waited for, no tick
// is spent and nothing but the text is written.
TEST(EditLine, NoSpinnerWhereNobodyWatches) {
  SlowKeys con(5, "ab\r", false);
  VirtualClock clock{0};
  std::string result;
  EditLine(con, clock, result, 10, 15, 1, 0, 0, true, true, false, false, false, "");
  EXPECT_EQ(result, "ab");
  EXPECT_EQ(con.RowText(1), "ab");
  EXPECT_EQ(clock.TicksWaited(), 0u);
  EXPECT_EQ(con.looks, 0);
}

}  // namespace
}  // namespace zep
