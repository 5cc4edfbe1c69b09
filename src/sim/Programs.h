#pragma once
// A simulated field unit's irrigation programs. The table itself is plain
// memory (what is written reads back as written); what the unit makes of it
// is its autonomous-programs state, which the status poll of the program
// list shows: on while at least one program is enabled.
#include <cstddef>
#include <cstdint>

#include "sim/UnitMemory.h"

namespace verdalo::sim {

inline constexpr std::uint32_t kProgramTableFirst = 34304;
inline constexpr std::uint32_t kProgramTableLast = 34783;

// True when a program of the model's table is enabled.
bool AnyProgramEnabled(const UnitMemory& memory, int model);

// After a write of `count` bytes at `address`: when it touched the program
// table, the autonomous state follows the table (status byte 1344 for model
// codes above 62, bit 2 of 1492 for the others).
void ProgramsWritten(UnitMemory& memory, int model, std::uint32_t address, std::size_t count);

}  // namespace verdalo::sim
