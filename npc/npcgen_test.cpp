#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <fstream>

#include "host/clock.h"
#include "host/context.h"
#include "host/exit.h"
#include "host/temp_dir.h"
#include "host/test_console.h"
#include "npcgen.h"
#include "records/gangster_record.h"

namespace zep {
namespace {

namespace fs = std::filesystem;

// Pads to two digits (7 gives "07"), so the number sits at a fixed place in an entry and the
// seeded test can cut it out again.
std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

class NpcgenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir_ / "data");
    // 140 names, the first with colour codes, the second too long.
    names_ = {"`4Red `%Ricky", std::string(40, 'L')};
    for (int j = 3; j <= 140; ++j) names_.push_back("Name " + std::to_string(j));
    for (int k = 1; k <= 54; ++k) {
      // Each entry says which pick it is, and is longer than the record keeps.
      weapons_.push_back("W" + Two(k) + std::string(42, 'w'));
      phrases_.push_back("P" + Two(k) + std::string(57, 'p'));
    }
    WriteList("names.txt", names_);
    WriteList("weapons.txt", weapons_);
    WriteList("phrases.txt", phrases_);
  }
  void WriteList(const std::string& file, const std::vector<std::string>& lines) {
    std::ofstream out(dir_ / file, std::ios::binary);
    for (const auto& l : lines) out << l << "\r\n";
  }
  std::string Ghetto() const { return temp_.Read("data/ghetto.dat"); }
  std::vector<GangsterRecord> Records() const {
    std::string bytes = Ghetto();
    std::vector<GangsterRecord> out(bytes.size() / GangsterRecord::kSize);
    std::memcpy(out.data(), bytes.data(), out.size() * GangsterRecord::kSize);
    return out;
  }
  int Run(const NpcDraw& draw) {
    Context ctx{.con = con_, .clock = clock_, .cwd = dir_.string(), .program_dir = dir_.string(),
                .share_dir = share_dir_};
    try {
      return NpcgenWith(ctx, draw);
    } catch (const ProgramExit& e) {
      return e.code;
    }
  }

  TempDir temp_{"npc-test"};
  fs::path dir_ = temp_.Path();
  std::string share_dir_;  // none unless a test sets one
  std::vector<std::string> names_, weapons_, phrases_;
  TestConsole con_;
  VirtualClock clock_;
};

// Scripted dice for gangster j, covering both ends of every range and the
// picks on both sides of the sex split.
NpcDice DiceFor(int j) {
  // The pick decides the sex: 26 is the last male one and 27 the first female one.
  static const int picks[] = {1, 26, 27, 53};
  // Gangster 137 gets level 1 + 136 % 3 = 2, power 1000 + 959 % 300 = 1059, pick 1, gold 49999 -
  // 137 = 49862 and stones 10 + 136 % 24 = 26. Gangster 1 needs its own gold, as the formula never
  // comes down to 30000.
  return NpcDice{1 + (j - 1) % 3, 1000 + (j * 7) % 300, picks[(j - 1) % 4], j == 1 ? 30000 : 49999 - j,
                 10 + (j - 1) % 24};
}

