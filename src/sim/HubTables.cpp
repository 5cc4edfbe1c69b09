#include "sim/HubTables.h"

#include <cstdio>
#include <string>

#include "sim/UnitMemory.h"

namespace verdalo::sim {
namespace {

// A small deterministic hash, so the same slot always holds the same unit.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b) {
  std::uint32_t x = a * 0x9E3779B1U ^ (b + 0x7F4A7C15U);
  x ^= x >> 15;
  x *= 0x2C1B3C6DU;
  x ^= x >> 12;
  x *= 0x297A2D39U;
  x ^= x >> 15;
  return x;
}

int Pick(int slot, int salt, int lo, int hi) {
  return lo +
         static_cast<int>(Mix(static_cast<std::uint32_t>(slot), static_cast<std::uint32_t>(salt)) %
                          static_cast<std::uint32_t>(hi - lo + 1));
}

struct Layout {
  int slots = 0;
  bool counterStates = false;
  bool counters32 = false;
  bool table8300 = false;
};

Layout LayoutOf(int model, std::uint8_t fw) {
  Layout l;
  l.slots = HubSlotCount(model);
  const int major = fw >> 4, minor = fw & 0xF;
  if (model == 10) {
    l.counterStates = major == 1 && minor >= 5;
    l.counters32 = major >= 2 || (major == 1 && minor >= 7);
    l.table8300 = l.counters32;
  } else if (model == 16) {
    l.counters32 = major == 1 && minor >= 7;
  } else {
    l.counters32 = true;
  }
  return l;
}

void Set(UnitSetup& s, unsigned reg, unsigned value) {
  s.registers[static_cast<std::uint16_t>(reg)] = static_cast<std::uint16_t>(value);
}

}  // namespace

int HubSlotCount(int modelCode) {
  if (modelCode == 16) return 512;
  if (modelCode == 10 || modelCode == 44 || modelCode == 59 || modelCode == 73) return 128;
  return 0;
}

std::vector<int> HubSlotsInUse(int modelCode) {
  std::vector<int> used;
  const int n = HubSlotCount(modelCode);
  if (n == 0) return used;
  // A network grows from the first slots; a few units sit further out. On
  // the 512-slot hub the serial-number tables lie 256 registers apart, so
  // its units stay within the first 256 slots.
  for (int i = 0; i < 34; ++i) used.push_back(i);
  for (int i : {41, 57, 64, 90, 101, 127}) used.push_back(i);
  if (n == 512)
    for (int i : {130, 177, 200, 255}) used.push_back(i);
  return used;
}

