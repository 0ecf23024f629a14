#include "player_record.h"

#include <algorithm>
#include <cstring>

namespace zep {

namespace {

// The score fields that the score reset clears.
constexpr size_t kResetLongs[] = {1321, 1795, 2249, 2591, 2595, 2599, 2603, 2607,
                                  2611, 2615, 2687, 2745, 2780, 2793, 2801, 2805};
constexpr size_t kResetWords[] = {2253, 2691};
constexpr size_t kResetBytes[] = {2620, 2622, 2623, 2624, 2625, 2626, 2627, 2628, 2680,
                                  2681, 2682, 2683, 2684, 2784, 2809, 2814};
constexpr size_t kResetTexts[] = {1653, 2629};  // length bytes only

}  // namespace

PlayerRecord PlayerRecord::FromLegacy(std::span<const uint8_t, kLegacySize> legacy) {
  PlayerRecord r;  // the added bytes start as zero
  std::copy(legacy.begin(), legacy.end(), r.bytes.begin());
  uint8_t* p = r.data();
  // The three added strings are empty with zero character bytes; the
  // remaining added fields are zero except for these.
  for (size_t off : {size_t{3351}, size_t{3352}, size_t{3353}}) SetU8(p, off, 255);
  SetU8(p, 3373, 1);
  return r;
}

void PlayerRecord::ClearOnNow() {
  SetOnNow(0);
  SetI16(data(), kOnNowCompanion, 0);
}

void PlayerRecord::RepairOnNow() {
  uint8_t* p = data();
  ClearOnNow();
  SetI16(p, kRepairWord, kRepairWordValue);
  SetU8(p, kAddedLong3357 + 1, 0);
  SetU8(p, kAddedLong3357 + 2, 0);
  SetI32(p, kRepairLong, 0);
  SetU8(p, kRepairByte, 0);
  std::memset(p + kRepairReal, 0, 6);
  SetI32(p, kRepairCounter, static_cast<int32_t>(static_cast<uint32_t>(GetI32(p, kRepairCounter)) + 1u));
}

void PlayerRecord::ResetScoresOf(std::span<uint8_t, kSize> record) {
  uint8_t* p = record.data();
  for (size_t off : kResetLongs) SetI32(p, off, 0);
  for (size_t off : kResetWords) SetI16(p, off, 0);
  for (size_t off : kResetBytes) SetU8(p, off, 0);
  for (size_t off : kResetTexts) SetU8(p, off, 0);
}

}  // namespace zep
