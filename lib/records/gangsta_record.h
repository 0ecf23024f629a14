// The gangstas in the joint badboyz.dat: records of 201 bytes, one
// computer-controlled gangsta each. The game fills in who busted them last.
#pragma once

#include <string>
#include <string_view>

#include "record_bytes.h"

namespace zep {

// A typed view of 201 raw bytes: the accessors read and write the block in place, so there is no
// separate state to keep in step. The offsets leave no gap, a string[30] taking 31 bytes with its
// length byte (RealName 0-30, Alias from 31), so widening one field would run into the next.
struct GangstaRecord : RecordBytes<201> {
  static constexpr size_t kRealName = 0;       // string[30]
  static constexpr size_t kAlias = 31;         // string[30]
  static constexpr size_t kArrests = 62;       // int32
  static constexpr size_t kHacks = 66;         // int32
  static constexpr size_t kBounty = 70;        // int32
  // Colour codes count towards the 30 characters, and a cut can fall inside one.
  static constexpr size_t kTag = 74;           // string[30], may hold colour codes
  static constexpr size_t kInUse = 105;        // byte
  static constexpr size_t kGangLeader = 106;   // byte
  static constexpr size_t kGangName = 107;     // string[30]
  static constexpr size_t kInGang = 138;       // byte
  static constexpr size_t kLastBustedBy = 139; // string[30], may hold colour codes
  static constexpr size_t kBustDate = 170;     // string[30]

  std::string RealName() const { return GetString(data(), kRealName, 30); }
  // Longer text is cut without notice; after a shorter one the old characters stay in the block
  // behind the new length.
  void SetRealName(std::string_view v) { SetString(data(), kRealName, 30, v); }
  std::string Alias() const { return GetString(data(), kAlias, 30); }
  void SetAlias(std::string_view v) { SetString(data(), kAlias, 30, v); }
  int32_t Arrests() const { return GetI32(data(), kArrests); }
  void SetArrests(int32_t v) { SetI32(data(), kArrests, v); }
  int32_t Hacks() const { return GetI32(data(), kHacks); }
  void SetHacks(int32_t v) { SetI32(data(), kHacks, v); }
  int32_t Bounty() const { return GetI32(data(), kBounty); }
  void SetBounty(int32_t v) { SetI32(data(), kBounty, v); }
  std::string Tag() const { return GetString(data(), kTag, 30); }
  void SetTag(std::string_view v) { SetString(data(), kTag, 30, v); }
  // The flags come back as the raw byte, not as a bool, so a value other than 0 or 1 survives a
  // read and a write.
  uint8_t InUse() const { return GetU8(data(), kInUse); }
  void SetInUse(uint8_t v) { SetU8(data(), kInUse, v); }
  uint8_t GangLeader() const { return GetU8(data(), kGangLeader); }
  void SetGangLeader(uint8_t v) { SetU8(data(), kGangLeader, v); }
  std::string GangName() const { return GetString(data(), kGangName, 30); }
  void SetGangName(std::string_view v) { SetString(data(), kGangName, 30, v); }
  uint8_t InGang() const { return GetU8(data(), kInGang); }
  void SetInGang(uint8_t v) { SetU8(data(), kInGang, v); }
  std::string LastBustedBy() const { return GetString(data(), kLastBustedBy, 30); }
  void SetLastBustedBy(std::string_view v) { SetString(data(), kLastBustedBy, 30, v); }
  std::string BustDate() const { return GetString(data(), kBustDate, 30); }
  void SetBustDate(std::string_view v) { SetString(data(), kBustDate, 30, v); }
};
// Holds only while the struct adds no data member of its own; one more would break the match
// between object and file record.
static_assert(sizeof(GangstaRecord) == GangstaRecord::kSize);
static_assert(GangstaRecord::kSize == 201);

}  // namespace zep
