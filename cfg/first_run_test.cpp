#include "first_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "cfg_test_util.h"
#include "files/fault_file_system.h"
#include "files/file_ops.h"

namespace zep::cfg {
namespace {

class FirstRun : public CfgDir {
 protected:
  FirstRun() { std::filesystem::remove(P("data")); }
  // The exit code and the report line of the first-run check.
  int Check(std::string* report = nullptr) {
    return ExitCode([&] { FirstRunCheck(session); }, report);
  }
};

TEST_F(FirstRun, AnEmptyDirectoryGetsEverySubdirectoryPathFileAndScript) {
  std::string report;
  EXPECT_EQ(Check(&report), 0);
  const std::string g = ctx.cwd;
  EXPECT_EQ(Names(), (std::set<std::string>{"ansi", "apath.dat", "backup", "bapath.dat", "data", "dpath.dat",
                                             "iansi.bat", "idata.bat", "infiles", "mpath.dat", "opath.dat",
                                             "outfiles"}));
  for (const char* dir : {"data", "ansi", "infiles", "outfiles", "backup"}) EXPECT_TRUE(IsDir(dir)) << dir;
  EXPECT_EQ(Read("dpath.dat"), g + "/data\r\n");
  EXPECT_EQ(Read("apath.dat"), g + "/ansi/\r\n");
  EXPECT_EQ(Read("mpath.dat"), g + "/infiles\r\n");
  EXPECT_EQ(Read("opath.dat"), g + "/outfiles\r\n");
  EXPECT_EQ(Read("bapath.dat"), g + "/backup/\r\n");
  EXPECT_EQ(Read("idata.bat"), "pkunzip data.zip " + g + "/data || { s=$?; echo 'data.zip could not be unpacked; it is kept.' >&2; exit $s; }\nrm -f -- data.zip\n");
  EXPECT_EQ(Read("iansi.bat"), "pkunzip zepansi.zip " + g + "/ansi/ || { s=$?; echo 'zepansi.zip could not be unpacked; it is kept.' >&2; exit $s; }\nrm -f -- zepansi.zip\n");
  // Nothing on the screen; one line for the sysop on what comes next.
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(con.RowText(r), "");
  EXPECT_NE(report.find("ddsetup"), std::string::npos) << report;
  EXPECT_NE(report.find("made data, ansi, infiles, outfiles, backup"), std::string::npos) << report;
}

TEST_F(FirstRun, WithAllFiveSubdirectoriesOnlyTheInboundAndOutboundPathFilesAreWritten) {
  for (const char* dir : {"data", "ansi", "infiles", "outfiles", "backup"}) Mkdir(dir);
  Write("dpath.dat", "elsewhere\r\n");
  Write("apath.dat", "ansi here\\\r\n");
  Write("bapath.dat", "backup here\\\r\n");
  EXPECT_EQ(Check(), 0);
  EXPECT_EQ(Names(), (std::set<std::string>{"ansi", "apath.dat", "backup", "bapath.dat", "data", "dpath.dat",
                                             "infiles", "mpath.dat", "opath.dat", "outfiles"}));
  EXPECT_EQ(Read("dpath.dat"), "elsewhere\r\n");
  EXPECT_EQ(Read("apath.dat"), "ansi here\\\r\n");
  EXPECT_EQ(Read("bapath.dat"), "backup here\\\r\n");
  EXPECT_EQ(Read("mpath.dat"), ctx.cwd + "/infiles\r\n");
}

// A game directory whose data/ (and the others) the league set-up script
// made, or that came from another board, has no path files yet: the first
// run writes the missing ones for the directories that are there, so the
// next start finds its data directory.
TEST_F(FirstRun, DirectoriesThatExistWithoutTheirPathFilesGetThem) {
  for (const char* dir : {"data", "ansi", "backup"}) Mkdir(dir);
  Write("data/users.dat", "players");
  EXPECT_EQ(Check(), 0);
  const std::string g = ctx.cwd;
  EXPECT_EQ(Read("dpath.dat"), g + "/data\r\n");
  EXPECT_EQ(Read("apath.dat"), g + "/ansi/\r\n");
  EXPECT_EQ(Read("bapath.dat"), g + "/backup/\r\n");
  EXPECT_FALSE(Exists("idata.bat"));  // the scripts come with a directory made here
  EXPECT_EQ(Read("data/users.dat"), "players");
  Write("zep.ctl", "SYSOPFIRST A\r\n");
  EXPECT_EQ(ReadDataPath(ctx), g + "/data");
}

TEST_F(FirstRun, WithZepCtlNothingHappens) {
  Write("zep.ctl", "SYSOPFIRST A\r\n");
  EXPECT_EQ(Check(), -1);
  EXPECT_EQ(Names(), (std::set<std::string>{"zep.ctl"}));
}

// A board copied from a DOS machine: zep.ctl and data/ but no dpath.dat.
// Every start would end before the menu that could set it.
TEST_F(FirstRun, WithZepCtlADataDirectoryWithoutItsPathFileGetsIt) {
  Write("zep.ctl", "SYSOPFIRST A\r\n");
  Mkdir("data");
  EXPECT_EQ(Check(), -1);
  EXPECT_EQ(Read("dpath.dat"), ctx.cwd + "/data\r\n");
  Write("dpath.dat", "elsewhere\r\n");  // one that is there is never rewritten
  EXPECT_EQ(Check(), -1);
  EXPECT_EQ(Read("dpath.dat"), "elsewhere\r\n");
  EXPECT_EQ(Names(), (std::set<std::string>{"data", "dpath.dat", "zep.ctl"}));
}

TEST_F(FirstRun, ScriptsQuoteAPathWithBlanksForTheShell) {
  const std::string root = ctx.cwd;
  Mkdir("my game's dir");
  ctx.cwd = root + "/my game's dir";
  EXPECT_EQ(Check(), 0);
  EXPECT_EQ(Read("idata.bat"), "pkunzip data.zip '" + root + "/my game'\\''s dir/data'"
            " || { s=$?; echo 'data.zip could not be unpacked; it is kept.' >&2; exit $s; }\nrm -f -- data.zip\n");
  ctx.cwd = root;
}

// The script as the sysop runs it, with a pkunzip that ends with a given
// code: the archive goes only when it was unpacked.
TEST_F(FirstRun, AnUnpackScriptKeepsAnArchiveThatPkunzipCouldNotUnpack) {
  ASSERT_EQ(Check(), 0);
  Mkdir("bin");
  Write("bin/pkunzip", "#!/bin/sh\nexit $UNZIP_CODE\n");
  ASSERT_EQ(chmod(P("bin/pkunzip").c_str(), 0755), 0);
  struct Case {
    int pkunzip_code;
    bool kept;
    const char* said;
  } cases[] = {{0, false, ""}, {3, true, "data.zip could not be unpacked; it is kept.\n"},
               {1, true, "data.zip could not be unpacked; it is kept.\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pkunzip_code);
    Write("data.zip", "PK");
    const std::string command = "cd '" + ctx.cwd + "' && UNZIP_CODE=" + std::to_string(c.pkunzip_code) +
                                " PATH='" + P("bin") + "':/usr/bin:/bin sh idata.bat 2>err.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.pkunzip_code);
    EXPECT_EQ(Exists("data.zip"), c.kept);
    EXPECT_EQ(Read("err.txt"), c.said);
  }
}

// Installed as the package installs it, pkunzip lies in /usr/lib/zep-tools,
// off PATH: the scripts add that directory to PATH, and sh then finds it.
TEST_F(FirstRun, ScriptsFindPkunzipInThePackagesHelperDirectory) {
  const std::string root = ctx.cwd;
  const std::string usr = root + "/usr";
  std::filesystem::create_directories(usr + "/bin");
  std::filesystem::create_directories(usr + "/lib/zep-tools");
  const std::string pkunzip = usr + "/lib/zep-tools/pkunzip";
  std::ofstream(pkunzip) << "#!/bin/sh\necho \"$@\" > unpacked\n";
  std::filesystem::permissions(pkunzip, std::filesystem::perms::owner_all);
  const std::string program_dir = ctx.program_dir;
  ctx.program_dir = usr + "/bin";
  Mkdir("game");
  ctx.cwd = root + "/game";
  EXPECT_EQ(Check(), 0);
  const std::string g = ctx.cwd;
  EXPECT_EQ(Read("idata.bat"), "PATH=\"$PATH\":" + usr + "/lib/zep-tools\npkunzip data.zip " + g +
                                   "/data || { s=$?; echo 'data.zip could not be unpacked; it is kept.' >&2; "
                                   "exit $s; }\nrm -f -- data.zip\n");
  Write("data.zip", "");
  // A PATH that holds rm and nothing else, so no pkunzip of the machine's
  // is taken instead.
  const std::string tools = root + "/tools";
  std::filesystem::create_directories(tools);
  std::filesystem::create_symlink(std::filesystem::exists("/bin/rm") ? "/bin/rm" : "/usr/bin/rm", tools + "/rm");
  const std::string run = "cd '" + g + "' && env PATH='" + tools + "' /bin/sh idata.bat";
  EXPECT_EQ(std::system(run.c_str()), 0);
  EXPECT_EQ(Read("unpacked"), "data.zip " + g + "/data\n");
  EXPECT_FALSE(std::filesystem::exists(P("data.zip")));
  ctx.cwd = root;
  ctx.program_dir = program_dir;
}

TEST_F(FirstRun, ADirectoryThatCannotBeMadeEndsWithTheRunTimeErrorReport) {
  FaultFileSystem fs;
  ScopedFileSystem use(fs);
  fs.FailAll(FileSystem::Call::kMkdir, EACCES);
  std::string report;
  EXPECT_EQ(Check(&report), EACCES);
  EXPECT_NE(report.find(ctx.cwd + "/data"), std::string::npos) << report;
}

}  // namespace
}  // namespace zep::cfg
