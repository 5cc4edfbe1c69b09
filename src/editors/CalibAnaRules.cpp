/*
 * Turns an analog input's 4 mA reading L and 19 mA reading H (µA) into calibration coefficients
 * and a verdict. EvaluateCalibration lamps each reading with ReadingLamp and merges the two lamps
 * through LampState and StateLamp. When both lamps are yellow or lime and Compute gives
 * coefficients, the gain and offset limits set the final lamp and decide whether saving is
 * offered. CalibrationBlock lays the stored gain and offset out as the unit's bytes.
 */
#include "editors/CalibAnaRules.h"

#include <cmath>
#include <limits>

namespace verdalo::editors {

namespace {

// 4 mA and 19 mA on a 0..32768 scale for 20 mA, and their span.
constexpr double kLowCounts = 6554.0;
constexpr double kSpanCounts = 24574.0;
// The nominal gain 53683 / 32768, and the reference of the gain limits.
constexpr double kNominalGain = 1.6382751465;
// Exactly one less than kNominalGain, so the nominal gain gives a limit value of 1.0 in
// EvaluateCalibration.
constexpr double kGainLimitReference = 0.6382751465;

// Nearest whole number, halves to even (the default rounding mode).
double RoundHalfEven(double x) { return std::nearbyint(x); }

// Checked before the double is cast to int32_t, because a cast of an out-of-range double is
// undefined.
bool FitsInt32(double x) {
  return x >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
         x <= static_cast<double>(std::numeric_limits<std::int32_t>::max());
}

// Ranks the worse of two lamps; the check order makes silver beat red and red beat yellow, and
// anything else, lime or fuchsia, ranks 0.
int LampState(Lamp a, Lamp b) {
  if (a == Lamp::Silver || b == Lamp::Silver) return 3;
  if (a == Lamp::Red || b == Lamp::Red) return 2;
  if (a == Lamp::Yellow || b == Lamp::Yellow) return 1;
  return 0;
}

// Inverse of LampState for 0..2; every value of 3 or above gives silver.
Lamp StateLamp(int s) {
  switch (s) {
    case 0:
      return Lamp::Lime;
    case 1:
      return Lamp::Yellow;
    case 2:
      return Lamp::Red;
    default:
      return Lamp::Silver;
  }
}

std::optional<CalibCoefficients> Compute(std::int32_t low, std::int32_t high) {
  // Widened to 64 bits so that subtracting two int32 readings cannot overflow.
  const std::int64_t d = static_cast<std::int64_t>(high) - low;
  if (d == 0) return std::nullopt;
  // Example L=4000, H=19000: d=15000, g=round(32768 x 24574 / 15000)=round(53682.72)=53683.
  const double g = RoundHalfEven(32768.0 * (kSpanCounts / static_cast<double>(d)));
  if (!FitsInt32(g)) return std::nullopt;
  const std::int64_t product = static_cast<std::int64_t>(low) * static_cast<std::int64_t>(g);
  if (product < std::numeric_limits<std::int32_t>::min() ||
      product > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  CalibCoefficients c;
  c.Gain = static_cast<std::int32_t>(g);
  c.Offset =
      static_cast<std::int32_t>(RoundHalfEven(kLowCounts - static_cast<double>(product) / 32768.0));
  c.AbsFactor = 15000.0 / static_cast<double>(d);
  // Needs AbsFactor from the line before; the example gives factor 1.0 and AbsOffset
  // (19000-19000)/1000=0.
  c.AbsOffset = (19000.0 - high * c.AbsFactor) / 1000.0;
  c.GainDeviation = std::fabs(c.Gain / 32768.0 - kNominalGain) * 100.0 / 5.0;
  // Offset 1 gives 1/128 x 100 = 0.78125 percent.
  c.OffsetDeviation = std::fabs(c.Offset / 128.0) * 100.0;
  c.StoredGain = c.Gain;
  // Keeps only the offset's low byte as a signed value: 1 stays 1, -3 stays -3, but 200 (0xC8)
  // becomes -56.
  c.StoredOffset = static_cast<std::int8_t>(static_cast<std::uint8_t>(c.Offset & 0xFF));
  return c;
}

}  // namespace

// Example: bytes 0x3A, 0x98 give 58 x 256 + 152 = 15000 µA.
std::int32_t ReadingFromBytes(Byte high, Byte low) { return high * 256 + low; }

Lamp ReadingLamp(std::int32_t microAmps, double referenceMa) {
  if (microAmps == kNotMeasured) return Lamp::Silver;
  // Distance in mA: 4700 µA against 4 mA is 0.7 (lime), 5500 µA is 1.5 (yellow). Only -1 counts as
  // not measured.
  const double off = std::fabs(microAmps / 1000.0 - referenceMa);
  if (off < 0.8) return Lamp::Lime;
  if (off < 2.0) return Lamp::Yellow;
  return Lamp::Red;
}

CalibEvaluation EvaluateCalibration(std::int32_t low, std::int32_t high) {
  CalibEvaluation e;
  e.LowLamp = ReadingLamp(low, 4.0);
  e.HighLamp = ReadingLamp(high, 19.0);
  // A reading of 0 or below leaves Coefficients empty and Undefined false.
  if (low > 0 && high > 0) {
    e.Coefficients = Compute(low, high);
    e.Undefined = !e.Coefficients.has_value();
  }
  int s = LampState(e.LowLamp, e.HighLamp);
  e.Evaluation = StateLamp(s);
  // A red or silver reading lamp ends here, with coefficients hidden and saving off.
  if (s >= 2) return e;
  if (!e.Coefficients) {
    // Readings that define no coefficients cannot be saved.
    e.Evaluation = Lamp::Red;
    return e;
  }
  e.ShowCoefficients = true;
  const CalibCoefficients& c = *e.Coefficients;
  // The nominal gain 53683 gives x≈1.0; lime needs 0.8<x<1.2 and |Offset|<=119, yellow 0.5<x<1.9
  // and Offset within a signed byte, else red. The lime test runs second so it overrides yellow.
  const double x = std::fabs(c.Gain / 32768.0 - kGainLimitReference);
  s = 2;
  if (x > 0.5 && x < 1.9 && c.Offset >= -128 && c.Offset <= 127) s = 1;
  if (x > 0.8 && x < 1.2 && c.Offset >= -119 && c.Offset <= 119) s = 0;
  e.Evaluation = StateLamp(s);
  // Only a gain that fits its word is ever saved.
  e.SaveEnabled = s <= 1 && c.StoredGain >= 0 && c.StoredGain <= 0xFFFF;
  return e;
}

// Only the low 16 bits of the gain are written: 53683 (0xD1B3) gives D1 B3 four times in bytes
// 0..7, then the offset's low byte in bytes 8..11.
std::array<Byte, 12> CalibrationBlock(std::int32_t storedGain, std::int32_t storedOffset) {
  std::array<Byte, 12> b{};
  for (int i = 0; i < 4; ++i) {
    b[2 * i] = static_cast<Byte>((storedGain & 0xFF00) >> 8);
    b[2 * i + 1] = static_cast<Byte>(storedGain & 0xFF);
    b[8 + i] = static_cast<Byte>(storedOffset & 0xFF);
  }
  return b;
}

}  // namespace verdalo::editors
