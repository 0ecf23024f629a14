// npcgen: fills the board's gangster file data/ghetto.dat with 137
// computer-controlled gangsters made from the lists names.txt, weapons.txt
// and phrases.txt in the game's main directory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "records/gangster_record.h"

namespace zep {

struct Context;

inline constexpr int kNpcCount = 137;
inline constexpr int kListEntries = 54;  // weapons and phrases read
inline constexpr int kPicks = 53;        // weapons and phrases used

// A uniform random integer in [lo, hi].
using NpcDraw = std::function<int32_t(int32_t lo, int32_t hi)>;

// What is drawn for one gangster.
struct NpcDice {
  int level;    // 1-3
  int32_t power;   // 1000-1299
  int pick;     // 1-53: weapon, phrase and sex
  int32_t gold;    // 30000-49999
  int32_t stones;  // 10-33
};

// The record of gangster j (1-137) from its name, weapon and phrase entries
// and its drawn values; every byte without a value of its own is 0.
GangsterRecord MakeNpcRecord(int j, const std::string& name, const std::string& weapon,
                             const std::string& phrase, const NpcDice& dice);

// The program, drawing from draw (the draws of each gangster in the order
// level, power, pick, gold, stones).
int NpcgenWith(Context& ctx, const NpcDraw& draw);
// The same with a standard generator seeded with seed.
int NpcgenSeeded(Context& ctx, uint32_t seed);
// The program as the sysop runs it: a fresh seed from std::random_device.
int Npcgen(Context& ctx);

}  // namespace zep
