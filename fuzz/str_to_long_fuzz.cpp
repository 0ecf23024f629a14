// StrToLong: the value of the longest leading part that converts as a
// decimal integer (an optional sign, then digits, within 32 bits); 0 when
// that part holds no digit.
#include <cstdint>
#include <limits>

#include "console/text.h"
#include "fuzz_support.h"

namespace {

// Whether s is [sign]digits with a value that fits a signed 32-bit integer.
bool Converts(std::string_view s, int64_t* value) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i == s.size()) return false;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
    if (v > int64_t{1} << 32) return false;
  }
  v = negative ? -v : v;
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
  *value = v;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  int32_t got = zep::StrToLong(text);
  if (size > 255) return 0;
  int64_t want = 0;
  for (size_t p = size + 1; p-- > 0;) {
    int64_t v;
    if (Converts(text.substr(0, p), &v)) {
      want = v;
      break;
    }
  }
  zep::fuzz::ExpectEq(got, want, "StrToLong");
  return 0;
}
