#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>

#include "files/dir_listing.h"
#include "host/clock.h"
#include "host/context.h"
#include "host/exit.h"
#include "host/temp_dir.h"
#include "host/test_console.h"
#include "lgrank.h"
#include "records/gangster_record.h"
#include "records/site_record.h"

namespace zep {
namespace {

namespace fs = std::filesystem;

struct Gangster {
  Gangster(std::string n, std::string s = "MALE", int32_t k1 = 0, int32_t k2 = 0, double gd = 0,
           int32_t pw = 0, bool bs = false, int32_t rc = 0, std::string tg = "", bool iu = true)
      : name(std::move(n)), sex(std::move(s)), kills1(k1), kills2(k2), gold(gd), power(pw),
        boss(bs), races(rc), tag(std::move(tg)), in_use(iu) {}
  std::string name, sex;
  int32_t kills1, kills2;
  double gold;
  int32_t power;
  bool boss;
  int32_t races;
  std::string tag;
  bool in_use;
};

GangsterRecord Make(const Gangster& g) {
  GangsterRecord r;
  SetU8(r.data(), GangsterRecord::kInUse, g.in_use ? 1 : 0);
  SetString(r.data(), GangsterRecord::kName, 60, g.name);
  SetString(r.data(), GangsterRecord::kSex, 6, g.sex);
  SetI32(r.data(), GangsterRecord::kKills1, g.kills1);
  SetI32(r.data(), GangsterRecord::kKills2, g.kills2);
  SetReal48(r.data(), GangsterRecord::kGold, g.gold);
  SetI32(r.data(), GangsterRecord::kPower, g.power);
  SetU8(r.data(), GangsterRecord::kIsBoss, g.boss ? 1 : 0);
  SetI32(r.data(), GangsterRecord::kRaceWins, g.races);
  SetString(r.data(), GangsterRecord::kNpcTag, 5, g.tag);
  return r;
}

class RankTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir_ / "data");
    fs::create_directory(dir_ / "ansi");
  }

  void Sites(const std::vector<std::string>& names) {
    std::ofstream out(dir_ / "site.dat", std::ios::binary);
    for (const auto& n : names) {
      SiteRecord s;
      s.SetBbsName(n);
      out.write(reinterpret_cast<const char*>(s.data()), SiteRecord::kSize);
    }
  }
  void Ghetto(const std::string& file, const std::vector<Gangster>& gs) {
    std::ofstream out(dir_ / "data" / file, std::ios::binary);
    for (const auto& g : gs) {
      GangsterRecord r = Make(g);
      out.write(reinterpret_cast<const char*>(r.data()), GangsterRecord::kSize);
    }
  }
  void Put(const fs::path& rel, const std::string& text) { TempDir::WriteAt((dir_ / rel).string(), text); }
  std::optional<std::string> Get(const fs::path& rel) const {
    std::ifstream in(dir_ / rel, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Every file under the game directory and its contents.
  std::map<std::string, std::string> Snapshot(const fs::path& root) const {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      if (!e.is_regular_file()) continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      out[fs::relative(e.path(), root).string()] = ss.str();
    }
    return out;
  }
  // Runs fn like a program: the exit code.
  int Run(ProgramFn fn) {
    Context ctx{.con = con_, .clock = clock_, .cwd = dir_.string(), .program_dir = dir_.string()};
    return RunTool(ctx, fn);
  }

  TempDir temp_{"rank-test"};
  fs::path dir_ = temp_.Path();
  TestConsole con_;
  VirtualClock clock_;
};

