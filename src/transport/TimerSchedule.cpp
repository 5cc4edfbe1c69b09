/*
 * Decides when a periodic tick is due; construction and each real change of enabled state or
 * interval re-arm it one period after now.
 */
#include "transport/TimerSchedule.h"

namespace verdalo {

TimerSchedule::TimerSchedule(std::int64_t now, std::uint32_t interval, bool enabled)
    : FEnabled(enabled), FInterval(interval) {
  Arm(now);
}

void TimerSchedule::SetEnabled(bool enabled, std::int64_t now) {
  if (enabled == FEnabled) return;
  FEnabled = enabled;
  Arm(now);
}

void TimerSchedule::SetInterval(std::uint32_t interval, std::int64_t now) {
  if (interval == FInterval) return;
  FInterval = interval;
  Arm(now);
}

bool TimerSchedule::Poll(std::int64_t now) {
  if (!FEnabled || FNext > now) return false;
  // Example: FNext 1000, interval 1000, polled at 3500: three polls return true, then the fourth
  // finds FNext 4000 and returns false.
  FNext += FInterval;
  return true;
}

}  // namespace verdalo
