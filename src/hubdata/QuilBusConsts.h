#pragma once
// Constants of the quilbus frames and the CRC-16/MODBUS checksum shared by the
// quilbus and Modbus RTU frames of the hub data cable, under the names the hub
// data stack uses. They are the bus frame of link/QuilbusFrame.h, which the
// field-unit link and the radio diagnostics program share.
#include <cstddef>
#include <cstdint>

#include "link/QuilbusFrame.h"

namespace verdalo::hubdata {

// Quilbus function codes.
inline constexpr std::uint8_t kQuilbusRead = quilbus::kRead;            // read request
inline constexpr std::uint8_t kQuilbusReadReply = quilbus::kReadReply;  // read reply carrying data
inline constexpr std::uint8_t kQuilbusWrite = quilbus::kWrite;          // write request

// Frame sizes: header (station 2, function 1, address 2, length 1) and CRC 2.
inline constexpr std::size_t kQuilbusHeader = quilbus::kHeader;
inline constexpr std::size_t kQuilbusOverhead = quilbus::kOverhead;
inline constexpr std::size_t kQuilbusRawSize = quilbus::kRawSize;
inline constexpr std::size_t kQuilbusDataSize = quilbus::kRawSize;
// Most data bytes one request may carry or ask for (the reply then has 127 bytes).
inline constexpr std::uint8_t kQuilbusMaxData = quilbus::kMaxData;

// CRC-16/MODBUS: Crc16Modbus, PutCrc (low byte first) and CrcMatches.
using quilbus::Crc16Modbus;
using quilbus::CrcMatches;
using quilbus::PutCrc;

}  // namespace verdalo::hubdata
