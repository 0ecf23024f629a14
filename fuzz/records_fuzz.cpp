// The record accessors on any bytes a player, gangster or site file may
// hold. Each field is compared with a reading of the bytes made here from
// the record layouts (literal offsets), and the player-record operations
// must change exactly their own fields.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "fuzz_support.h"
#include "records/fields.h"
#include "records/gangster_record.h"
#include "records/player_record.h"
#include "records/site_record.h"

namespace zep::fuzz {
namespace {

// The record's bytes: the input repeated (a short input still reaches every
// offset), or zeros for an empty one.
template <size_t N>
std::array<uint8_t, N> Fill(const uint8_t* data, size_t size) {
  std::array<uint8_t, N> b{};
  if (size == 0) return b;
  for (size_t i = 0; i < N; i += size) std::memcpy(b.data() + i, data, std::min(size, N - i));
  return b;
}

std::string Str(const uint8_t* b, size_t off, size_t n) {
  size_t len = b[off] <= n ? b[off] : n;
  return std::string(reinterpret_cast<const char*>(b + off + 1), len);
}
int32_t I32(const uint8_t* b, size_t off) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | b[off + i];
  return static_cast<int32_t>(v);
}
int16_t I16(const uint8_t* b, size_t off) { return static_cast<int16_t>(b[off] | (b[off + 1] << 8)); }

// real48: exponent byte biased by 129 (0 is zero), 39 mantissa bits below an
// implicit 1, the top bit of the last byte the sign.
double Real48(const uint8_t* b, size_t off) {
  if (b[off] == 0) return 0.0;
  uint64_t frac = 0;
  for (int i = 5; i >= 1; --i) frac = (frac << 8) | b[off + i];
  bool negative = (frac >> 39) != 0;
  frac &= (uint64_t{1} << 39) - 1;
  double v = std::ldexp(1.0 + std::ldexp(static_cast<double>(frac), -39), b[off] - 129);
  return negative ? -v : v;
}

void CheckReal48(const uint8_t* b, size_t off, double got) {
  double want = Real48(b, off);
  if (got != want) Fail("real48", std::to_string(got), std::to_string(want));
  // A non-zero value written back gives the same six bytes.
  if (b[off] != 0) {
    uint8_t again[6];
    SetReal48(again, 0, got);
    Expect(std::memcmp(again, b + off, 6) == 0, "real48 written back differs");
  }
}

// The bytes after an operation equal want, the record as it was with the
// operation's fields set by hand.
template <size_t N>
void ExpectBytes(const uint8_t* after, const std::array<uint8_t, N>& want, const char* what) {
  if (std::memcmp(after, want.data(), N) == 0) return;
  size_t i = 0;
  while (after[i] == want[i]) ++i;
  Fail(what, "byte " + std::to_string(i) + " = " + std::to_string(after[i]), std::to_string(want[i]));
}

void Zero(std::array<uint8_t, 3374>& w, size_t off, size_t width) { std::memset(w.data() + off, 0, width); }

void Player(const uint8_t* data, size_t size) {
  const auto raw = Fill<3374>(data, size);
  PlayerRecord r;
  r.bytes = raw;
  ExpectEq(r.Name(), Str(raw.data(), 0, 30), "player Name");
  ExpectEq(r.Active(), raw[1061], "player Active");
  ExpectEq(r.PlayerNo(), I16(raw.data(), 2013), "player PlayerNo");
  ExpectEq(r.OnNow(), raw[2619], "player OnNow");
  ExpectEq(r.RepairCounter(), I32(raw.data(), 2831), "player repair counter");
  CheckReal48(raw.data(), 2852, GetReal48(r.data(), 2852));

  // The on-now repair of the stand-alone tool.
  std::array<uint8_t, 3374> want = raw;
  Zero(want, 2619, 1);
  Zero(want, 2815, 2);
  want[3118] = 0xF5;
  want[3119] = 0xFF;
  Zero(want, 3358, 2);
  Zero(want, 3110, 4);
  Zero(want, 1325, 1);
  Zero(want, 2852, 6);
  uint32_t counter = static_cast<uint32_t>(I32(raw.data(), 2831)) + 1;
  for (int i = 0; i < 4; ++i) want[2831 + i] = static_cast<uint8_t>(counter >> (8 * i));
  PlayerRecord fixed = r;
  fixed.RepairOnNow();
  ExpectBytes(fixed.data(), want, "on-now repair");

  // The editor's on-now repair.
  want = raw;
  Zero(want, 2619, 1);
  Zero(want, 2815, 2);
  PlayerRecord cleared = r;
  cleared.ClearOnNow();
  ExpectBytes(cleared.data(), want, "editor on-now repair");

  // The score reset.
  want = raw;
  for (size_t off : {1321, 1795, 2249, 2591, 2595, 2599, 2603, 2607, 2611, 2615, 2687, 2745, 2780,
                     2793, 2801, 2805})
    Zero(want, off, 4);
  for (size_t off : {2253, 2691}) Zero(want, off, 2);
  for (size_t off : {1653, 2629, 2620, 2784, 2809, 2814}) Zero(want, off, 1);
  Zero(want, 2622, 7);
  Zero(want, 2680, 5);
  PlayerRecord reset = r;
  reset.ResetScores();
  ExpectBytes(reset.data(), want, "score reset");

  // A legacy record: its 3198 bytes, then the added fields' initial values.
  PlayerRecord up = PlayerRecord::FromLegacy(std::span<const uint8_t, 3198>(raw.data(), 3198));
  Expect(std::memcmp(up.data(), raw.data(), 3198) == 0, "upgrade keeps the legacy bytes");
  // Behind the length bytes of the three empty texts any value will do.
  std::array<uint8_t, 3374> added = up.bytes;
  std::memset(added.data() + 3199, 0, 50);
  std::memset(added.data() + 3250, 0, 50);
  std::memset(added.data() + 3301, 0, 50);
  want = raw;
  std::memset(want.data() + 3198, 0, 176);
  want[3351] = want[3352] = want[3353] = 255;
  want[3373] = 1;
  ExpectBytes(added.data(), want, "upgrade");
}

void Gangster(const uint8_t* data, size_t size) {
  const auto raw = Fill<2656>(data, size);
  GangsterRecord g;
  g.bytes = raw;
  const uint8_t* b = raw.data();
  Expect(g.InUse() == (b[0] != 0), "gangster InUse");
  ExpectEq(g.Name(), Str(b, 1, 60), "gangster Name");
  ExpectEq(g.Sex(), Str(b, 72, 6), "gangster Sex");
  ExpectEq(g.Kills1(), I32(b, 81), "gangster Kills1");
  ExpectEq(g.Kills2(), I32(b, 85), "gangster Kills2");
  ExpectEq(g.TotalKills(), static_cast<int32_t>(static_cast<uint32_t>(I32(b, 81)) + static_cast<uint32_t>(I32(b, 85))),
           "gangster total kills");
  ExpectEq(g.Weapon(), Str(b, 89, 30), "gangster Weapon");
  ExpectEq(g.Armour(), Str(b, 120, 30), "gangster Armour");
  CheckReal48(b, 155, g.Gold());
  ExpectEq(g.Stones(), I32(b, 161), "gangster Stones");
  ExpectEq(g.Level(), b[165], "gangster Level");
  ExpectEq(g.Label(), Str(b, 446, 40), "gangster Label");
  Expect(g.IsBoss() == (b[502] != 0), "gangster IsBoss");
  ExpectEq(g.Phrase(), Str(b, 503, 50), "gangster Phrase");
  ExpectEq(g.RaceWins(), I32(b, 556), "gangster RaceWins");
  ExpectEq(g.NpcTag(), Str(b, 560, 5), "gangster NpcTag");
  ExpectEq(g.Power(), I32(b, 574), "gangster Power");
  Expect(g.IsCandidate() == (b[0] != 0 && Str(b, 560, 5) != "NPC"), "gangster candidate");
}

void Site(const uint8_t* data, size_t size) {
  const auto raw = Fill<376>(data, size);
  SiteRecord s;
  s.bytes = raw;
  const uint8_t* b = raw.data();
  ExpectEq(s.BbsName(), Str(b, 0, 40), "site BbsName");
  ExpectEq(s.Location(), Str(b, 41, 30), "site Location");
  ExpectEq(s.NodeNumber(), Str(b, 72, 255), "site NodeNumber");
  ExpectEq(s.Hub(), I16(b, 328), "site Hub");
  ExpectEq(s.SysopName(), Str(b, 330, 40), "site SysopName");
  ExpectEq(s.Spare1(), I16(b, 371), "site Spare1");
  ExpectEq(s.Spare2(), I16(b, 373), "site Spare2");
  ExpectEq(s.InUse(), b[375], "site InUse");

  // Setting a text writes its length byte and characters, nothing else.
  std::string text(reinterpret_cast<const char*>(data), size > 60 ? 60 : size);
  SiteRecord t = s;
  t.SetBbsName(text);
  size_t n = text.size() > 40 ? 40 : text.size();
  Expect(t.bytes[0] == n && std::memcmp(t.data() + 1, text.data(), n) == 0, "site SetBbsName");
  Expect(std::memcmp(t.data() + 1 + n, b + 1 + n, 376 - 1 - n) == 0, "SetBbsName touched other bytes");
}

}  // namespace
}  // namespace zep::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zep::fuzz::Player(data, size);
  zep::fuzz::Gangster(data, size);
  zep::fuzz::Site(data, size);
  return 0;
}
