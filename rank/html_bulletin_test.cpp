/*
 * Checks the HTML page on two levels. One test calls BulletinHtml directly on hand-made bytes and
 * compares the result, while the fixture tests run the whole program through RunTool and look at
 * the files it leaves in a temporary game directory. SetUp builds a league of two boards, and Run
 * makes a new Context over the same directory, console and clock, so files from one run are still
 * there for the next.
 */
#include "html_bulletin.h"

#include <gtest/gtest.h>

#include <string>

#include "host/clock.h"
#include "host/context.h"
#include "host/temp_dir.h"
#include "host/test_console.h"
#include "lgrank.h"
#include "records/fields.h"
#include "records/gangster_record.h"
#include "records/site_record.h"

namespace zep {
namespace {

// The ANSI colour sequences the bulletin writes, as DOS colours on the page:
// 1;37 white, 1;32 light green, 0;32 green, 1;35 light magenta, 1;34 light
// blue, 1;33 yellow; a reset goes back to light grey.
TEST(BulletinHtml, ColoursAndCharacters) {
  // The first line holds only sequences and no text, so it has to come out as an empty line
  // without a span.
  const std::string ansi =
      "\x1b[40m\x1b[2J\r\n"
      "\x1b[1;37mTop\r\n"
      "\x1b[1;32m THE BEST RUNNER\r\n"
      "\x1b[1;35mRen\x82 <&> \x1b[0;32mof [\x1b[1;34m\xdb\xb0\x1b[0;32m] with \x1b[1;33m7 \x1b[0;32mwins.\r\n"
      "\x1b[0mplain\r\n";
  const std::string page = BulletinHtml(ansi, "Stats: Caf\x82 \"Owl\"");

  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(page.find("<title>Stats: Caf\xc3\xa9 &quot;Owl&quot;</title>"), std::string::npos);
  EXPECT_NE(page.find("background: #000000"), std::string::npos);
  EXPECT_NE(page.find("monospace"), std::string::npos);
  // Each class stands for its DOS colour.
  for (const char* rule : {".f15 { color: #ffffff; }", ".f10 { color: #55ff55; }", ".f2 { color: #00aa00; }",
                           ".f13 { color: #ff55ff; }", ".f9 { color: #5555ff; }", ".f14 { color: #ffff55; }",
                           ".f7 { color: #aaaaaa; }"}) {
    EXPECT_NE(page.find(rule), std::string::npos) << rule;
  }
  // If the page had no <pre>, find would give npos and substr would throw, which also fails the
  // test.
  const std::string body = page.substr(page.find("<pre>"));
  // ANSI and DOS number the colours differently: ESC[1;34m is ANSI blue 4, DOS blue 1, plus 8 for
  // bold, hence f9.
  EXPECT_EQ(body,
            "<pre>\n"
            "\n"
            "<span class=\"f15\">Top</span>\n"
            "<span class=\"f10\"> THE BEST RUNNER</span>\n"
            "<span class=\"f13\">Ren\xc3\xa9 &lt;&amp;&gt; </span><span class=\"f2\">of [</span>"
            "<span class=\"f9\">\xe2\x96\x88\xe2\x96\x91</span><span class=\"f2\">] with </span>"
            "<span class=\"f14\">7 </span><span class=\"f2\">wins.</span>\n"
            "<span class=\"f7\">plain</span>\n"
            "</pre>\n"
            "</body>\n"
            "</html>\n");
}

class LgrankHtml : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Mkdir("data");
    dir_.Mkdir("ansi");
    std::string sites;
    // The hub is the second record on purpose: a title taken from the first one would read Rusty
    // Tap.
    for (auto [name, hub] : {std::pair{"Rusty Tap", 0}, std::pair{"`%Night `4Owl", 1}}) {
      SiteRecord s;
      s.SetBbsName(name);
      s.SetHub(static_cast<int16_t>(hub));
      sites.append(reinterpret_cast<const char*>(s.data()), SiteRecord::kSize);
    }
    dir_.Write("site.dat", sites);
    GangsterRecord g;
    SetU8(g.data(), GangsterRecord::kInUse, 1);
    SetString(g.data(), GangsterRecord::kName, 60, "Dot Marlowe");
    SetString(g.data(), GangsterRecord::kSex, 6, "FEMALE");
    SetI32(g.data(), GangsterRecord::kKills1, 25);
    // The 1 is the hub's record number; Rusty Tap gets no gangster file, and the run must still
    // end with 0.
    dir_.Write("data/ghetto1.dat", std::string(reinterpret_cast<const char*>(g.data()), GangsterRecord::kSize));
  }
  int Run(std::vector<std::string> args) {
    Context ctx{.con = con_, .clock = clock_, .cwd = dir_.Path(), .program_dir = dir_.Path(),
                .args = std::move(args)};
    return RunTool(ctx, Lgrank);
  }

  TempDir dir_{"lgrank-html"};
  TestConsole con_;
  VirtualClock clock_{0, 1766300400};  // 2025-12-21 07:00 UTC
};

TEST_F(LgrankHtml, WritesThePageBesideTheBulletin) {
  // The page is written last, so this failed run has already made the rank files and the bulletin.
  ASSERT_EQ(Run({"--html", "web/top.html"}), 2);  // the page's directory is not there: ENOENT
  EXPECT_FALSE(dir_.Exists("web/top.html"));
  dir_.Mkdir("web");
  ASSERT_EQ(Run({"--html", "web/top.html"}), 0);
  const std::string page = dir_.Read("web/top.html");
  // The league is its hub's name, colour codes removed.
  EXPECT_NE(page.find("<title>VavAD ToP StatS: Night Owl, 20"), std::string::npos) << page.substr(0, 400);
  EXPECT_NE(page.find("<span class=\"f13\">Dot Marlowe </span>"), std::string::npos);
  EXPECT_EQ(dir_.Names("web"), (std::set<std::string>{"top.html"}));  // no work file left
  EXPECT_TRUE(dir_.Exists("ansi/ibtops.ans"));
}

TEST_F(LgrankHtml, WithoutTheOptionNoPageAndAMissingNameChangesNothing) {
  ASSERT_EQ(Run({}), 0);
  // Listing the whole game directory would show a page written under any name there.
  EXPECT_EQ(dir_.Names("."), (std::set<std::string>{"ansi", "data", "site.dat"}));
  dir_.Write("ansi/ibtops.ans", "old");
  EXPECT_EQ(Run({"--html"}), 1);
  // The marker survives only if the arguments are checked before the bulletin is replaced.
  EXPECT_EQ(dir_.Read("ansi/ibtops.ans"), "old");
  EXPECT_NE(con_.Reports().at(0).find("--html needs"), std::string::npos);
}

}  // namespace
}  // namespace zep
