#pragma once
// The numbers of the analog input calibration: the lamp of a reading, the
// gain word and offset byte computed from the 4 mA and 19 mA readings, the
// deviations shown to the installer, the evaluation and the 12-byte block the
// unit keeps them in. Plain C++ so that every rule is checked without a display.
#include <array>
#include <cstdint>
#include <optional>

#include "transport/Bytes.h"

namespace verdalo::editors {

// The colours of the window's lamps.
enum class Lamp { Silver, Red, Yellow, Lime, Fuchsia };

// A reading of -1 has not been measured.
inline constexpr std::int32_t kNotMeasured = -1;

// The reading in µA from the two bytes of the reply, high byte first.
std::int32_t ReadingFromBytes(Byte high, Byte low);

// The lamp of a reading against its reference (4 or 19 mA): red more than
// 2 mA off, yellow within 2 mA, lime within 0.8 mA; silver when not measured.
Lamp ReadingLamp(std::int32_t microAmps, double referenceMa);

struct CalibCoefficients {
  std::int32_t Gain = 0;       // G, in 1/32768
  std::int32_t Offset = 0;     // O, counts of the 0..32768 scale
  double AbsFactor = 0.0;      // 15000 / (H - L)
  double AbsOffset = 0.0;      // (19000 - H * factor) / 1000, mA
  double GainDeviation = 0;    // percent
  double OffsetDeviation = 0;  // percent
  std::int32_t StoredGain = 0;
  std::int32_t StoredOffset = 0;  // the low byte of O, sign-extended
};

struct CalibEvaluation {
  Lamp LowLamp = Lamp::Silver;
  Lamp HighLamp = Lamp::Silver;
  // Set when both readings are above 0 and define coefficients.
  std::optional<CalibCoefficients> Coefficients;
  // Both readings are there but define no coefficients: equal readings, or
  // readings so close that the gain word or L x G leaves the 32-bit range.
  bool Undefined = false;
  Lamp Evaluation = Lamp::Silver;
  // The coefficients are shown (evaluation yellow or lime before the
  // coefficient limits are applied).
  bool ShowCoefficients = false;
  bool SaveEnabled = false;
};

// Everything the window shows for readings L and H (µA, -1 = not measured).
CalibEvaluation EvaluateCalibration(std::int32_t low, std::int32_t high);

// The calibration block at 560..571: G four times high byte first, then the
// offset byte four times.
std::array<Byte, 12> CalibrationBlock(std::int32_t storedGain, std::int32_t storedOffset);

}  // namespace verdalo::editors
