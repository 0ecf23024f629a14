#include "files/runner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "files/file_ops.h"
#include "files/test_dir.h"
#include "host/console.h"
#include "host/fake_processes.h"
#include "host/signals.h"
#include "host/work_files.h"

namespace zep {
namespace {

class RunnerTest : public TestDir {
 protected:
  RunnerTest() {
    Mkdir("bin");
    Mkdir("sub");
    ctx.env = Environment({"PATH=" + P("bin") + ":/usr/bin:/bin"});
  }

  // A shell script (or any file) with the given mode.
  void Script(const std::string& rel, const std::string& body, mode_t mode = 0755) {
    Write(rel, "#!/bin/sh\n" + body + "\n");
    chmod(P(rel).c_str(), mode);
  }

  // A program that writes which file it is and its arguments to out.txt.
  void Tagger(const std::string& rel) {
    Script(rel, "{ echo \"" + rel + "\"; for a in \"$@\"; do echo \"[$a]\"; done; } > \"" + P("out.txt") +
                    "\"");
  }

  uint16_t Run(std::string_view program, std::string_view params = {}) {
    return RunProgram(ctx, program, params, kSwapAll, kAlwaysSwap, true);
  }
};

TEST_F(RunnerTest, LookUpFollowsTheDosOrderAndTheLinuxNameRules) {
  Tagger("both.com");
  Tagger("both.exe");
  Tagger("bin/onpath");       // found for "onpath.exe" through the .EXE rule
  Tagger("bin/Mixed");        // any letter case
  Tagger("bin/inpath.bat");
  Tagger("sub/deep");
  Script("plain", "exit 0", 0644);  // no run bit: not a program
  Script("job.bat", "exit 0", 0644);  // a batch file needs none

  struct Case {
    const char* name;
    int kind;          // 1 executable, 2 batch file, 0 not found, below 0 an invalid name
    const char* path;  // relative to the test directory
  } cases[] = {
      {"both", 1, "both.com"},
      {"BOTH.EXE", 1, "both.exe"},
      {"onpath.exe", 1, "bin/onpath"},
      {"ONPATH", 1, "bin/onpath"},
      {"mixed.com", 1, "bin/Mixed"},
      {"inpath", 2, "bin/inpath.bat"},
      {"job", 2, "job.bat"},
      {"sub\\deep", 1, "sub/deep"},
      {"sub/onpath", 0, ""},  // a directory part: never on PATH
      {"plain", 0, ""},
      {"missing", 0, ""},
      {"nodir/x", -2, ""},
      {"*.exe", -3, ""},
      {"sub\\", -3, ""},
      {"1:x", -4, ""},
  };
  for (const auto& c : cases) {
    ProgramLookup hit = LookUpProgram(ctx, c.name);
    EXPECT_EQ(hit.kind, c.kind) << c.name;
    if (*c.path) {
      EXPECT_EQ(hit.path, P(c.path)) << c.name;
    }
  }
}

TEST_F(RunnerTest, SplitsParametersAtBlanksKeepingQuotedStretches) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitParameters("  a\tb  c "), (V{"a", "b", "c"}));
  EXPECT_EQ(SplitParameters("a \"b  c\" d\"e f\""), (V{"a", "b  c", "de f"}));
  EXPECT_EQ(SplitParameters("\"\" x"), (V{"", "x"}));
  EXPECT_EQ(SplitParameters(""), V{});
}

