// The gangster file ghetto.dat (and ghetto<N>.dat): records of 2656 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fields.h"

namespace zep {

// A typed view of one record's raw bytes. The named fields cover only part of it: bytes 62-71
// between Name and Sex, for example, or those from 578 on have no accessor. Setters touch just
// their own field, so a record that is loaded, edited and written back carries the rest unchanged.
struct GangsterRecord {
  static constexpr size_t kSize = 2656;

  static constexpr size_t kInUse = 0;      // boolean
  static constexpr size_t kName = 1;       // string[60]
  static constexpr size_t kSex = 72;       // string[6]
  static constexpr size_t kKills1 = 81;    // int32
  static constexpr size_t kKills2 = 85;    // int32
  static constexpr size_t kWeapon = 89;    // string[30]
  static constexpr size_t kArmour = 120;   // string[30]
  // Six bytes, 155-160, so Stones follows directly at 161.
  static constexpr size_t kGold = 155;     // real48
  static constexpr size_t kStones = 161;   // int32
  static constexpr size_t kLevel = 165;    // byte
  static constexpr size_t kLabel = 446;    // string[40]
  static constexpr size_t kIsBoss = 502;   // boolean
  static constexpr size_t kPhrase = 503;   // string[50]
  static constexpr size_t kRaceWins = 556; // int32
  static constexpr size_t kNpcTag = 560;   // string[5]
  static constexpr size_t kPower = 574;    // int32
  // Game fields that npcgen derives: 500 x Level in the two int16 fields,
  // the same value as Power in the int32.
  static constexpr size_t kLevelPoints1 = 566;  // int16
  // 500 x Level fits an int16 up to level 65 (32500); level 66 would give 33000, above 32767.
  static constexpr size_t kLevelPoints2 = 568;  // int16
  static constexpr size_t kPowerCopy = 570;     // int32

  // Maximum lengths of the texts.
  static constexpr size_t kNameMax = 60, kSexMax = 6, kWeaponMax = 30, kArmourMax = 30, kLabelMax = 40,
                          kPhraseMax = 50;

  // Zeroed at the start, so a new record is not in use, its texts are empty and its numbers, Gold
  // included, read as 0.
  std::array<uint8_t, kSize> bytes{};

  uint8_t* data() { return bytes.data(); }
  const uint8_t* data() const { return bytes.data(); }
  // The whole record as one block of bytes. It points into this object, so it must not outlive it,
  // and writes through it bypass the setters' length limits.
  std::span<uint8_t> span() { return bytes; }
  std::span<const uint8_t> span() const { return bytes; }

  bool InUse() const { return GetU8(data(), kInUse) != 0; }
  std::string Name() const { return GetString(data(), kName, 60); }
  std::string Sex() const { return GetString(data(), kSex, 6); }
  int32_t Kills1() const { return GetI32(data(), kKills1); }
  int32_t Kills2() const { return GetI32(data(), kKills2); }
  // Kills1 + Kills2 as a 32-bit sum (wrapping as the game's does).
  int32_t TotalKills() const {
    // Added as unsigned because signed overflow is undefined: 2147483647 + 1 comes out as
    // -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(Kills1()) + static_cast<uint32_t>(Kills2()));
  }
  std::string Weapon() const { return GetString(data(), kWeapon, 30); }
  std::string Armour() const { return GetString(data(), kArmour, 30); }
  double Gold() const { return GetReal48(data(), kGold); }
  int32_t Stones() const { return GetI32(data(), kStones); }
  uint8_t Level() const { return GetU8(data(), kLevel); }
  std::string Label() const { return GetString(data(), kLabel, 40); }
  bool IsBoss() const { return GetU8(data(), kIsBoss) != 0; }
  std::string Phrase() const { return GetString(data(), kPhrase, 50); }
  int32_t RaceWins() const { return GetI32(data(), kRaceWins); }
  // IsCandidate compares this text exactly, so "npc" or "NPC " with a trailing space does not
  // count as "NPC".
  std::string NpcTag() const { return GetString(data(), kNpcTag, 5); }
  int32_t Power() const { return GetI32(data(), kPower); }

  // Stores the byte as given; InUse() then reads any value but 0 as true.
  void SetInUse(uint8_t v) { SetU8(data(), kInUse, v); }
  void SetName(std::string_view v) { SetString(data(), kName, kNameMax, v); }
  void SetSex(std::string_view v) { SetString(data(), kSex, kSexMax, v); }
  void SetKills1(int32_t v) { SetI32(data(), kKills1, v); }
  void SetKills2(int32_t v) { SetI32(data(), kKills2, v); }
  void SetWeapon(std::string_view v) { SetString(data(), kWeapon, kWeaponMax, v); }
  void SetArmour(std::string_view v) { SetString(data(), kArmour, kArmourMax, v); }
  // A real48 has 40 significant bits: whole amounts up to 2^40 are kept exactly, others are
  // rounded to the nearest. NaN is stored as 0.
  void SetGold(double v) { SetReal48(data(), kGold, v); }
  void SetStones(int32_t v) { SetI32(data(), kStones, v); }
  // Changes byte 165 alone; the two int16 fields derived from Level keep their old values.
  void SetLevel(uint8_t v) { SetU8(data(), kLevel, v); }
  void SetLabel(std::string_view v) { SetString(data(), kLabel, kLabelMax, v); }
  void SetIsBoss(uint8_t v) { SetU8(data(), kIsBoss, v); }
  void SetPhrase(std::string_view v) { SetString(data(), kPhrase, kPhraseMax, v); }
  void SetRaceWins(int32_t v) { SetI32(data(), kRaceWins, v); }
  // Writes bytes 574-577 only. The copy at kPowerCopy is not updated with it, so code that needs
  // the two equal has to write both.
  void SetPower(int32_t v) { SetI32(data(), kPower, v); }

  // In use and not a computer-controlled gangster ("NPC" exactly).
  bool IsCandidate() const { return InUse() && NpcTag() != "NPC"; }
};
// The byte array must stay the only data member, so that the object is exactly one file record.
static_assert(sizeof(GangsterRecord) == GangsterRecord::kSize);

}  // namespace zep
