// The built zepcfg, ddsetup and viewer in a temporary game directory: in a
// real terminal, with keys from a pipe, and zepcfg killed at many points of
// its score reset.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <iostream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "records/player_record.h"
#include "support/game_dir.h"
#include "support/run_piped.h"
#include "support/tmux_session.h"

namespace zep {
namespace {

using e2e::BinaryPath;
using e2e::CellStyle;
using e2e::PaletteOfDos;
using e2e::TempDir;
using ::testing::HasSubstr;

constexpr size_t kRec = PlayerRecord::kSize;

// Fills the record with a pattern before setting the named fields, so the other bytes are mostly
// nonzero and a change to them shows. Byte 10 for seed 2 is 10 * 11 + 2 * 5 = 120.
std::string Player(int seed, uint8_t active, uint8_t on_now = 0) {
  PlayerRecord r;
  for (size_t i = 0; i < kRec; ++i) r.bytes[i] = static_cast<uint8_t>((i * 11 + static_cast<size_t>(seed) * 5) & 0xFF);
  r.SetName("Player " + std::to_string(seed));
  r.SetActive(active);
  r.SetOnNow(on_now);
  return std::string(reinterpret_cast<const char*>(r.data()), kRec);
}

// A game directory that is set up (e2e::SetUpGame), with bapath.dat and the
// sysop's documentation too.
void SetUpGame(const TempDir& g) {
  e2e::SetUpGame(g);
  g.Write("bapath.dat", g.File("backup") + "/\r\n");
  std::string doc;
  // Forty lines are more than one screen of 24 rows, so the viewer test has to page down to reach
  // the end.
  for (int i = 1; i <= 40; ++i) doc += "sysop doc line " + std::to_string(i) + "\r\n";
  g.Write("docs/sysop.doc", doc);
}

// The rows of a coloured capture, each with the sequences of the rows above
// it carried in front (tmux writes only changes, across rows too).
struct Colours {
  explicit Colours(const std::string& colour) {
    for (size_t at = 0;;) {
      size_t nl = colour.find('\n', at);
      // For the last row nl is npos and the huge length is clipped to the end of the text. The
      // first screen row is rows[0].
      rows.push_back(colour.substr(at, nl - at));
      if (nl == std::string::npos) break;
      at = nl + 1;
    }
  }
  // Rows count from 1. For row 3 the sequences of rows[0] and rows[1] go in front of the text of
  // rows[2]. Their plain text is left out, so col still counts cells of the wanted row alone. A
  // row below the capture has only the carried sequences.
  CellStyle At(int col, int row) const {
    std::string carried;
    for (int r = 0; r + 1 < row && static_cast<size_t>(r) < rows.size(); ++r) {
      const std::string& text = rows[static_cast<size_t>(r)];
      for (size_t at = text.find('\x1b'); at != std::string::npos; at = text.find('\x1b', at + 1)) {
        // A sequence is taken from its escape character up to the next m, the letter that ends a
        // colour sequence.
        size_t end = text.find('m', at);
        if (end != std::string::npos) carried += text.substr(at, end - at + 1);
      }
    }
    return e2e::StyleAt(carried + (static_cast<size_t>(row) <= rows.size() ? rows[static_cast<size_t>(row - 1)] : ""),
                        col);
  }
  std::vector<std::string> rows;
};

// A bright colour may arrive as its own palette entry or as the dark one with bold: 15 matches
// entry 15, or entry 7 in bold.
bool IsFg(const CellStyle& s, int dos) {
  return s.fg == PaletteOfDos(dos) || (dos >= 8 && s.fg == PaletteOfDos(dos - 8) && s.bold);
}

// Only lengthens: the larger of the two sizes is used, so a string already longer than n is not
// cut.
std::string Pad(std::string s, size_t n) {
  s.resize(std::max(n, s.size()), ' ');
  return s;
}

TEST(ZepcfgEndToEnd, AFirstRunInAnEmptyDirectory) {
  TempDir game;
  e2e::TmuxOptions options;
  options.cwd = game.Path();
  e2e::TmuxSession s({BinaryPath("zepcfg")}, options);
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForText("Pumping up " + BinaryPath("zepcfg") + "...")) << s.Text();
  ASSERT_TRUE(s.WaitForText("doesn't exist create it now")) << s.Text();
  s.SendKeys({"n"});
  ASSERT_TRUE(s.WaitForText("MoRe")) << s.Text();
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForExit()) << s.Text();
  EXPECT_EQ(s.ExitStatus(), 0);
  // Only the first 30 characters of the path are looked for, so the tail of a long one may wrap
  // onto the next row.
  EXPECT_THAT(s.Text(), HasSubstr("zepcfg: first run in " + game.Path().substr(0, 30)));  // the line on standard error
  for (const char* f : {"dpath.dat", "apath.dat", "mpath.dat", "opath.dat", "bapath.dat", "idata.bat", "iansi.bat"})
    EXPECT_TRUE(game.Exists(f)) << f;
  EXPECT_EQ(game.Read("apath.dat"), game.Path() + "/ansi/\r\n");
  // The leading space matters: a mode that is switched off is listed as -icanon, which would also
  // contain the bare word.
  EXPECT_THAT(s.LineModes(), HasSubstr(" icanon"));
}

