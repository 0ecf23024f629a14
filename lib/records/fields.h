// Little-endian fields inside fixed byte blocks, as the game's record files
// hold them: byte, int16, int32, string[N] (a length byte then N characters)
// and real48 (the 6-byte floating-point value of the money fields).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zep {

uint8_t GetU8(const uint8_t* p, size_t off);
int16_t GetI16(const uint8_t* p, size_t off);
uint16_t GetU16(const uint8_t* p, size_t off);
int32_t GetI32(const uint8_t* p, size_t off);
void SetU8(uint8_t* p, size_t off, uint8_t v);
void SetI16(uint8_t* p, size_t off, int16_t v);
void SetI32(uint8_t* p, size_t off, int32_t v);

// string[n] at off: the text, its length byte clamped to n when read.
std::string GetString(const uint8_t* p, size_t off, size_t n);
// Sets the length byte and the characters (text cut to n); the bytes behind
// the new length are left as they are.
void SetString(uint8_t* p, size_t off, size_t n, std::string_view text);

// real48: byte 0 the exponent biased by 129 (0 means zero), bytes 1-5 the
// mantissa least significant first with an implicit leading 1, the top bit
// of byte 5 the sign.
double GetReal48(const uint8_t* p, size_t off);
void SetReal48(uint8_t* p, size_t off, double v);

}  // namespace zep