// Every byte of an NPC record, from the table of fixed values, the lists and
// the dice.
std::array<uint8_t, GangsterRecord::kSize> Expected(int j, const std::string& name,
                                                    const std::string& weapon,
                                                    const std::string& phrase, const NpcDice& d) {
  // Starts as zeros, so an offset that is not set below is expected to be zero in the file too.
  std::array<uint8_t, GangsterRecord::kSize> b{};
  auto u8 = [&](size_t off, int v) { b[off] = static_cast<uint8_t>(v); };
  // Low byte first: level 3 gives 1500, stored as DC 05, and -1 becomes FF FF.
  auto i16 = [&](size_t off, int v) {
    u8(off, v & 0xFF);
    u8(off + 1, (v >> 8) & 0xFF);
  };
  auto i32 = [&](size_t off, int64_t v) {
    for (int k = 0; k < 4; ++k) u8(off + k, static_cast<int>((v >> (8 * k)) & 0xFF));
  };
  // A length byte, then the characters: "NPC" at 560 puts 3 there and the letters at 561 to 563.
  // The rest of the field stays zero.
  auto str = [&](size_t off, const std::string& s) {
    u8(off, static_cast<int>(s.size()));
    std::memcpy(&b[off + 1], s.data(), s.size());
  };
  u8(0, 1);
  str(1, name);
  u8(63, 2);
  u8(68, 2);
  i16(69, 200);
  str(72, d.pick <= 26 ? "MALE" : "FEMALE");
  i32(81, 20);
  i32(85, 89);
  str(89, weapon);
  str(120, "`9Protector");
  i32(151, 32);
  std::array<uint8_t, 6> gold{};
  SetReal48(gold.data(), 0, d.gold);
  std::memcpy(&b[155], gold.data(), 6);
  i32(161, d.stones);
  u8(165, d.level);
  u8(166, 1);
  // Counts down through the file, from 137 for the first gangster to 1 for the last.
  i16(172, 138 - j);
  i16(174, 10);
  u8(436, 1);
  u8(444, 1);
  str(446, "`7Vuvav");
  i16(488, -1);
  str(503, phrase);
  str(560, "NPC");
  i16(566, 500 * d.level);
  i16(568, 500 * d.level);
  i32(570, d.power);
  i32(574, d.power);
  u8(620, 5);
  i16(622, 30000);
  u8(624, 1);
  i16(634, 30000);
  i16(637, 50);
  i16(639, 50);
  i16(641, 1);
  u8(1592, 1);
  i16(1677, -1);
  i16(1679, -1);
  u8(1694, 3);
  u8(1695, 3);
  i32(1720, 10000000);
  i32(1724, 50000000);
  i32(1728, 100000000);
  str(1732, "Judge Dread");
  str(1773, "Judge Haldor");
  str(1814, "Judge Lincoln");
  u8(1859, 1);
  u8(1860, 1);
  u8(1861, 1);
  i16(2630, 5);
  u8(2648, 5);
  u8(2649, 2);
  return b;
}

TEST_F(NpcgenTest, ScriptedRunWritesEveryByteAndShowsEachGangster) {
  // An old gangster file with players' gangsters: replaced whole.
  temp_.Write("data/ghetto.dat", std::string(200 * 2656, 'x'));

  std::vector<int> order;  // which value each draw was for
  std::vector<std::string> row4;
  int j = 0, draw_in_gangster = 0;
  bool cursor_hidden = true;
  std::string header;
  uint8_t header_attr = 0;
  // Called five times for each gangster: level, power, pick, gold, stones. The screen is sampled
  // here because this is where the test gets control during the run; at the fifth draw the gold is
  // already known and on row 4.
  auto draw = [&](int32_t lo, int32_t hi) -> int32_t {
    if (draw_in_gangster == 0) {
      ++j;
      if (j == 1) {
        header = con_.RowText(1);
        header_attr = con_.At(3, 1).attr;
      }
      // Once the cursor is seen at the start of any gangster, this stays false to the end.
      cursor_hidden = cursor_hidden && !con_.CursorVisible();
    }
    if (draw_in_gangster == 4) row4.push_back(con_.RowText(4));  // shown up to the gold
    NpcDice d = DiceFor(j);
    const int32_t values[] = {d.level, d.power, d.pick, d.gold, d.stones};
    const std::pair<int32_t, int32_t> ranges[] = {{1, 3}, {1000, 1299}, {1, 53}, {30000, 49999}, {10, 33}};
    // An ASSERT cannot stand here, since it returns without a value and this lambda must return
    // one.
    EXPECT_EQ(std::make_pair(lo, hi), ranges[draw_in_gangster]) << "draw " << draw_in_gangster;
    int32_t v = values[draw_in_gangster];
    draw_in_gangster = (draw_in_gangster + 1) % 5;
    return v;
  };
  ASSERT_EQ(Run(draw), 0);
  EXPECT_EQ(j, 137);

  std::vector<GangsterRecord> recs = Records();
  ASSERT_EQ(recs.size(), 137u);
  for (int g = 1; g <= 137; ++g) {
    const NpcDice d = DiceFor(g);
    // Names are cut to 35, weapons to 30 and phrases to 50 in the record.
    std::string name = names_[static_cast<size_t>(g - 1)].substr(0, 35);
    // One pick chooses both texts, counted from 1: pick 26 takes index 25, so the weapon is "W26"
    // and 27 more letters.
    auto want = Expected(g, name, weapons_[static_cast<size_t>(d.pick - 1)].substr(0, 30),
                         phrases_[static_cast<size_t>(d.pick - 1)].substr(0, 50), d);
    // Going byte by byte lets a failure name the gangster and the offset; the first difference
    // ends the test.
    for (size_t off = 0; off < GangsterRecord::kSize; ++off) {
      ASSERT_EQ(recs[static_cast<size_t>(g - 1)].bytes[off], want[off])
          << "gangster " << g << " offset " << off;
    }
  }
  EXPECT_EQ(recs[1].Name(), std::string(35, 'L'));
  EXPECT_EQ(recs[0].Name(), "`4Red `%Ricky");  // stored with its codes
  EXPECT_EQ(recs[1].Sex(), "MALE");            // pick 26
  EXPECT_EQ(recs[2].Sex(), "FEMALE");          // pick 27

  EXPECT_EQ(header, "  Creating Vavad for the Ghetto");
  EXPECT_EQ(header_attr, 0x1F);
  EXPECT_TRUE(cursor_hidden);
  ASSERT_EQ(row4.size(), 137u);
  // Shown without the codes, at column 2 of row 4, the earlier line cleared.
  EXPECT_EQ(row4[0], " Gangster # [1] Red Ricky with [30,000] gold and");
  EXPECT_EQ(row4[9], " Gangster # [10] Name 10 with [49,989] gold and");

  EXPECT_EQ(con_.Bells(), 2);
  EXPECT_TRUE(con_.CursorVisible());
  const std::string all = con_.AllText();
  EXPECT_NE(all.find(" Gangster # [137] Name 137 with [49,862] gold and [26] stones.\nDone!"),
            std::string::npos);
  EXPECT_NE(all.find("Done, use the \"player editor\" in ZEPCFG.EXE to edit your NPC's.\n"),
            std::string::npos);
  // No pause per gangster (its line keeps the count current); half a
  // second at the end.
  EXPECT_EQ(clock_.TicksWaited(), 9u);
}

