// pkzip and pkunzip as built, run as zepibbs runs them: whole processes
// without a terminal, arguments as single words (a path with a blank
// included), a one-line reason and the exit code when something is wrong.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "support/run_piped.h"

namespace zep {
namespace {

using ::testing::HasSubstr;

TEST(ArchiversAsProcesses, PackAndUnpackThroughPathsWithBlanks) {
  e2e::TempDir dir;
  dir.Write("my game/outfiles/users0.dat", std::string(3374 * 4, 'u'));
  dir.Write("my game/outfiles/GHETTO0.DAT", std::string(2656, 'g'));
  dir.Write("my game/outzip/.keep", "");
  dir.Write("my game/infiles/.keep", "");
  std::string game = dir.File("my game");
  auto zip = e2e::RunPiped({e2e::BinaryPath("pkzip"), "-EX", game + "\\outzip\\661000",
                            game + "\\outfiles\\*.*"});
  EXPECT_EQ(zip.exit_code, 0) << zip.out << zip.err;
  ASSERT_TRUE(dir.Exists("my game/outzip/661000.ZIP"));
  EXPECT_EQ(e2e::RunPiped({"unzip", "-tq", dir.File("my game/outzip/661000.ZIP")}).exit_code, 0);

  auto unzip = e2e::RunPiped({e2e::BinaryPath("pkunzip"), "-E", "-O",
                              game + "\\outzip\\661000.ZIP", game + "\\infiles\\"});
  EXPECT_EQ(unzip.exit_code, 0) << unzip.out << unzip.err;
  EXPECT_EQ(dir.Read("my game/infiles/users0.dat"), std::string(3374 * 4, 'u'));
  EXPECT_EQ(dir.Read("my game/infiles/GHETTO0.DAT"), std::string(2656, 'g'));
}

TEST(ArchiversAsProcesses, ADamagedArchiveGivesOneLineAndCodeThree) {
  e2e::TempDir dir;
  dir.Write("inzip/661000.ZIP", "PK\x03\x04 this was cut short");
  dir.Write("infiles/.keep", "");
  e2e::RunOptions options;
  options.cwd = dir.Path();
  auto r = e2e::RunPiped({e2e::BinaryPath("pkunzip"), "-o", "inzip/661000.ZIP", "infiles"}, options);
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_THAT(r.out, HasSubstr("PKUNZIP: inzip/661000.ZIP: not a ZIP archive or damaged"));
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
}

}  // namespace
}  // namespace zep
