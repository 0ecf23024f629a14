// The environment variables a program sees (PATH, COMSPEC, TMP, TEMP...).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zep {

class Environment {
 public:
  Environment() = default;
  explicit Environment(std::vector<std::string> entries) : entries_(std::move(entries)) {}
  static Environment FromProcess();

  // The value of NAME (names compare without regard to letter case, as on DOS).
  std::optional<std::string> Get(std::string_view name) const;
  void Set(std::string_view name, std::string_view value);
  void Unset(std::string_view name);
  // Every entry as NAME=value, in order.
  const std::vector<std::string>& Entries() const { return entries_; }

 private:
  std::vector<std::string>::iterator Find(std::string_view name);
  std::vector<std::string> entries_;
};

}  // namespace zep
