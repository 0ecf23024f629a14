// The player-file tools and a pass that cannot be done: a player file that is
// no file, a disk that fills up under the work file, a pack that failed
// before the repair. Each ends with one line and a non-zero exit code, and
// leaves users.dat, users.old and the game directory as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "files/fault_file_system.h"
#include "files/file_system.h"
#include "player_tools.h"
#include "tools_test_util.h"

namespace zep {
namespace {

using ToolsFailure = GameDir;

struct Pass {
  const char* name;
  ProgramFn fn;
  size_t record;  // the record size the tool reads
};
const Pass kPasses[] = {{"dremmick", Dremmick, PlayerRecord::kSize},
                        {"plyrupg", Plyrupg, PlayerRecord::kLegacySize}};

TEST_F(ToolsFailure, APlayerFileThatIsNoFileEndsWithALineAndItsError) {
  struct Kind {
    const char* what;
    int code;
  } const kinds[] = {{"fifo", EINVAL}, {"directory", EISDIR}, {"dangling link", ENOENT}};
  for (const Pass& pass : kPasses) {
    for (const Kind& kind : kinds) {
      SCOPED_TRACE(std::string(pass.name) + " " + kind.what);
      std::filesystem::remove_all(P("data"));
      Mkdir("data");
      Write("data/users.old", "the previous backup");
      const std::string users = P("data/users.dat");
      const std::string what = kind.what;
      if (what == "directory") Mkdir("data/users.dat");
      ASSERT_TRUE(what != "fifo" || mkfifo(users.c_str(), 0600) == 0);
      ASSERT_TRUE(what != "dangling link" || symlink("gone.dat", users.c_str()) == 0);
      const size_t before = con.Reports().size();
      EXPECT_EQ(RunTool(ctx, pass.fn), kind.code);
      ASSERT_EQ(con.Reports().size(), before + 1);
      EXPECT_NE(con.Reports().back().find("data/users.dat"), std::string::npos) << con.Reports().back();
      EXPECT_EQ(Read("data/users.old"), "the previous backup");
      EXPECT_FALSE(Exists("user.dat"));
      EXPECT_EQ(Names("data"), (std::set<std::string>{"users.dat", "users.old"}));
    }
  }
}

TEST_F(ToolsFailure, AWriteErrorLeavesNoPartOfTheWorkFile) {
  for (const Pass& pass : kPasses) {
    for (int error : {ENOSPC, EFBIG}) {
      // Enough live records that the work file is written out more than once.
      std::string users;
      for (int i = 0; i < 400; ++i) users += Record(static_cast<uint8_t>(i), 1, 1, 0, pass.record);
      for (int nth : {1, 2}) {
        SCOPED_TRACE(std::string(pass.name) + " error " + std::to_string(error) + " at write " +
                     std::to_string(nth));
        std::filesystem::remove_all(P("data"));
        Write("data/users.dat", users);
        Write("data/users.old", "the previous backup");
        const size_t before = con.Reports().size();
        FaultFileSystem fs;
        ScopedFileSystem use(fs);
        fs.FailNth(FileSystem::Call::kWrite, nth, error);
        EXPECT_EQ(RunTool(ctx, pass.fn), error);
        EXPECT_EQ(con.Reports().size(), before + 1);
        EXPECT_FALSE(Exists("user.dat"));
        EXPECT_EQ(Read("data/users.dat"), users);
        EXPECT_EQ(Read("data/users.old"), "the previous backup");
        EXPECT_EQ(Names("data"), (std::set<std::string>{"users.dat", "users.old"}));
      }
    }
  }
}

TEST_F(ToolsFailure, OnnowfixStopsWhenItsPackFailed) {
  const std::string users = Record(1, 1, 7, 1) + Record(2, 0, 8, 1);
  struct Case {
    const char* script;
    int code;
  } const cases[] = {
      {"#!/bin/sh\necho 'Run-time error: cannot rename users.$$$' >&2\nexit 13\n", 13},
      {"#!/bin/sh\nkill -s USR1 $$\n", 128 + 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Write("data/users.dat", users);
    Write("data/newp.7", "p");
    Write("dremmick.exe", c.script);
    chmod(P("dremmick.exe").c_str(), 0755);
    const size_t before = con.Reports().size();
    EXPECT_EQ(RunTool(ctx, Onnowfix), c.code);
    ASSERT_EQ(con.Reports().size(), before + 1);
    EXPECT_NE(con.Reports().back().find("users.dat is not repaired"), std::string::npos) << con.Reports().back();
    // Nothing repaired, nothing deleted.
    EXPECT_EQ(Read("data/users.dat"), users);
    EXPECT_TRUE(Exists("data/newp.7"));
    EXPECT_FALSE(Exists("data/users.$$$"));
  }
}

}  // namespace
}  // namespace zep