// A league of four boards: codes in a board name, a board without a file,
// a board file from a DOS board in upper case.
TEST_F(RankTest, LeagueRanksEveryCategory) {
  Sites({"`%Vex `4Hollow", "Rusty Tap", "Gone BBS", "Night Owl"});
  Ghetto("ghetto0.dat", {{"`4Red `%Rosa", "FEMALE", 10, 20, 1234567.6, 1500, false, 7},
                         {"Big Sal", "MALE", 40, 15, 88000, 1700, true, 2},
                         {"Street Rat", "MALE", 999, 999, 9e6, 9999, true, 9999, "NPC"},
                         {"Ghost", "MALE", 5000, 0, 9e6, 9999, true, 9999, "", false}});
  Ghetto("ghetto1.dat", {{"Dot Marlowe", "FEMALE", 25, 5, 30500, 1900, false, 11},
                         {"`9Knuckles", "MALE", 70, 20, 41000, 1200, true, 3},
                         {"Mixed Mo", "Female", 400, 100, 999999, 5000, false, 1234567},
                         {"Low Tag", "MALE", 1, 1, 150000, 10, false, 0, "npc"},
                         {"Blank Tag", "MALE", 0, 0, 0, 0, false, 0, "NPC "}});
  Ghetto("GHETTO3.DAT", {{"Lefty", "MALE", -2, 5, 120000, 1100, false, 1},
                         {"Mona Vey", "FEMALE", 0, 0, 99000.4, 1000, false, 4}});

  EXPECT_EQ(Run(Lgrank), 0);

  struct Want {
    const char* file;
    const char* text;
  } const wants[] = {
      // Equal kills on boards 0 and 1: the lower index keeps the title.
      {"ibfem.dat", "`4Red `%Rosa\r\n30\r\n`%Vex `4Hollow\r\n"},
      {"ibmal.dat", "`9Knuckles\r\n90\r\nRusty Tap\r\n"},
      {"ibmonf.dat", "`4Red `%Rosa\r\n1,234,568\r\n`%Vex `4Hollow\r\n"},
      // "npc" in lower case and "NPC " are players' gangsters.
      {"ibmonm.dat", "Low Tag\r\n150,000\r\nRusty Tap\r\n"},
      {"ibpowerf.dat", "Dot Marlowe\r\n1,900\r\nRusty Tap\r\n"},
      {"ibpowerm.dat", "Big Sal\r\n1,700\r\n`%Vex `4Hollow\r\n"},
      {"ibboss.dat", "`9Knuckles\r\n90\r\nRusty Tap\r\n"},
      // Female in mixed case counts only where sex does not matter.
      {"ibrace.dat", "Mixed Mo\r\n1,234,567\r\nRusty Tap\r\n"},
      {"topbbs.dat", "622\r\nRusty Tap\r\n"},
  };
  for (const auto& w : wants) {
    EXPECT_EQ(Get(fs::path("data") / w.file).value_or("(missing)"), w.text) << w.file;
  }
  // No work file is left behind.
  for (const auto& e : fs::directory_iterator(dir_ / "data")) {
    EXPECT_EQ(e.path().extension().string().find('$'), std::string::npos) << e.path();
  }

  // A screen line for each board with a file, none for the missing one.
  const std::string all = con_.AllText();
  EXPECT_NE(all.find("working with females on [Vex Hollow]\n"), std::string::npos);
  EXPECT_NE(all.find("working with females on [Night Owl]\n"), std::string::npos);
  EXPECT_EQ(all.find("[Gone BBS]"), std::string::npos);
  EXPECT_NE(all.find("ranking the boards, checking kills on [Rusty Tap]\n"), std::string::npos);
}

TEST_F(RankTest, ZeroValuesGiveTheDefaultTexts) {
  // The only female has no kills and no gold; no male is a boss.
  Sites({"Alpha", "Beta"});
  Ghetto("ghetto0.dat", {{"Zero Zoe", "FEMALE", 0, 0, 0, 0, false, 0},
                         {"Plain Pat", "MALE", 3, 4, 10, 10, false, 0}});
  Ghetto("ghetto1.dat", {});
  EXPECT_EQ(Run(Lgrank), 0);
  EXPECT_EQ(Get("data/ibfem.dat"), "morvandel\r\n0\r\nNoNe\r\n");
  EXPECT_EQ(Get("data/ibmonf.dat"), "morvandel\r\n0\r\nVexhollow\r\n");
  EXPECT_EQ(Get("data/ibpowerf.dat"), "morvandel\r\n0\r\nVexhollow\r\n");
  EXPECT_EQ(Get("data/ibboss.dat"), "morvandel\r\n0\r\nVexhollow\r\n");
  EXPECT_EQ(Get("data/ibrace.dat"), "morvandel\r\n0\r\nVexhollow\r\n");
  EXPECT_EQ(Get("data/ibmal.dat"), "Plain Pat\r\n7\r\nAlpha\r\n");

  // The same for the men, over the files of the first run: a competitor
  // with nothing still replaces them.
  Ghetto("ghetto0.dat", {{"Zero Zed", "MALE", 0, 0, 0, 0, false, 0}});
  EXPECT_EQ(Run(Lgrank), 0);
  EXPECT_EQ(Get("data/ibmal.dat"), "morvandel\r\n0\r\nNoNe\r\n");
  EXPECT_EQ(Get("data/ibmonm.dat"), "morvandel\r\n0\r\nNoNe\r\n");
  EXPECT_EQ(Get("data/ibpowerm.dat"), "morvandel\r\n0\r\nVexhollow\r\n");
  EXPECT_EQ(Get("data/ibfem.dat"), "morvandel\r\n0\r\nNoNe\r\n");  // no woman now: kept
}

