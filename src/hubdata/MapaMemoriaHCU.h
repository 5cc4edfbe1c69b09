#pragma once
// The hub's memory map: byte addresses of its configuration memory (read by
// quilbus) and register addresses of its per-field-unit tables (Modbus).
#include <array>
#include <cstdint>

namespace verdalo::hubdata {

struct TByteField {
  std::uint16_t address;
  std::uint8_t length;
};

// Byte memory.
inline constexpr TByteField kHubSerial{0x0000, 8};
inline constexpr TByteField kHubModel{0x000A, 1};
inline constexpr TByteField kTxRangeTo{0x0010, 3};
inline constexpr TByteField kTxRangeFrom{0x0013, 3};
inline constexpr TByteField kRxRangeTo{0x0016, 3};
inline constexpr TByteField kRxRangeFrom{0x0019, 3};
inline constexpr TByteField kHubStation{0x0050, 2};
inline constexpr TByteField kTxFrequency{0x0055, 3};
inline constexpr TByteField kRxFrequency{0x0058, 3};
inline constexpr TByteField kLoaderCode{0x0510, 2};
inline constexpr TByteField kFirmwareCode{0x0512, 2};
inline constexpr TByteField kLoaderVersion{0x0514, 1};
inline constexpr TByteField kFirmwareVersion{0x0515, 1};
inline constexpr TByteField kHubTemperature{0x0550, 1};
inline constexpr TByteField kHubSupply{0x0552, 1};
// Held by the hub, read by no operation.
inline constexpr TByteField kUnusedFields[] = {{0x004B, 1}, {0x005F, 1}, {0x0066, 1}, {0x055F, 1}};
inline constexpr std::uint16_t kPollingTable = 0xFA00;  // 256 bytes

// Multi-byte fields kept least significant byte first in the byte image: they
// are reversed after every quilbus read and in the copy sent by a write.
inline constexpr std::array<TByteField, 9> kReversedFields{{{0x0010, 3},
                                                            {0x0013, 3},
                                                            {0x0016, 3},
                                                            {0x0019, 3},
                                                            {0x0050, 2},
                                                            {0x0055, 3},
                                                            {0x0058, 3},
                                                            {0x0510, 2},
                                                            {0x0512, 2}}};

// Register map, in map order (see the entry indices below).
inline constexpr int kRegisterMapSize = 92;
inline constexpr std::array<std::uint16_t, kRegisterMapSize> kRegisterMap{
    0x0400,          // 0
    0x2000, 0x2200,  // 1-2 word tables
    0x3001, 1,      0x3008, 4,      0x300C, 2,      0x300E, 0x300F, 0x3010, 0x3011,  // 3-12
    0x4000, 0x4100, 0x4200, 0x4300, 0x4400, 0x4500,  // 13-24 16-bit counters
    0x4600, 0x4700, 0x4800, 0x4900, 0x4A00, 0x4B00, 0xB000, 2,      0xB100, 2,
    0xB200, 2,      0xB300, 2,      0xB400, 2,      0xB500, 2,  // 25-48 2-register counters
    0xB600, 2,      0xB700, 2,      0xB800, 2,      0xB900, 2,      0xBA00, 2,
    0xBB00, 2,      0xA000, 0xA100, 0xA200, 0xA300, 0xA400, 0xA500,  // 49-60 counter states
    0xA600, 0xA700, 0xA800, 0xA900, 0xAA00, 0xAB00, 0x5000, 0x5200, 0x5400, 0x5600,
    0x5800, 0x5A00,                                          // 61-66 byte pairs
    0x6000,                                                  // 67
    0x6400,                                                  // 68 bit fields
    0x6500, 0x6600, 0x6700, 0x6800,                          // 69-72 serial numbers
    0x7000,                                                  // 73 supply / sync
    0x7300,                                                  // 74 errors / signal at the hub
    0x8000,                                                  // 75 signal at the unit / temperature
    0x8200,                                                  // 76 firmware / type
    0x8300,                                                  // 77
    0x8400, 0x8600, 0x8800, 0x8A00,                          // 78-81 word tables
    0x9000,                                                  // 82
    0xA000, 0xA800, 0xB000, 0xB800, 0xC000, 0xC800, 0xD000,  // 83-89
    0x3000,                                                  // 90 single register, low byte
    0x3002,                                                  // 91 single register, high byte
};

enum TRegisterEntry : int {
  kMapWords2000 = 1,
  kMapWords2200 = 2,
  kMapCounters16 = 13,
  kMapCounters32 = 25,  // pairs (table, 2)
  kMapCounterStates = 49,
  kMapBytePairs = 61,
  kMapBitfields = 68,
  kMapSerials = 69,
  kMapSupplySync = 73,
  kMapErrorsSignal = 74,
  kMapSignalTemp = 75,
  kMapFirmwareType = 76,
  kMap8300 = 77,
  kMapWords8400 = 78,
  kMapWords9000 = 82,
  kMapRegister3000 = 90,
  kMapRegister3002 = 91,
};

// Signal at the hub in dBm magnitude (shown with a minus sign), by raw byte.
extern const std::array<std::uint8_t, 256> kHubRssiTable;

// Model codes of the known hubs.
inline constexpr std::uint8_t kHubModels[] = {10, 16, 44, 59, 73};

}  // namespace verdalo::hubdata
