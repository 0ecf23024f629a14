// Fixtures for the player-file tool tests: a game directory with data/ and
// player records whose every byte is recognisable.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "files/test_dir.h"
#include "records/player_record.h"

namespace zep {

// A record filled with a pattern depending on seed, with the named fields set.
inline std::string Record(uint8_t seed, uint8_t active, int16_t player_no = 1, uint8_t on_now = 0,
                          size_t size = PlayerRecord::kSize) {
  if (size < PlayerRecord::kLegacySize) size = PlayerRecord::kLegacySize;
  std::string r(size, '\0');
  for (size_t i = 0; i < size; ++i) r[i] = static_cast<char>((i * 7 + seed * 31 + 3) & 0xFF);
  r[PlayerRecord::kActive] = static_cast<char>(active);
  r[PlayerRecord::kPlayerNo] = static_cast<char>(player_no & 0xFF);
  r[PlayerRecord::kPlayerNo + 1] = static_cast<char>((player_no >> 8) & 0xFF);
  if (size > PlayerRecord::kOnNow) r[PlayerRecord::kOnNow] = static_cast<char>(on_now);
  return r;
}

// text padded with blanks to width columns.
inline std::string Pad(std::string text, size_t width) {
  text.resize(std::max(width, text.size()), ' ');
  return text;
}

class GameDir : public TestDir {
 protected:
  GameDir() { Mkdir("data"); }
  // The screen row as text from column 38 on.
  std::string At38(int row) const {
    std::string t = con.RowText(row);
    return t.size() > 37 ? t.substr(37) : std::string();
  }
};

}  // namespace zep
