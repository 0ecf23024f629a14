// The contest contest.dat: at most one record of 80 bytes; no record (or no
// file) means no contest.
#pragma once

#include <string>
#include <string_view>

#include "record_bytes.h"

namespace zep {

struct ContestRecord : RecordBytes<80> {
  static constexpr size_t kGameWord = 0;  // int16, kept by the game; 0 when set up
  static constexpr size_t kPrize = 2;     // string[75]: what the players play for
  static constexpr size_t kDays = 78;     // int16: the contest's length in days

  int16_t GameWord() const { return GetI16(data(), kGameWord); }
  void SetGameWord(int16_t v) { SetI16(data(), kGameWord, v); }
  std::string Prize() const { return GetString(data(), kPrize, 75); }
  void SetPrize(std::string_view v) { SetString(data(), kPrize, 75, v); }
  int16_t Days() const { return GetI16(data(), kDays); }
  void SetDays(int16_t v) { SetI16(data(), kDays, v); }
};
static_assert(sizeof(ContestRecord) == ContestRecord::kSize);
static_assert(ContestRecord::kSize == 80);

}  // namespace zep
