#pragma once
// The register tables a hub keeps per field-unit slot, as the simulated hub
// serves them over Modbus: which tables a hub holds depends on its model and
// firmware, and a few dozen slots hold a field unit while the rest hold the
// hub's empty marks.
#include <cstdint>
#include <vector>

#include "sim/Presets.h"

namespace verdalo::sim {

// A hub of model 10, 16, 44, 59 or 73 with the given firmware version byte
// (0x17 is 1.7), its configuration memory and its per-slot tables.
UnitSetup HubPreset(int modelCode, std::uint8_t firmwareVersion);

// Field-unit slots of a hub model: 512 for 16, 128 for 10, 44, 59, 73, else 0.
int HubSlotCount(int modelCode);

// The slots the preset fills with a field unit, in slot order.
std::vector<int> HubSlotsInUse(int modelCode);

// Lays the per-slot register tables of the model and firmware into registers.
void FillHubTables(UnitSetup& setup, int modelCode, std::uint8_t firmwareVersion);

}  // namespace verdalo::sim