TEST(ZepcfgEndToEnd, TheMenusDdsetupAndTheViewerInATerminal) {
  TempDir game;
  SetUpGame(game);
  game.Write("data/users.dat", Player(1, 1, 1) + Player(2, 1, 0));
  e2e::TmuxOptions options;
  options.cwd = game.Path();
  options.env = {"PATH=/usr/bin:/bin"};
  e2e::TmuxSession s({BinaryPath("zepcfg")}, options);
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForText("CONFIG+")) << s.Text();
  ASSERT_TRUE(s.WaitForText("Night Owl")) << s.Text();  // the status line

  // The main menu, cell by cell.
  EXPECT_EQ(s.Row(1), Pad("", 29) + "ZUZAZOD & IVIVU [1.0] CONFIG+");
  const char* labels[] = {"Config Menu", "Del Old Mail", "Edit Sites", "Trivia Editor", "Reset Scores"};
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(s.Row(k + 1).substr(0, 1 + strlen(labels[k - 1])), " " + std::string(labels[k - 1]));
  EXPECT_EQ(s.Row(10), " List Profiles" + Pad("", 23) + "\u2195 to Move enter to select Esc to exit");
  EXPECT_EQ(s.Row(20), " The File Manager");
  EXPECT_EQ(s.Row(23), "  Board Night Owl  Net 66:100/7  Data " + game.File("data"));
  {
    Colours c(s.ColourText());
    EXPECT_EQ(c.At(30, 1).bg, PaletteOfDos(1));
    EXPECT_TRUE(IsFg(c.At(30, 1), 15));
    EXPECT_EQ(c.At(2, 2).bg, PaletteOfDos(1));  // the highlight, white on blue
    EXPECT_TRUE(IsFg(c.At(2, 2), 15));
    EXPECT_TRUE(IsFg(c.At(2, 3), 2));  // the other labels green on black
    EXPECT_NE(c.At(2, 3).bg, PaletteOfDos(1));
    EXPECT_TRUE(IsFg(c.At(38, 10), 13));  // the arrow light magenta
  }

  // Down to entry 10 and Enter: the on-line repair.
  for (int i = 0; i < 9; ++i) s.SendKeys({"Down"});
  ASSERT_TRUE(s.WaitForText("Fix On_Now Stat")) << s.Text();
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForText("[1] account(s) Fixed.")) << s.Text();
  s.SendKeys({"Space"});
  ASSERT_TRUE(s.WaitForText("CONFIG+")) << s.Text();
  EXPECT_EQ(game.Read("data/users.dat")[2619], 0);  // OnNow

  // The config menu; ddsetup and back.
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForText("[ConfiG  MenU]")) << s.Text();
  s.SendKeys({"a"});
  ASSERT_TRUE(s.WaitForText("DDSETUP")) << s.Text();
  EXPECT_THAT(s.Row(8), HasSubstr("Night Owl"));
  s.SendKeys({"q"});
  ASSERT_TRUE(s.WaitForText("[ConfiG  MenU]")) << s.Text();
  EXPECT_TRUE(s.WaitForTextGone("DDSETUP")) << s.Text();
  EXPECT_EQ(s.Row(2), "  a] make/edit ctl file (zep.ctl)");
  EXPECT_EQ(s.Row(13), "  Your choice (Q for main) :");

  // The viewer with the sysop documentation, and back.
  s.SendKeys({"j"});
  ASSERT_TRUE(s.WaitForText("sysop doc line 24")) << s.Text();
  EXPECT_EQ(s.Row(1), "sysop doc line 1");
  s.SendKeys({"PageDown"});
  ASSERT_TRUE(s.WaitForText("sysop doc line 40")) << s.Text();
  s.SendKeys({"Escape"});
  ASSERT_TRUE(s.WaitForText("[ConfiG  MenU]")) << s.Text();
  EXPECT_TRUE(s.WaitForTextGone("sysop doc line")) << s.Text();
  EXPECT_EQ(s.Row(11), "  j] read SYSOP doc file");

  // Q to the main menu, Escape to the end: the screen left as it stands,
  // the terminal given back.
  s.SendKeys({"q"});
  ASSERT_TRUE(s.WaitForText("CONFIG+")) << s.Text();
  s.SendKeys({"Escape"});
  ASSERT_TRUE(s.WaitForExit()) << s.Text();
  EXPECT_EQ(s.ExitStatus(), 0);
  EXPECT_THAT(s.Text(), ::testing::Not(HasSubstr("CONFIG+")));
  const std::string modes = s.LineModes();
  EXPECT_THAT(modes, HasSubstr(" icanon"));
  EXPECT_THAT(modes, HasSubstr(" echo"));
}

