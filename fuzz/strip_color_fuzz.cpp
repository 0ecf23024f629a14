// StripColorCodes: every backtick goes together with the character after
// it, whatever that is; a backtick at the end goes alone.
#include "console/color.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string got = zep::StripColorCodes(text);
  if (size > 255) {
    zep::fuzz::Expect(got.size() <= 255, "a result longer than 255 characters");
    return 0;
  }
  std::string want;
  bool skip = false;
  for (char c : text) {
    if (skip) {
      skip = false;
    } else if (c == '`') {
      skip = true;
    } else {
      want += c;
    }
  }
  zep::fuzz::ExpectEq(got, want, "StripColorCodes");
  return 0;
}
