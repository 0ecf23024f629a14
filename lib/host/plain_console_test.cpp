#include "host/plain_console.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace zep {
namespace {

// A stream that records each write the console's stream makes (each one a
// system call on a real file).
struct Sink {
  std::vector<std::string> writes;
  static ssize_t Write(void* cookie, const char* buf, size_t size) {
    static_cast<Sink*>(cookie)->writes.emplace_back(buf, size);
    return static_cast<ssize_t>(size);
  }
  std::FILE* Open() {
    cookie_io_functions_t io{};
    io.write = &Sink::Write;
    std::FILE* f = fopencookie(this, "w", io);
    std::setvbuf(f, nullptr, _IOFBF, 1 << 16);
    return f;
  }
  std::string All() const {
    std::string s;
    for (const auto& w : writes) s += w;
    return s;
  }
};

TEST(PlainConsole, AScreenGoesOutInOneWriteWithTheSameBytes) {
  Sink out, err;
  std::FILE* o = out.Open();
  std::FILE* e = err.Open();
  {
    PlainConsole con(-1, o, e);
    for (int i = 1; i <= 20; ++i) con.WriteLn("line " + std::to_string(i) + " \xB3");
    ASSERT_TRUE(out.writes.empty());  // nothing has left the screen yet
    con.ClrScr();
    ASSERT_EQ(out.writes.size(), 1u);
    std::string expected;
    for (int i = 1; i <= 20; ++i) expected += "line " + std::to_string(i) + " \u2502\n";
    EXPECT_EQ(out.writes[0], expected);

    // Lines scrolling off go out at the end of the call that scrolled them.
    std::string many;
    for (int i = 1; i <= 30; ++i) many += "s" + std::to_string(i) + "\r\n";
    con.Write(many);
    ASSERT_EQ(out.writes.size(), 2u);
    EXPECT_EQ(out.writes[1], "s1\ns2\ns3\ns4\ns5\ns6\n");
    con.WriteLn("s31");
    ASSERT_EQ(out.writes.size(), 3u);
    EXPECT_EQ(out.writes[2], "s7\n");

    con.Finish();
    ASSERT_EQ(out.writes.size(), 4u);
    expected.clear();
    for (int i = 8; i <= 31; ++i) expected += "s" + std::to_string(i) + "\n";
    EXPECT_EQ(out.writes[3], expected);
    con.Report("Run-time error");
  }
  EXPECT_EQ(err.All(), "Run-time error\n");
  std::fclose(o);
  std::fclose(e);
}

// Lines that scroll out of a window below a fixed head are written too, the
// head first, in the order they were on the screen.
TEST(PlainConsole, LinesScrollingOutOfAWindowAreWritten) {
  Sink out, err;
  std::FILE* o = out.Open();
  std::FILE* e = err.Open();
  {
    PlainConsole con(-1, o, e);
    con.WriteLn("HEAD");
    con.Window(1, 3, 80, 5);
    for (int i = 1; i <= 5; ++i) con.WriteLn("m" + std::to_string(i));
    con.Finish();
  }
  EXPECT_EQ(out.All(), "HEAD\n\nm1\nm2\nm3\nm4\nm5\n");
  std::fclose(o);
  std::fclose(e);
}

}  // namespace
}  // namespace zep
