// The player file users.dat (and users<N>.dat): records of 3374 bytes, or
// 3198 in the legacy layout, which is the first 3198 bytes of the current one.
// The block is carried byte for byte; only the fields a tool sets are touched.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "fields.h"

namespace zep {

struct PlayerRecord {
  static constexpr size_t kSize = 3374;
  static constexpr size_t kLegacySize = 3198;

  // Offsets of the fields the tools read or set.
  static constexpr size_t kName = 0;  // string[30]
  static constexpr size_t kActive = 1061;
  static constexpr size_t kPlayerNo = 2013;  // int16, signed
  static constexpr size_t kOnNow = 2619;

  // Game fields that the tools set; the game alone knows what they mean.
  // Cleared together with OnNow (int16), by the editor's repair as well.
  static constexpr size_t kOnNowCompanion = 2815;
  // Set by the stand-alone on-now repair.
  static constexpr size_t kRepairByte = 1325;      // byte, 0
  static constexpr size_t kRepairCounter = 2831;   // int32, +1 per repair
  static constexpr size_t kRepairReal = 2852;      // real48, 0
  static constexpr size_t kRepairLong = 3110;      // int32, 0
  static constexpr size_t kRepairWord = 3118;      // int16, -11
  static constexpr int16_t kRepairWordValue = -11;
  // The int32 at 3357 (added in the current layout): the repair clears its
  // two middle bytes only.
  static constexpr size_t kAddedLong3357 = 3357;
  // The three string[50] that the current layout adds.
  static constexpr size_t kAddedText1 = 3198;
  static constexpr size_t kAddedText2 = 3249;
  static constexpr size_t kAddedText3 = 3300;

  std::array<uint8_t, kSize> bytes{};

  uint8_t* data() { return bytes.data(); }
  const uint8_t* data() const { return bytes.data(); }
  std::span<uint8_t> span() { return bytes; }
  std::span<const uint8_t> span() const { return bytes; }

  std::string Name() const { return GetString(data(), kName, 30); }
  void SetName(std::string_view v) { SetString(data(), kName, 30, v); }
  uint8_t Active() const { return GetU8(data(), kActive); }
  void SetActive(uint8_t v) { SetU8(data(), kActive, v); }
  int16_t PlayerNo() const { return GetI16(data(), kPlayerNo); }
  void SetPlayerNo(int16_t v) { SetI16(data(), kPlayerNo, v); }
  uint8_t OnNow() const { return GetU8(data(), kOnNow); }
  void SetOnNow(uint8_t v) { SetU8(data(), kOnNow, v); }
  int32_t RepairCounter() const { return GetI32(data(), kRepairCounter); }

  // A current record from a legacy one: the 3198 bytes unchanged and the
  // added fields at their initial values.
  static PlayerRecord FromLegacy(std::span<const uint8_t, kLegacySize> legacy);

  // The editor's on-now repair of one record: OnNow and its companion
  // field cleared, nothing else.
  void ClearOnNow();
  // The stand-alone tool's on-now repair of one record: ClearOnNow and the
  // other repair fields set (the counter at 2831 grows by one, wrapping).
  void RepairOnNow();
  // The score reset: the score fields cleared.
  void ResetScores() { ResetScoresOf(bytes); }
  // The same on a record where it lies (a block of records read whole).
  static void ResetScoresOf(std::span<uint8_t, kSize> record);
};
static_assert(sizeof(PlayerRecord) == PlayerRecord::kSize);

}  // namespace zep