TEST_F(RankTest, BoardKillsCountOnlyPositiveCandidates) {
  Sites({"Minus", "Plus", "Bots"});
  // -5 + 2 counts (Kills2 > 0) and pulls the board below zero.
  Ghetto("ghetto0.dat", {{"A", "MALE", -5, 2}, {"B", "MALE", 1, 1}});
  // 5 + -2 adds 3; 0 + 0 and -4 + 0 add nothing.
  Ghetto("ghetto1.dat", {{"C", "MALE", -2, 5}, {"D", "MALE", 0, 0}, {"E", "MALE", -4, 0}});
  Ghetto("ghetto2.dat", {{"Bot", "MALE", 50, 50, 0, 0, false, 0, "NPC"}});
  Context ctx{.con = con_, .clock = clock_, .cwd = dir_.string()};
  RankTopBoard(ctx);
  EXPECT_EQ(Get("data/topbbs.dat"), "3\r\nPlus\r\n");
}

// A board file longer than one read block is read whole, each record once;
// the bytes behind the last whole record of site.dat and of a gangster file
// are no record.
TEST_F(RankTest, BigBoardsAndPartialRecords) {
  Sites({"Big Board", "Small Board", "Ghost Board"});
  fs::resize_file(dir_ / "site.dat", 2 * SiteRecord::kSize + 200);
  std::vector<Gangster> many;
  for (int k = 1; k <= 150; ++k) many.push_back({"F" + std::to_string(k), "FEMALE", k, 0});
  Ghetto("ghetto0.dat", many);
  {
    GangsterRecord cut = Make({"Cut Carla", "FEMALE", 100000, 0});
    std::ofstream(dir_ / "data" / "ghetto0.dat", std::ios::binary | std::ios::app)
        .write(reinterpret_cast<const char*>(cut.data()), 1000);
  }
  Ghetto("ghetto1.dat", {{"Small Sue", "FEMALE", 5, 0}});
  Ghetto("ghetto2.dat", {{"Ghost Gina", "FEMALE", 999999, 0}});

  EXPECT_EQ(Run(Lgrank), 0);
  EXPECT_EQ(Get("data/ibfem.dat"), "F150\r\n150\r\nBig Board\r\n");
  EXPECT_EQ(Get("data/topbbs.dat"), "11,325\r\nBig Board\r\n");  // 1 + 2 + ... + 150
  EXPECT_EQ(con_.AllText().find("[Ghost Board]"), std::string::npos);
}

TEST_F(RankTest, BoardsWithoutCompetitorsLeaveRankFilesAlone) {
  Sites({"Bots"});
  Ghetto("ghetto0.dat", {{"Bot", "FEMALE", 50, 50, 500, 500, true, 5, "NPC"}});
  Put("data/ibfem.dat", "Old Queen\r\n12\r\nOld Board\r\n");
  EXPECT_EQ(Run(Lgrank), 0);
  EXPECT_EQ(Get("data/ibfem.dat"), "Old Queen\r\n12\r\nOld Board\r\n");
  EXPECT_FALSE(Get("data/ibmal.dat"));
  EXPECT_FALSE(Get("data/ibrace.dat"));
  // The board ranking writes after every record, NPC or not.
  EXPECT_EQ(Get("data/topbbs.dat"), "0\r\nVexhollow\r\n");
}

