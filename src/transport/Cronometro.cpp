/*
 * A stopwatch on the steady clock in nanoseconds. Start records the counter, and Elapsed divides
 * the time since then by the divisor the resolution chose. After Stop or ResetWatch, Elapsed
 * returns 0.
 */
#include "transport/Cronometro.h"

#include <chrono>

namespace verdalo {

std::int64_t TCronometro::Counter() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

TCronometro::TCronometro() {
  ResetWatch();
  SetResolution(kMilliseconds);
}

// An unknown value returns before FResolution is set, so the divisor and UnitText stay in step.
// Milliseconds divide nanoseconds by 1000000.
void TCronometro::SetResolution(int resolution) {
  switch (resolution) {
    case kMicroseconds:
      FDivisor = kFrequency / 1000000;
      break;
    case kMilliseconds:
      FDivisor = kFrequency / 1000;
      break;
    case kSeconds:
      FDivisor = kFrequency;
      break;
    default:
      return;
  }
  FResolution = resolution;
}

void TCronometro::Start() {
  FStartCount = Counter();
  FRunning = true;
}

void TCronometro::Stop() { FRunning = false; }

std::int64_t TCronometro::Elapsed() const {
  if (!FRunning) return 0;
  return (Counter() - FStartCount) / FDivisor;
}

std::string TCronometro::UnitText() const {
  switch (FResolution) {
    case kMicroseconds:
      return "MicroSeg";
    case kSeconds:
      return "Seg";
    default:
      return "MiliSeg";
  }
}

void TCronometro::ResetWatch() {
  FRunning = false;
  FStartCount = 0;
}

}  // namespace verdalo
