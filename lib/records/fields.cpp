/*
 * Converts between C++ values and fields stored in a raw byte block, each addressed by the block's
 * start and an offset. Integers are put together and taken apart byte by byte, so neither the
 * host's byte order nor the alignment of the offset matters. No function knows the block's size:
 * the caller must pass offsets whose whole field lies inside it.
 */
#include "fields.h"

#include <cmath>
#include <cstring>

namespace zep {

uint8_t GetU8(const uint8_t* p, size_t off) { return p[off]; }

uint16_t GetU16(const uint8_t* p, size_t off) {
  return static_cast<uint16_t>(p[off] | (p[off + 1] << 8));
}

int16_t GetI16(const uint8_t* p, size_t off) { return static_cast<int16_t>(GetU16(p, off)); }

// Widened to unsigned before shifting, so the top byte never meets a sign bit: FE FF FF FF becomes
// 0xFFFFFFFE, then -2.
int32_t GetI32(const uint8_t* p, size_t off) {
  uint32_t v = static_cast<uint32_t>(p[off]) | (static_cast<uint32_t>(p[off + 1]) << 8) |
               (static_cast<uint32_t>(p[off + 2]) << 16) | (static_cast<uint32_t>(p[off + 3]) << 24);
  return static_cast<int32_t>(v);
}

void SetU8(uint8_t* p, size_t off, uint8_t v) { p[off] = v; }

void SetI16(uint8_t* p, size_t off, int16_t v) {
  auto u = static_cast<uint16_t>(v);
  p[off] = static_cast<uint8_t>(u);
  p[off + 1] = static_cast<uint8_t>(u >> 8);
}

void SetI32(uint8_t* p, size_t off, int32_t v) {
  auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[off + i] = static_cast<uint8_t>(u >> (8 * i));
}

std::string GetString(const uint8_t* p, size_t off, size_t n) {
  size_t len = p[off];
  if (len > n) len = n;
  return std::string(reinterpret_cast<const char*>(p + off + 1), len);
}

void SetString(uint8_t* p, size_t off, size_t n, std::string_view text) {
  // The length has one byte: a length of 260 would be stored as 4.
  if (n > 255) n = 255;
  if (text.size() > n) text = text.substr(0, n);
  p[off] = static_cast<uint8_t>(text.size());
  // An empty view may have a null data pointer, which memcpy must not get.
  if (!text.empty()) std::memcpy(p + off + 1, text.data(), text.size());
}

namespace {

constexpr uint64_t kMantissaOne = uint64_t{1} << 39;  // the implicit leading 1
constexpr uint64_t kMantissaMask = kMantissaOne - 1;

// frac must be below 2^39: bit 39 is the top bit of byte 5, where the sign goes.
void PutReal48(uint8_t* p, size_t off, int exponent, uint64_t frac, bool negative) {
  p[off] = static_cast<uint8_t>(exponent);
  for (int i = 0; i < 5; ++i) p[off + 1 + i] = static_cast<uint8_t>(frac >> (8 * i));
  if (negative) p[off + 5] |= 0x80;
}

}  // namespace

// For 82 00 00 00 00 A0 the exponent is 130, the sign is set and the fraction is 0.25, giving
// -(1.25 * 2) = -2.5.
double GetReal48(const uint8_t* p, size_t off) {
  int exponent = p[off];
  if (exponent == 0) return 0.0;
  uint64_t frac = 0;
  for (int i = 0; i < 5; ++i) frac |= static_cast<uint64_t>(p[off + 1 + i]) << (8 * i);
  bool negative = (frac >> 39) & 1;
  frac &= kMantissaMask;
  double v = std::ldexp(1.0 + static_cast<double>(frac) / static_cast<double>(kMantissaOne),
                        exponent - 129);
  return negative ? -v : v;
}

void SetReal48(uint8_t* p, size_t off, double v) {
  // Zero, NaN and values below the smallest real48 (2^-128) are stored as
  // six zero bytes; values beyond the largest are stored as the largest.
  if (v == 0.0 || std::isnan(v)) {
    PutReal48(p, off, 0, 0, false);
    return;
  }
  bool negative = std::signbit(v);
  double a = std::fabs(v);
  // Handled before frexp, which gives no defined exponent for infinity.
  if (std::isinf(a)) {
    PutReal48(p, off, 255, kMantissaMask, negative);
    return;
  }
  int x = 0;
  double m = std::frexp(a, &x);  // a = m * 2^x, 0.5 <= m < 1
  int exponent = x + 128;        // a = (2m) * 2^(exponent - 129)
  // (2m - 1) * 2^39 is exact in a double; round its fraction to nearest.
  auto frac = static_cast<uint64_t>(std::llround((2.0 * m - 1.0) * static_cast<double>(kMantissaOne)));
  // Rounding reached the next power of two; a full frac would spill into the sign bit. Done before
  // the range checks, which need the final exponent.
  if (frac == kMantissaOne) {
    frac = 0;
    ++exponent;
  }
  if (exponent < 1) {
    PutReal48(p, off, 0, 0, false);
    return;
  }
  if (exponent > 255) {
    PutReal48(p, off, 255, kMantissaMask, negative);
    return;
  }
  PutReal48(p, off, exponent, frac, negative);
}

}  // namespace zep