TEST(ZepcfgEndToEnd, WithoutATerminalKeysComeFromThePipe) {
  TempDir game;
  SetUpGame(game);
  // Only Player 1 is active, which is why the reset reports one user.
  game.Write("data/users.dat", Player(1, 1) + Player(2, 0));
  e2e::RunOptions options;
  options.cwd = game.Path();
  // Down four times (0 and the scan code), Enter, Y: the score reset; a key
  // for its pause; Escape.
  options.input = std::string("\0P\0P\0P\0P\rY \x1b", 13);
  auto r = e2e::RunPiped({BinaryPath("zepcfg")}, options);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("ZUZAZOD & IVIVU [1.0] CONFIG+"));
  EXPECT_THAT(r.out, HasSubstr("Resetting Player 1"));
  EXPECT_THAT(r.out, HasSubstr("[1] Users Done, reset complete."));
  // A backquote starts a colour code in the program's texts, so one in the output would be a code
  // printed instead of carried out.
  EXPECT_THAT(r.out, ::testing::Not(HasSubstr("`")));
  EXPECT_TRUE(game.Exists("redepo.dat"));

  // The other options, and so the game directory, stay as they were. Input that ends while a menu
  // waits for a key gives exit code 254 and not 0.
  options.input = "\r";  // the config menu, then the keys run out
  r = e2e::RunPiped({BinaryPath("zepcfg")}, options);
  EXPECT_EQ(r.exit_code, 254);
  EXPECT_THAT(r.out, HasSubstr("[ConfiG  MenU]"));
}

