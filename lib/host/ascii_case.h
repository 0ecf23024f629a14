// The one case-insensitive comparison of the system: ASCII letters only, as
// DOS names, the environment's variable names and the settings' keywords
// compare (a byte of the code page's upper half is never folded).
#pragma once

#include <string_view>

namespace zep {

inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether two names are equal when ASCII letter case is ignored.
inline bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

}  // namespace zep
