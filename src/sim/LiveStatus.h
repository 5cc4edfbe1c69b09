#pragma once
// A simulated field unit's status block moving on with time, so that a
// monitor shows something alive: totalizers count while their flow meter
// has flow, the received signal level and the link margin wander, and
// alarms can be raised by hand (the monitor's reset writes clear them).
#include <cstdint>
#include <random>

#include "sim/UnitMemory.h"

namespace verdalo::sim {

// Totalizer counts added per flowing meter per second.
inline constexpr int kCountsPerSecond = 10;

// Moves the status block on by `ticks` tenths of a second and lets the radio
// readings wander a step.
void AdvanceFieldStatus(UnitMemory& memory, int model, std::int64_t ticks, std::mt19937& rng);

// The probe unit's four sensor words (big-endian, 0xFFFF: not connected).
inline constexpr std::uint32_t kProbeSensors = 1372;

// A hub's received signal levels wander a step.
void AdvanceHubStatus(UnitMemory& memory, std::mt19937& rng);

// Sets the overflow (or overpressure) alarm of output 1..16 in the alarm
// word the model keeps. False for an output the model has no alarm for.
bool RaiseFieldAlarm(UnitMemory& memory, int model, int output, bool overpressure);

// Two zero bytes written here reset the overflow alarms of the units that
// keep them in one word with the overpressure alarms.
inline constexpr std::uint32_t kAlarmResetAddress = 1284;
void ResetOverflowAlarms(UnitMemory& memory, int model);

}  // namespace verdalo::sim
