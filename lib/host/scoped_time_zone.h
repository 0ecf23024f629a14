// For tests: the time zone set for a scope (setenv TZ, tzset) and the one
// before given back after, so a test of local dates and weekdays holds in
// any time zone the suite runs in.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

namespace zep {

// The time zone of one test, set while it lives (setenv and tzset) and the
// one before given back after: the day of an archive's name is the local
// day, so a test that names it takes its own zone.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    const char* before = std::getenv("TZ");
    if (before != nullptr) before_ = before;
    had_ = before != nullptr;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (had_) {
      setenv("TZ", before_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::string before_;
  bool had_ = false;
};

}  // namespace zep
