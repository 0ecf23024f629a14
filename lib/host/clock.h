// The PC timer-tick counter: 18.2 ticks a second since midnight, back to 0
// after 1,573,040 ticks. Pauses are counted on it.
#pragma once

#include <cstdint>
#include <ctime>

namespace zep {

class Console;

inline constexpr uint32_t kTicksPerDay = 1573040;

class Clock {
 public:
  virtual ~Clock() = default;
  // The counter now, 0 to kTicksPerDay - 1.
  virtual uint32_t Ticks() = 0;
  // Sleeps until the counter has moved on (about one tick).
  virtual void WaitTick() = 0;
  // Local calendar time now.
  virtual std::time_t Now() = 0;
};

// The host's clock: ticks from local time since midnight.
class RealClock final : public Clock {
 public:
  uint32_t Ticks() override;
  void WaitTick() override;
  std::time_t Now() override;
};

// A clock for tests: WaitTick advances the counter at once, so no pause ever
// costs time; the waited ticks are counted.
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(uint32_t ticks = 0, std::time_t now = 946684800) : ticks_(ticks), now_(now) {}
  uint32_t Ticks() override { return ticks_; }
  void WaitTick() override;
  std::time_t Now() override { return now_; }

  void SetTicks(uint32_t t) { ticks_ = t % kTicksPerDay; }
  void SetNow(std::time_t t) { now_ = t; }
  uint64_t TicksWaited() const { return waited_; }

 private:
  uint32_t ticks_;
  std::time_t now_;
  uint64_t waited_ = 0;
};

// A program's clock on the host. Before every tick it waits, whatever the
// console holds back is shown, so the screen never stands unfinished during
// a pause. When nobody watches the console (Console::Watched: cron, a BBS
// event, a pipe) a tick costs no time: the counter moves on by itself, so a
// pause that lets a person read the screen ends at once.
class ShowingClock final : public Clock {
 public:
  ShowingClock(Clock& inner, Console& con) : inner_(inner), con_(con) {}
  uint32_t Ticks() override;
  void WaitTick() override;
  std::time_t Now() override { return inner_.Now(); }

 private:
  Clock& inner_;
  Console& con_;
  uint32_t skipped_ = 0;  // ticks passed without waiting, below kTicksPerDay
};

}  // namespace zep