void FillHubTables(UnitSetup& s, int model, std::uint8_t fw) {
  const Layout l = LayoutOf(model, fw);
  const int n = l.slots;
  if (n == 0) return;
  const bool m16 = model == 16;
  // Table bases by model.
  const unsigned c16[2] = {0x4000U, m16 ? 0x4200U : 0x4100U};
  const unsigned c32[2] = {m16 ? 0x4000U : 0xB000U, m16 ? 0x4400U : 0xB100U};
  std::vector<bool> inUse(static_cast<std::size_t>(n), false);
  for (int i : HubSlotsInUse(model)) inUse[static_cast<std::size_t>(i)] = true;

  // Order words, one register per slot from register 0: bit 15 set while
  // the slot has no order; a unit in use carries a value in bits 0 to 9.
  for (int i = 0; i < n; ++i)
    Set(s, static_cast<unsigned>(i),
        inUse[static_cast<std::size_t>(i)] ? 0x2000U | static_cast<unsigned>(Pick(i, 40, 0, 1023))
                                           : 0x8000U);
  // Empty marks first, for every slot.
  for (int i = 0; i < n; ++i) {
    Set(s, 0x2000U + i, 0xFFFF);
    if (!m16) Set(s, 0x2200U + i, 0);
    for (int j = 0; j < 2; ++j) {
      if (l.counters32) {
        Set(s, c32[j] + 2U * i, 0xFFFF);
        Set(s, c32[j] + 2U * i + 1, 0xFFFF);
      } else {
        Set(s, c16[j] + i, 0xFFFF);
      }
      if (l.counterStates) Set(s, 0xA000U + 0x100U * j + i, 0x8000);
    }
    Set(s, 0x5000U + i, 0);
    if (m16) Set(s, 0x5200U + i, 0);
    Set(s, 0x7000U + i, 0x0000);
    Set(s, 0x7300U + i, 0x00FF);
    Set(s, 0x8000U + i, 0x0087);
    Set(s, 0x8200U + i, 0x0000);
    if (l.table8300) Set(s, 0x8300U + i, 0);
  }
  // Serial numbers table by table: on the 512-slot hub a later table covers
  // the second half of the one before.
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < n; ++i) {
      unsigned w = 0xFFFF;
      if (inUse[static_cast<std::size_t>(i)]) {
        char text[16];
        std::snprintf(text, sizeof text, "%02d%06d", 30 + Pick(i, 1, 0, 29),
                      (Pick(i, 2, 0, 999999)));
        w = (static_cast<unsigned char>(text[2 * t]) << 8) |
            static_cast<unsigned char>(text[2 * t + 1]);
      }
      Set(s, 0x6500U + 0x100U * t + i, w);
    }
  const int types[] = {33, 48, 52, 53, 58, 63, 69, 70, 71, 72};
  for (int i = 0; i < n; ++i) {
    if (!inUse[static_cast<std::size_t>(i)]) continue;
    Set(s, 0x2000U + i, static_cast<unsigned>(Pick(i, 3, 0, 40)));
    if (!m16) Set(s, 0x2200U + i, static_cast<unsigned>(Pick(i, 4, 0, 3)));
    for (int j = 0; j < 2; ++j) {
      const std::uint32_t value =
          static_cast<std::uint32_t>(Pick(i, 10 + j, 0, j == 0 ? 2500000 : 60000));
      if (l.counters32) {
        Set(s, c32[j] + 2U * i, value / 10000U);
        Set(s, c32[j] + 2U * i + 1, value % 10000U);
      } else {
        Set(s, c16[j] + i, value & 0xFFFFU);
      }
      if (l.counterStates) {
        const unsigned code = static_cast<unsigned>(Pick(i, 20 + j, 0, 3));
        // The unit's own count runs a little ahead of the hub's copy.
        const unsigned last3 = (value + static_cast<unsigned>(Pick(i, 22 + j, 0, 40))) % 1000U;
        Set(s, 0xA000U + 0x100U * j + i, (code << 10) | last3);
      }
    }
    Set(s, 0x5000U + i, static_cast<unsigned>((Pick(i, 5, 0, 255) << 8) | Pick(i, 6, 0, 255)));
    if (m16) Set(s, 0x5200U + i, static_cast<unsigned>(Pick(i, 7, 0, 65535)));
    const int errors = Pick(i, 8, 0, 9) < 7 ? 0 : Pick(i, 9, 1, 12);
    const int supply = Pick(i, 30, 170, 235);  // x 8 / 255 V
    const int sync = Pick(i, 31, 20, 99);
    Set(s, 0x7000U + i, static_cast<unsigned>((sync << 8) | supply));
    // Models 10 and 16 send the raw radio byte; the others the dBm magnitude.
    const int atHub = (model == 10 || model == 16) ? Pick(i, 32, 40, 200) : Pick(i, 32, 58, 112);
    Set(s, 0x7300U + i, static_cast<unsigned>((atHub << 8) | errors));
    const int atUnit = Pick(i, 33, 58, 112);
    const int temperature = Pick(i, 34, 8, 41) + 30;  // 30 above the degrees
    Set(s, 0x8000U + i, static_cast<unsigned>((temperature << 8) | atUnit));
    const int type = types[Pick(i, 35, 0, 9)];
    const int firmware = Pick(i, 36, 0, 2) == 0 ? 0x1A : (Pick(i, 37, 0, 1) ? 0x21 : 0x20);
    Set(s, 0x8200U + i, static_cast<unsigned>((type << 8) | firmware));
    if (l.table8300) Set(s, 0x8300U + i, static_cast<unsigned>(Pick(i, 38, 0, 1000)));
  }
}

UnitSetup HubPreset(int modelCode, std::uint8_t firmwareVersion) {
  // The hub's configuration and status memory of the nearest classic hub,
  // with this model's code, firmware and frequencies.
  UnitSetup s = Preset(modelCode == 10 || modelCode == 44 || modelCode == 73 ? modelCode : 44);
  UnitMemory& m = s.memory;
  s.registers.clear();
  for (std::uint16_t r = 0x2000; r < 0x2000 + 31; ++r) s.registers[r] = 0;
  for (std::uint16_t r = 0x3000; r < 0x3010; ++r) s.registers[r] = 0;
  m.Poke(10, static_cast<std::uint8_t>(modelCode));
  char serial[16];
  std::snprintf(serial, sizeof serial, "HC%02d%04d", modelCode % 100,
                (2000 + modelCode * 3) % 10000);
  for (int i = 0; i < 8; ++i)
    m.Poke(static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(serial[i]));
  m.Poke(0x0515, firmwareVersion);
  const std::uint32_t step = modelCode == 10                        ? 6250
                             : (modelCode == 44 || modelCode == 59) ? 12500
                                                                    : 1;
  auto channel = [step](std::uint32_t hz) { return step == 1 ? hz / 1000U : hz / step; };
  m.PokeValue(0x0010, 3, channel(434775000));
  m.PokeValue(0x0013, 3, channel(433050000));
  m.PokeValue(0x0016, 3, channel(434775000));
  m.PokeValue(0x0019, 3, channel(433050000));
  m.PokeValue(0x0055, 3, channel(433918750));
  m.PokeValue(0x0058, 3, channel(433918750));
  FillHubTables(s, modelCode, firmwareVersion);
  return s;
}

}  // namespace verdalo::sim
