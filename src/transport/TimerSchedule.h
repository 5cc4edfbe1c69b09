#pragma once
// When a periodic timer ticks. Kept apart from the label that shows it so the
// rule can be checked on any clock: each tick moves the next trigger by one
// period from the previous trigger, not from the moment the tick ran, so the
// period does not drift and ticks missed while busy follow one per poll until
// caught up.
#include <cstdint>

namespace verdalo {

class TimerSchedule {
 public:
  // Times are milliseconds on the caller's clock.
  explicit TimerSchedule(std::int64_t now, std::uint32_t interval = 1000, bool enabled = true);

  bool Enabled() const { return FEnabled; }
  std::uint32_t Interval() const { return FInterval; }
  std::int64_t Next() const { return FNext; }

  // A new value re-arms from now; the same value changes nothing.
  void SetEnabled(bool enabled, std::int64_t now);
  void SetInterval(std::uint32_t interval, std::int64_t now);
  void Arm(std::int64_t now) { FNext = now + FInterval; }

  // One poll: true (and the next trigger moved by one period) when a tick is
  // due at now.
  bool Poll(std::int64_t now);

 private:
  bool FEnabled;
  std::uint32_t FInterval;
  std::int64_t FNext = 0;
};

}  // namespace verdalo