TEST_F(RunnerTest, ParametersReachTheChildAsArgumentsWithRedirectionsCutOut) {
  Tagger("bin/show");
  Script("bin/say", "echo \"$@\"; echo oops >&2");
  EXPECT_EQ(Run("show", "a \"b; rm -rf x\" $HOME `id`"), 0);
  EXPECT_EQ(Read("out.txt"), "bin/show\n[a]\n[b; rm -rf x]\n[$HOME]\n[`id`]\n");

  EXPECT_EQ(Run("say", "one > said.txt two >&err.txt"), 0);
  EXPECT_EQ(Read("said.txt"), "one two\n");
  EXPECT_EQ(Read("err.txt"), "oops\n");
  EXPECT_EQ(Run("say", "three >>said.txt >&> err.txt"), 0);
  EXPECT_EQ(Read("said.txt"), "one two\nthree\n");
  EXPECT_EQ(Read("err.txt"), "oops\noops\n");

  Script("bin/cat1", "cat");
  Write("in.txt", "from a file\n");
  EXPECT_EQ(Run("cat1", "<in.txt >copy.txt"), 0);
  EXPECT_EQ(Read("copy.txt"), "from a file\n");
}

TEST_F(RunnerTest, ResultCodes) {
  Script("bin/seven", "exit 7");
  Script("bin/killed", "kill -9 $$");
  Script("bin/noexec", "exit 0", 0755);
  Write("bin/garbage", "\x7f" "ELF not really");
  chmod(P("bin/garbage").c_str(), 0755);
  Write("in.txt", "x");

  EXPECT_EQ(Run("seven"), 7);
  EXPECT_EQ(LastChildExitCode(ctx), 7);
  EXPECT_EQ(Run("killed"), 0x0109);
  EXPECT_EQ(Run("nothere"), 0x0200);
  EXPECT_EQ(Run("a*"), 0x0203);
  EXPECT_EQ(Run("seven", "<in.txt <in.txt"), 0x0600);
  EXPECT_EQ(Run("seven", "> out1 >out2"), 0x0600);
  EXPECT_EQ(Run("seven", "x >"), 0x0600);
  EXPECT_EQ(Run("seven", "<nofile.txt"), 0x0600 + ENOENT);
  EXPECT_EQ(Run("garbage"), 0x0300 + ENOEXEC);
}

TEST_F(RunnerTest, BatchFilesAndTheEmptyNameGoThroughTheCommandProcessor) {
  // A command processor that logs how it was called, then does the work.
  Script("bin/mysh", "{ for a in \"$@\"; do echo \"[$a]\"; done; } > \"" + P("shell.log") +
                         "\"\nshift\nexec /bin/sh \"$@\"");
  ctx.env.Set("COMSPEC", P("bin/mysh") + " -e");
  Script("job.bat", "echo \"batch $1 $2\" > \"" + P("job.txt") + "\"", 0644);

  EXPECT_EQ(Run("job", "p1 p2"), 0);
  EXPECT_EQ(Read("job.txt"), "batch p1 p2\n");
  std::string log = Read("shell.log");
  EXPECT_EQ(log.substr(0, 10), "[-e]\n[-c]\n") << log;
  EXPECT_NE(log.find("[set -- 'p1' 'p2'; . '" + P("job.bat") + "']"), std::string::npos) << log;

  // A batch file's parameters are words for it, never commands: nothing in
  // a file name runs or expands, and a redirection is still cut out.
  Script("say.bat", "echo \"$#:$1|$2|$3\"", 0644);
  EXPECT_EQ(Run("say", "`touch pwned` a;touch&pwned $(touch pwned) >said.txt \"b c\""), 0);
  EXPECT_EQ(Read("said.txt"), "6:`touch|pwned`|a;touch&pwned\n");
  EXPECT_FALSE(Exists("pwned"));
  EXPECT_EQ(RunDirect(ctx, "say", "x;touch pwned"), 0);
  EXPECT_FALSE(Exists("pwned"));

  EXPECT_EQ(Run("", "/C echo via shell>shell.txt"), 0);
  EXPECT_EQ(Read("shell.txt"), "via shell\n");
  EXPECT_EQ(Read("shell.log"), "[-e]\n[-c]\n[echo via shell]\n");
}

TEST_F(RunnerTest, WithoutComspecTheCommandProcessorIsBinSh) {
  ctx.env = Environment();
  con.Write("before");
  RunShellCommand(ctx, "echo $((6*7)) > sum.txt");
  EXPECT_EQ(Read("sum.txt"), "42\n");
  EXPECT_EQ(con.RowText(1), "before");
}

