/*
 * Formats line traffic with wall-clock stamps for a saved log and with steady-clock offsets for a
 * trace. The log keeps its lines in the order Add receives them.
 */
#include "shell/TrafficLog.h"

#include <cstdio>
#include <ctime>

#include "formats/AtomicFile.h"

namespace verdalo {

std::string TimeStampedLine(TrafficClock::time_point when, const std::string& line) {
  const std::time_t seconds = TrafficClock::to_time_t(when);
  std::tm local{};
  ::localtime_r(&seconds, &local);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()) %
                  std::chrono::seconds(1);
  char stamp[48];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>((ms.count() + 1000) % 1000));
  return std::string(stamp) + "  " + line;
}

std::string TraceStamps::Next(Clock::time_point now) {
  // The first call after construction or Reset starts the trace, so that line prints 0.0 ms and
  // +0.0 ms.
  if (!FStarted) {
    FStarted = true;
    FFirst = FPrevious = now;
  }
  // A time earlier than the last one is clamped, so the gap since the previous line is never
  // negative.
  if (now < FPrevious) now = FPrevious;
  using Ms = std::chrono::duration<double, std::milli>;
  char stamp[48];
  std::snprintf(stamp, sizeof stamp, "%9.1f ms  +%7.1f ms  ", Ms(now - FFirst).count(),
                Ms(now - FPrevious).count());
  FPrevious = now;
  return stamp;
}

void TrafficLog::Add(const std::string& line, TrafficClock::time_point when) {
  FLines.emplace_back(when, line);
}

std::string TrafficLog::Text() const {
  std::string text;
  for (const auto& [when, line] : FLines) text += TimeStampedLine(when, line) + "\n";
  return text;
}

std::string TrafficLog::SaveTo(const std::string& path) const {
  return WriteFileReplacing(path, Text());
}

}  // namespace verdalo
