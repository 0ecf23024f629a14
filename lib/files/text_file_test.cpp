#include "text_file.h"

#include <gtest/gtest.h>

#include "test_dir.h"

namespace zep {
namespace {

using TextFile = TestDir;

TEST_F(TextFile, FirstLinesCutAndEnded) {
  Write("LIST.TXT", "one\r\ntwo\nthree is long\r\nfour\r\n");
  EXPECT_EQ(ReadTextLines(ctx, "list.txt", 3, 5), (std::vector<std::string>{"one", "two", "three"}));
  // A CR right behind the cut is still a line end, not a character.
  Write("cut.txt", "abcde\r\nxy");
  EXPECT_EQ(ReadTextLines(ctx, "cut.txt", 9, 5), (std::vector<std::string>{"abcde", "xy"}));
  Write("empty.txt", "");
  EXPECT_TRUE(ReadTextLines(ctx, "empty.txt", 9).empty());
  Write("long.txt", std::string(300, 'x') + "\r\n" + std::string(5000, 'y'));
  auto lines = ReadTextLines(ctx, "long.txt", 9);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(255, 'x'));
  EXPECT_EQ(lines[1], std::string(255, 'y'));
  // A list saved by a DOS editor ends at its end-of-file mark.
  Write("dos.txt", "one\r\ntwo\x1a\r\njunk\r\n");
  EXPECT_EQ(ReadTextLines(ctx, "dos.txt", 9), (std::vector<std::string>{"one", "two"}));
  Write("dosend.txt", "one\r\n\x1a");
  EXPECT_EQ(ReadTextLines(ctx, "dosend.txt", 9), (std::vector<std::string>{"one"}));
}

TEST_F(TextFile, MissingFileEndsTheProgram) {
  std::string report;
  EXPECT_EQ(ExitCode([&] { ReadTextLines(ctx, "nothere.txt", 1); }, &report), ENOENT);
  EXPECT_NE(report.find("nothere.txt"), std::string::npos);
}

}  // namespace
}  // namespace zep
