// The scrambled-word game's list words.dat: records of 414 bytes.
#pragma once

#include <string>
#include <string_view>

#include "record_bytes.h"

namespace zep {

struct WordRecord : RecordBytes<414> {
  static constexpr size_t kInUse = 0;         // byte: 1 in use, 0 blank or deleted
  static constexpr size_t kScrambled = 1;     // string[50]
  static constexpr size_t kUnscrambled = 52;  // string[50], the answer
  static constexpr size_t kClue = 103;        // string[50]
  static constexpr size_t kDifficulty = 154;  // string[255]
  static constexpr size_t kGameWord1 = 410;   // int16, kept by the game; 0 when added
  static constexpr size_t kGameWord2 = 412;   // int16, kept by the game; 0 when added

  uint8_t InUse() const { return GetU8(data(), kInUse); }
  void SetInUse(uint8_t v) { SetU8(data(), kInUse, v); }
  std::string Scrambled() const { return GetString(data(), kScrambled, 50); }
  void SetScrambled(std::string_view v) { SetString(data(), kScrambled, 50, v); }
  std::string Unscrambled() const { return GetString(data(), kUnscrambled, 50); }
  void SetUnscrambled(std::string_view v) { SetString(data(), kUnscrambled, 50, v); }
  std::string Clue() const { return GetString(data(), kClue, 50); }
  void SetClue(std::string_view v) { SetString(data(), kClue, 50, v); }
  std::string Difficulty() const { return GetString(data(), kDifficulty, 255); }
  void SetDifficulty(std::string_view v) { SetString(data(), kDifficulty, 255, v); }
  int16_t GameWord1() const { return GetI16(data(), kGameWord1); }
  int16_t GameWord2() const { return GetI16(data(), kGameWord2); }
  // The two words the game keeps, as a new word starts them.
  void ClearGameWords() {
    SetI16(data(), kGameWord1, 0);
    SetI16(data(), kGameWord2, 0);
  }
};
static_assert(sizeof(WordRecord) == WordRecord::kSize);
static_assert(WordRecord::kSize == 414);

}  // namespace zep