// Killed at any moment of the score reset, zepcfg leaves users.dat as the
// old or the new file.
TEST(ZepcfgFaults, AKillAtAnyPointOfTheScoreResetLeavesTheOldOrTheNewFile) {
  using Clock = std::chrono::steady_clock;
  using std::chrono::milliseconds;
  // Two active players are enough for the reset to change the file, while the other 5,998 records
  // make it large enough to be caught half written.
  std::string users = Player(0, 1) + Player(1, 1);
  for (int i = 2; i < 6000; ++i) users += Player(i, 0);  // 20 MB
  const std::string keys("\0P\0P\0P\0P\rY \x1b", 13);

  // The new file, from a run to the end.
  TempDir whole;
  SetUpGame(whole);
  whole.Write("data/users.dat", users);
  e2e::RunOptions options;
  options.cwd = whole.Path();
  options.input = keys;
  ASSERT_EQ(e2e::RunPiped({BinaryPath("zepcfg")}, options).exit_code, 0);
  const std::string reset = whole.Read("data/users.dat");
  ASSERT_EQ(reset.size(), users.size());
  // Old and new must differ, or the results below could not tell them apart. Comparing to a bool
  // keeps a failure from printing both 20 MB strings.
  ASSERT_FALSE(reset == users);

  // A missing file gives -1, so the point at 0.0 waits for the first byte: neither -1 nor 0 is
  // greater than 0, but 1 is.
  auto size_of = [](const std::string& path) -> long {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
  };
  struct Point {
    std::string what;
    std::function<bool(const TempDir&, Clock::duration)> now;
  };
  std::vector<Point> points;
  for (int ms : {0, 600, 1500, 2200, 2400}) {
    points.push_back({std::to_string(ms) + " ms", [ms](const TempDir&, Clock::duration t) { return t >= milliseconds(ms); }});
  }
  for (double f : {0.0, 0.2, 0.5, 0.8, 0.99}) {
    // f is captured by value because it ends with each turn of the loop; size_of and users are
    // captured by reference and outlive the threads, which are joined below.
    points.push_back({"users.$$$ at " + std::to_string(f), [&, f](const TempDir& g, Clock::duration) {
                        return size_of(g.File("data/users.$$$")) > long(f * users.size());
                      }});
  }
  points.push_back({"redepo.dat made", [&](const TempDir& g, Clock::duration) { return g.Exists("redepo.dat"); }});

  // Sized before the threads start, so each writes only its own element and needs no lock; growing
  // the vector meanwhile would move the elements.
  std::vector<std::string> results(points.size());
  std::vector<std::thread> runs;
  for (size_t i = 0; i < points.size(); ++i) {
    runs.emplace_back([&, i] {
      // Each thread has its own game, so the runs cannot disturb each other. The keys and the
      // output lie in a second directory, outside the game.
      TempDir game, logs;
      SetUpGame(game);
      game.Write("data/users.dat", users);
      logs.Write("keys", keys);
      pid_t pid = fork();
      if (pid == 0) {
        setpgid(0, 0);
        if (chdir(game.Path().c_str()) != 0) _exit(126);
        int in = open(logs.File("keys").c_str(), O_RDONLY);
        int out = open(logs.File("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        std::string bin = BinaryPath("zepcfg");
        execl(bin.c_str(), bin.c_str(), static_cast<char*>(nullptr));
        _exit(127);
      }
      // Set in the parent as well as in the child, so the group exists before the kill whichever
      // of them runs first.
      setpgid(pid, pid);
      int status = 0;
      auto start = Clock::now();
      bool killed = false;
      while (!killed) {
        // A run that ends by itself is reaped here and leaves killed false; its files are still
        // compared, and the result says that the kill came too late.
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        if (points[i].now(game, Clock::now() - start)) {
          // The negative number addresses the whole process group, so programs started by zepcfg
          // that stayed in its group die with it.
          kill(-pid, SIGKILL);
          // Waits until the process is really gone, so that it no longer writes when users.dat is
          // read below.
          waitpid(pid, &status, 0);
          killed = true;
        }
      }
      std::string after = game.Read("data/users.dat");
      // A file equal to neither whole version, such as a half-written or missing one, counts as
      // broken.
      results[i] = after == users ? "old" : after == reset ? "new" : "BROKEN";
      if (!killed) results[i] += " (ended before the kill)";
    });
  }
  // All threads must have ended before their results are read; the checks then run in the test's
  // own thread.
  for (auto& t : runs) t.join();
  for (size_t i = 0; i < points.size(); ++i) {
    EXPECT_THAT(results[i], ::testing::Not(HasSubstr("BROKEN"))) << points[i].what;
    std::cout << "zepcfg killed at " << points[i].what << ": " << results[i] << "\n";
  }
}

// zepcfg holds the run lock only while it works: at a screen, waiting for
// the sysop, it holds none, so the night's exchange runs; a key that comes
// while another run works waits for that run to end.
TEST(ZepcfgEndToEnd, AtAScreenItHoldsNoLockAndAKeyWaitsForARunningRun) {
  TempDir game;
  SetUpGame(game);
  e2e::TmuxOptions options;
  options.cwd = game.Path();
  options.env = {"PATH=/usr/bin:/bin"};
  e2e::TmuxSession s({BinaryPath("zepcfg")}, options);
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForText("CONFIG+")) << s.Text();
  s.SendKeys({"Down", "Down", "Enter"});  // Edit Sites: the league site editor's screen
  ASSERT_TRUE(s.WaitForTextGone("CONFIG+")) << s.Text();

  e2e::RunOptions now;
  now.cwd = game.Path();
  now.env = {"ZEP_LOCK_WAIT=0"};
  auto probe = e2e::RunPiped({BinaryPath("run_lock_probe"), "P", "0"}, now);
  EXPECT_EQ(probe.exit_code, 0) << probe.err;
  EXPECT_EQ(probe.err, "");
  auto out = e2e::RunPiped({BinaryPath("zepibbs"), "OUT"}, now);
  EXPECT_NE(out.exit_code, 11) << out.err;
  EXPECT_THAT(out.err, ::testing::Not(HasSubstr("Another run")));

  // Another run holds the lock: a key that only moves to another record
  // goes on at once; any other key is taken once that run has ended, and
  // the bottom line says why nothing happens until then.
  const int held = open(game.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  ASSERT_TRUE(s.WaitForText("Vexhollow")) << s.Text();
  s.SendKeys({"]"});  // the next site
  ASSERT_TRUE(s.WaitForText("Nowhere BBS")) << s.Text();
  EXPECT_THAT(s.Text(), ::testing::Not(HasSubstr("Another run")));
  s.SendKeys({"q"});  // back to the main menu
  ASSERT_TRUE(s.WaitForText("Another run of the tools is working here; waiting for it to end.")) << s.Text();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_THAT(s.Text(), HasSubstr("EDITING THE BOARDS"));
  EXPECT_FALSE(s.Ended());
  close(held);
  ASSERT_TRUE(s.WaitForText("CONFIG+")) << s.Text();
  EXPECT_THAT(s.Text(), ::testing::Not(HasSubstr("Another run")));
  s.SendKeys({"Escape"});
  ASSERT_TRUE(s.WaitForExit()) << s.Text();
  EXPECT_EQ(s.ExitStatus(), 0);
}

}  // namespace
}  // namespace zep
