// The record of a new computer-controlled gangster.
#include "npcgen.h"

namespace zep {
namespace {

struct ByteValue {
  size_t off;
  uint8_t v;
};
struct Int16Value {
  size_t off;
  int16_t v;
};
struct Int32Value {
  size_t off;
  int32_t v;
};

// The game's starting values of a new NPC; every byte not named here is 0.
constexpr ByteValue kBytes[] = {{63, 2},   {68, 2},   {166, 1},  {436, 1},  {444, 1},
                                {620, 5},  {624, 1},  {1592, 1}, {1694, 3}, {1695, 3},
                                {1859, 1}, {1860, 1}, {1861, 1}, {2648, 5}, {2649, 2}};
constexpr Int16Value kInt16s[] = {{69, 200},   {174, 10},   {488, -1},   {622, 30000},
                                  {634, 30000}, {637, 50},  {639, 50},   {641, 1},
                                  {1677, -1},  {1679, -1},  {2630, 5}};
constexpr Int32Value kInt32s[] = {{151, 32},
                                  {1720, 10000000},
                                  {1724, 50000000},
                                  {1728, 100000000}};
constexpr const char* kJudges[] = {"Judge Dread", "Judge Haldor", "Judge Lincoln"};

constexpr size_t kJudgeNames = 1732;   // three string[40]
constexpr size_t kCountdown = 172;     // int16, one lower in each new record
constexpr size_t kLevelPoints1 = 566;  // int16, 500 per level
constexpr size_t kLevelPoints2 = 568;  // int16, 500 per level
constexpr size_t kPowerCopy = 570;     // int32, the power again

}  // namespace

GangsterRecord MakeNpcRecord(int j, const std::string& name, const std::string& weapon,
                             const std::string& phrase, const NpcDice& dice) {
  GangsterRecord r;  // all zero bytes
  uint8_t* p = r.data();
  for (const auto& b : kBytes) SetU8(p, b.off, b.v);
  for (const auto& w : kInt16s) SetI16(p, w.off, w.v);
  for (const auto& d : kInt32s) SetI32(p, d.off, d.v);
  for (size_t k = 0; k < 3; ++k) SetString(p, kJudgeNames + 41 * k, 40, kJudges[k]);

  SetU8(p, GangsterRecord::kInUse, 1);
  SetString(p, GangsterRecord::kName, 60, name);
  SetString(p, GangsterRecord::kSex, 6, dice.pick <= 26 ? "MALE" : "FEMALE");
  SetI32(p, GangsterRecord::kKills1, 20);
  SetI32(p, GangsterRecord::kKills2, 89);
  SetString(p, GangsterRecord::kWeapon, 30, weapon);
  SetString(p, GangsterRecord::kArmour, 30, "`9Protector");
  SetReal48(p, GangsterRecord::kGold, dice.gold);
  SetI32(p, GangsterRecord::kStones, dice.stones);
  SetU8(p, GangsterRecord::kLevel, static_cast<uint8_t>(dice.level));
  SetString(p, GangsterRecord::kLabel, 40, "`7Vuvav");
  SetString(p, GangsterRecord::kPhrase, 50, phrase);
  SetString(p, GangsterRecord::kNpcTag, 5, "NPC");
  SetI16(p, kLevelPoints1, static_cast<int16_t>(500 * dice.level));
  SetI16(p, kLevelPoints2, static_cast<int16_t>(500 * dice.level));
  SetI32(p, kPowerCopy, dice.power);
  SetI32(p, GangsterRecord::kPower, dice.power);
  // Counts down from 137 in the first record to 1 in the last.
  SetI16(p, kCountdown, static_cast<int16_t>(kNpcCount + 1 - j));
  return r;
}

}  // namespace zep