TEST_F(RunnerTest, NoCommandProcessorGives0x0207) {
  ctx.env.Set("COMSPEC", "nosuchshell");
  Script("job.bat", "exit 0");
  ctx.children.shell_searched = true;  // as if the first run had found nothing
  EXPECT_EQ(Run("job"), 0x0207);
  EXPECT_EQ(Run(""), 0x0207);
}

TEST_F(RunnerTest, PrivateEnvironment) {
  ctx.env.Set("KEEP", "1");
  ctx.env.Set("DROP", "2");
  struct Case {
    const char* assignment;
    uint16_t result;
  } cases[] = {
      {"noequals", 0},
      {"zepvar=hello world", 4},  // added: the count of entries (PATH, KEEP, DROP, ZEPVAR)
      {"ZepVar=again", 0},        // replaced
      {"drop=", 0},               // removed
      {"absent=", 7},             // nothing to remove: the length
  };
  for (const auto& c : cases) EXPECT_EQ(SetChildVariable(ctx, c.assignment), c.result) << c.assignment;

  Script("bin/env1", "echo \"$ZEPVAR|$KEEP|${DROP-unset}\" > \"" + P("env.txt") + "\"");
  EXPECT_EQ(Run("env1"), 0);
  EXPECT_EQ(Read("env.txt"), "again|1|unset\n");
  // Without the pass-environment flag the child gets the program's own.
  EXPECT_EQ(RunProgram(ctx, "env1", "", kSwapAll, kAlwaysSwap, false), 0);
  EXPECT_EQ(Read("env.txt"), "|1|2\n");
  // The runner's own look-ups read the private environment too.
  SetChildVariable(ctx, "PATH=" + P("sub"));
  EXPECT_EQ(Run("env1"), 0x0200);
}

TEST_F(RunnerTest, RunDirectGivesTheStartCodeAndKeepsTheExitCode) {
  Script("bin/arch", "echo \"$@\" > \"" + P("arch.txt") + "\"; exit 3");
  Script("arch.bat", "echo batch > \"" + P("arch.txt") + "\"", 0644);
  // Without a point .BAT comes first, as written before PATH.
  EXPECT_EQ(RunDirect(ctx, "arch", "x"), 0);
  EXPECT_EQ(Read("arch.txt"), "batch\n");
  EXPECT_EQ(RunDirect(ctx, "arch.exe", "-a  b >c"), 0);
  EXPECT_EQ(Read("arch.txt"), "-a b >c\n");
  EXPECT_EQ(LastChildExitCode(ctx), 3);
  EXPECT_EQ(RunDirect(ctx, "nothere", ""), 2);
}

// Records the hand-over of the terminal.
class HandOverConsole final : public Console {
 public:
  std::string events;
  void Suspend() override { events += "S"; }
  void Resume() override { events += "R"; }
  void Report(std::string_view) override {}

 protected:
  int NextKey() override { return 13; }
  bool HasKey() override { return false; }
};

TEST_F(RunnerTest, TheChildGetsTheTerminalWhileItRuns) {
  HandOverConsole hc;
  Context c2{.con = hc, .clock = clock, .cwd = ctx.cwd, .env = ctx.env};
  Script("bin/ok", "exit 0");
  EXPECT_EQ(RunProgram(c2, "ok", "", kSwapAll, kAlwaysSwap, true), 0);
  EXPECT_EQ(RunDirect(c2, "ok", ""), 0);
  EXPECT_EQ(RunProgram(c2, "nothere", "", kSwapAll, kAlwaysSwap, true), 0x0200);
  EXPECT_EQ(hc.events, "SRSR");
}