// A run that finds what the rank files hold already leaves them as they
// are; a rank file that differs in any byte or in the case of its name is
// replaced, as is the first ranking's, whose text changes while the boards
// are read; the bulletin is made anew at every run.
TEST_F(RankTest, ARankFileThatHoldsItsTextAlreadyIsLeftAsItIs) {
  Sites({"Alpha", "Beta"});
  Ghetto("ghetto0.dat", {{"Fay", "FEMALE", 10, 0, 500, 50, false, 5}, {"Max", "MALE", 5, 0, 700, 70, true, 6}});
  Ghetto("ghetto1.dat", {{"Flo", "FEMALE", 20, 0, 400, 40, false, 1}});
  ASSERT_EQ(Run(Lgrank), 0);
  const char* const files[] = {"ibfem.dat",    "ibmal.dat",  "ibmonf.dat", "ibmonm.dat", "ibpowerf.dat",
                               "ibpowerm.dat", "ibboss.dat", "ibrace.dat", "topbbs.dat"};
  std::map<std::string, std::string> first;
  for (const char* f : files) first[f] = Get(fs::path("data") / f).value_or("(missing)");
  EXPECT_EQ(first["ibmal.dat"], "Max\r\n5\r\nAlpha\r\n");
  EXPECT_EQ(first["ibfem.dat"], "Flo\r\n20\r\nBeta\r\n");
  const std::string bulletin = Get("ansi/ibtops.ans").value_or("");

  // Changed behind lgrank's back: a byte more, another text, another case.
  Put("data/ibmal.dat", first["ibmal.dat"] + "x");
  Put("data/ibpowerm.dat", "Old Man\r\n1\r\nOld Board\r\n");
  fs::rename(dir_ / "data" / "ibmonf.dat", dir_ / "data" / "IBMONF.DAT");
  // An open descriptor of each file tells whether its name still leads to
  // it after the run (a link count of 1) or it was replaced (0).
  std::map<std::string, int> held;
  for (const char* f : files) {
    const fs::path on_disk = dir_ / "data" / (std::string(f) == "ibmonf.dat" ? "IBMONF.DAT" : f);
    held[f] = open(on_disk.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held[f], 0) << f;
  }
  const int old_bulletin = open((dir_ / "ansi" / "ibtops.ans").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(old_bulletin, 0);
  auto links = [](int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 ? static_cast<int>(st.st_nlink) : -1;
  };

  ASSERT_EQ(Run(Lgrank), 0);
  for (const char* f : files) {
    EXPECT_EQ(Get(fs::path("data") / f).value_or("(missing)"), first[f]) << f;
    const bool replaced = std::string(f) == "ibfem.dat" || std::string(f) == "ibmal.dat" ||
                          std::string(f) == "ibpowerm.dat" || std::string(f) == "ibmonf.dat";
    EXPECT_EQ(links(held[f]), replaced ? 0 : 1) << f;
    close(held[f]);
  }
  EXPECT_EQ(Get("ansi/ibtops.ans"), bulletin);
  EXPECT_EQ(links(old_bulletin), 0);
  close(old_bulletin);
  // One ibmonf.dat, named as lgrank writes it; no work file is left.
  for (const auto& e : fs::directory_iterator(dir_ / "data")) {
    EXPECT_NE(e.path().filename(), "IBMONF.DAT");
    EXPECT_EQ(e.path().extension().string().find('$'), std::string::npos) << e.path();
  }
}

TEST_F(RankTest, MissingSiteListTouchesNoRankFile) {
  Ghetto("ghetto0.dat", {{"Lone", "FEMALE", 5, 5}});
  Put("data/ibmal.dat", "Old King\r\n1\r\nOld Board\r\n");
  EXPECT_EQ(Run(Lgrank), 0);
  EXPECT_FALSE(Get("data/ibfem.dat"));
  EXPECT_EQ(Get("data/ibmal.dat"), "Old King\r\n1\r\nOld Board\r\n");
  // The bulletin is still written, from the one rank file there is.
  std::string ans = Get("ansi/ibtops.ans").value_or("");
  EXPECT_NE(ans.find("Old King"), std::string::npos);
}

// site.dat or a board's file that is a FIFO, a device or a directory ends
// the run with a one-line report, at once and without waiting on the FIFO;
// a link that leads nowhere is a missing board file.
TEST_F(RankTest, ASiteListOrBoardFileThatIsNoRegularFileEndsWithTheError) {
  struct Case {
    const char* what;
    const char* name;  // site.dat or data/ghetto1.dat
    std::function<void(const fs::path&)> make;
    int code;
    const char* report;  // "" when the run ends well
  };
  const Case cases[] = {
      {"site list as a FIFO", "site.dat", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, EINVAL,
       "Run-time error: cannot open \"site.dat\": not a regular file but a FIFO (error 22)"},
      {"site list as a device", "site.dat", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }, EINVAL,
       "Run-time error: cannot open \"site.dat\": not a regular file but a character device (error 22)"},
      {"site list as a directory", "site.dat", [](const fs::path& p) { fs::create_directory(p); }, EISDIR,
       "Run-time error: cannot open \"site.dat\""},
      {"board file as a FIFO", "data/ghetto1.dat", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
       EINVAL, "Run-time error: cannot open \"data/ghetto1.dat\": not a regular file but a FIFO (error 22)"},
      {"board file as a device", "data/ghetto1.dat", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       EINVAL, "Run-time error: cannot open \"data/ghetto1.dat\": not a regular file but a character device (error 22)"},
      {"board file as a directory", "data/ghetto1.dat", [](const fs::path& p) { fs::create_directory(p); }, EISDIR,
       "Run-time error: cannot open \"data/ghetto1.dat\""},
      {"board file as a link to nowhere", "data/ghetto1.dat",
       [](const fs::path& p) { fs::create_symlink("/nowhere/ghetto1.dat", p); }, 0, ""},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
    fs::create_directory(dir_ / "ansi");
    Sites({"Zero", "One", "Two"});
    Ghetto("ghetto0.dat", {{"Fay", "FEMALE", 10, 0}});
    Ghetto("ghetto2.dat", {{"Tia", "FEMALE", 99, 0}});
    Put("data/ibfem.dat", "Old Queen\r\n1\r\nOld Board\r\n");
    ForgetDirectoryListings();  // a new directory under the same name
    if (c.name == std::string("site.dat")) fs::remove(dir_ / "site.dat");
    c.make(dir_ / c.name);
    TestConsole con;
    Context ctx{.con = con, .clock = clock_, .cwd = dir_.string(), .program_dir = dir_.string()};
    EXPECT_EQ(RunTool(ctx, Lgrank), c.code) << c.what;
    if (c.code == 0) {
      EXPECT_TRUE(con.Reports().empty()) << c.what;
      EXPECT_EQ(Get("data/ibfem.dat"), "Tia\r\n99\r\nTwo\r\n") << c.what;
      EXPECT_EQ(con.AllText().find("[One]"), std::string::npos) << c.what;
      continue;
    }
    if (con.Reports().size() != 1) {
      ADD_FAILURE() << c.what << ": " << con.Reports().size() << " reports";
      continue;
    }
    EXPECT_EQ(con.Reports()[0].rfind(c.report, 0), 0u) << c.what << ": " << con.Reports()[0];
    EXPECT_EQ(con.Reports()[0].find('\n'), std::string::npos) << c.what;
    // A bad site list leaves every rank file alone; a bad board ends the
    // first ranking with the best of the boards before it, after its line.
    const bool board = c.name != std::string("site.dat");
    EXPECT_EQ(Get("data/ibfem.dat"), board ? "Fay\r\n10\r\nZero\r\n" : "Old Queen\r\n1\r\nOld Board\r\n") << c.what;
    EXPECT_EQ(con.AllText().find("working with females on [One]") != std::string::npos, board) << c.what;
    EXPECT_FALSE(Get("data/ibmal.dat")) << c.what;
    EXPECT_FALSE(Get("ansi/ibtops.ans")) << c.what;
  }
}

