// Every installed program takes exactly the arguments its --help documents:
// anything else ends the run with exit code 2 and one line on standard error
// naming the word, before any file is touched. Run as whole processes in a
// game directory that each program, had it run, would have changed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/game_dir.h"
#include "support/run_piped.h"
#include "support/snapshot.h"

namespace zep {
namespace {

using e2e::BinaryPath;
using e2e::FillToolsGameDir;
using e2e::RunPiped;
using e2e::Snapshot;
using e2e::TempDir;
using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string LeagueSetup() { return ZEP_LEAGUE_NODE_SCRIPT; }

struct Refusal {
  std::vector<std::string> argv;  // argv[0]: the program's name
  std::string named;              // the word the line names, quoted
};

TEST(Arguments, EveryProgramRefusesWhatItDoesNotTakeAndTouchesNothing) {
  const std::vector<Refusal> cases = {
      {{"npcgen", "-h"}, "\"-h\""},
      {{"npcgen", "again"}, "\"again\""},
      {{"dremmick", "--bogus"}, "\"--bogus\""},
      {{"plyrupg", "-v"}, "\"-v\""},
      {{"onnowfix", "now"}, "\"now\""},
      {{"lgrank", "--htm", "eq.html"}, "\"--htm\""},
      {{"lgrank", "-html", "eq.html"}, "\"-html\""},  // only the documented "--" form
      {{"lgrank", "--html"}, "\"--html\""},            // the file name missing
      {{"lgrank", "eq.html"}, "\"eq.html\""},
      {{"zepcfg", "--bogus"}, "\"--bogus\""},
      {{"ddsetup", "-x"}, "\"-x\""},
      {{"zepibbs", "--bogus"}, "\"--bogus\""},
      {{"zepibbs", "OUT", "-f"}, "\"-f\""},
      {{"viewer", "doc.txt", "doc.txt"}, "\"doc.txt\""},
      {{"viewer", "--bogus", "doc.txt"}, "\"--bogus\""},
      {{"pkzip", "-q", "new.zip", "doc.txt"}, "\"-q\""},
      {{"pkzip", "-ez", "new.zip", "doc.txt"}, "\"-ez\""},
      {{"pkunzip", "-x", "a.zip", "infiles"}, "\"-x\""},
      {{"pkunzip", "a.zip", "infiles", "more"}, "\"more\""},
      {{"zep-league-setup", "--bogus"}, "\"--bogus\""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = c.argv;
    SCOPED_TRACE(::testing::PrintToString(argv));
    const std::string program = argv[0];
    if (program == "zep-league-setup") {
      argv[0] = LeagueSetup();
      argv.insert(argv.begin(), "bash");
    } else {
      argv[0] = BinaryPath(program);
    }
    TempDir dir;
    FillToolsGameDir(dir);
    const auto before = Snapshot(dir);
    e2e::RunOptions options;
    options.cwd = dir.Path();
    options.input = "\r\r\r\x1b\x1b";

    const auto run = RunPiped(argv, options);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(run.err, StartsWith(program + ": "));
    EXPECT_THAT(run.err, HasSubstr(c.named));
    EXPECT_THAT(run.err, HasSubstr(program + " --help"));
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(Snapshot(dir), before);
  }
}

// lgrank's page in both documented forms: the same page either way.
TEST(Arguments, LgrankTakesTheHtmlFileInTheNextWordOrAfterAnEqualsSign) {
  TempDir dir;
  FillToolsGameDir(dir);
  e2e::RunOptions options;
  options.cwd = dir.Path();
  EXPECT_EQ(RunPiped({BinaryPath("lgrank"), "--html=eq.html"}, options).exit_code, 0);
  EXPECT_EQ(RunPiped({BinaryPath("lgrank"), "--html", "eq2.html"}, options).exit_code, 0);
  ASSERT_TRUE(std::filesystem::exists(dir.File("eq.html")));
  EXPECT_THAT(dir.Read("eq.html"), HasSubstr("<html"));
  EXPECT_EQ(dir.Read("eq.html"), dir.Read("eq2.html"));
}

// The archivers' own option words, in either letter case and several in one
// word, still reach them.
TEST(Arguments, TheArchiversKeepTheirOwnOptionWords) {
  TempDir dir;
  FillToolsGameDir(dir);
  e2e::RunOptions options;
  options.cwd = dir.Path();
  EXPECT_EQ(RunPiped({BinaryPath("pkzip"), "-EX", "a.zip", "doc.txt"}, options).exit_code, 0);
  EXPECT_EQ(RunPiped({BinaryPath("pkzip"), "-u", "-e0", "a.zip", "names.txt"}, options).exit_code, 0);
  EXPECT_EQ(RunPiped({BinaryPath("pkunzip"), "-eo", "a.zip", "infiles"}, options).exit_code, 0);
  EXPECT_EQ(dir.Read("infiles/names.txt"), "a\r\n");
  EXPECT_EQ(dir.Read("infiles/doc.txt"), "text\r\n");
}

// The set-up script answers --help and --version on standard output, as the
// programs do, with the programs' version.
TEST(Arguments, TheLeagueSetUpScriptAnswersHelpAndVersionOnStandardOutput) {
  TempDir dir;
  e2e::RunOptions options;
  options.cwd = dir.Path();
  const auto help = RunPiped({"bash", LeagueSetup(), "--help"}, options);
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_THAT(help.out, HasSubstr("zep-league-setup NODE-DIR GAME-DIR ADDRESS"));

  const auto version = RunPiped({"bash", LeagueSetup(), "--version"}, options);
  EXPECT_EQ(version.exit_code, 0);
  const auto programs = RunPiped({BinaryPath("lgrank"), "--version"}, options);
  ASSERT_THAT(programs.out, StartsWith("lgrank "));
  EXPECT_EQ(version.out, "zep-league-setup " + programs.out.substr(7));

  // Too few words: the usage, still on standard error, and 2.
  const auto few = RunPiped({"bash", LeagueSetup(), "/srv/node"}, options);
  EXPECT_EQ(few.exit_code, 2);
  EXPECT_EQ(few.out, "");
  EXPECT_THAT(few.err, HasSubstr("NODE-DIR"));
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

}  // namespace
}  // namespace zep
