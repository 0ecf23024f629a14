// Records of the game's files for end-to-end fixtures.
#pragma once

#include <cstdint>
#include <string>

#include "records/fields.h"
#include "records/gangster_record.h"

namespace zep::e2e {

// The bytes of one gangster in use, as in data/ghetto<N>.dat: name, sex,
// kills, gold, power, boss flag, races won and NPC tag set, the rest zero.
inline std::string Gangster(const std::string& name, const std::string& sex, int32_t kills, double gold,
                            int32_t power, bool boss, int32_t races, const char* npc = "") {
  GangsterRecord r;
  SetU8(r.data(), GangsterRecord::kInUse, 1);
  SetString(r.data(), GangsterRecord::kName, 60, name);
  SetString(r.data(), GangsterRecord::kSex, 6, sex);
  SetI32(r.data(), GangsterRecord::kKills1, kills);
  SetReal48(r.data(), GangsterRecord::kGold, gold);
  SetI32(r.data(), GangsterRecord::kPower, power);
  SetU8(r.data(), GangsterRecord::kIsBoss, boss ? 1 : 0);
  SetI32(r.data(), GangsterRecord::kRaceWins, races);
  SetString(r.data(), GangsterRecord::kNpcTag, 5, npc);
  return std::string(reinterpret_cast<const char*>(r.data()), GangsterRecord::kSize);
}

}  // namespace zep::e2e
