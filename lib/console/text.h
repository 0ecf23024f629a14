// Text routines shared by every program. Texts are code-page-437 bytes and,
// like the short strings of the data files, at most 255 characters: a result
// longer than that is cut.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zep {

inline constexpr size_t kMaxText = 255;

// The text cut to kMaxText characters.
std::string ShortText(std::string_view text);

uint8_t UpCaseCp437(uint8_t ch);
std::string UpperCaseCp437(std::string_view text);
// Only a-z become A-Z.
std::string UpperAscii(std::string_view text);

std::string TrimLeftChar(std::string_view text, char ch);
std::string TrimRightChar(std::string_view text, char ch);
std::string TrimChar(std::string_view text, char ch);
// Blanks off both ends, then every trailing backslash.
std::string CleanPath(std::string_view text);

std::string IntToStr(int32_t n);
// Lenient: the value of the longest leading [sign]digits, else 0.
int32_t StrToLong(std::string_view text);
// The n-th field (from 1) of the text split at sep; empty when there is none.
std::string GetField(std::string_view text, char sep, int n);

// Decimal with commas between groups of three digits: -1,234.
std::string FormatThousands(int64_t n);
// Rounded to the nearest whole number, then as FormatThousands.
std::string FormatThousandsReal(double x);

}  // namespace zep