TEST_F(RunnerTest, SaveAndRestoreScreen) {
  con.GotoXY(10, 5);
  con.Write("kept");
  SaveScreen(ctx);
  con.ClrScr();
  con.Write("gone");
  RestoreScreen(ctx);
  EXPECT_EQ(con.RowText(5), "         kept");
  EXPECT_EQ(con.RowText(1), "");
}

TEST_F(RunnerTest, RunFoundStartsAProgramFoundOnPath) {
  Script("bin/packer", "pwd > \"" + P("where.txt") + "\"");
  RunFound(ctx, "packer.exe", "");
  EXPECT_EQ(Read("where.txt"), ctx.cwd + "\n");  // in the caller's directory
  RunFound(ctx, "nothere.exe", "");              // nothing runs, nothing fails
}

// A DOS program with a run bit (as on a FAT or SMB copy) cannot start here:
// every look-up passes over it and goes on searching.
TEST_F(RunnerTest, LookUpsPassOverDosPrograms) {
  Write("DREMMICK.EXE", std::string("MZ\x90\x00", 4) + std::string(60, '\0'));
  chmod(P("DREMMICK.EXE").c_str(), 0755);
  Tagger("bin/dremmick");
  Write("bin/mz.exe", "MZ");
  chmod(P("bin/mz.exe").c_str(), 0755);
  Tagger("sub/MZ");  // a program whose name, not content, is MZ

  ProgramLookup hit = LookUpProgram(ctx, "dremmick.exe");
  EXPECT_EQ(hit.kind, 1);  // an executable
  EXPECT_EQ(hit.path, P("bin/dremmick"));
  EXPECT_EQ(LookUpProgram(ctx, "DREMMICK").path, P("bin/dremmick"));
  EXPECT_EQ(LookUpProgram(ctx, ".\\dremmick.exe").kind, 0);  // a directory: no PATH
  EXPECT_EQ(LookUpProgram(ctx, "mz.exe").kind, 0);
  EXPECT_EQ(LookUpProgram(ctx, "sub/mz").path, P("sub/MZ"));
  EXPECT_EQ(FindOnPath(ctx, "dremmick.exe"), P("bin/dremmick"));
  EXPECT_EQ(FindOnPath(ctx, "mz.exe"), "");
  EXPECT_EQ(RunDirect(ctx, "mz", ""), 2);
  EXPECT_EQ(Run("dremmick", "packed"), 0);
  EXPECT_EQ(Read("out.txt"), "bin/dremmick\n[packed]\n");
}

// The child-program seam: what is started, with which arguments, directory
// and environment, without starting anything.
TEST_F(RunnerTest, TheProcessRunnerSeesProgramArgumentsDirectoryAndEnvironment) {
  FakeProcesses fake;
  Context c{.con = con, .clock = clock, .cwd = ctx.cwd, .env = ctx.env, .processes = fake};
  Tagger("bin/packer");
  Script("job.bat", "exit 0", 0644);
  fake.on_start = [](const ProcessSpec&) { return ChildEnded(5); };
  EXPECT_EQ(RunProgram(c, "packer", "-a \"b c\" >out.txt", kSwapAll, kAlwaysSwap, true), 5);
  EXPECT_EQ(SetChildVariable(c, "zip=fast"), c.env.Entries().size() + 1);
  RunProgram(c, "job.bat", "one", kSwapAll, kAlwaysSwap, true);
  RunProgram(c, "packer", "x", kSwapAll, kAlwaysSwap, false);

  ASSERT_EQ(fake.started.size(), 3u);
  const ProcessSpec& first = fake.started[0];
  EXPECT_EQ(first.program, P("bin/packer"));
  EXPECT_THAT(first.argv, ::testing::ElementsAre(P("bin/packer"), "-a", "b c"));
  EXPECT_EQ(first.cwd, ctx.cwd);
  ASSERT_TRUE(first.env.has_value());
  EXPECT_EQ(*first.env, ctx.env.Entries());
  ASSERT_TRUE(first.out.has_value());
  EXPECT_EQ(first.out->path, P("out.txt"));
  EXPECT_FALSE(Exists("out.txt"));  // nothing ran, so nothing opened it

  const ProcessSpec& batch = fake.started[1];
  EXPECT_EQ(batch.program, "/bin/sh");
  ASSERT_EQ(batch.argv.size(), 3u);
  EXPECT_EQ(batch.argv[1], "-c");
  EXPECT_THAT(batch.argv[2], ::testing::HasSubstr(P("job.bat")));
  EXPECT_THAT(*batch.env, ::testing::Contains("ZIP=fast"));
  // Without the pass-environment flag the child gets the program's own.
  EXPECT_THAT(*fake.started[2].env, ::testing::Not(::testing::Contains("ZIP=fast")));
  EXPECT_EQ(LastChildExitCode(c), 5);
}

