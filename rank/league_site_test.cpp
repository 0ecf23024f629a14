// lgrank --site: the texts of strangers made safe, the history kept whole
// and bounded, the rankings in the rank files' order, a site that a killed
// run never leaves half-written, and directories that are no site refused.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <map>

#include "files/dir_listing.h"
#include "files/fault_file_system.h"
#include "files/file_system.h"
#include "files/test_dir.h"
#include "league_facts.h"
#include "lgrank.h"
#include "records/fields.h"
#include "records/gangster_record.h"
#include "records/site_record.h"
#include "site_history.h"
#include "web_text.h"

namespace zep {
namespace {

TEST(WebText, EveryByteOfAStrangersTextIsShownAsItsCharacter) {
  struct Case {
    std::string cp437, html, json;
  } cases[] = {
      {"<b>&\"'", "&lt;b&gt;&amp;&quot;&#39;", "\"\\u003cb>&\\\"'\""},
      {"Caf\x82", "Caf\xc3\xa9", "\"Caf\xc3\xa9\""},  // e acute
      // ESC is the arrow code page 437 shows for it: no sequence survives.
      {"\x1b[31m", "\xe2\x86\x90[31m", "\"\xe2\x86\x90[31m\""},
      {"a\\b", "a\\b", "\"a\\\\b\""},
      {std::string("\x00", 1), " ", "\" \""},
      {"\xdb\xb0", "\xe2\x96\x88\xe2\x96\x91", "\"\xe2\x96\x88\xe2\x96\x91\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Html(c.cp437), c.html) << c.cp437;
    EXPECT_EQ(Json(c.cp437), c.json) << c.cp437;
  }
}

TEST(SiteHistory, TextsOfAnyBytesComeBackAndDamagedLinesArePassedOver) {
  HistoryRound r;
  r.time = 1798864852;
  r.leaders.push_back({"ibfem", 5000, 1, "O'Hara 100%\r\n", "Night \x82wl\x1b["});
  r.leaders.push_back({"topbbs", 12, 0, "", ""});
  r.boards.push_back({3, 10, 20, 1798864000, "  two  blanks  "});
  const std::string text = HistoryText({r});
  EXPECT_EQ(text.find("\n", text.find("leader ibfem")), text.find("\r\n", text.find("leader ibfem")) + 1);
  EXPECT_NE(text.find("leader ibfem 5000 1 =O'Hara%20100%25%0D%0A =Night%20\x82wl%1B[\r\n"), std::string::npos);

  std::vector<HistoryRound> back = ParseHistory(text + "leader ibmal x 1 =a =b\r\nboard 1 2\r\nnonsense\r\n");
  ASSERT_EQ(back.size(), 1u);
  ASSERT_EQ(back[0].leaders.size(), 2u);
  EXPECT_EQ(back[0].leaders[0].name, "O'Hara 100%\r\n");
  EXPECT_EQ(back[0].leaders[0].board_name, "Night \x82wl\x1b[");
  EXPECT_EQ(back[0].leaders[1].name, "");
  ASSERT_EQ(back[0].boards.size(), 1u);
  EXPECT_EQ(back[0].boards[0].name, "  two  blanks  ");
  EXPECT_EQ(back[0].boards[0].last_arrival, 1798864000);
}

std::string Site(const std::string& name, const std::string& address, int16_t hub = 0) {
  SiteRecord s;
  s.SetBbsName(name);
  s.SetNodeNumber(address);
  s.SetHub(hub);
  s.SetInUse(1);
  return std::string(reinterpret_cast<const char*>(s.data()), SiteRecord::kSize);
}

std::string Gangster(const std::string& name, const char* sex, int32_t kills, int32_t power = 0) {
  GangsterRecord r;
  SetU8(r.data(), GangsterRecord::kInUse, 1);
  SetString(r.data(), GangsterRecord::kName, 60, name);
  SetString(r.data(), GangsterRecord::kSex, 6, sex);
  SetI32(r.data(), GangsterRecord::kKills1, kills);
  SetI32(r.data(), GangsterRecord::kPower, power);
  return std::string(reinterpret_cast<const char*>(r.data()), GangsterRecord::kSize);
}

class LeagueSite : public TestDir {
 protected:
  void League(int round) {
    std::filesystem::remove_all(P("data"));
    Mkdir("data");
    Mkdir("ansi");
    Write("site.dat", Site("Rusty <Tap>", "66:100/1") + Site("Night \x82wl\x1b[", "66:100/0", 1));
    // Equal kills on two boards: the lower board leads, as in the rank file.
    Write("data/ghetto0.dat", Gangster("Ann", "FEMALE", 50 + round) + Gangster("Bo & Co", "MALE", 7, 3));
    Write("data/ghetto1.dat", Gangster("Cy", "FEMALE", 50 + round) + Gangster("`4Dee\x1b[31m", "FEMALE", 9));
    // The files arrived at known times (the league table shows them).
    for (const char* f : {"data/ghetto0.dat", "data/ghetto1.dat"}) {
      const std::chrono::sys_seconds at{std::chrono::seconds{1798800000 - 86400 * round}};
      std::filesystem::last_write_time(P(f), std::chrono::file_clock::from_sys(at));
    }
    ForgetDirectoryListings();
  }
  int Run(std::vector<std::string> args) {
    TestConsole quiet;
    Context run{.con = quiet, .clock = clock, .cwd = ctx.cwd, .args = std::move(args)};
    return RunTool(run, Lgrank);
  }
  std::map<std::string, std::string> SiteNow() const {
    std::map<std::string, std::string> out;
    if (!IsDir("www")) return out;
    for (const std::string& n : Names("www")) out[n] = Read("www/" + n);
    return out;
  }
};

TEST_F(LeagueSite, RankingPagesFollowTheRankFilesAndNamesShowAsText) {
  League(0);
  ASSERT_EQ(Run({"--site", "www"}), 0);
  const std::string fem = Read("www/ibfem.html");
  // The rank file names the lower board's Ann; the page lists her first,
  // then Cy (the same kills, a later board), then Dee.
  EXPECT_EQ(Read("data/ibfem.dat"), "Ann\r\n50\r\nRusty <Tap>\r\n");
  const size_t ann = fem.find(">Ann<"), cy = fem.find(">Cy<"), dee = fem.find(">Dee\xe2\x86\x90[31m<");
  ASSERT_NE(ann, std::string::npos);
  ASSERT_NE(dee, std::string::npos);
  EXPECT_LT(ann, cy);
  EXPECT_LT(cy, dee);
  EXPECT_NE(fem.find("href=\"board0.html#g0\">Rusty &lt;Tap&gt;</a>"), std::string::npos);
  // The board name ending in ESC [ does not eat the bulletin's next colour.
  const std::string index = Read("www/index.html");
  EXPECT_NE(index.find("Night \xc3\xa9wl\xe2\x86\x90["), std::string::npos);
  EXPECT_EQ(index.find("[0;32m"), std::string::npos);
  EXPECT_NE(Read("www/board1.html").find("<tr id=\"g1\">"), std::string::npos);
  EXPECT_NE(Read("www/league.json").find("\"schema\":\"zep-league-site/1\""), std::string::npos);
  EXPECT_NE(Read("ibhist.dat").find("leader ibfem 50 0 =Ann =Rusty%20<Tap>\r\n"), std::string::npos);
}

// A web server reads the site whatever the umask of the run that wrote it.
TEST_F(LeagueSite, TheSiteIsReadableByEveryoneWhateverTheUmask) {
  League(0);
  const mode_t before = umask(077);
  const int code = Run({"--site", "www"});
  umask(before);
  ASSERT_EQ(code, 0);
  struct stat st;
  ASSERT_EQ(stat(P("www").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  for (const std::string& name : Names("www")) {
    ASSERT_EQ(stat(P("www/" + name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u) << name;
  }
}

TEST_F(LeagueSite, TheHistoryKeepsTheLastRunsOnly) {
  League(0);
  for (int run = 0; run < static_cast<int>(kHistoryRounds) + 3; ++run) {
    clock.SetNow(1798864852 + run * 3600);
    ASSERT_EQ(Run({"--site", "www"}), 0);
    if (run <= 1) {  // the page counts the runs it shows
      const char* said = run == 0 ? "<p>The last run.</p>" : "<p>The last 2 runs, newest first.</p>";
      EXPECT_NE(Read("www/history.html").find(said), std::string::npos) << run;
    }
  }
  const std::vector<HistoryRound> rounds = ParseHistory(Read("ibhist.dat"));
  ASSERT_EQ(rounds.size(), kHistoryRounds);
  EXPECT_EQ(rounds.front().time, 1798864852 + 3 * 3600);
  EXPECT_EQ(rounds.back().time, 1798864852 + (static_cast<int>(kHistoryRounds) + 2) * 3600);
}

TEST_F(LeagueSite, ADirectoryThatIsNoSiteOfOursIsRefusedBeforeAnythingIsWritten) {
  League(0);
  Write("notes/keep.txt", "mine");
  for (const char* dir : {".", "data", "notes", "..", "site.dat"}) {
    std::string report;
    const int code = ExitCode([&] {
      Context run{.con = con, .clock = clock, .cwd = ctx.cwd, .args = {"--site", dir}};
      Lgrank(run);
    }, &report);
    EXPECT_EQ(code, 2) << dir;
    EXPECT_NE(report.find(std::string("--site ") + dir), std::string::npos) << report;
  }
  EXPECT_FALSE(Exists("data/ibfem.dat"));
  EXPECT_FALSE(Exists("ibhist.dat"));
  EXPECT_EQ(Read("notes/keep.txt"), "mine");
}

// A site that cannot be written whole (the disk fills at its last page)
// ends the run with the error, the old site in place and no work
// directory left to take up the room.
TEST_F(LeagueSite, AFullDiskLeavesTheOldSiteAndNoWorkDirectory) {
  League(0);
  ASSERT_EQ(Run({"--site", "www"}), 0);
  int writes = 0;
  {
    FaultFileSystem fs;
    ScopedFileSystem use(fs);
    ASSERT_EQ(Run({"--site", "www"}), 0);
    writes = fs.Count(FileSystem::Call::kWrite);
  }
  const auto old_site = SiteNow();
  const std::string old_history = Read("ibhist.dat");
  clock.SetNow(clock.Now() + 3600);
  for (int error : {ENOSPC, EFBIG}) {
    FaultFileSystem fs;
    ScopedFileSystem use(fs);
    // The last write of the site's pages (the history's comes after them).
    fs.FailNth(FileSystem::Call::kWrite, writes - 1, error);
    EXPECT_EQ(Run({"--site", "www"}), error);
    EXPECT_FALSE(Exists(".www.new")) << error;
    EXPECT_EQ(SiteNow(), old_site) << error;
    // A run whose site failed adds no round to the history.
    EXPECT_EQ(Read("ibhist.dat"), old_history) << error;
  }
}

TEST_F(LeagueSite, AKillAtAnyCallLeavesTheOldSiteOrTheNewOneAndAWholeHistory) {
  League(0);
  ASSERT_EQ(Run({"--site", "www"}), 0);
  const auto old_site = SiteNow();
  const std::string old_history = Read("ibhist.dat");
  const auto reset = [&] {
    std::filesystem::remove_all(P("www"));
    std::filesystem::copy(temp_dir.Path() + "/../" + std::filesystem::path(temp_dir.Path()).filename().string() +
                              "-old",
                          P("www"));
  };
  std::filesystem::copy(P("www"), temp_dir.Path() + "-old");
  clock.SetNow(clock.Now() + 3600);
  int code = -1;
  std::map<std::string, std::string> new_site;
  std::string new_history;
  CrashAtEveryCall({
      .prepare =
          [&] {
            reset();
            Write("ibhist.dat", old_history);
            std::filesystem::remove_all(P(".www.new"));
            std::filesystem::remove_all(P(".www.old"));
            League(1);
          },
      .run = [&] { code = Run({"--site", "www"}); },
      .whole =
          [&](FaultFileSystem&) {
            ASSERT_EQ(code, 0);
            new_site = SiteNow();
            new_history = Read("ibhist.dat");
            ASSERT_NE(new_site, old_site);
          },
      .check =
          [&](int n, FaultFileSystem&) {
            const auto left = SiteNow();
            EXPECT_TRUE(left == old_site || left == new_site) << "killed at call " << n;
            const std::string history = Read("ibhist.dat");
            EXPECT_TRUE(history == old_history || history == new_history) << "killed at call " << n;
            // The next run finishes and puts the new site in place.
            ASSERT_EQ(Run({"--site", "www"}), 0) << "after a kill at call " << n;
            EXPECT_FALSE(Exists(".www.new"));
            EXPECT_FALSE(Exists(".www.old"));
          },
  });
  std::filesystem::remove_all(temp_dir.Path() + "-old");
}

}  // namespace
}  // namespace zep
