#include "files/game_dir.h"

#include <gtest/gtest.h>

#include <string>

#include "files/test_dir.h"

namespace zep {
namespace {

using GameDirTest = TestDir;

// One of the game's files or directories is enough, in any letter case; a
// file that carries a directory's name is not that directory.
TEST_F(GameDirTest, AnyOneFileOrDirectoryOfTheGameMakesAGameDirectory) {
  struct Case {
    const char* file;  // nullptr: none
    const char* dir;
    bool game;
  } cases[] = {
      {nullptr, nullptr, false},   {"notes.txt", "docs", false}, {"data", nullptr, false},
      {nullptr, "data", true},     {nullptr, "DATA", true},      {nullptr, "ansi", true},
      {nullptr, "infiles", true},  {nullptr, "outfiles", true},  {nullptr, "backup", true},
      {"dpath.dat", nullptr, true}, {"Zep.Ctl", nullptr, true},  {"ibbs.cfg", nullptr, true},
      {"site.dat", nullptr, true}, {"bapath.dat", nullptr, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string sub = "case" + std::to_string(n++);
    Mkdir(sub);
    ctx.cwd = temp_dir.Path() + "/" + sub;
    if (c.file != nullptr) Write(c.file, "x");
    if (c.dir != nullptr) Mkdir(c.dir);
    SCOPED_TRACE(sub);
    EXPECT_EQ(IsGameDirectory(ctx), c.game);
    std::string report;
    EXPECT_EQ(ExitCode([&] { RequireGameDirectory(ctx, "dremmick"); }, &report), c.game ? -1 : 2);
    if (!c.game) {
      EXPECT_EQ(report, "dremmick: not a game directory (no data, dpath.dat, zep.ctl...): " + ctx.cwd);
    }
  }
}

}  // namespace
}  // namespace zep
