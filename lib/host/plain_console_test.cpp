#include "host/plain_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "files/runner.h"
#include "host/clock.h"
#include "host/context.h"
#include "host/fake_processes.h"
#include "host/signals.h"
#include "host/temp_dir.h"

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

int64_t g_test_ms = 0;
int64_t TestMs() { return g_test_ms; }

TEST(PlainConsole, AScreenGoesOutInOneWriteWithTheSameBytes) {
  Sink out, err;
  std::FILE* o = out.Open();
  std::FILE* e = err.Open();
  g_test_ms = 1000;
  {
    PlainConsole con(-1, o, e, &TestMs);
    for (int i = 1; i <= 20; ++i) con.WriteLn("line " + std::to_string(i) + " \xB3");
    ASSERT_TRUE(out.writes.empty());  // nothing has left the screen yet
    con.ClrScr();
    ASSERT_EQ(out.writes.size(), 1u);
    std::string expected;
    for (int i = 1; i <= 20; ++i) expected += "line " + std::to_string(i) + " \u2502\n";
    EXPECT_EQ(out.writes[0], expected);

    // Lines scrolling off right after a write wait in the buffer; the first
    // call a tenth of a second later takes them out with its own.
    std::string many;
    for (int i = 1; i <= 30; ++i) many += "s" + std::to_string(i) + "\r\n";
    con.Write(many);
    g_test_ms += 99;
    con.WriteLn("s31");
    ASSERT_EQ(out.writes.size(), 1u);
    g_test_ms += 1;
    con.WriteLn("s32");
    ASSERT_EQ(out.writes.size(), 2u);
    EXPECT_EQ(out.writes[1], "s1\ns2\ns3\ns4\ns5\ns6\ns7\n");

    con.Finish();
    ASSERT_EQ(out.writes.size(), 3u);
    expected.clear();
    for (int i = 8; i <= 32; ++i) expected += "s" + std::to_string(i) + "\n";
    EXPECT_EQ(out.writes[2], expected);
    con.Report("Run-time error");
  }
  EXPECT_EQ(err.All(), "Run-time error\n");
  std::fclose(o);
  std::fclose(e);
}

