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

  // A current record from a legacy one: the 3198 bytes unchanged and the
  // added fields at their initial values.
  static PlayerRecord FromLegacy(std::span<const uint8_t, kLegacySize> legacy);

  // The on-now repair of one record (OnNow and the fields cleared with it).
  void RepairOnNow();
  // The score reset: the score fields cleared.
  void ResetScores();
};
static_assert(sizeof(PlayerRecord) == PlayerRecord::kSize);

}  // namespace zep
