/*
 * Moves a simulated unit's status on in time. AdvanceFieldStatus adds counts to each totalizer
 * whose meter values show flow and nudges two radio bytes; the probe model 27 has its own
 * single-word routine. AdvanceHubStatus only nudges two hub bytes. RaiseFieldAlarm and
 * ResetOverflowAlarms set and clear bits in the alarm word or words each model family keeps, in
 * the layouts Presets writes.
 */
#include "sim/LiveStatus.h"

#include <algorithm>

namespace verdalo::sim {
namespace {

// Models above 68 keep one flow byte per meter at 1444. Models 20..68 keep two word arrays for 12
// meters at 1420 and 1444, and older models keep 16 meters at 1408 and 1440. A meter counts as
// flowing when any of its values is nonzero.
bool Flowing(const UnitMemory& m, int model, int n) {
  if (model > 68) return n <= 12 && m.Peek(1444 + static_cast<std::uint32_t>(n - 1)) > 0;
  const std::uint32_t p = model > 19 ? 1420 : 1408;
  const std::uint32_t q = model > 19 ? 1444 : 1440;
  const auto at = static_cast<std::uint32_t>(2 * (n - 1));
  if (model > 19 && n > 12) return false;
  return m.PeekValue(p + at, 2) > 0 || m.PeekValue(q + at, 2) > 0;
}

void Count(UnitMemory& m, int model, int n, std::int64_t add) {
  if (model > 19) {
    const auto hi = static_cast<std::uint32_t>(1360 + 4 * (n - 1));
    // Above model 19 a totalizer is two words split at 10000: 12 and 3456 plus 10 gives 123466,
    // stored back as 12 and 3466, and the sum wraps past 99999999.
    std::int64_t value = std::int64_t{m.PeekValue(hi, 2)} * 10000 + m.PeekValue(hi + 2, 2);
    value = (value + add) % 100000000;
    m.PokeValue(hi, 2, static_cast<std::uint32_t>(value / 10000));
    m.PokeValue(hi + 2, 2, static_cast<std::uint32_t>(value % 10000));
    return;
  }
  const auto a = static_cast<std::uint32_t>(1360 + 2 * (n - 1));
  // Single-word totalizers wrap at 10000, so 9995 plus 10 becomes 5.
  m.PokeValue(a, 2, static_cast<std::uint32_t>((m.PeekValue(a, 2) + add) % 10000));
}

std::uint8_t Wander(std::uint8_t value, int lo, int hi, std::mt19937& rng) {
  std::uniform_int_distribution<int> step(-3, 3);
  return static_cast<std::uint8_t>(std::clamp(value + step(rng), lo, hi));
}

// The probe unit keeps one word per totalizer and reads four soil sensors.
void AdvanceProbeStatus(UnitMemory& m, std::int64_t ticks, std::mt19937& rng) {
  if (ticks > 0) {
    for (int n = 1; n <= 16; ++n) {
      const auto at = static_cast<std::uint32_t>(2 * (n - 1));
      // The probe's meters sit where the classic units have them. Model 0 selects Count's
      // single-word layout, and 5 ticks add 5 counts.
      if (m.PeekValue(1408 + at, 2) > 0 || m.PeekValue(1440 + at, 2) > 0)
        Count(m, 0, n, ticks * kCountsPerSecond / 10);
    }
  }
  std::uniform_int_distribution<int> step(-150, 150);
  for (std::uint32_t a = kProbeSensors; a < kProbeSensors + 8; a += 2) {
    const auto v = static_cast<int>(m.PeekValue(a, 2));
    if (v == 0xFFFF) continue;  // a sensor that is not connected stays so
    // The clamp stops at 65534, so a connected sensor never drifts onto the 0xFFFF not-connected
    // mark.
    m.PokeValue(a, 2, static_cast<std::uint32_t>(std::clamp(v + step(rng), 0, 65534)));
  }
  m.Poke(1308, Wander(m.Peek(1308), 60, 88, rng));
  m.Poke(1353, Wander(m.Peek(1353), 40, 80, rng));
}

}  // namespace

void AdvanceHubStatus(UnitMemory& m, std::mt19937& rng) {
  m.Poke(1361, Wander(m.Peek(1361), 60, 95, rng));
  m.Poke(1363, Wander(m.Peek(1363), 60, 95, rng));
}

void AdvanceFieldStatus(UnitMemory& m, int model, std::int64_t ticks, std::mt19937& rng) {
  if (model == 27) return AdvanceProbeStatus(m, ticks, rng);
  if (ticks > 0) {
    const int totalizers = model > 19 ? 12 : 16;
    for (int n = 1; n <= totalizers; ++n)
      if (Flowing(m, model, n)) Count(m, model, n, ticks * kCountsPerSecond / 10);
  }
  m.Poke(1308, Wander(m.Peek(1308), 60, 88, rng));
  m.Poke(1353, Wander(m.Peek(1353), 40, 80, rng));
}

bool RaiseFieldAlarm(UnitMemory& m, int model, int output, bool overpressure) {
  if (model == 26 || model == 27) {
    // Overflow alarms only, outputs 1..12 in one word.
    if (overpressure || output < 1 || output > 12) return false;
    m.PokeValue(1486, 2, m.PeekValue(1486, 2) | (1u << (output - 1)));
    return true;
  }
  if (model >= 70) {
    if (output < 1 || output > 16) return false;
    const std::uint32_t a = overpressure ? 1512 : 1510;
    m.PokeValue(a, 2, m.PeekValue(a, 2) | (1u << (output - 1)));
    return true;
  }
  if (output < 1 || output > (overpressure ? 6 : 10)) return false;
  // Overflow uses bits 0..9 and overpressure bits 10..15, so an overpressure on output 3 sets bit
  // 12.
  const unsigned bit =
      overpressure ? static_cast<unsigned>(output + 9) : static_cast<unsigned>(output - 1);
  m.PokeValue(1486, 2, m.PeekValue(1486, 2) | (1u << bit));
  return true;
}

void ResetOverflowAlarms(UnitMemory& m, int model) {
  if (model >= 70) return;
  // Only overflow bits are cleared, so overpressure bits 10..15 of the shared word survive. Models
  // 70 and up keep overflow in its own word at 1510, which this leaves alone.
  const unsigned overflow = (model == 26 || model == 27) ? 0x0FFFu : 0x03FFu;
  m.PokeValue(1486, 2, m.PeekValue(1486, 2) & ~overflow);
}

}  // namespace verdalo::sim
