#pragma once
// High-resolution stopwatch used to time exchanges.
#include <cstdint>
#include <string>

namespace verdalo {

class TCronometro {
 public:
  enum Resolution { kMicroseconds = 0, kMilliseconds = 1, kSeconds = 2 };

  TCronometro();

  // 0 microseconds, 1 milliseconds, 2 seconds; any other value changes nothing.
  void SetResolution(int resolution);
  int GetResolution() const { return FResolution; }
  void Start();
  void Stop();
  // Time since Start in the current resolution while running; 0 otherwise.
  std::int64_t Elapsed() const;
  // "MicroSeg", "MiliSeg" or "Seg".
  std::string UnitText() const;
  void ResetWatch();
  bool Running() const { return FRunning; }

  // The counter: a monotonic clock in nanoseconds.
  static std::int64_t Counter();
  static constexpr std::int64_t kFrequency = 1000000000;

 private:
  std::int64_t FStartCount = 0;
  std::int64_t FDivisor = 1;
  bool FRunning = false;
  int FResolution = kMilliseconds;
};

}  // namespace verdalo
