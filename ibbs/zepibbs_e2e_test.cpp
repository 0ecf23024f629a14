// zepibbs as built, in a real terminal: the set-up questions of a first run
// with their white-on-blue entry fields, and a stored message read with
// READ, its text scrolling in the window below the head.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "support/run_piped.h"
#include "support/tmux_session.h"

namespace zep {
namespace {

using e2e::StyleAt;

TEST(ZepibbsEndToEnd, FirstRunQuestionsInATerminal) {
  e2e::TempDir game;
  e2e::TmuxOptions options;
  options.cwd = game.Path();
  e2e::TmuxSession run({e2e::BinaryPath("zepibbs")}, options);
  ASSERT_TRUE(run.Started()) << run.Error();
  ASSERT_TRUE(run.WaitForText("create it now [Y] :")) << run.Text();
  run.SendKeys({"Enter"});
  ASSERT_TRUE(run.WaitForText("Net Address None")) << run.Text();

  // The field: "None" and its blanks white on blue behind the prompt.
  int row = 0;
  for (int r = 1; r <= 25; ++r) {
    if (run.Row(r).rfind("Net Address None", 0) == 0) row = r;
  }
  ASSERT_GT(row, 0) << run.Text();
  const std::string colours = run.ColourText();
  std::vector<std::string> rows;
  for (size_t start = 0;;) {
    size_t end = colours.find('\n', start);
    rows.push_back(colours.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  ASSERT_GE(rows.size(), static_cast<size_t>(row));
  for (int col : {13, 16, 24}) {
    EXPECT_EQ(StyleAt(rows[row - 1], col).bg, e2e::PaletteOfDos(1)) << col;
    EXPECT_EQ(StyleAt(rows[row - 1], col).fg, e2e::PaletteOfDos(15)) << col;
  }
  EXPECT_NE(StyleAt(rows[row - 1], 1).bg, e2e::PaletteOfDos(1));

  run.Type("1:2/3");  // typed at the end of "None"
  run.SendKeys({"BSpace", "BSpace", "BSpace", "BSpace", "BSpace", "BSpace", "BSpace", "BSpace", "BSpace"});
  run.Type("1:2/3");
  run.SendKeys({"Enter"});
  ASSERT_TRUE(run.WaitForText("To Net Address None")) << run.Text();
  run.SendKeys({"Enter"});
  ASSERT_TRUE(run.WaitForText("Enter the door's name")) << run.Text();
  run.SendKeys({"Enter"});
  ASSERT_TRUE(run.WaitForText("Enter FULL netmail path")) << run.Text();
  run.SendKeys({"Enter"});
  ASSERT_TRUE(run.WaitForText("Enter FULL incoming files path")) << run.Text();
  run.SendKeys({"Enter"});
  // No run mode: the usage screen, exit code 1.
  ASSERT_TRUE(run.WaitForExit()) << run.Text();
  EXPECT_EQ(run.ExitStatus(), 1);
  EXPECT_NE(run.Text().find("Insuffecient Parameters"), std::string::npos) << run.Text();
  EXPECT_EQ(game.Read("IBBS.CFG").substr(0, 34), "1:2/3\r\n66:100/0\r\nZuzazod & Ivivu\r\n");
}

TEST(ZepibbsEndToEnd, ReadScrollsTheTextBelowTheHead) {
  e2e::TempDir game;
  game.Write("net/.keep", "");
  const std::string d = game.Path();
  game.Write("IBBS.CFG", "1:1/1\r\n1:1/0\r\nDoor\r\n" + d + "/net\r\nNone\r\n" + d + "/infiles\r\n" +
                             d + "/outfiles\r\n" + d + "/outzip\r\n" + d + "/inzip\r\n");
  std::string msg(190, '\0');
  msg.replace(0, 5, "Sysop");
  for (int i = 1; i <= 30; ++i) msg += "text line " + std::to_string(i) + "\r";
  game.Write("net/2.msg", msg + std::string(1, '\0'));
  e2e::TmuxOptions options;
  options.cwd = game.Path();
  e2e::TmuxSession run({e2e::BinaryPath("zepibbs"), "READ"}, options);
  ASSERT_TRUE(run.Started()) << run.Error();
  ASSERT_TRUE(run.WaitForText("text line 30")) << run.Text();
  EXPECT_EQ(run.Row(1), "Message: 2.msg");
  EXPECT_EQ(run.Row(2), "From: Sysop  0/0");
  EXPECT_EQ(run.Row(6), "Attr: 0");
  std::string blocks;
  for (int i = 0; i < 80; ++i) blocks += "\u25a0";
  EXPECT_EQ(run.Row(7), blocks);
  // The head stands; the text scrolled inside the window below it.
  EXPECT_EQ(run.Row(8), "text line 15");
  EXPECT_EQ(run.Row(23), "text line 30");
  run.SendKeys({"Enter"});
  ASSERT_TRUE(run.WaitForExit()) << run.Text();
  EXPECT_EQ(run.ExitStatus(), 0);
}

// STATUS and READ only show: while another run holds the game directory's
// run lock they run at once (no wait, no line about the lock) and leave
// every file as it was; OUT, which changes files, waits and gives up (11).
TEST(ZepibbsEndToEnd, StatusAndReadRunWhileAnotherRunHoldsTheLock) {
  e2e::TempDir game;
  const std::string d = game.Path();
  for (const char* dir : {"net", "in", "infiles", "outfiles", "outzip", "inzip"}) {
    game.Write(std::string(dir) + "/.keep", "");
  }
  game.Write("IBBS.CFG", "66:100/1\r\n66:100/0\r\nDoor\r\n" + d + "/net\r\n" + d + "/in\r\n" + d +
                             "/infiles\r\n" + d + "/outfiles\r\n" + d + "/outzip\r\n" + d + "/inzip\r\n");
  game.Write("net/2.msg", std::string(190, '\0') + "a line\r" + std::string(1, '\0'));
  game.Write("outfiles/users1.dat", "U1");
  auto snapshot = [&] {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(d)) {
      files[e.path().string()] = e.is_regular_file() ? game.Read(std::filesystem::relative(e.path(), d).string())
                                                     : std::string("<dir>");
    }
    return files;
  };
  const auto before = snapshot();
  const int fd = open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  e2e::RunOptions options;
  options.cwd = d;
  options.env = {"ZEP_LOCK_WAIT=1"};
  options.input = "\r";  // READ's key after the message
  for (const char* mode : {"STATUS", "read"}) {
    const auto r = e2e::RunPiped({e2e::BinaryPath("zepibbs"), mode}, options);
    EXPECT_EQ(r.exit_code, 0) << mode << r.err;
    EXPECT_EQ(r.err.find("Another run"), std::string::npos) << mode << r.err;
  }
  EXPECT_EQ(snapshot(), before);
  const auto out = e2e::RunPiped({e2e::BinaryPath("zepibbs"), "OUT"}, options);
  EXPECT_EQ(out.exit_code, 11) << out.err;
  close(fd);

  // Without IBBS.CFG READ sets nothing up: one line, exit code 2.
  std::filesystem::remove(game.File("IBBS.CFG"));
  const auto bare = snapshot();
  const auto r = e2e::RunPiped({e2e::BinaryPath("zepibbs"), "READ"}, options);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("zepibbs READ: no IBBS.CFG in"), std::string::npos) << r.err;
  EXPECT_EQ(snapshot(), bare);
}

}  // namespace
}  // namespace zep
