#pragma once
// The line traffic as the terminal window shows it ("Tx : ..", "Rx : ..",
// "Timeout!!!"), kept with the time each line came, for a file an installer
// can send to support. The terminal window's "Save…" and `verdalo
// --trace-file` write the same lines.
#include <chrono>
#include <string>
#include <vector>

namespace verdalo {

using TrafficClock = std::chrono::system_clock;

// "2026-12-13 04:31:07.042  Tx : 00 00 03 00 50 02 .. " (local time, ms).
std::string TimeStampedLine(TrafficClock::time_point when, const std::string& line);

// Monotonic time stamps of a trace, so that a slow conversation shows where
// its time goes: milliseconds since the trace's first line and since the
// line before, "   1234.5 ms  +   12.3 ms  " (the steady clock: a change of
// the system clock moves nothing).
class TraceStamps {
 public:
  using Clock = std::chrono::steady_clock;
  std::string Next(Clock::time_point now = Clock::now());
  void Reset() { FStarted = false; }

 private:
  bool FStarted = false;
  Clock::time_point FFirst;
  Clock::time_point FPrevious;
};

class TrafficLog {
 public:
  void Add(const std::string& line, TrafficClock::time_point when = TrafficClock::now());
  void Clear() { FLines.clear(); }
  bool Empty() const { return FLines.empty(); }
  // Every line with its time stamp, each ended by "\n".
  std::string Text() const;
  // Writes Text() to path through a temporary file; "" or why not.
  std::string SaveTo(const std::string& path) const;

 private:
  std::vector<std::pair<TrafficClock::time_point, std::string>> FLines;
};

}  // namespace verdalo
