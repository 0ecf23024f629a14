/*
 * Trims, upper-cases, splits and formats texts, and reads numbers from them. The routines that
 * return a piece or a changed copy of the caller's text pass it through ShortText, which sets the
 * length limit. None of them keeps state or reports an error: input that does not fit gives a
 * plain value such as 0 or an empty text.
 */
#include "text.h"

#include <cmath>
#include <limits>

namespace zep {

std::string ShortText(std::string_view text) {
  return std::string(text.substr(0, std::min(text.size(), kMaxText)));
}

uint8_t UpCaseCp437(uint8_t ch) {
  if (ch >= 'a' && ch <= 'z') return static_cast<uint8_t>(ch & ~0x20);
  switch (ch) {
    case 129: return 154;
    case 130: return 144;
    case 132: return 142;
    case 134: return 143;
    case 135: return 128;
    case 148: return 153;
    case 155: return 157;
    case 164: return 165;
    default: return ch;
  }
}

std::string UpperCaseCp437(std::string_view text) {
  std::string out = ShortText(text);
  for (char& c : out) c = static_cast<char>(UpCaseCp437(static_cast<uint8_t>(c)));
  return out;
}

std::string UpperAscii(std::string_view text) {
  std::string out = ShortText(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string TrimLeftChar(std::string_view text, char ch) {
  size_t i = 0;
  while (i < text.size() && text[i] == ch) ++i;
  return ShortText(text.substr(i));
}

std::string TrimRightChar(std::string_view text, char ch) {
  size_t n = text.size();
  while (n > 0 && text[n - 1] == ch) --n;
  return ShortText(text.substr(0, n));
}

std::string TrimChar(std::string_view text, char ch) {
  // The left trim already cuts to 255 characters, so the right trim sees only what is left of a
  // longer text.
  return TrimRightChar(TrimLeftChar(text, ch), ch);
}

std::string CleanPath(std::string_view text) { return TrimRightChar(TrimChar(text, ' '), '\\'); }

std::string IntToStr(int32_t n) { return std::to_string(n); }

int32_t StrToLong(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // 64 bits hold the next value before it is checked. A negative number may go one further, to
    // 2147483648, as int32_t does.
    int64_t next = value * 10 + (text[i] - '0');
    // A digit that would overflow ends the number, as any other bad character.
    if (next - (negative ? 1 : 0) > std::numeric_limits<int32_t>::max()) break;
    value = next;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

std::string GetField(std::string_view text, char sep, int n) {
  std::string s(text);
  // The first extra separator closes the last field, the second gives an empty one after it. An n
  // of 0 never matches, as the count starts at 1.
  s += sep;
  s += sep;
  std::string field;
  int count = 0;
  for (char c : s) {
    if (c != sep) {
      field += c;
      continue;
    }
    if (++count == n) return ShortText(field);
    field.clear();
  }
  return {};
}

std::string FormatThousands(int64_t n) {
  std::string digits = std::to_string(n);
  size_t first = (digits[0] == '-') ? 1 : 0;
  std::string out;
  size_t len = digits.size() - first;
  out.append(digits, 0, first);
  for (size_t i = 0; i < len; ++i) {
    // A comma goes before a digit when the digits left, itself included, are a multiple of three:
    // 1234567 gets them at i = 1 and 4.
    if (i > 0 && (len - i) % 3 == 0) out += ',';
    out += digits[first + i];
  }
  return out;
}

std::string FormatThousandsReal(double x) {
  if (std::isnan(x)) x = 0;
  // llround has no defined result outside int64_t, which ends near 9.22e18.
  constexpr double kLimit = 9.2e18;
  if (x > kLimit) x = kLimit;
  if (x < -kLimit) x = -kLimit;
  return FormatThousands(std::llround(x));
}

}  // namespace zep
