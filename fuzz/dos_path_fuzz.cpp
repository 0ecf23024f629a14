// DOS name to host path, lexically: '\' and '/' both separate, a drive
// letter and colon stand for the root, a relative name is joined to the
// current directory, empty and "." levels go, nothing else changes.
#include <vector>

#include "files/dos_path.h"
#include "fuzz_support.h"
#include "host/exit.h"

namespace {

std::vector<std::string> Levels(std::string_view s) {
  std::vector<std::string> out;
  std::string cur;
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == '/' || s[i] == '\\') {
      if (!cur.empty() && cur != ".") out.push_back(cur);
      cur.clear();
    } else {
      cur += s[i];
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zep::fuzz::MemDir dir;
  std::string_view name(reinterpret_cast<const char*>(data), size);
  std::string got;
  try {
    got = zep::HostPath(dir.ctx(), name);
  } catch (const zep::ProgramExit&) {
    // Refusing a name is fine only for a name holding a NUL byte.
    zep::fuzz::Expect(name.find('\0') != std::string_view::npos, "a name without NUL refused");
    return 0;
  }

  std::string_view rest = name;
  bool absolute = false;
  if (rest.size() >= 2 && rest[1] == ':' &&
      ((rest[0] >= 'a' && rest[0] <= 'z') || (rest[0] >= 'A' && rest[0] <= 'Z'))) {
    rest.remove_prefix(2);
    absolute = true;
  }
  if (!rest.empty() && (rest[0] == '/' || rest[0] == '\\')) absolute = true;
  std::vector<std::string> levels = absolute ? std::vector<std::string>() : Levels(dir.ctx().cwd);
  for (auto& l : Levels(rest)) levels.push_back(l);
  std::string want;
  for (auto& l : levels) want += "/" + l;
  if (want.empty()) want = "/";
  zep::fuzz::ExpectEq(got, want, "HostPath");

  // Wildcard listing and case-insensitive look-up of the same name inside
  // the (empty) game directory must not fail, whatever the name holds.
  bool inside = !absolute;
  for (auto& l : Levels(rest)) inside = inside && l != "..";
  if (inside) {
    try {
      (void)zep::ListPattern(dir.ctx(), name);
      (void)zep::FindEntry(got);
    } catch (const zep::ProgramExit&) {
      zep::fuzz::Expect(name.find('\0') != std::string_view::npos, "a name without NUL refused");
    }
  }
  return 0;
}
