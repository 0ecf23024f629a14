#include "entry_name.h"

namespace zep {

namespace {
constexpr size_t kMaxNameBytes = 255;
// Without the cast, bytes from 0x80 up would be negative where char is signed and count as control
// characters.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }
}  // namespace

std::optional<std::string> SafeEntryName(std::string_view stored) {
  size_t cut = stored.find_last_of("/\\:");
  std::string_view name = cut == std::string_view::npos ? stored : stored.substr(cut + 1);
  if (name.empty() || name == "." || name == ".." || name.size() > kMaxNameBytes) {
    return std::nullopt;
  }
  for (char c : name) {
    if (IsControl(c)) return std::nullopt;
  }
  return std::string(name);
}

bool PacksAsItself(std::string_view name) {
  const auto unpacked = SafeEntryName(name);
  return unpacked && *unpacked == name;
}

std::string ShownName(std::string_view stored) {
  constexpr size_t kShown = 60;
  std::string out;
  for (char c : stored.substr(0, kShown)) out += IsControl(c) ? '?' : c;
  if (stored.size() > kShown) out += "...";
  return out;
}

}  // namespace zep
