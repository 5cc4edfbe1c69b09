#pragma once
// What a simulated unit is made of: its kind, its memory and, for hubs, the
// Modbus register space. Presets give a believable unit for every model
// code; a profile file or a plain memory dump give the unit a user saved.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "sim/UnitMemory.h"

namespace verdalo::sim {

enum class UnitKind { Field, Hub };

struct UnitSetup {
  UnitKind kind = UnitKind::Field;
  UnitMemory memory;                                 // quilbus memory, 24-bit addresses
  std::map<std::uint16_t, std::uint16_t> registers;  // Modbus holding registers (hubs)
};

// Memory addresses shared by every unit kind.
inline constexpr std::uint32_t kStationAddress = 0x0050;  // 2 bytes, big-endian
inline constexpr std::uint32_t kFieldModelAddress = 522;
inline constexpr std::uint32_t kHubModelAddress = 10;
inline constexpr std::uint16_t kDefaultStation = 0x0501;  // high byte = Modbus slave 5

bool IsSupportedFieldModel(int modelCode);
bool IsHubModel(int modelCode);  // 10, 44, 73

// A preset for any model code 0..255: the hub codes give a hub, every other
// code a field unit carrying that model byte (so an unsupported model can be
// simulated as well). The station address is kDefaultStation.
UnitSetup Preset(int modelCode);

// Puts a hub's default polling-frame table back (what the hub does on the
// order that resets its polling frames).
void ResetHubPollingTable(UnitMemory& memory);

// A profile file of the suite (".pfl") laid over the preset of `modelCode`.
// A profile does not name its model: with modelCode < 0 it is guessed from
// the file (hub or field unit, classic or extended layout, descriptor name).
// Entries saved as unknown keep the preset's value. The checksum line is
// checked. On failure returns nothing and puts a reason into *error.
std::optional<UnitSetup> LoadProfile(const std::string& path, int modelCode, std::string* error);

// A plain memory dump: a text file of lines "ADDRESS: HH HH HH ..." (address
// in hexadecimal, then bytes in hexadecimal; '#' starts a comment), or a raw
// binary file taken as memory from address 0. The kind is taken from the
// model bytes found (hub when address 10 holds a hub code and 522 is absent).
std::optional<UnitSetup> LoadMemoryDump(const std::string& path, std::string* error);

// Writes the memory in the text dump format above (16 bytes a line).
bool SaveMemoryDump(const UnitMemory& memory, const std::string& path, std::string* error);

}  // namespace verdalo::sim
