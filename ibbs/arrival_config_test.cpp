#include "arrival_config.h"

#include <gtest/gtest.h>

#include "files/test_dir.h"

namespace zep {
namespace {

using ArrivalConfig = TestDir;

TEST_F(ArrivalConfig, NoFileIsNoLinks) { EXPECT_TRUE(LoadArrivalDirs(ctx).empty()); }

TEST_F(ArrivalConfig, OneLinkPerLineCommentsSkipped) {
  Write("ARRIVAL.CFG",
        "; the hub's links\r\n"
        "66:100/1 /var/spool/binkd/inbound-from/66.100.1\r\n"
        "\r\n"
        "66:100/2.0\t  /srv/in/two dir  \n"
        "66:100/3.4 C:\\FD\\IN3\r\n");
  const auto dirs = LoadArrivalDirs(ctx);
  ASSERT_EQ(dirs.size(), 3u);
  EXPECT_EQ(dirs[0].address, (NetAddress{66, 100, 1, 0}));
  EXPECT_EQ(dirs[0].dir, "/var/spool/binkd/inbound-from/66.100.1");
  EXPECT_EQ(dirs[0].line, 2);
  EXPECT_EQ(dirs[1].address, (NetAddress{66, 100, 2, 0}));
  EXPECT_EQ(dirs[1].dir, "/srv/in/two dir");
  EXPECT_EQ(dirs[2].address, (NetAddress{66, 100, 3, 4}));
  EXPECT_EQ(dirs[2].dir, "C:\\FD\\IN3");
  // ".0" is no point: 66:100/2 is the link of line 4.
  ASSERT_NE(ArrivalDirOf(dirs, NetAddress{66, 100, 2, 0}), nullptr);
  EXPECT_EQ(ArrivalDirOf(dirs, NetAddress{66, 100, 2, 0})->line, 4);
  EXPECT_EQ(ArrivalDirOf(dirs, NetAddress{66, 100, 3, 0}), nullptr);
}

// Every malformed line stops the run with one line naming it.
TEST_F(ArrivalConfig, MalformedLineStopsTheRun) {
  const struct {
    const char* text;
    const char* says;
  } cases[] = {
      {"66:100/1\r\n", "ARRIVAL.CFG line 1: no directory after 66:100/1; nothing done"},
      {"; ok\n66:100 /in/one\n", "ARRIVAL.CFG line 2: \"66:100\" is not a net address"},
      {" 66:100/1 /in/one\n", "ARRIVAL.CFG line 1: \"\" is not a net address"},
      {"66:100/1 in/one\n", "ARRIVAL.CFG line 1: \"in/one\" is not a directory named by its absolute path"},
      {"66:100/1 /\n", "\"/\" is not a directory named by its absolute path"},
      {"66:100/1 /in/o\x01ne\n", "\"/in/o\\x01ne\" holds control characters"},
      {"66:100/1 /in/one\n66:100/1.0 /in/two\n", "ARRIVAL.CFG line 2: the address of line 1 again"},
      {"66:100/1 /in/one\n66:100/2 /in/one/\n", "ARRIVAL.CFG line 2: \"/in/one/\" is the directory of line 1 too"},
      {"66:100/1 /in/one\n66:100/2 /in\n",
       "ARRIVAL.CFG line 2: \"/in\" is the directory of received files of IBBS.CFG line 5"},
  };
  for (const auto& c : cases) {
    Write("ARRIVAL.CFG", c.text);
    SCOPED_TRACE(c.text);
    std::string report;
    EXPECT_EQ(ExitCode([&] { LoadArrivalDirs(ctx, "/in/"); }, &report), 22) << c.text;
    EXPECT_NE(report.find(c.says), std::string::npos) << report;
    EXPECT_EQ(report.find('\n'), std::string::npos) << report;
  }
}

}  // namespace
}  // namespace zep