TEST_F(RankTest, RankFileThatCannotBeReplacedEndsWithTheError) {
  Sites({"Alpha"});
  Ghetto("ghetto0.dat", {{"Fem", "FEMALE", 5, 5}});
  fs::create_directories(dir_ / "data" / "ibfem.dat" / "in the way");
  EXPECT_EQ(Run(Lgrank), EISDIR);
  ASSERT_EQ(con_.Reports().size(), 1u);
  EXPECT_NE(con_.Reports()[0].find("ibfem"), std::string::npos);
}

TEST_F(RankTest, TitleBarColours) {
  Sites({});
  Context ctx{.con = con_, .clock = clock_, .cwd = dir_.string()};
  RankTopFemaleKiller(ctx);
  // An empty line first, then the bar on row 2.
  const std::string title = "VavAd INTERBBS Rankings Utility";
  EXPECT_EQ(con_.RowText(2), "\xB0\xB1\xB2\xDB" + title + "\xDB\xB2\xB1\xB0");
  EXPECT_EQ(con_.At(1, 2).attr & 0x0F, 1);
  EXPECT_EQ(con_.At(5, 2).attr, 0x1F);
  EXPECT_EQ(con_.At(5 + static_cast<int>(title.size()), 2).attr, 0x01);
  EXPECT_EQ(con_.Attr(), 0x01);
  EXPECT_EQ(con_.CursorRow(), 4);

  RankTopBoss(ctx);  // the later rankings: the bar on row 1
  EXPECT_EQ(con_.RowText(1).substr(4, title.size()), title);
  EXPECT_EQ(con_.CursorRow(), 4);
}

TEST(CenterText, PadsAsTheBulletinHeadNeeds) {
  struct Case {
    std::string text;
    int width;
    size_t front, back;
  } const cases[] = {
      {"\x1b[1;37m  VavAD ToP StatS", 71, 23, 24},
      {"abc", 10, 4, 3},
      {"", 7, 3, 4},
      {std::string(80, 'x'), 71, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CenterText(c.text, c.width),
              std::string(c.front, ' ') + c.text + std::string(c.back, ' '))
        << c.text.size() << "/" << c.width;
  }
}

const std::string kHead =
    "\x1b[40m\x1b[2J\r\n" + std::string(23, ' ') + "\x1b[1;37m  VavAD ToP StatS" +
    std::string(24, ' ') + "\r\n\x1b[1;32m-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-\r\n\r\n";

std::string Section(const std::string& heading, const std::string& name, const std::string& board,
                    const std::string& value, const std::string& unit) {
  return "\x1b[1;32m" + heading + "\r\n\x1b[1;35m" + name + " \x1b[0;32mof [\x1b[1;34m" + board +
         "\x1b[0;32m] with \x1b[1;33m" + value + " \x1b[0;32m" + unit + "\r\n\r\n";
}

