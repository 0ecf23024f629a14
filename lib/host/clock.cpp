/*
 * Turns local time since midnight into timer ticks, sleeps from tick to tick, and lets pauses pass
 * without sleeping when nobody watches, by adding the skipped ticks to the inner count.
 */
#include "clock.h"

#include <cerrno>
#include <cmath>
#include <ctime>

#include "console.h"

namespace zep {
namespace {

// Seconds since local midnight, with the fraction.
double SecondsSinceMidnight() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::time_t secs = ts.tv_sec;
  std::tm local{};
  localtime_r(&secs, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + ts.tv_nsec / 1e9;
}

constexpr double kTicksPerSecond = kTicksPerDay / 86400.0;

}  // namespace

uint32_t RealClock::Ticks() {
  // A leap second (tm_sec 60) can carry the product past the day's last tick, hence the clamp.
  auto t = static_cast<uint32_t>(SecondsSinceMidnight() * kTicksPerSecond);
  return t >= kTicksPerDay ? kTicksPerDay - 1 : t;
}

void RealClock::WaitTick() {
  // Sleep to just past the next tick boundary.
  double s = SecondsSinceMidnight() * kTicksPerSecond;
  // A quarter into a tick, 0.75 / 18.2 is left: about 41 ms.
  double rest = (std::floor(s) + 1.0 - s) / kTicksPerSecond + 0.0005;
  timespec req{};
  req.tv_sec = static_cast<time_t>(rest);
  req.tv_nsec = static_cast<long>((rest - static_cast<double>(req.tv_sec)) * 1e9);
  // nanosleep leaves the unslept time in req, so a signal does not shorten the wait.
  while (nanosleep(&req, &req) != 0 && errno == EINTR) {
  }
}

std::time_t RealClock::Now() { return std::time(nullptr); }

uint32_t ShowingClock::Ticks() { return (inner_.Ticks() + skipped_) % kTicksPerDay; }

void ShowingClock::WaitTick() {
  if (!con_.Watched()) {
    skipped_ = (skipped_ + 1) % kTicksPerDay;
    return;
  }
  con_.Flush();
  inner_.WaitTick();
}

void VirtualClock::WaitTick() {
  ticks_ = (ticks_ + 1) % kTicksPerDay;
  ++waited_;
}

}  // namespace zep
