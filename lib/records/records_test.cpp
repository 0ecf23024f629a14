/*
 * Checks the field helpers byte by byte and the record operations built on them. The number
 * formats are compared with byte patterns written out by hand. Most operations on a player record
 * start from a patterned one; Put collects the bytes that may change in a map, and ExpectChanges
 * compares the whole record with it, so a stray write fails like a missing one. The tests share no
 * state and can run in any order.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <vector>

#include "records/fields.h"
#include "records/gangster_record.h"
#include "records/player_record.h"

namespace zep {
namespace {

using Bytes6 = std::array<uint8_t, 6>;

// The 0xAA fill makes a byte that SetReal48 leaves unwritten show in the comparison, above all
// where zeros are expected.
Bytes6 Encode(double v) {
  Bytes6 b;
  b.fill(0xAA);
  SetReal48(b.data(), 0, v);
  return b;
}

struct Real48Case {
  double value;
  Bytes6 bytes;
};

TEST(Real48, KnownBytePatternsBothWays) {
  // For nonzero values the first byte is the exponent plus 129, the last one holds the sign in its
  // top bit, and the leading 1 of the mantissa is not stored. So -2.5 = -1.25 * 2^1 gives 130 =
  // 0x82 and, for the fraction 0.25 with the sign, 0x20 + 0x80 = 0xA0.
  const Real48Case cases[] = {
      {0.0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {1.0, {0x81, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {-1.0, {0x81, 0x00, 0x00, 0x00, 0x00, 0x80}},
      {0.5, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {-2.5, {0x82, 0x00, 0x00, 0x00, 0x00, 0xA0}},
      {30000.0, {0x8F, 0x00, 0x00, 0x00, 0x60, 0x6A}},
      {49999.0, {0x90, 0x00, 0x00, 0x00, 0x4F, 0x43}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Encode(c.value), c.bytes);
    EXPECT_EQ(GetReal48(c.bytes.data(), 0), c.value);
  }
}

TEST(Real48, InexactValuesRoundToNearestMantissa) {
  // 1234567.6 and 0.1 need more than 39 mantissa bits; the nearest is kept.
  EXPECT_EQ(Encode(1234567.6), (Bytes6{0x95, 0xCD, 0xCC, 0x3C, 0xB4, 0x16}));
  // 0.1 is 1.6 * 2^-4, hence the exponent byte 125 = 0x7D. The fraction 0.6 is an endless run of C
  // digits after the 4 or 9; at 39 bits it rounds up, so the lowest byte is CD.
  EXPECT_EQ(Encode(0.1), (Bytes6{0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}));
  for (double v : {1234567.6, -1234567.6, 0.1, 1e30, -3.4e37, 1.5e-30, 123456789012.345}) {
    SCOPED_TRACE(v);
    Bytes6 b = Encode(v);
    // Rounding to nearest errs by at most 2^-40 of the value. This bound is twice that, and plain
    // cutting would pass it too; the exact bytes above are what pins the rounding.
    EXPECT_NEAR(GetReal48(b.data(), 0), v, std::fabs(v) * std::ldexp(1.0, -39));
  }
  // A mantissa that rounds up to 2 carries into the exponent.
  EXPECT_EQ(Encode(2.0 - std::ldexp(1.0, -45)), (Bytes6{0x82, 0, 0, 0, 0, 0}));
}

TEST(Real48, ExponentZeroReadsZeroWhateverTheOtherBytes) {
  Bytes6 b = {0x00, 0x12, 0x34, 0x56, 0x78, 0xFF};
  EXPECT_EQ(GetReal48(b.data(), 0), 0.0);
}

TEST(Real48, OutOfRangeValuesAreStoredSafely) {
  const Bytes6 zero{};
  // Exponent byte 255 stands for 2^126 and the mantissa is all ones, which is just below 2^127.
  // Larger values stop here with their sign kept, while NaN and values too small become plain
  // zero, without a sign bit.
  const Bytes6 largest{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
  const Bytes6 most_negative{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(Encode(-0.0), zero);
  EXPECT_EQ(Encode(1e-300), zero);
  EXPECT_EQ(Encode(-1e-300), zero);
  EXPECT_EQ(Encode(std::numeric_limits<double>::quiet_NaN()), zero);
  EXPECT_EQ(Encode(1e300), largest);
  EXPECT_EQ(Encode(std::numeric_limits<double>::infinity()), largest);
  EXPECT_EQ(Encode(-1e300), most_negative);
  EXPECT_NEAR(GetReal48(largest.data(), 0), 1.7014118346e38, 1e28);
  // The smallest and largest stored values survive a round trip.
  for (double v : {std::ldexp(1.0, -128), std::ldexp(2.0 - std::ldexp(1.0, -39), 126)}) {
    // 2^-128 has exponent byte 1, the lowest one left, because 0 is taken for zero.
    Bytes6 b = Encode(v);
    EXPECT_EQ(GetReal48(b.data(), 0), v);
  }
}

TEST(Fields, IntegersAreLittleEndianAndSigned) {
  uint8_t b[8] = {};
  SetI32(b, 1, -2);
  // The int32 sits at the odd offset 1; the slice has one byte on either side, which must stay
  // zero.
  EXPECT_EQ((std::vector<uint8_t>(b, b + 6)), (std::vector<uint8_t>{0, 0xFE, 0xFF, 0xFF, 0xFF, 0}));
  EXPECT_EQ(GetI32(b, 1), -2);
  SetI16(b, 5, 0x1234);
  EXPECT_EQ(b[5], 0x34);
  EXPECT_EQ(b[6], 0x12);

  // PlayerNo is a signed int16.
  PlayerRecord r;
  const std::pair<std::array<uint8_t, 2>, int16_t> player_nos[] = {
      {{0x01, 0x00}, 1}, {{0xFF, 0x7F}, 32767}, {{0xFF, 0xFF}, -1}, {{0x00, 0x80}, -32768}};
  for (const auto& [raw, value] : player_nos) {
    r.bytes[2013] = raw[0];
    r.bytes[2014] = raw[1];
    EXPECT_EQ(r.PlayerNo(), value);
    EXPECT_EQ(GetU16(r.data(), 2013), static_cast<uint16_t>(value));
  }
}

TEST(Fields, StringLengthAboveItsSizeIsClampedOnlyWhenRead) {
  PlayerRecord r;
  for (size_t i = 0; i < 31; ++i) r.bytes[i] = static_cast<uint8_t>('a' + i % 26);
  r.bytes[0] = 200;
  r.bytes[31] = 'Z';  // the next field's first byte
  // Byte 0 was overwritten by the length, so the text starts with the 'b' at index 1 and stops at
  // the 'e' at index 30, short of the 'Z'.
  EXPECT_EQ(r.Name(), "bcdefghijklmnopqrstuvwxyzabcde");
  EXPECT_EQ(r.bytes[0], 200);

  // Setting cuts at the size and leaves the bytes behind the new length.
  r.SetName("Joe");
  EXPECT_EQ(r.bytes[0], 3);
  EXPECT_EQ(r.Name(), "Joe");
  EXPECT_EQ(r.bytes[4], 'e');
  r.SetName(std::string(40, 'x'));
  EXPECT_EQ(r.Name(), std::string(30, 'x'));
  EXPECT_EQ(r.bytes[31], 'Z');
}

// A record filled with a pattern that holds none of the values the
// operations write (0, 1, 255, F5).
PlayerRecord Patterned() {
  PlayerRecord r;
  // The values run from 0x10 to 0xDF and repeat only after 208 bytes, so neighbouring bytes
  // differ.
  for (size_t i = 0; i < PlayerRecord::kSize; ++i) r.bytes[i] = static_cast<uint8_t>(0x10 + (i * 7) % 0xD0);
  return r;
}

// Every byte of `after` equals `before` except at the offsets in `changed`,
// which hold the given values.
void ExpectChanges(const PlayerRecord& before, const PlayerRecord& after,
                   const std::map<size_t, uint8_t>& changed) {
  for (size_t i = 0; i < PlayerRecord::kSize; ++i) {
    auto it = changed.find(i);
    uint8_t want = it == changed.end() ? before.bytes[i] : it->second;
    EXPECT_EQ(after.bytes[i], want) << "offset " << i;
  }
}

void Put(std::map<size_t, uint8_t>& m, size_t off, size_t width, uint8_t v = 0) {
  for (size_t i = 0; i < width; ++i) m[off + i] = v;
}

TEST(PlayerRecord, ResetScoresClearsExactlyTheScoreFields) {
  std::map<size_t, uint8_t> want;
  for (size_t off : {1321, 1795, 2249, 2591, 2595, 2599, 2603, 2607, 2611, 2615, 2687, 2745, 2780,
                     2793, 2801, 2805})
    Put(want, off, 4);
  for (size_t off : {2253, 2691}) Put(want, off, 2);
  for (size_t off : {2620, 2784, 2809, 2814}) Put(want, off, 1);
  Put(want, 2622, 7);
  Put(want, 2680, 5);
  for (size_t off : {1653, 2629}) Put(want, off, 1);  // length bytes only

  const PlayerRecord before = Patterned();
  PlayerRecord r = before;
  r.ResetScores();
  ExpectChanges(before, r, want);
  EXPECT_EQ(GetString(r.data(), 1653, 70), "");

  PlayerRecord again = r;
  again.ResetScores();
  EXPECT_EQ(again.bytes, r.bytes);
}

TEST(PlayerRecord, RepairOnNowSetsExactlyTheRepairFields) {
  const PlayerRecord before = Patterned();
  // Added as unsigned, as RepairOnNow does it, so that the sum wraps instead of overflowing a
  // signed type.
  const uint32_t counter = static_cast<uint32_t>(GetI32(before.data(), 2831)) + 1;
  std::map<size_t, uint8_t> want;
  Put(want, 2619, 1);
  Put(want, 2815, 2);
  want[3118] = 0xF5;
  want[3119] = 0xFF;
  // The int32 at 3357 loses only its middle bytes: 3357 and 3360 are not in the map and so must be
  // unchanged.
  Put(want, 3358, 2);
  Put(want, 3110, 4);
  Put(want, 1325, 1);
  Put(want, 2852, 6);
  for (size_t i = 0; i < 4; ++i) want[2831 + i] = static_cast<uint8_t>(counter >> (8 * i));

  PlayerRecord r = before;
  r.RepairOnNow();
  ExpectChanges(before, r, want);
  EXPECT_EQ(r.OnNow(), 0);
  EXPECT_EQ(GetI16(r.data(), 3118), -11);
  EXPECT_EQ(GetReal48(r.data(), 2852), 0.0);
}

TEST(PlayerRecord, RepairCounterWrapsWithoutOverflow) {
  const std::pair<int32_t, int32_t> cases[] = {
      {0, 1}, {-1, 0}, {255, 256}, {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}};
  for (const auto& [from, to] : cases) {
    PlayerRecord r;
    SetI32(r.data(), 2831, from);
    r.RepairOnNow();
    EXPECT_EQ(r.RepairCounter(), to) << from;
  }
}

TEST(PlayerRecord, ClearOnNowTouchesOnlyOnNowAndItsCompanion) {
  const PlayerRecord before = Patterned();
  PlayerRecord r = before;
  r.ClearOnNow();
  std::map<size_t, uint8_t> want;
  Put(want, 2619, 1);
  Put(want, 2815, 2);
  ExpectChanges(before, r, want);
}

TEST(PlayerRecord, FromLegacyKeepsTheLegacyBytesAndInitialisesTheRest) {
  std::array<uint8_t, PlayerRecord::kLegacySize> legacy;
  for (size_t i = 0; i < legacy.size(); ++i) legacy[i] = static_cast<uint8_t>(0x10 + (i * 7) % 0xD0);
  PlayerRecord r = PlayerRecord::FromLegacy(legacy);

  EXPECT_TRUE(std::equal(legacy.begin(), legacy.end(), r.bytes.begin()));
  std::array<uint8_t, PlayerRecord::kSize - PlayerRecord::kLegacySize> tail{};
  // Indices count from the first added byte. The zeros of this array also cover the characters of
  // the three texts, so more than their length bytes is checked.
  tail[3351 - 3198] = tail[3352 - 3198] = tail[3353 - 3198] = 255;
  tail[3373 - 3198] = 1;
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), r.bytes.begin() + PlayerRecord::kLegacySize));
  for (size_t off : {3198, 3249, 3300}) EXPECT_EQ(GetString(r.data(), off, 50), "");
}

TEST(GangsterRecord, CandidatesAreInUseRecordsNotTaggedExactlyNpc) {
  // An InUse of 2 counts as in use. The tag must equal "NPC" exactly: small letters or a trailing
  // blank leave the record a candidate.
  const std::tuple<uint8_t, const char*, bool> cases[] = {
      {1, "", true}, {1, "NPC", false}, {0, "", false}, {2, "", true},
      {1, "npc", true}, {1, "NPC ", true}, {0, "npc", false},
  };
  for (const auto& [in_use, tag, candidate] : cases) {
    GangsterRecord g;
    g.bytes[GangsterRecord::kInUse] = in_use;
    SetString(g.data(), GangsterRecord::kNpcTag, 5, tag);
    EXPECT_EQ(g.IsCandidate(), candidate) << int(in_use) << " '" << tag << "'";
  }
}

TEST(GangsterRecord, TotalKillsWraps) {
  GangsterRecord g;
  SetI32(g.data(), GangsterRecord::kKills1, std::numeric_limits<int32_t>::max());
  SetI32(g.data(), GangsterRecord::kKills2, 2);
  // The first step past the maximum lands on the minimum, the second on the minimum + 1.
  EXPECT_EQ(g.TotalKills(), std::numeric_limits<int32_t>::min() + 1);
}

}  // namespace
}  // namespace zep
