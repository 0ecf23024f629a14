// The byte block of one fixed-size record, carried whole: an editor sets
// only the fields it changes, every other byte stays as the file held it.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "fields.h"

namespace zep {

template <size_t N>
struct RecordBytes {
  static constexpr size_t kSize = N;

  std::array<uint8_t, N> bytes{};

  uint8_t* data() { return bytes.data(); }
  const uint8_t* data() const { return bytes.data(); }
  std::span<uint8_t> span() { return bytes; }
  std::span<const uint8_t> span() const { return bytes; }
};

}  // namespace zep
