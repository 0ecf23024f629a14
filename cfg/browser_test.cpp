// The moving keys of the record browsers, one table run over each browser.
#include <gtest/gtest.h>

#include <functional>

#include "cfg_test_util.h"
#include "editor_test_util.h"
#include "editors.h"
#include "records/gangsta_record.h"
#include "records/hack_site_record.h"
#include "records/trivia_record.h"
#include "records/word_record.h"

namespace zep::cfg {
namespace {

enum : unsigned { kHack = 1, kGangsta = 2, kWords = 4, kTrivia = 8, kAll = 15 };

struct KeyCase {
  const char* keys;        // typed after the browser opened, before Escape
  std::vector<int> shown;  // the records shown, the first one included
  unsigned browsers = kAll;
  const char* message = nullptr;
};

// Three records: last index 2.
const KeyCase kMoves[] = {
    {"NNN", {0, 1, 2, 0}},
    {"\r\r\r", {0, 1, 2, 0}, kHack | kGangsta | kWords},
    {"\r\r\r", {0, 1, 2}, kTrivia},  // Enter on the last question returns
    {"P", {0, 0}},
    {"LP", {0, 2, 1}},
    {"LF", {0, 2, 0}},
    {"xz?", {0}},  // other keys are ignored
    {"J2\r", {0, 2}},
    {"NJ\r", {0, 1, 1}},  // an empty jump changes nothing
    {"NJ3\r", {0, 1, 0}, kAll, "Number too high"},
    {"NJ-1\r", {0, 1, 0}, kHack | kGangsta, "Number too low"},
    {"NJab\r", {0, 1, 0}, kHack | kGangsta},  // no number counts as 0
    // Digits only: the sign and letters are not taken.
    {"J-1\r", {0, 1}, kWords | kTrivia},
    {"NJab\r", {0, 1, 1}, kWords | kTrivia},
};

std::string ThreeSites();  // three hacker sites in use, "Site 0" to "Site 2"

struct BrowserUnderTest {
  const char* name;
  const char* file;
  unsigned id;
  const char* header;
  std::function<std::string()> three_records;
  void (*editor)(CfgSession&);
};

void PrintTo(const BrowserUnderTest& b, std::ostream* os) { *os << b.name; }

class BrowserKeys : public EditorTest, public ::testing::WithParamInterface<BrowserUnderTest> {};

TEST_P(BrowserKeys, MoveAsTheTableSays) {
  const auto& b = GetParam();
  for (const auto& c : kMoves) {
    if ((c.browsers & b.id) == 0) continue;
    SCOPED_TRACE(c.keys);
    Write(std::string("data/") + b.file, b.three_records());
    const bool returns = c.browsers == kTrivia;
    const std::string text = RunKeys(b.editor, std::string(c.keys) + (returns ? "" : "\x1b"));
    EXPECT_EQ(ShownIn(text, b.header), c.shown);
    if (c.message != nullptr) {
      EXPECT_NE(text.find(c.message), std::string::npos);
    }
    EXPECT_EQ(Read(std::string("data/") + b.file), b.three_records()) << "moving changes nothing";
  }
}

// Down at the jump prompt ends the prompt (the gangstas' plain line passes
// over it and goes on to Enter); its scan code (80, "P") is never read as a
// key of the browser afterwards.
TEST_P(BrowserKeys, ACursorKeyAtTheJumpPromptIsNotTakenForALetter) {
  const auto& b = GetParam();
  Write(std::string("data/") + b.file, b.three_records());
  const std::string down = {'\0', static_cast<char>(scan::kDown)};
  const std::string text = RunKeys(b.editor, "NJ" + down + (b.id == kGangsta ? "\r" : "") + "\x1b");
  EXPECT_EQ(ShownIn(text, b.header), (std::vector<int>{0, 1, 1}));
}

TEST_P(BrowserKeys, AnEmptyFileReturnsAtOnce) {
  const auto& b = GetParam();
  Write(std::string("data/") + b.file, "");
  b.editor(session);
  EXPECT_EQ(Shown(b.header), std::vector<int>{});
}

TEST_P(BrowserKeys, APartialRecordIsNeverShownAndStaysBehindTheLast) {
  const auto& b = GetParam();
  const std::string tail = "partial";
  Write(std::string("data/") + b.file, b.three_records() + tail);
  con.Type("LN\x1b");
  b.editor(session);
  EXPECT_EQ(Shown(b.header), (std::vector<int>{0, 2, 0}));
  EXPECT_EQ(Read(std::string("data/") + b.file), b.three_records() + tail);
}

// zepcfg leaves the run lock while it waits for a key and takes it back
// when the key has come (Console::KeyWaits::Ends): the moving keys only read
// and show, so they take no lock; every other key takes it before it acts.
TEST_P(BrowserKeys, OnlyTheMovingKeysGoOnWithoutTheRunLock) {
  const auto& b = GetParam();
  CountedKeyWaits waits;
  const struct {
    const char* keys;
    int ends;
  } cases[] = {
      {"NLPF\x1b", 1},    // Escape leaves the browser: it takes the lock
      {"N\r?xN\x1b", 1},  // ignored keys take none either
      {"J1\r\x1b", 1},   // a jump only moves: its prompt's keys take none either
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Write(std::string("data/") + b.file, b.three_records());
    con.Type(c.keys);
    con.TellKeyWaits(&waits);
    waits.ends = 0;
    b.editor(session);
    con.TellKeyWaits(nullptr);
    EXPECT_EQ(waits.ends, c.ends);
  }
}

// The file is written only after the lock was taken back for the key.
TEST_F(EditorTest, AKeyThatWritesTakesTheRunLockFirst) {
  Write("data/hack.dat", ThreeSites());
  struct Seen final : Console::KeyWaits {
    std::function<std::string()> file;
    std::vector<std::string> at_ends;
    void Starts() override {}
    void Ends() override { at_ends.push_back(file()); }
  } waits;
  waits.file = [&] { return Read("data/hack.dat"); };
  con.Type("NDy\x1b");
  con.TellKeyWaits(&waits);
  EditHackerSites(session);
  con.TellKeyWaits(nullptr);
  const std::string before = ThreeSites();
  ASSERT_EQ(waits.at_ends.size(), 3u);  // D, y and Escape
  EXPECT_EQ(waits.at_ends[0], before);
  EXPECT_EQ(waits.at_ends[1], before);
  EXPECT_NE(waits.at_ends[2], before) << "y marked the site deleted";
  EXPECT_EQ(Read("data/hack.dat"), waits.at_ends[2]);
}

template <class R>
std::string Three(void (*fill)(R&, int)) {
  std::string out;
  for (int i = 0; i < 3; ++i) {
    R r;
    fill(r, i);
    out.append(reinterpret_cast<const char*>(r.data()), r.kSize);
  }
  return out;
}

std::string ThreeSites() {
  std::string out;
  for (int i = 0; i < 3; ++i) {
    HackSiteRecord r;
    r.SetTarget("Site " + std::to_string(i));
    r.SetInUse(1);
    out.append(reinterpret_cast<const char*>(r.data()), r.kSize);
  }
  return out;
}

std::string ThreeGangstas() {
  std::string out;
  for (int i = 0; i < 3; ++i) {
    GangstaRecord r;
    r.SetRealName("Gangsta " + std::to_string(i));
    r.SetInUse(1);
    out.append(reinterpret_cast<const char*>(r.data()), r.kSize);
  }
  return out;
}

std::string ThreeWords() {
  return Three<WordRecord>([](WordRecord& r, int i) {
    r.SetInUse(1);
    r.SetUnscrambled("WORD" + std::to_string(i));
  });
}

std::string ThreeQuestions() {
  return Three<TriviaRecord>([](TriviaRecord& r, int i) {
    r.SetInUse(1);
    r.SetQuestion("Question " + std::to_string(i));
  });
}

INSTANTIATE_TEST_SUITE_P(
    Editors, BrowserKeys,
    ::testing::Values(
        BrowserUnderTest{"hack", "hack.dat", kHack, "[The Hacker Sitez]", ThreeSites, EditHackerSites},
        BrowserUnderTest{"gangsta", "badboyz.dat", kGangsta, "[The Gangsta's Hangout]", ThreeGangstas, EditBadboyz},
        BrowserUnderTest{"words", "words.dat", kWords, "Question Number", ThreeWords, EditScrambledWords},
        BrowserUnderTest{"trivia", "trivia.dat", kTrivia, "Question Number", ThreeQuestions, EditTrivia}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zep::cfg
