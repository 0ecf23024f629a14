// GetField(text, sep, n): the text with sep twice behind it, split at every
// sep; field n (from 1) is the n-th piece before a sep, empty when there are
// fewer seps than n. Input: sep, n, then the text.
#include "console/text.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  char sep = static_cast<char>(data[0]);
  int n = static_cast<int8_t>(data[1]);
  std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  std::string got = zep::GetField(text, sep, n);
  if (text.size() > 255) {
    zep::fuzz::Expect(got.size() <= 255, "a result longer than 255 characters");
    return 0;
  }
  std::string padded = std::string(text) + sep + sep;
  std::string want;
  int seen = 0;
  size_t start = 0;
  for (size_t i = 0; i < padded.size(); ++i) {
    if (padded[i] != sep) continue;
    if (++seen == n) {
      want = padded.substr(start, i - start);
      break;
    }
    start = i + 1;
  }
  zep::fuzz::ExpectEq(got, want, "GetField");
  return 0;
}
