// The player, gangster and site records at the offsets the game's files
// have. Each table row places a value by hand, byte by byte, at its offset
// in an otherwise uniform record and reads it through the accessor; a row
// with a text's length byte above its size pins the field's width. The
// offsets, widths and bytes are written out here as numbers: an accessor
// that reads one byte to the side, or one byte too many, fails its row.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "records/gangster_record.h"
#include "records/player_record.h"
#include "records/site_record.h"

namespace zep {
namespace {

// One table row: CheckRows writes bytes at offset, calls read and compares the result with value.
// An expected value kept as text lets one table hold texts, numbers, flags and reals.
template <class R>
struct Row {
  const char* field;
  size_t offset;
  size_t width;
  std::vector<uint8_t> bytes;  // exactly width bytes, put at offset
  std::function<std::string(const R&)> read;
  std::string value;  // what the accessor gives, as text
};

// Widening to int64_t keeps the sign and value of the accessor's type: int16 bytes FF FF give
// "-1", the byte C8 gives "200".
std::string Num(int64_t v) { return std::to_string(v); }
std::string Real(double v) { return std::to_string(v); }

// A string[n] row: length byte 255 (above n, as in a damaged file) and n
// characters 'a', 'b', ...: the accessor gives exactly the n characters.
std::vector<uint8_t> OverlongText(size_t n) {
  // At n = 255 the byte is no longer too large but the true length, so that row checks the longest
  // text a length byte can express.
  std::vector<uint8_t> b{255};
  for (size_t i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>('a' + i % 26));
  return b;
}
// Must run through the same letters as OverlongText, whose rows expect this text. A reader that
// starts one byte late begins with 'b' and fails.
std::string Letters(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}
// A string[n] row with a short text: length byte, the text, and the rest of
// the field filled with 'x', which must not show.
std::vector<uint8_t> Text(const std::string& t, size_t n) {
  // These n + 1 bytes make up the row's width. The text may have at most n characters, as the copy
  // below does not check for room.
  std::vector<uint8_t> b(n + 1, 'x');
  b[0] = static_cast<uint8_t>(t.size());
  for (size_t i = 0; i < t.size(); ++i) b[1 + i] = static_cast<uint8_t>(t[i]);
  return b;
}

// The size comes in as a number from the test, so that a change of the record's own constant is
// noticed. A failed ASSERT leaves this function only; the calling test goes on.
template <class R>
void CheckRows(size_t size, const std::vector<Row<R>>& rows) {
  ASSERT_EQ(R::kSize, size);
  ASSERT_EQ(sizeof(R), size);
  for (const Row<R>& row : rows) {
    // These two guard the copy below, which takes width bytes from the row and writes them from
    // offset on: a wrong table entry ends the check instead of running past either array.
    ASSERT_EQ(row.bytes.size(), row.width) << row.field;
    ASSERT_LE(row.offset + row.width, size) << row.field;
    // Around the field: zero bytes, then 0xFF bytes, so that a reader beside
    // the field sees something else than the value either way.
    for (uint8_t background : {uint8_t{0x00}, uint8_t{0xFF}}) {
      R r;
      r.bytes.fill(background);
      for (size_t i = 0; i < row.width; ++i) r.bytes[row.offset + i] = row.bytes[i];
      // One background alone would not do. For a one-byte field holding 00, a reader one byte off
      // also finds 00 among zeros and passes, but finds FF on the second round and fails.
      EXPECT_EQ(row.read(r), row.value)
          << row.field << " at " << row.offset << ", background " << int(background);
    }
  }
}

TEST(PlayerRecordLayout, FieldsAtTheirOffsets) {
  using R = PlayerRecord;
  // Numbers have their low byte first: 39 30 is 0x3039 = 12345, F6 FF is 0xFFF6 = -10. Active and
  // OnNow are plain bytes, so 2 and 200 must come back unchanged, not as a flag.
  const std::vector<Row<R>> rows = {
      {"Name", 0, 31, OverlongText(30), [](const R& r) { return r.Name(); }, Letters(30)},
      {"Name", 0, 31, Text("Joe", 30), [](const R& r) { return r.Name(); }, "Joe"},
      {"Active", 1061, 1, {0x01}, [](const R& r) { return Num(r.Active()); }, "1"},
      {"Active", 1061, 1, {0x00}, [](const R& r) { return Num(r.Active()); }, "0"},
      {"Active", 1061, 1, {0x02}, [](const R& r) { return Num(r.Active()); }, "2"},
      {"PlayerNo", 2013, 2, {0x39, 0x30}, [](const R& r) { return Num(r.PlayerNo()); }, "12345"},
      {"PlayerNo", 2013, 2, {0xF6, 0xFF}, [](const R& r) { return Num(r.PlayerNo()); }, "-10"},
      {"OnNow", 2619, 1, {0x01}, [](const R& r) { return Num(r.OnNow()); }, "1"},
      {"OnNow", 2619, 1, {0x00}, [](const R& r) { return Num(r.OnNow()); }, "0"},
      {"OnNow", 2619, 1, {0xC8}, [](const R& r) { return Num(r.OnNow()); }, "200"},
      {"repair counter", 2831, 4, {0x78, 0x56, 0x34, 0x12},
       [](const R& r) { return Num(r.RepairCounter()); }, "305419896"},
  };
  CheckRows<R>(3374, rows);
  EXPECT_EQ(PlayerRecord::kLegacySize, 3198u);
}

TEST(PlayerRecordLayout, SettersWriteOnlyTheirBytes) {
  struct Set {
    const char* field;
    std::function<void(PlayerRecord&)> set;
    size_t offset;
    std::vector<uint8_t> bytes;
  };
  const Set sets[] = {
      {"Name", [](PlayerRecord& r) { r.SetName("Ann"); }, 0, {3, 'A', 'n', 'n'}},
      {"Active", [](PlayerRecord& r) { r.SetActive(1); }, 1061, {1}},
      {"PlayerNo", [](PlayerRecord& r) { r.SetPlayerNo(-2); }, 2013, {0xFE, 0xFF}},
      {"OnNow", [](PlayerRecord& r) { r.SetOnNow(0); }, 2619, {0}},
  };
  for (const Set& s : sets) {
    PlayerRecord before;
    // 0xA5 is not among the expected bytes above, so a setter that writes nothing fails as well as
    // one that writes too much.
    before.bytes.fill(0xA5);
    PlayerRecord r = before;
    s.set(r);
    for (size_t i = 0; i < 3374; ++i) {
      bool in = i >= s.offset && i < s.offset + s.bytes.size();
      ASSERT_EQ(r.bytes[i], in ? s.bytes[i - s.offset] : 0xA5) << s.field << ", byte " << i;
    }
  }
}

TEST(PlayerRecordLayout, LegacyRecordGetsTheAddedFieldsAfterItsBytes) {
  std::array<uint8_t, 3198> legacy;
  legacy.fill(0x5C);
  // A single byte that differs from the fill: in a uniform block, a copy moved by a few bytes
  // could go unnoticed.
  legacy[1061] = 1;
  PlayerRecord r = PlayerRecord::FromLegacy(legacy);
  for (size_t i = 0; i < 3198; ++i) ASSERT_EQ(r.bytes[i], legacy[i]) << i;
  // Offset: value (the characters behind the three empty texts are free).
  const std::vector<std::pair<size_t, uint8_t>> added = {
      {3198, 0}, {3249, 0}, {3300, 0}, {3351, 255}, {3352, 255}, {3353, 255}, {3354, 0},
      {3355, 0}, {3356, 0}, {3357, 0}, {3358, 0}, {3359, 0}, {3360, 0}, {3361, 0},
      {3362, 0}, {3363, 0}, {3364, 0}, {3365, 0}, {3366, 0}, {3367, 0}, {3368, 0},
      {3369, 0}, {3370, 0}, {3371, 0}, {3372, 0}, {3373, 1}};
  // The texts take 51 bytes each, from 3198, 3249 and 3300, and only their length bytes are looked
  // at. From 3351 to 3373, the end of the record, each byte is in the list.
  for (const auto& [off, v] : added) EXPECT_EQ(r.bytes[off], v) << off;
}

TEST(GangsterRecordLayout, FieldsAtTheirOffsets) {
  using R = GangsterRecord;
  // The flag rows capture this by reference, so it has to live until CheckRows has run.
  auto b = [](bool v) { return std::string(v ? "true" : "false"); };
  // Kills1 has four different bytes, so a wrong order shows: 0x075BCD15 = 123456789. Power is
  // 0x80000513, with the top bit set, and must come out negative. The second Gold row has exponent
  // byte 0, which means zero whatever the other five bytes hold.
  const std::vector<Row<R>> rows = {
      {"InUse", 0, 1, {0x01}, [&](const R& r) { return b(r.InUse()); }, "true"},
      {"InUse", 0, 1, {0x00}, [&](const R& r) { return b(r.InUse()); }, "false"},
      {"Name", 1, 61, OverlongText(60), [](const R& r) { return r.Name(); }, Letters(60)},
      {"Name", 1, 61, Text("Big Al", 60), [](const R& r) { return r.Name(); }, "Big Al"},
      {"Sex", 72, 7, OverlongText(6), [](const R& r) { return r.Sex(); }, Letters(6)},
      {"Sex", 72, 7, Text("FEMALE", 6), [](const R& r) { return r.Sex(); }, "FEMALE"},
      {"Kills1", 81, 4, {0x15, 0xCD, 0x5B, 0x07}, [](const R& r) { return Num(r.Kills1()); }, "123456789"},
      {"Kills2", 85, 4, {0xFE, 0xFF, 0xFF, 0xFF}, [](const R& r) { return Num(r.Kills2()); }, "-2"},
      {"Weapon", 89, 31, OverlongText(30), [](const R& r) { return r.Weapon(); }, Letters(30)},
      {"Armour", 120, 31, OverlongText(30), [](const R& r) { return r.Armour(); }, Letters(30)},
      // 30000 in real48: exponent 0x8F, mantissa 0x6A60000000.
      {"Gold", 155, 6, {0x8F, 0x00, 0x00, 0x00, 0x60, 0x6A},
       [](const R& r) { return Real(r.Gold()); }, "30000.000000"},
      {"Gold", 155, 6, {0x00, 0x12, 0x34, 0x56, 0x78, 0x9A},
       [](const R& r) { return Real(r.Gold()); }, "0.000000"},
      {"Stones", 161, 4, {0x21, 0x00, 0x00, 0x00}, [](const R& r) { return Num(r.Stones()); }, "33"},
      {"Level", 165, 1, {0x03}, [](const R& r) { return Num(r.Level()); }, "3"},
      {"Label", 446, 41, OverlongText(40), [](const R& r) { return r.Label(); }, Letters(40)},
      {"IsBoss", 502, 1, {0x01}, [&](const R& r) { return b(r.IsBoss()); }, "true"},
      {"IsBoss", 502, 1, {0x00}, [&](const R& r) { return b(r.IsBoss()); }, "false"},
      {"Phrase", 503, 51, OverlongText(50), [](const R& r) { return r.Phrase(); }, Letters(50)},
      {"RaceWins", 556, 4, {0x87, 0xD6, 0x12, 0x00}, [](const R& r) { return Num(r.RaceWins()); }, "1234567"},
      {"NpcTag", 560, 6, OverlongText(5), [](const R& r) { return r.NpcTag(); }, Letters(5)},
      {"NpcTag", 560, 6, Text("NPC", 5), [](const R& r) { return r.NpcTag(); }, "NPC"},
      {"Power", 574, 4, {0x13, 0x05, 0x00, 0x80}, [](const R& r) { return Num(r.Power()); }, "-2147482349"},
  };
  CheckRows<R>(2656, rows);
}

TEST(GangsterRecordLayout, CandidatesAndTotalKillsFromTheRawBytes) {
  // The bytes are set by plain index, not through the record's constants, so that a moved constant
  // cannot shift the test with it.
  GangsterRecord g;
  g.bytes[0] = 1;                                                   // InUse
  g.bytes[560] = 3, g.bytes[561] = 'N', g.bytes[562] = 'P', g.bytes[563] = 'C';  // NpcTag "NPC"
  g.bytes[81] = 0xFE, g.bytes[82] = g.bytes[83] = g.bytes[84] = 0xFF;  // Kills1 -2
  g.bytes[85] = 5;                                                  // Kills2 5
  // In use, but tagged "NPC": not a candidate. The total is -2 + 5 = 3, so Kills1 has to be read
  // as signed.
  EXPECT_FALSE(g.IsCandidate());
  EXPECT_EQ(g.TotalKills(), 3);
  // The tag is compared with its case: one small letter makes it a different tag and the record a
  // candidate.
  g.bytes[563] = 'c';  // "NPc"
  EXPECT_TRUE(g.IsCandidate());
  g.bytes[0] = 0;
  EXPECT_FALSE(g.IsCandidate());
}

TEST(SiteRecordLayout, FieldsAtTheirOffsets) {
  using R = SiteRecord;
  // The trailing blank in "66:100/0 " must survive, since the accessor gives the text untrimmed.
  // Spare1 34 12 is 0x1234 = 4660, and Spare2 00 80 is the lowest int16.
  const std::vector<Row<R>> rows = {
      {"BbsName", 0, 41, OverlongText(40), [](const R& r) { return r.BbsName(); }, Letters(40)},
      {"BbsName", 0, 41, Text("Vexhollow", 40), [](const R& r) { return r.BbsName(); }, "Vexhollow"},
      {"Location", 41, 31, OverlongText(30), [](const R& r) { return r.Location(); }, Letters(30)},
      {"NodeNumber", 72, 256, OverlongText(255), [](const R& r) { return r.NodeNumber(); }, Letters(255)},
      {"NodeNumber", 72, 256, Text("66:100/0 ", 255), [](const R& r) { return r.NodeNumber(); }, "66:100/0 "},
      {"Hub", 328, 2, {0x01, 0x00}, [](const R& r) { return Num(r.Hub()); }, "1"},
      {"Hub", 328, 2, {0xFF, 0xFF}, [](const R& r) { return Num(r.Hub()); }, "-1"},
      {"SysopName", 330, 41, OverlongText(40), [](const R& r) { return r.SysopName(); }, Letters(40)},
      {"Spare1", 371, 2, {0x34, 0x12}, [](const R& r) { return Num(r.Spare1()); }, "4660"},
      {"Spare2", 373, 2, {0x00, 0x80}, [](const R& r) { return Num(r.Spare2()); }, "-32768"},
      {"InUse", 375, 1, {0x01}, [](const R& r) { return Num(r.InUse()); }, "1"},
      {"InUse", 375, 1, {0x00}, [](const R& r) { return Num(r.InUse()); }, "0"},
  };
  // The fields follow each other without a gap, from BbsName at 0 to InUse at 375, so their widths
  // add up to the record's 376 bytes.
  CheckRows<R>(376, rows);
}

TEST(SiteRecordLayout, SettersWriteOnlyTheirBytes) {
  struct Set {
    const char* field;
    std::function<void(SiteRecord&)> set;
    size_t offset;
    std::vector<uint8_t> bytes;
  };
  const Set sets[] = {
      {"BbsName", [](SiteRecord& r) { r.SetBbsName("Nowhere BBS"); }, 0,
       {11, 'N', 'o', 'w', 'h', 'e', 'r', 'e', ' ', 'B', 'B', 'S'}},
      {"Location", [](SiteRecord& r) { r.SetLocation("Anytown USA"); }, 41,
       {11, 'A', 'n', 'y', 't', 'o', 'w', 'n', ' ', 'U', 'S', 'A'}},
      {"NodeNumber", [](SiteRecord& r) { r.SetNodeNumber("66:100/1"); }, 72,
       {8, '6', '6', ':', '1', '0', '0', '/', '1'}},
      {"Hub", [](SiteRecord& r) { r.SetHub(1); }, 328, {1, 0}},
      {"SysopName", [](SiteRecord& r) { r.SetSysopName("John Doe"); }, 330,
       {8, 'J', 'o', 'h', 'n', ' ', 'D', 'o', 'e'}},
      {"InUse", [](SiteRecord& r) { r.SetInUse(1); }, 375, {1}},
  };
  for (const Set& s : sets) {
    SiteRecord before;
    before.bytes.fill(0xA5);
    SiteRecord r = before;
    s.set(r);
    // The whole record is compared, so the tail of a short text counts as well: "Anytown USA"
    // writes 41 to 52, and 53 to 71 must still hold 0xA5.
    for (size_t i = 0; i < 376; ++i) {
      bool in = i >= s.offset && i < s.offset + s.bytes.size();
      ASSERT_EQ(r.bytes[i], in ? s.bytes[i - s.offset] : 0xA5) << s.field << ", byte " << i;
    }
  }
}

}  // namespace
}  // namespace zep