// A burst of lines in one instant (a line per player) goes out in a few
// large writes, not one per line, all of it by the end; a key wait takes out
// what waits.
TEST(PlainConsole, ABurstOfLinesGoesOutInLargeWrites) {
  Sink out, err;
  std::FILE* o = out.Open();
  std::FILE* e = err.Open();
  g_test_ms = 5000;
  std::string expected;
  {
    PlainConsole con(-1, o, e, &TestMs);
    con.WriteLn("start");
    con.ClrScr();
    for (int i = 1; i <= 5000; ++i) {
      std::string line = "Resetting Player " + std::to_string(i);
      con.WriteLn(line);
      expected += line + "\n";
    }
    ASSERT_GE(out.writes.size(), 2u);  // the start, and a full buffer since
    EXPECT_LE(out.writes.size(), 20u);
    con.Flush();  // as before a key wait: every line off the screen is out
    const std::string flushed = out.All();
    ASSERT_EQ(flushed, ("start\n" + expected).substr(0, flushed.size()));
    EXPECT_TRUE(flushed.ends_with("Resetting Player " + std::to_string(5000 - 24) + "\n"))
        << flushed.substr(flushed.size() - 40);
    size_t before = out.writes.size();
    con.Finish();
    EXPECT_EQ(out.writes.size(), before + 1);  // the held screen
  }
  EXPECT_EQ(out.All(), "start\n" + expected);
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

// A child program writes to the same output: the lines the screen holds go
// out before it starts, so a log shows them before the child's own lines.
// Lines that went out then do not go out again at the clear or the end,
// unless the program changes them afterwards.
TEST(PlainConsole, TheHeldLinesGoOutBeforeAChildStarts) {
  TempDir dir;
  dir.Write("pkzip", "#!/bin/sh\n");
  chmod(dir.File("pkzip").c_str(), 0755);
  Sink out, err;
  std::FILE* o = out.Open();
  std::FILE* e = err.Open();
  {
    PlainConsole con(-1, o, e);
    VirtualClock clock;
    FakeProcesses children;
    std::vector<std::string> written_at_start;
    children.on_start = [&](const ProcessSpec&) {
      written_at_start.push_back(out.All());
      return ChildEnded(0);
    };
    Context ctx{.con = con, .clock = clock, .cwd = dir.Path(), .processes = children};

    con.WriteLn("Packing the outgoing files");
    con.WriteLn();
    con.Write("PKZIP: ");
    EXPECT_EQ(RunDirect(ctx, "PKZIP.EXE", "-EX out"), 0);
    con.Write("done");  // the held row changes: it goes out again
    con.WriteLn();
    con.WriteLn("Writing the netmail");
    SaveScreen(ctx);
    RunShellCommand(ctx, "true");  // nothing new held: nothing written
    RestoreScreen(ctx);            // the same screen: nothing goes out again
    con.ClrScr();
    con.WriteLn("next screen");
    con.Finish();

    ASSERT_EQ(written_at_start.size(), 2u);
    EXPECT_EQ(written_at_start[0], "Packing the outgoing files\n\nPKZIP:\n");
    EXPECT_EQ(written_at_start[1], written_at_start[0] + "PKZIP: done\nWriting the netmail\n");
    EXPECT_EQ(out.All(), written_at_start[1] + "next screen\n");
    // One write at each child's start and one at the end: the clear had
    // nothing left to write.
    EXPECT_EQ(out.writes.size(), 3u);
  }
  std::fclose(o);
  std::fclose(e);
}

// A screen put back that differs from the lines already written has its
// changed lines written again at the next clear.
TEST(PlainConsole, ARestoredScreenThatDiffersGoesOutAgain) {
  Sink out, err;
  std::FILE* o = out.Open();
  std::FILE* e = err.Open();
  {
    PlainConsole con(-1, o, e);
    con.WriteLn("one");
    con.WriteLn("two");
    const ScreenImage before = con.SaveScreen();
    con.WriteLn("three");
    con.Suspend();
    con.RestoreScreen(before);  // row 3 is blank again, nothing to write
    con.Finish();
  }
  EXPECT_EQ(out.All(), "one\ntwo\nthree\n");

  Sink out2;
  std::FILE* o2 = out2.Open();
  {
    PlainConsole con(-1, o2, e);
    con.WriteLn("one");
    con.WriteLn("two");
    const ScreenImage before = con.SaveScreen();
    con.ClrScr();
    con.WriteLn("other");
    con.Suspend();
    con.RestoreScreen(before);
    con.Finish();
  }
  EXPECT_EQ(out2.All(), "one\ntwo\nother\none\ntwo\n");
  std::fclose(o);
  std::fclose(o2);
  std::fclose(e);
}

// A caught termination (here a hang-up, as when a BBS event is cut off)
// writes the lines the screen holds and not yet written, and the process
// still ends by the signal. Each case runs in a process of its own with the
// real signal rules.
TEST(PlainConsole, ACaughtTerminationWritesTheHeldLines) {
  struct Case {
    const char* name;
    std::function<void(PlainConsole&)> run;
    const char* expected;
  } cases[] = {
      {"a screen never cleared",
       [](PlainConsole& c) {
         c.WriteLn("first \xB3");
         c.WriteLn();
         c.Write("half a line");
       },
       "first \u2502\n\nhalf a line\n"},
      {"after a child started",
       [](PlainConsole& c) {
         c.WriteLn("before");
         c.Suspend();
         c.Resume();
         c.WriteLn("after");
       },
       "before\nafter\n"},
      {"a burst of lines still in the buffer",
       [](PlainConsole& c) {
         for (int i = 1; i <= 300; ++i) c.WriteLn("p" + std::to_string(i));
       },
       nullptr},
      {"after the end", [](PlainConsole& c) {
         c.WriteLn("last");
         c.Finish();
       },
       "last\n"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    TempDir dir;
    const std::string path = dir.File("out.txt");
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      InstallSignalHandling();
      std::FILE* f = std::fopen(path.c_str(), "w");
      if (f == nullptr) _exit(1);
      std::setvbuf(f, nullptr, _IOFBF, 1 << 16);
      PlainConsole con(-1, f, stderr);
      con.WriteHeldLinesOnTermination();
      t.run(con);
      kill(getpid(), SIGHUP);
      _exit(0);  // not reached: the signal ends the process
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGHUP);
    std::string expected;
    if (t.expected != nullptr) {
      expected = t.expected;
    } else {
      for (int i = 1; i <= 300; ++i) expected += "p" + std::to_string(i) + "\n";
    }
    EXPECT_EQ(dir.Read("out.txt"), expected);
  }
}

// The run leaves its locks only for a real wait: the scan code that comes
// with the 0 of an extended key is read without one.
TEST(PlainConsole, TheScanCodeOfAnExtendedKeyIsNoKeyWait) {
  struct Log final : Console::KeyWaits {
    std::string seen;
    void Starts() override { seen += '['; }
    void Ends() override { seen += ']'; }
  } waits;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  Sink out, err;
  std::FILE* o = out.Open();
  std::FILE* e = err.Open();
  {
    PlainConsole con(fds[0], o, e, &TestMs);
    con.TellKeyWaits(&waits);
    ASSERT_EQ(write(fds[1], "\x1b[B", 3), 3);  // Down
    auto key = [&] { waits.seen += std::to_string(con.ReadKey()) + ' '; };
    key();
    key();
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    key();
    EXPECT_EQ(waits.seen, "[]0 80 []120 ");
    con.Finish();
  }
  std::fclose(o);
  std::fclose(e);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace zep
