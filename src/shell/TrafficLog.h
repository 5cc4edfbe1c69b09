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