TEST_F(NpcgenTest, SeededGeneratorDrawsInRange) {
  Context ctx{.con = con_, .clock = clock_, .cwd = dir_.string(), .program_dir = dir_.string()};
  ASSERT_EQ(NpcgenSeeded(ctx, 1234), 0);
  const std::string first = Ghetto();
  std::set<int> levels;
  for (const GangsterRecord& r : Records()) {
    // Recovers the pick from the stored weapon: "W07..." gives 7. The phrase must carry the same
    // number, which shows that one draw chose both.
    const int pick = std::stoi(r.Weapon().substr(1, 2));
    EXPECT_EQ(r.Phrase().substr(0, 3), "P" + Two(pick));
    EXPECT_TRUE(pick >= 1 && pick <= 53) << pick;
    EXPECT_EQ(r.Sex(), pick <= 26 ? "MALE" : "FEMALE");
    EXPECT_TRUE(r.Level() >= 1 && r.Level() <= 3);
    levels.insert(r.Level());
    EXPECT_TRUE(r.Power() >= 1000 && r.Power() <= 1299) << r.Power();
    EXPECT_TRUE(r.Gold() >= 30000 && r.Gold() <= 49999) << r.Gold();
    // Gold is held as a real number; this checks that it has no fraction.
    EXPECT_EQ(r.Gold(), static_cast<int>(r.Gold()));
    EXPECT_TRUE(r.Stones() >= 10 && r.Stones() <= 33) << r.Stones();
  }
  // With the seed fixed this cannot fail by chance: the 137 gangsters either show all three levels
  // or they do not.
  EXPECT_EQ(levels.size(), 3u);
  // The same seed draws the same gangsters.
  ASSERT_EQ(NpcgenSeeded(ctx, 1234), 0);
  EXPECT_EQ(Ghetto(), first);
}

TEST_F(NpcgenTest, MissingListEndsWithCodeTwoAndWritesNoGangster) {
  for (const char* list : {"names.txt", "weapons.txt", "phrases.txt"}) {
    SCOPED_TRACE(list);
    SetUp();
    fs::remove(dir_ / list);
    // Only the last round has old gangsters, because SetUp does not remove ghetto.dat and they
    // would still be there in a later round.
    const bool keep_old = std::string(list) == "phrases.txt";
    if (keep_old) temp_.Write("data/ghetto.dat", "old gangsters");
    EXPECT_EQ(Run([](int32_t lo, int32_t) { return lo; }), 2);
    EXPECT_EQ(con_.RowText(1), std::string("The [") + list + "] file is missing, check the \\docs");
    EXPECT_FALSE(con_.RowText(2).empty());
    EXPECT_FALSE(con_.RowText(3).empty());
    // Created empty when there was none, else untouched.
    ASSERT_TRUE(fs::exists(dir_ / "data" / "ghetto.dat"));
    EXPECT_EQ(Ghetto(), keep_old ? "old gangsters" : "");
    TearDown();
  }
}