TEST_F(RankTest, BulletinByteForByte) {
  // Written in reverse order: the sections still come in theirs.
  Put("data/topbbs.dat", "1,622\r\n`%Rusty `4Tap\r\n");
  Put("data/ibrace.dat", "Runner\r\n1,234,567\r\nNight Owl\r\n");
  Put("data/ibboss.dat", "morvandel\r\n0\r\nVexhollow\r\n");
  Put("data/ibpowerf.dat", "`5Vi\r\n1,900\r\nRusty Tap\r\n");
  Put("data/powerf.dat", "Elsewhere Ella\r\n2,000\r\nOther Board\r\n");
  Put("data/ibpowerm.dat", "Big Sal\r\n1,700\r\nAlpha\r\n");
  Put("data/ibmonm.dat", "Cash\nKing\n");  // LF only, no board line
  Put("data/ibfem.dat", "`4Red `%Rosa\r\n30\r\n`%Vex `4Hollow\r\n");

  Context ctx{.con = con_, .clock = clock_, .cwd = dir_.string()};
  WriteBulletin(ctx);
  const std::string want =
      kHead + Section(" THE TOP [FEMALE] KILLER ", "Red Rosa", "`%Vex `4Hollow", "30", "total kills.") +
      Section(" THE RICHEST MAN", "Cash", "", "King", "Gold.") +
      // No powerm.dat: the builders' ibpowerm.dat.
      Section(" THE MOST POWERFUL MAN", "Big Sal", "Alpha", "1,700", "power points.") +
      // powerf.dat, when there is one, comes first.
      Section(" THE MOST POWERFUL WOMAN", "Elsewhere Ella", "Other Board", "2,000", "power points.") +
      Section(" THE MOST POWERFUL GHETTO BOSS", "morvandel", "Vexhollow", "0", "total kills.") +
      Section(" THE BEST RUNNER", "Runner", "Night Owl", "1,234,567", "wins.") +
      "\x1b[1;32m THE TOP BOARD\r\n\x1b[0;32m[\x1b[1;35m`%Rusty `4Tap\x1b[0;32m] \x1b[0;32mwith "
      "[\x1b[1;33m1,622\x1b[0;32m] total kills.\r\n";
  EXPECT_EQ(Get("ansi/ibtops.ans"), want);
  EXPECT_NE(con_.AllText().find("Created top players ANSI file [" + dir_.string() + "/ansi/ibtops.ans]"),
            std::string::npos);
}

TEST_F(RankTest, BulletinWithoutRankFilesIsTheHead) {
  Put("ansi/ibtops.ans", "an old and much longer bulletin\r\n");
  Context ctx{.con = con_, .clock = clock_, .cwd = dir_.string()};
  WriteBulletin(ctx);
  EXPECT_EQ(Get("ansi/ibtops.ans"), kHead);
}

TEST_F(RankTest, MissingAnsiDirectoryEndsAfterTheMessage) {
  fs::remove(dir_ / "ansi");
  EXPECT_EQ(Run([](Context& c) {
              WriteBulletin(c);
              return 0;
            }),
            ENOENT);
  EXPECT_NE(con_.AllText().find("Created top players ANSI file"), std::string::npos);
}

}  // namespace
}  // namespace zep

