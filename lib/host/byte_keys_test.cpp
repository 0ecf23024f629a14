// Keys from a pipe: the bytes a script sends, as the program reads them.
#include "host/byte_keys.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/exit.h"

namespace zep {
namespace {

// Every key the bytes give, up to the end of the input (which ends the
// program with 254).
std::vector<int> KeysOf(const std::string& bytes) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  EXPECT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fds[1]);
  ByteKeys keys(fds[0]);
  std::vector<int> out;
  try {
    for (;;) out.push_back(keys.Next());
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 254);
  }
  close(fds[0]);
  return out;
}

// The DOS keys: extended keys are 0 and the PC keyboard's scan code (Up 72,
// Down 80, Left 75, Right 77, Home 71, End 79, PgUp 73, PgDn 81, Ins 82,
// Del 83, F1-F10 59-68, Shift+F1 84, F11 133, F12 134, Shift+Tab 15).
TEST(ByteKeys, TerminalSequencesAndLineEndsReadAsOnTheTerminal) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<int> keys;
  } cases[] = {
      {"Down as tmux and xterm send it", "\x1b[B", {0, 80}},
      {"the cursor keys", "\x1b[A\x1b[C\x1b[D", {0, 72, 0, 77, 0, 75}},
      {"cursor keys in application mode", "\x1bOA\x1bOB", {0, 72, 0, 80}},
      {"Home and End", "\x1b[H\x1b[F\x1b[1~\x1b[4~\x1bOH", {0, 71, 0, 79, 0, 71, 0, 79, 0, 71}},
      {"Ins Del PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {0, 82, 0, 83, 0, 73, 0, 81}},
      {"F1 F4 F5 F10 F11 F12", "\x1bOP\x1bOS\x1b[15~\x1b[21~\x1b[23~\x1b[24~", {0, 59, 0, 62, 0, 63, 0, 68, 0, 133, 0, 134}},
      {"the Linux console's F1", "\x1b[[A", {0, 59}},
      {"Shift+F1 and Shift+F5", "\x1b[1;2P\x1b[15;2~", {0, 84, 0, 88}},
      {"Ctrl+Down is Down", "\x1b[1;5B", {0, 80}},
      {"Shift+Tab", "\x1b[Z", {0, 15}},
      {"LF is Enter", "Y\n", {'Y', 13}},
      {"CR LF is one Enter", "Y\r\nN\r\n", {'Y', 13, 'N', 13}},
      {"CR alone is Enter", "\r\r", {13, 13}},
      {"an empty line is an Enter of its own", "\r\n\n", {13, 13}},
      {"DEL is Backspace", "a\x7f", {'a', 8}},
      {"a DOS key code pair passes", std::string("\0P\0\x0D", 4), {0, 'P', 0, 13}},
      {"an LF after a pair whose scan code is 13 is an Enter", std::string("\0\r\n", 3), {0, 13, 13}},
      {"a CR LF after such a pair is one Enter", std::string("\0\r\r\n", 4), {0, 13, 13}},
      {"Ctrl+S and Ctrl+Q", "\x13\x11", {19, 17}},
      {"Esc at the end of the input", "\x1b", {27}},
      {"Esc followed by a plain key", "\x1bY\x1b\r", {27, 'Y', 27, 13}},
      {"Esc Esc", "\x1b\x1b[B", {27, 0, 80}},
      {"a sequence of no key comes byte by byte", "\x1b[99~", {27, '[', '9', '9', '~'}},
      {"a sequence cut by the end", "\x1b[1", {27, '[', '1'}},
      {"ESC O and a plain key", "\x1bOx", {27, 'O', 'x'}},
      {"code page 437 bytes pass", "\x81\xFE", {0x81, 0xFE}},
  };
  for (const Case& c : cases) EXPECT_EQ(KeysOf(c.bytes), c.keys) << c.what;
}

// A lone ESC from a script that goes on writing later is Esc: it is not
// held until the next bytes come.
TEST(ByteKeys, AnEscWithNothingAfterItForAMomentIsEsc) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "\x1b", 1), 1);
  ByteKeys keys(fds[0]);
  EXPECT_TRUE(keys.Waiting());
  EXPECT_EQ(keys.Next(), 27);
  EXPECT_FALSE(keys.Waiting());
  ASSERT_EQ(write(fds[1], "[B", 2), 2);
  EXPECT_EQ(keys.Next(), '[');
  EXPECT_EQ(keys.Next(), 'B');
  close(fds[1]);
  close(fds[0]);
}

}  // namespace
}  // namespace zep
