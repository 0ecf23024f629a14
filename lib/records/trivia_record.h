// The trivia game's questions trivia.dat: records of 629 bytes.
#pragma once

#include <string>
#include <string_view>

#include "record_bytes.h"

namespace zep {

struct TriviaRecord : RecordBytes<629> {
  static constexpr size_t kCategory = 0;    // string[50]
  static constexpr size_t kInUse = 51;      // byte: 1 in use, 0 deleted
  static constexpr size_t kQuestion = 52;   // string[80]
  static constexpr size_t kGameText1 = 133; // string[80], kept by the game
  static constexpr size_t kGameText2 = 214; // string[80], kept by the game
  static constexpr size_t kAnswer = 295;    // string[75]
  static constexpr size_t kGameText3 = 371; // string[255], kept by the game
  static constexpr size_t kGameWord = 627;  // int16, kept by the game

  std::string Category() const { return GetString(data(), kCategory, 50); }
  void SetCategory(std::string_view v) { SetString(data(), kCategory, 50, v); }
  uint8_t InUse() const { return GetU8(data(), kInUse); }
  void SetInUse(uint8_t v) { SetU8(data(), kInUse, v); }
  std::string Question() const { return GetString(data(), kQuestion, 80); }
  void SetQuestion(std::string_view v) { SetString(data(), kQuestion, 80, v); }
  std::string GameText1() const { return GetString(data(), kGameText1, 80); }
  std::string GameText2() const { return GetString(data(), kGameText2, 80); }
  std::string Answer() const { return GetString(data(), kAnswer, 75); }
  void SetAnswer(std::string_view v) { SetString(data(), kAnswer, 75, v); }
  std::string GameText3() const { return GetString(data(), kGameText3, 255); }
  int16_t GameWord() const { return GetI16(data(), kGameWord); }
  // The fields the game keeps, as a new or deleted question starts them:
  // "Nada", "Nada", empty and 0.
  void ResetGameFields() {
    SetString(data(), kGameText1, 80, "Nada");
    SetString(data(), kGameText2, 80, "Nada");
    SetString(data(), kGameText3, 255, "");
    SetI16(data(), kGameWord, 0);
  }
};
static_assert(sizeof(TriviaRecord) == TriviaRecord::kSize);
static_assert(TriviaRecord::kSize == 629);

}  // namespace zep
