/*
 * Resets the ring bounds to kRingBegin..kRingEnd with the write position at the start, zeroes the
 * ring, then appends the events 90 minutes apart, so event n lies (events − n) × 90 minutes before
 * now. Record types cycle through 2, 5, 1, 3, 7, 4, 2.
 */
#include "sim/HistoryFill.h"

#include "sim/HistoryLog.h"

namespace verdalo::sim {

void FillHistoryEvents(UnitMemory& m, std::time_t now, int events) {
  m.PokeValue(kLogPointers, 2, kRingBegin);
  m.PokeValue(kLogPointers + 2, 2, kRingEnd);
  m.PokeValue(kLogPointers + 4, 2, kRingBegin);
  m.Fill(kRingBegin, kRingEnd - kRingBegin + 1, 0);
  static constexpr int kTypes[] = {2, 5, 1, 3, 7, 4, 2};
  for (int n = 0; n < events; ++n) {
    const std::time_t t = now - static_cast<std::time_t>(events - n) * 90 * 60;
    std::tm when{};
    ::localtime_r(&t, &when);
    const int type = kTypes[n % 7];
    if (type == 1) {
      // Every third overflow (n divisible by 3) flags no solenoid. The others shift 0x41 left by n
      // % 8 and keep the low 14 bits.
      const auto alarms = static_cast<std::uint16_t>(n % 3 == 0 ? 0 : (0x41u << (n % 8)) & 0x3FFF);
      AppendEvent(m, OverflowEvent(when, alarms));
    } else {
      std::uint16_t values[12];
      for (int i = 0; i < 12; ++i)
        values[i] = static_cast<std::uint16_t>((500 * (i + 1) + n * (7 + i)) % 16384);
      AppendEvent(m, TotalizerEvent(type, when, values));
    }
  }
}

}  // namespace verdalo::sim
