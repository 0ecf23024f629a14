/*
 * Keeps the environment as NAME=value strings in order, with one name test behind Get, Set and
 * Unset, so all three settle on the same first match.
 */
#include "environment.h"

#include <algorithm>

#include "ascii_case.h"

extern char** environ;

namespace zep {
namespace {

bool NameIs(std::string_view entry, std::string_view name) {
  // The size test keeps the index in range, and the '=' test rejects longer names: PATH against
  // PATHEXT=.x finds 'E' at index 4.
  return entry.size() > name.size() && entry[name.size()] == '=' &&
         SameNameIgnoringCase(entry.substr(0, name.size()), name);
}

}  // namespace

Environment Environment::FromProcess() {
  std::vector<std::string> entries;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) entries.emplace_back(*e);
  return Environment(std::move(entries));
}

std::vector<std::string>::iterator Environment::Find(std::string_view name) {
  return std::find_if(entries_.begin(), entries_.end(),
                      [&](const std::string& e) { return NameIs(e, name); });
}

std::optional<std::string> Environment::Get(std::string_view name) const {
  for (const auto& e : entries_) {
    if (NameIs(e, name)) return e.substr(name.size() + 1);
  }
  return std::nullopt;
}

void Environment::Set(std::string_view name, std::string_view value) {
  std::string entry = std::string(name) + "=" + std::string(value);
  auto it = Find(name);
  // A match is overwritten where it stands, so the order holds and the entry takes the new
  // spelling of the name.
  if (it != entries_.end()) {
    *it = std::move(entry);
  } else {
    entries_.push_back(std::move(entry));
  }
}

void Environment::Unset(std::string_view name) {
  auto it = Find(name);
  if (it != entries_.end()) entries_.erase(it);
}

}  // namespace zep
