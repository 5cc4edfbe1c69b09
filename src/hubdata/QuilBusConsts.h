#pragma once
// Constants of the quilbus frames and the CRC-16/MODBUS checksum shared by the
// quilbus and Modbus RTU frames of the hub data cable. Plain C++: the radio
// diagnostics program links this too.
#include <cstddef>
#include <cstdint>

namespace verdalo::hubdata {

// Quilbus function codes.
inline constexpr std::uint8_t kQuilbusRead = 3;       // read request
inline constexpr std::uint8_t kQuilbusReadReply = 4;  // read reply carrying data
inline constexpr std::uint8_t kQuilbusWrite = 14;     // write request

// Frame sizes: header (station 2, function 1, address 2, length 1) and CRC 2.
inline constexpr std::size_t kQuilbusHeader = 6;
inline constexpr std::size_t kQuilbusOverhead = 8;
inline constexpr std::size_t kQuilbusRawSize = 128;
inline constexpr std::size_t kQuilbusDataSize = 128;
// Most data bytes one request may carry or ask for (the reply then has 127 bytes).
inline constexpr std::uint8_t kQuilbusMaxData = 119;

// CRC-16/MODBUS (reflected 0x8005, both working bytes starting at 0xFF), by the
// usual pair of 256-entry tables. Check value of "123456789": 0x4B37.
std::uint16_t Crc16Modbus(const std::uint8_t* data, std::size_t length);

// Appends the CRC of data[0..length) at data[length], low byte first.
void PutCrc(std::uint8_t* data, std::size_t length);

// True when the last two of `length` bytes are the CRC of the bytes before them.
bool CrcMatches(const std::uint8_t* data, std::size_t length);

}  // namespace verdalo::hubdata
