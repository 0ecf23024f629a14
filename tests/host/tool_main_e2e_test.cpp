// The built programs' --help and --version, and the clock switch of the
// benchmarks, run as whole processes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "support/game_dir.h"
#include "support/run_piped.h"
#include "support/snapshot.h"
#include "support/tmux_session.h"

namespace zep {
namespace {

using e2e::BinaryPath;
using e2e::FillToolsGameDir;
using e2e::RunPiped;
using e2e::Snapshot;
using e2e::TempDir;
using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(ToolMain, HelpAndVersionTouchNothingAndEndWithZero) {
  for (const char* tool : {"dremmick", "plyrupg", "onnowfix", "lgrank", "npcgen", "zepsmoke", "zepcfg",
                           "viewer", "ddsetup", "pkzip", "pkunzip", "zepibbs"}) {
    SCOPED_TRACE(tool);
    TempDir dir;
    FillToolsGameDir(dir);
    const auto before = Snapshot(dir);
    e2e::RunOptions options;
    options.cwd = dir.Path();

    auto help = RunPiped({BinaryPath(tool), "--help"}, options);
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_THAT(help.out, StartsWith(std::string("Usage: ") + tool));
    EXPECT_THAT(help.out, HasSubstr("Exit codes: 0"));
    EXPECT_EQ(help.err, "");

    auto version = RunPiped({BinaryPath(tool), "--version"}, options);
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, std::string(tool) + " 1.0.0\n");

    // Anywhere on the line: the job never runs.
    auto late = RunPiped({BinaryPath(tool), "x", "--help"}, options);
    EXPECT_EQ(late.exit_code, 0);
    EXPECT_THAT(late.out, StartsWith("Usage: "));
    EXPECT_EQ(Snapshot(dir), before);
  }
}

// Started where the game is not, every program that works on its files
// ends with one line and exit code 2, and makes nothing there; in a game
// directory without players the player-file tools end with 0 and a line.
TEST(ToolMain, OutsideAGameDirectoryNothingIsMadeAndOneLineSaysSo) {
  for (const char* tool : {"dremmick", "plyrupg", "onnowfix", "lgrank", "npcgen"}) {
    SCOPED_TRACE(tool);
    TempDir dir;
    dir.Write("notes.txt", "mine");
    e2e::RunOptions options;
    options.cwd = dir.Path();
    const auto before = Snapshot(dir);
    auto run = RunPiped({BinaryPath(tool)}, options);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, std::string(tool) + ": not a game directory (no data, dpath.dat, zep.ctl...): " +
                           dir.Path() + "\n");
    EXPECT_EQ(Snapshot(dir), before);
  }
  for (const char* tool : {"dremmick", "plyrupg"}) {
    SCOPED_TRACE(tool);
    TempDir dir;
    dir.Mkdir("data");
    e2e::RunOptions options;
    options.cwd = dir.Path();
    auto run = RunPiped({BinaryPath(tool)}, options);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, std::string(tool) + ": no data/users.dat yet (no players): nothing to do.\n");
  }
}

// onnowfix without a player file shows its message and pauses 1.5 seconds
// where a terminal shows it; on the benchmarks' free clock the pause costs
// nothing. The switch is only ever a first argument, never read from the
// environment.
TEST(ToolMain, TheBenchmarkClockSwitchMakesPausesFree) {
  TempDir dir;
  dir.Mkdir("data");
  auto timed = [&](std::vector<std::string> argv) {
    e2e::TmuxOptions options;
    options.cwd = dir.Path();
    options.env = {"ZEP_BENCH_FREE_TICKS=1", "BENCH_FREE_TICKS=1"};
    const auto t0 = std::chrono::steady_clock::now();
    e2e::TmuxSession s(argv, options);
    EXPECT_TRUE(s.Started()) << s.Error();
    EXPECT_TRUE(s.WaitForExit()) << s.Text();
    const auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_THAT(s.Text(), HasSubstr("Data file Corrupt or misssing"));
    return took;
  };
  EXPECT_LT(timed({BinaryPath("onnowfix"), "--bench-free-ticks"}), std::chrono::milliseconds(1200));
  EXPECT_GE(timed({BinaryPath("onnowfix")}), std::chrono::milliseconds(1400));
}

// Without a terminal nobody reads the screen: the same run takes no pause.
TEST(ToolMain, WithoutATerminalNoPauseIsTaken) {
  TempDir dir;
  dir.Mkdir("data");
  e2e::RunOptions options;
  options.cwd = dir.Path();
  const auto t0 = std::chrono::steady_clock::now();
  auto run = RunPiped({BinaryPath("onnowfix")}, options);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1200));
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_THAT(run.out, HasSubstr("Data file Corrupt or misssing"));
}

}  // namespace
}  // namespace zep
