#pragma once
// The units' bus frame (quilbus) and its CRC-16/MODBUS checksum, in one place
// for every program that speaks it: the field-unit link codec, the hub data
// stack and the radio diagnostics program. Plain C++ without any other part
// of the suite, so the diagnostics program links this and nothing more.
//
// Layout on the wire: station (2 bytes, high first), function (1), memory
// address (2, or 3 for a long write, high first), byte count (1), the data
// (write requests and read replies only), the checksum (2, low byte first).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace verdalo::quilbus {

using Frame = std::vector<std::uint8_t>;

// Function codes.
inline constexpr std::uint8_t kRead = 0x03;       // read request (and reply of the link)
inline constexpr std::uint8_t kReadReply = 0x04;  // read reply carrying data (hub)
inline constexpr std::uint8_t kLongWrite = 0x0C;  // write at a 24-bit address
inline constexpr std::uint8_t kWrite = 0x0E;      // write request

// Header (station 2, function 1, address 2, length 1) and header + checksum.
inline constexpr std::size_t kHeader = 6;
inline constexpr std::size_t kOverhead = 8;
// The hub's frame buffer, and the most data bytes one request may carry or
// ask for (its reply then has 127 bytes).
inline constexpr std::size_t kRawSize = 128;
inline constexpr std::uint8_t kMaxData = 119;

// CRC-16/MODBUS (reflected 0x8005, both working bytes starting at 0xFF), by
// the usual pair of 256-entry tables: the register value, whose low byte goes
// out first. Check value of "123456789": 0x4B37.
std::uint16_t Crc16Modbus(const std::uint8_t* data, std::size_t length);
// Puts the checksum of data[0..length) at data[length] and data[length + 1].
void PutCrc(std::uint8_t* data, std::size_t length);
// Appends the checksum of the whole frame.
void AppendCrc(Frame& frame);
// True when the last two of `length` bytes are the checksum of the bytes
// before them (at least one of them).
bool CrcMatches(const std::uint8_t* data, std::size_t length);

// Station, function and the address in addressBytes (2 or 3) bytes; the
// values are cut to their fields.
Frame Header(std::uint16_t station, std::uint8_t function, std::uint32_t address,
             int addressBytes = 2);
// A whole request: header, the byte count, the count data bytes when data is
// given (a write), the checksum.
Frame Request(std::uint16_t station, std::uint8_t function, std::uint32_t address,
              std::uint8_t count, const std::uint8_t* data = nullptr, int addressBytes = 2);

}  // namespace verdalo::quilbus