// The lists the package installed serve a board without its own; a board's
// own list comes first. A list in neither place is named with both.
TEST_F(NpcgenTest, ListsComeFromTheGameDirectoryThenFromTheSharedDirectory) {
  temp_.Mkdir("share");
  share_dir_ = temp_.File("share");
  for (const char* list : {"names.txt", "weapons.txt", "phrases.txt"}) fs::rename(dir_ / list, dir_ / "share" / list);
  std::vector<std::string> own_names(137, "Own Name");
  WriteList("names.txt", own_names);
  ASSERT_EQ(Run([](int32_t lo, int32_t) { return lo; }), 0);
  const std::vector<GangsterRecord> recs = Records();
  ASSERT_EQ(recs.size(), 137u);
  EXPECT_EQ(recs[0].Name(), "Own Name");
  EXPECT_EQ(recs[0].Weapon().substr(0, 3), "W01");  // weapons.txt of the shared directory

  fs::remove(dir_ / "share" / "phrases.txt");
  EXPECT_EQ(Run([](int32_t lo, int32_t) { return lo; }), 2);
  EXPECT_EQ(con_.RowText(1), "The [phrases.txt] file is missing, check the \\docs");
  EXPECT_EQ(con_.RowText(2), "directory of the game for a copy. npcgen looks for it as");
  EXPECT_EQ(con_.RowText(3), dir_.string() + "/phrases.txt");
  EXPECT_EQ(con_.RowText(4), share_dir_ + "/phrases.txt");
  EXPECT_EQ(con_.RowText(5), "put a copy in one of them, or ask the game's author for a new copy.");
}

TEST_F(NpcgenTest, ShortListIsRefusedBeforeAnythingIsReplaced) {
  temp_.Write("data/ghetto.dat", "old gangsters");
  // One entry short of the highest pick, so the check is tried right at its limit.
  WriteList("weapons.txt", std::vector<std::string>(weapons_.begin(), weapons_.begin() + 52));
  EXPECT_EQ(Run([](int32_t lo, int32_t) { return lo; }), 1);
  EXPECT_NE(con_.RowText(1).find("[weapons.txt] file holds only 52 of the 53 lines"),
            std::string::npos);
  EXPECT_EQ(Ghetto(), "old gangsters");
}

// The limits are the lengths the record keeps, so no entry in these lists would be cut when
// stored.
TEST(ShippedLists, AreLongEnoughAndWithinTheLimits) {
  struct List {
    const char* file;
    size_t needed, limit;
  } const lists[] = {{"names.txt", 137, 35}, {"weapons.txt", 54, 30}, {"phrases.txt", 54, 50}};
  int coloured = 0;
  for (const auto& l : lists) {
    // Binary mode keeps the CR visible, so that the line ends can be checked.
    std::ifstream in(fs::path(ZEP_NPC_DATA_DIR) / l.file, std::ios::binary);
    ASSERT_TRUE(in) << l.file;
    std::string line;
    size_t n = 0;
    std::set<std::string> seen;
    while (std::getline(in, line)) {
      // getline has taken the LF, so a CR must be left at the end; the test for an empty line
      // comes first because back() needs a character.
      ASSERT_FALSE(line.empty() || line.back() != '\r') << l.file << " line " << n + 1 << ": not CR LF";
      line.pop_back();
      ++n;
      EXPECT_FALSE(line.empty()) << l.file << " line " << n;
      // Colour codes count towards the length because they are stored: "`4Red `%Ricky" takes 13
      // characters, though 9 are shown.
      EXPECT_LE(line.size(), l.limit) << l.file << ": " << line;
      EXPECT_TRUE(seen.insert(line).second) << l.file << " repeats " << line;
      // Counted over all three lists together.
      if (line.find('`') != std::string::npos) ++coloured;
    }
    EXPECT_GE(n, l.needed) << l.file;
  }
  EXPECT_GE(coloured, 3);
}

}  // namespace
}  // namespace zep
