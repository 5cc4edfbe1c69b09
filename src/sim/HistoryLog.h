#pragma once
// The history a simulated field unit keeps: the event ring of the log
// pointers at 1480 (every model) and, for generation-5 and 6 models, the
// fixed history area at 0x8A00 with its week index at 0x8900.
#include <cstdint>
#include <ctime>

#include "sim/UnitMemory.h"

namespace verdalo::sim {

inline constexpr std::uint32_t kLogPointers = 1480;  // begin, end, last (16-bit each)
inline constexpr std::uint32_t kRingBegin = 0xB000;
inline constexpr std::uint32_t kRingEnd = 0xB3E7;  // last byte of the ring (1000 bytes)
inline constexpr std::uint32_t kWeekIndex = 0x8900;
inline constexpr std::uint32_t kHistoryArea = 0x8A00;

// Appends one event record to the ring, wrapping at its end, and moves the
// last-written pointer (it names the position the next byte goes to).
void AppendEvent(UnitMemory& memory, const Bytes& record);

// Event records as the unit writes them (bytes after the first carry 7 bits).
Bytes OverflowEvent(const std::tm& when, std::uint16_t solenoidAlarms);            // type 1
Bytes TotalizerEvent(int type, const std::tm& when, const std::uint16_t* values);  // 2, 3, 4, 5, 7

// Fills the ring (and the fixed area where the model has one) with a few
// weeks of plausible events ending at `now`.
void WriteHistory(UnitMemory& memory, int modelCode, std::time_t now);
// What the unit does on the order that clears its history.
void ClearHistory(UnitMemory& memory, int modelCode);

}  // namespace verdalo::sim
