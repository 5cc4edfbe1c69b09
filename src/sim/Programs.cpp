/*
 * Decides whether a field unit's program table holds an enabled program, and mirrors that into its
 * autonomous-programs status. LayoutOf gives each model's table start, entry count and entry size,
 * and Enabled judges an entry by its first byte. ProgramsWritten reruns the scan only after a
 * write that overlaps the program table.
 */
#include "sim/Programs.h"

namespace verdalo::sim {

namespace {

struct Layout {
  std::uint32_t first;
  int count;
  int size;
};

Layout LayoutOf(int model) {
  if (model == 72) return {34304, 40, 12};
  if (model == 26) return {34464, 32, 8};
  if (model == 63 || model == 69 || model == 70) return {34464, 40, 8};
  // Every other model has 24 entries from 34464, 12 bytes each for 52 and 58 and 11 otherwise;
  // model 20, for example, spans 34464..34727.
  return {34464, 24, model == 52 || model == 58 ? 12 : 11};
}

bool Enabled(std::uint8_t first, int model) {
  if (model == 72) {
    const int type = first >> 5;
    return type == 3 || type == 4;
  }
  if (model == 63 || model == 69 || model == 70) return (first >> 5) == 2;
  if (model == 26) return false;  // keys, not programs
  return (first >> 4) != 0;
}

}  // namespace

bool AnyProgramEnabled(const UnitMemory& memory, int model) {
  const Layout l = LayoutOf(model);
  for (int n = 0; n < l.count; ++n)
    if (Enabled(memory.Peek(l.first + static_cast<std::uint32_t>(n * l.size)), model)) return true;
  return false;
}

void ProgramsWritten(UnitMemory& memory, int model, std::uint32_t address, std::size_t count) {
  if (count == 0 || model == 26) return;
  const std::uint32_t last = address + static_cast<std::uint32_t>(count) - 1;
  // Inclusive overlap: a 4-byte write at 34302 ends at 34305 and still counts.
  if (last < kProgramTableFirst || address > kProgramTableLast) return;
  const bool on = AnyProgramEnabled(memory, model);
  if (model > 62) {
    memory.Poke(1344, on ? 1 : 0);
  } else {
    const std::uint8_t status = memory.Peek(1492);
    memory.Poke(1492, static_cast<std::uint8_t>(on ? (status | 4) : (status & ~4)));
  }
}

}  // namespace verdalo::sim