namespace zep {
namespace {

// A clock that moves on at every look and notes what ibfem.dat holds then.
class WatchingClock final : public Clock {
 public:
  explicit WatchingClock(std::filesystem::path file) : file_(std::move(file)) {}
  uint32_t Ticks() override {
    std::ifstream in(file_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    if (seen.empty() || seen.back() != ss.str()) seen.push_back(ss.str());
    return ++ticks_ % kTicksPerDay;
  }
  void WaitTick() override { ++ticks_; }
  std::time_t Now() override { return 0; }
  std::vector<std::string> seen;

 private:
  std::filesystem::path file_;
  uint32_t ticks_ = 0;
};

// While time passes, a better gangster reaches the rank file before the
// board's file has been read to its end: a run cut short keeps it.
TEST_F(RankTest, ABetterCompetitorReachesTheDiskWithinTheBoard) {
  Sites({"Only BBS"});
  Ghetto("ghetto0.dat", {{"First", "FEMALE", 1, 0}, {"Second", "FEMALE", 2, 0}, {"Third", "FEMALE", 3, 0}});
  WatchingClock clock(dir_ / "data" / "ibfem.dat");
  Context ctx{.con = con_, .clock = clock, .cwd = dir_.string(), .program_dir = dir_.string()};
  ASSERT_EQ(RunTool(ctx, Lgrank), 0);
  const std::vector<std::string> want = {"", "First\r\n1\r\nOnly BBS\r\n", "Second\r\n2\r\nOnly BBS\r\n",
                                         "Third\r\n3\r\nOnly BBS\r\n"};
  ASSERT_GE(clock.seen.size(), want.size());
  EXPECT_EQ(std::vector<std::string>(clock.seen.begin(), clock.seen.begin() + 4), want);
}

}  // namespace
}  // namespace zep

namespace zep {
namespace {

// Leagues drawn at random: few distinct values (so ties are common), zero
// values, NPCs, sexes in odd cases, bosses, boards without a file, a board
// file in upper case and boards longer than one read block.
void RandomLeague(RankTest& t, uint32_t seed, std::vector<std::string>* sites,
                  std::vector<std::pair<std::string, std::vector<Gangster>>>* ghettos) {
  std::mt19937 gen(seed);
  auto pick = [&gen](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
  const char* sexes[] = {"MALE", "FEMALE", "Female", "male", ""};
  const int boards = pick(3, 9);
  for (int b = 0; b < boards; ++b) {
    sites->push_back("Board `" + std::to_string(b % 10) + std::to_string(b));
    if (pick(0, 4) == 0) continue;  // no file
    std::vector<Gangster> gs;
    const int count = pick(0, 3) == 0 ? pick(65, 140) : pick(0, 12);
    for (int g = 0; g < count; ++g) {
      gs.push_back({"G" + std::to_string(b) + "-" + std::to_string(g), sexes[pick(0, 4) == 0 ? pick(2, 4) : pick(0, 1)],
                    pick(-3, 6), pick(-2, 6), pick(0, 3) * 1000.5, pick(0, 4) * 100, pick(0, 3) == 0,
                    pick(0, 5), pick(0, 5) == 0 ? "NPC" : "", pick(0, 9) != 0});
    }
    ghettos->push_back({(b % 4 == 3 ? "GHETTO" + std::to_string(b) + ".DAT" : "ghetto" + std::to_string(b) + ".dat"),
                        gs});
  }
  (void)t;
}

// lgrank's one pass against the nine builders run one after the other, each
// reading the whole league again, on a copy of the same game directory.
TEST_F(RankTest, OnePassGivesTheScreensAndFilesOfTheNineBuildersInTurn) {
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
    fs::create_directory(dir_ / "ansi");
    std::vector<std::string> sites;
    std::vector<std::pair<std::string, std::vector<Gangster>>> ghettos;
    RandomLeague(*this, seed, &sites, &ghettos);
    Sites(sites);
    for (const auto& [file, gs] : ghettos) Ghetto(file, gs);
    Put("data/ibboss.dat", "Old Boss\r\n3\r\nOld Board\r\n");  // kept where no male competes
    TempDir seq_copy("rank-test-seq");
    const fs::path seq = seq_copy.Path();
    fs::copy(dir_, seq, fs::copy_options::recursive);

    TestConsole one_con;
    Context one{.con = one_con, .clock = clock_, .cwd = dir_.string(), .program_dir = dir_.string()};
    ASSERT_EQ(RunTool(one, Lgrank), 0);

    TestConsole seq_con;
    Context nine{.con = seq_con, .clock = clock_, .cwd = seq.string(), .program_dir = seq.string()};
    ASSERT_EQ(RunTool(nine, [](Context& c) {
                for (auto builder : {RankTopFemaleKiller, RankTopMaleKiller, RankRichestWoman, RankRichestMan,
                                     RankPowerWoman, RankPowerMan, RankTopBoss, RankTopRunner, RankTopBoard}) {
                  builder(c);
                }
                WriteBulletin(c);
                return 0;
              }),
              0);

    std::string one_text = one_con.AllText(), seq_text = seq_con.AllText();
    // The bulletin's message names its own directory.
    const std::string seq_dir = seq.string(), one_dir = dir_.string();
    for (size_t at; (at = seq_text.find(seq_dir)) != std::string::npos;) seq_text.replace(at, seq_dir.size(), one_dir);
    EXPECT_EQ(one_text, seq_text) << "seed " << seed;
    EXPECT_EQ(Snapshot(dir_), Snapshot(seq)) << "seed " << seed;
  }
}

// The child's exit code and everything its console showed.
struct ChildRun {
  int code = -1;
  std::string text;
};

// Runs lgrank in a child process that may not read a file with mode 0 (as
// root the child runs as nobody), on a game directory everyone may write.
ChildRun RunLgrankUnprivileged(const fs::path& dir) {
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_directory()) fs::permissions(e.path(), fs::perms::all);
  }
  fs::permissions(dir, fs::perms::all);
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)) {
      _exit(255);
    }
    TestConsole con;
    VirtualClock clock;
    Context ctx{.con = con, .clock = clock, .cwd = dir.string(), .program_dir = dir.string()};
    int code = RunTool(ctx, Lgrank);
    std::string text;
    for (const auto& line : con.Transcript()) text += line + "\n";
    for (const auto& r : con.Reports()) text += "REPORT " + r + "\n";
    for (size_t at = 0; at < text.size();) {
      ssize_t w = write(fds[1], text.data() + at, text.size() - at);
      if (w <= 0) break;
      at += static_cast<size_t>(w);
    }
    _exit(code);
  }
  close(fds[1]);
  ChildRun run;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) run.text.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A later board's file that cannot be read ends the run in the first
