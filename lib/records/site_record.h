// The league's site list site.dat: records of 376 bytes; a record's index is
// the site number that names users<N>.dat and ghetto<N>.dat.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "fields.h"

namespace zep {

// Keeps one site as the raw bytes of its file record; the accessors read and write fields in place
// at fixed offsets. Ordinary members would not match the layout, since the int16 at odd offset 371
// would normally get padding before it.
struct SiteRecord {
  static constexpr size_t kSize = 376;

  // Each string[N] takes N + 1 bytes, which fixes where the next field starts: 0 + 41 = 41, 41 +
  // 31 = 72, 72 + 256 = 328.
  static constexpr size_t kBbsName = 0;       // string[40]
  static constexpr size_t kLocation = 41;     // string[30]
  static constexpr size_t kNodeNumber = 72;   // string[255]
  static constexpr size_t kHub = 328;         // int16
  static constexpr size_t kSysopName = 330;   // string[40]
  static constexpr size_t kSpare1 = 371;      // int16
  static constexpr size_t kSpare2 = 373;      // int16
  static constexpr size_t kInUse = 375;       // byte

  // Zeroed, so a fresh record carries no stray memory into the file.
  std::array<uint8_t, kSize> bytes{};

  uint8_t* data() { return bytes.data(); }
  const uint8_t* data() const { return bytes.data(); }
  std::span<uint8_t> span() { return bytes; }
  std::span<const uint8_t> span() const { return bytes; }

  // The length passed must equal the N of the field's string[N], in getter and setter alike.
  std::string BbsName() const { return GetString(data(), kBbsName, 40); }
  void SetBbsName(std::string_view v) { SetString(data(), kBbsName, 40, v); }
  std::string Location() const { return GetString(data(), kLocation, 30); }
  void SetLocation(std::string_view v) { SetString(data(), kLocation, 30, v); }
  std::string NodeNumber() const { return GetString(data(), kNodeNumber, 255); }
  void SetNodeNumber(std::string_view v) { SetString(data(), kNodeNumber, 255, v); }
  int16_t Hub() const { return GetI16(data(), kHub); }
  void SetHub(int16_t v) { SetI16(data(), kHub, v); }
  std::string SysopName() const { return GetString(data(), kSysopName, 40); }
  void SetSysopName(std::string_view v) { SetString(data(), kSysopName, 40, v); }
  int16_t Spare1() const { return GetI16(data(), kSpare1); }
  int16_t Spare2() const { return GetI16(data(), kSpare2); }
  uint8_t InUse() const { return GetU8(data(), kInUse); }
  void SetInUse(uint8_t v) { SetU8(data(), kInUse, v); }
};
// Another data member would break this; wrong offsets would not.
static_assert(sizeof(SiteRecord) == SiteRecord::kSize);

}  // namespace zep