// A child that died of an interrupt or a termination ends the caller the
// same way, after the caller's own unfinished work files are removed; other
// signals are only the child's result code.
TEST_F(RunnerTest, AChildKilledByAnInterruptOrATerminationEndsTheCaller) {
  Script("bin/packer", "exit 0");
  struct Case {
    ChildRun run;
    int ends_by;  // 0: the caller goes on
  } cases[] = {
      {ChildEnded(kSignalled + SIGINT), SIGINT},
      {ChildEnded(kSignalled + SIGTERM), SIGTERM},
      {[] { ChildRun r = ChildEnded(0); r.termination = SIGHUP; return r; }(), SIGHUP},
      {ChildEnded(kSignalled + SIGKILL), 0},
      {ChildEnded(kSignalled + SIGSEGV), 0},
      {ChildEnded(130), 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.run.status);
    Write("users.$$$", "half");
    WorkFileGuard guard(P("users.$$$"));
    FakeProcesses fake;
    fake.on_start = [&](const ProcessSpec&) { return k.run; };
    Context c{.con = con, .clock = clock, .cwd = ctx.cwd, .env = ctx.env, .processes = fake};
    int signal = 0;
    int code = RunTool(
        c, [](Context& cc) { return static_cast<int>(RunProgram(cc, "packer", "", kSwapAll, kAlwaysSwap, true)); },
        &signal);
    EXPECT_EQ(signal, k.ends_by);
    if (k.ends_by != 0) {
      EXPECT_EQ(code, 128 + k.ends_by);
      EXPECT_FALSE(Exists("users.$$$"));
    } else {
      EXPECT_EQ(code, k.run.status);  // the result code of RunProgram
      EXPECT_TRUE(Exists("users.$$$"));
    }
    guard.Release();
  }
}

// The real runner in a process of its own with the real signal rules: a
// termination sent to the caller by its process id reaches the child too,
// and the caller ends by it once the child has, leaving no work file and no
// child behind.
TEST_F(RunnerTest, ATerminationSentToTheCallerIsPassedToTheChild) {
  Script("bin/waiter", "echo $$ > \"" + P("child.pid") + "\"; exec sleep 30");
  pid_t pid = fork();
  if (pid == 0) {
    InstallSignalHandling();
    Write("users.$$$", "half");
    WorkFileGuard guard(P("users.$$$"));
    int signal = 0;
    RunTool(
        ctx, [](Context& c) { return static_cast<int>(RunProgram(c, "waiter", "", kSwapAll, kAlwaysSwap, true)); },
        &signal);
    if (signal != 0) EndBySignal(signal);
    _exit(0);  // reached only when the child ended on its own
  }
  std::string child;
  for (int i = 0; i < 500 && child.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    child = Read("child.pid");
  }
  ASSERT_FALSE(child.empty());
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_FALSE(Exists("users.$$$"));
  pid_t grandchild = static_cast<pid_t>(std::stol(child));
  EXPECT_NE(kill(grandchild, 0), 0) << "the child still runs";
  if (kill(grandchild, 0) == 0) kill(grandchild, SIGKILL);
}

}  // namespace
}  // namespace zep
