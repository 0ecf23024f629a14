// DOS wildcard matching: '?' stands for any one character, '*' for any run
// of characters ('*' and '?' in the name included), letters match in either
// case, and a pattern ending in ".*" also matches the name without that
// part ("*.*" matches every name). Input: pattern, a NUL, the name.
#include <vector>

#include "files/dos_path.h"
#include "fuzz_support.h"

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Dynamic programming over pattern and name prefixes.
bool Glob(std::string_view p, std::string_view n) {
  std::vector<std::vector<char>> m(p.size() + 1, std::vector<char>(n.size() + 1, 0));
  m[0][0] = 1;
  for (size_t i = 1; i <= p.size(); ++i) {
    for (size_t j = 0; j <= n.size(); ++j) {
      if (p[i - 1] == '*') {
        m[i][j] = m[i - 1][j] || (j > 0 && m[i][j - 1]);
      } else if (j > 0) {
        m[i][j] = m[i - 1][j - 1] && (p[i - 1] == '?' || Lower(p[i - 1]) == Lower(n[j - 1]));
      }
    }
  }
  return m[p.size()][n.size()] != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 512) return 0;  // names and patterns are short; keep the model cheap
  std::string_view in(reinterpret_cast<const char*>(data), size);
  size_t nul = in.find('\0');
  if (nul == std::string_view::npos) return 0;
  std::string_view pattern = in.substr(0, nul), name = in.substr(nul + 1);
  bool want = Glob(pattern, name) ||
              (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
               Glob(pattern.substr(0, pattern.size() - 2), name));
  bool got = zep::MatchesWildcard(pattern, name);
  if (got != want) {
    zep::fuzz::Fail("MatchesWildcard", std::string(pattern) + " ~ " + std::string(name) + (got ? ": yes" : ": no"),
                    want ? "yes" : "no");
  }
  return 0;
}
