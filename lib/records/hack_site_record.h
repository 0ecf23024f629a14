// The hacker sites hack.dat: records of 137 bytes, one site players can hack
// for a prize. The game fills in who hacked it last, and when.
#pragma once

#include <string>
#include <string_view>

#include "record_bytes.h"

namespace zep {

struct HackSiteRecord : RecordBytes<137> {
  static constexpr size_t kTarget = 0;        // string[50]
  static constexpr size_t kPrize = 51;        // int32
  static constexpr size_t kPrizeKind = 55;    // int16: 1 points, 2 filez
  static constexpr size_t kPhone = 57;        // string[15]
  static constexpr size_t kLastHackedBy = 73; // string[30], may hold colour codes
  static constexpr size_t kHackDate = 104;    // string[15]
  static constexpr size_t kHackTime = 120;    // string[15]
  static constexpr size_t kInUse = 136;       // byte

  static constexpr int16_t kPoints = 1;
  static constexpr int16_t kFilez = 2;

  std::string Target() const { return GetString(data(), kTarget, 50); }
  void SetTarget(std::string_view v) { SetString(data(), kTarget, 50, v); }
  int32_t Prize() const { return GetI32(data(), kPrize); }
  void SetPrize(int32_t v) { SetI32(data(), kPrize, v); }
  int16_t PrizeKind() const { return GetI16(data(), kPrizeKind); }
  void SetPrizeKind(int16_t v) { SetI16(data(), kPrizeKind, v); }
  std::string Phone() const { return GetString(data(), kPhone, 15); }
  void SetPhone(std::string_view v) { SetString(data(), kPhone, 15, v); }
  std::string LastHackedBy() const { return GetString(data(), kLastHackedBy, 30); }
  void SetLastHackedBy(std::string_view v) { SetString(data(), kLastHackedBy, 30, v); }
  std::string HackDate() const { return GetString(data(), kHackDate, 15); }
  void SetHackDate(std::string_view v) { SetString(data(), kHackDate, 15, v); }
  std::string HackTime() const { return GetString(data(), kHackTime, 15); }
  void SetHackTime(std::string_view v) { SetString(data(), kHackTime, 15, v); }
  uint8_t InUse() const { return GetU8(data(), kInUse); }
  void SetInUse(uint8_t v) { SetU8(data(), kInUse, v); }
};
static_assert(sizeof(HackSiteRecord) == HackSiteRecord::kSize);
static_assert(HackSiteRecord::kSize == 137);

}  // namespace zep