// builder: its rank file holds the best of the boards before, the other
// eight rank files and the bulletin are as they were.
TEST_F(RankTest, UnreadableLaterBoardEndsTheFirstBuilder) {
  Sites({"Zero", "One", "Locked", "Three"});
  Ghetto("ghetto0.dat", {{"Fay", "FEMALE", 10, 0, 500, 50, false, 5}, {"Max", "MALE", 5, 0, 700, 70, true, 6}});
  Ghetto("ghetto1.dat", {{"Flo", "FEMALE", 20, 0, 400, 40, false, 1}});
  Ghetto("ghetto2.dat", {{"Hid", "FEMALE", 50, 0, 900, 90, true, 9}});
  Ghetto("ghetto3.dat", {{"Tia", "FEMALE", 99, 0, 999, 99, false, 9}});
  fs::permissions(dir_ / "data" / "ghetto2.dat", fs::perms::none);
  Put("data/ibmal.dat", "Old King\r\n1\r\nOld Board\r\n");
  Put("ansi/ibtops.ans", "old bulletin");

  ChildRun run = RunLgrankUnprivileged(dir_);
  EXPECT_EQ(run.code, EACCES) << run.text;
  EXPECT_NE(run.text.find("REPORT"), std::string::npos);
  EXPECT_NE(run.text.find("ghetto2"), std::string::npos) << run.text;
  EXPECT_EQ(Get("data/ibfem.dat"), "Flo\r\n20\r\nOne\r\n");
  EXPECT_EQ(Get("data/ibmal.dat"), "Old King\r\n1\r\nOld Board\r\n");
  for (const char* f : {"ibmonf", "ibmonm", "ibpowerf", "ibpowerm", "ibboss", "ibrace", "topbbs"}) {
    EXPECT_FALSE(Get(fs::path("data") / (std::string(f) + ".dat"))) << f;
  }
  EXPECT_EQ(Get("ansi/ibtops.ans"), "old bulletin");
  // The first builder's screen up to the board it could not read.
  EXPECT_EQ(Count(run.text, "working with females on ["), 3u) << run.text;
  EXPECT_NE(run.text.find("working with females on [Locked]"), std::string::npos);
  EXPECT_EQ(run.text.find("[Three]"), std::string::npos);
  EXPECT_EQ(run.text.find("working with males"), std::string::npos);
  for (const auto& e : fs::directory_iterator(dir_ / "data")) {
    EXPECT_EQ(e.path().extension().string().find('$'), std::string::npos) << e.path();
  }
}

// A later builder's rank file that cannot be replaced: the builders before
// it have finished, its screen goes as far as the board where it met its
// first competitor, and the builders after it leave their files alone.
TEST_F(RankTest, LaterRankFileThatCannotBeReplacedEndsThatBuilder) {
  Sites({"Ladies", "First Man", "Both"});
  Ghetto("ghetto0.dat", {{"Fay", "FEMALE", 10, 0, 500, 50}});
  Ghetto("ghetto1.dat", {{"Max", "MALE", 7, 0, 700, 70}});
  Ghetto("ghetto2.dat", {{"Flo", "FEMALE", 30, 0, 400, 40}, {"Moe", "MALE", 40, 0, 900, 90}});
  fs::create_directories(dir_ / "data" / "ibmal.dat" / "in the way");
  Put("data/ibmonf.dat", "Old Queen\r\n1\r\nOld Board\r\n");

  EXPECT_EQ(Run(Lgrank), EISDIR);
  ASSERT_EQ(con_.Reports().size(), 1u);
  EXPECT_NE(con_.Reports()[0].find("ibmal"), std::string::npos);
  EXPECT_EQ(Get("data/ibfem.dat"), "Flo\r\n30\r\nBoth\r\n");  // the whole league
  EXPECT_EQ(Get("data/ibmonf.dat"), "Old Queen\r\n1\r\nOld Board\r\n");
  for (const char* f : {"ibmonm", "ibpowerf", "ibpowerm", "ibboss", "ibrace", "topbbs"}) {
    EXPECT_FALSE(Get(fs::path("data") / (std::string(f) + ".dat"))) << f;
  }
  EXPECT_FALSE(Get("ansi/ibtops.ans"));
  const std::string all = con_.AllText();
  EXPECT_EQ(Count(all, "working with females on ["), 3u) << all;
  EXPECT_NE(all.find("working with males on [First Man]"), std::string::npos) << all;
  EXPECT_EQ(all.find("working with males on [Both]"), std::string::npos) << all;
  EXPECT_EQ(all.find("checking the ladies gold"), std::string::npos) << all;
}

}  // namespace
}  // namespace zep
