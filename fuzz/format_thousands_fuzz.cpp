// FormatThousands: the number in decimal, a minus sign in front when
// negative, a comma in front of every third digit counted from the right
// but never in front of the first digit. FormatThousandsReal of a whole
// number gives the same text; any other value rounds to the nearest.
#include <cmath>
#include <cstring>

#include "console/text.h"
#include "fuzz_support.h"

namespace {

std::string Model(int64_t n) {
  bool negative = n < 0;
  uint64_t u = negative ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  std::string rev;
  int digits = 0;
  do {
    if (digits > 0 && digits % 3 == 0) rev += ',';
    rev += static_cast<char>('0' + u % 10);
    u /= 10;
    ++digits;
  } while (u != 0);
  if (negative) rev += '-';
  return std::string(rev.rbegin(), rev.rend());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int64_t n = 0;
  std::memcpy(&n, data, size < 8 ? size : 8);
  if (size <= 4) n = static_cast<int32_t>(n);  // short inputs: 32-bit values, sign included
  zep::fuzz::ExpectEq(zep::FormatThousands(n), Model(n), "FormatThousands");
  if (n > -(int64_t{1} << 53) && n < (int64_t{1} << 53)) {
    zep::fuzz::ExpectEq(zep::FormatThousandsReal(static_cast<double>(n)), Model(n), "FormatThousandsReal whole");
  }
  if (size >= 16) {
    double x;
    std::memcpy(&x, data + 8, 8);
    std::string got = zep::FormatThousandsReal(x);  // any double, NaN and infinities included
    if (std::isfinite(x) && std::fabs(x) < 4.0e15) {
      double r = std::round(x);  // to the nearest, halves away from zero
      zep::fuzz::ExpectEq(got, Model(static_cast<int64_t>(r)), "FormatThousandsReal");
    }
  }
  return 0;
}
