#pragma once
// CRC-16/MODBUS (polynomial 0x8005 reflected, initial value 0xFFFF), the
// checksum of every frame on the units' line. Frames carry it low byte first.
#include <cstddef>
#include <cstdint>

#include "transport/Bytes.h"

namespace verdalo::sim {

std::uint16_t Crc16(const std::uint8_t* data, std::size_t length);
inline std::uint16_t Crc16(const Bytes& data) { return Crc16(data.data(), data.size()); }

// Appends the checksum of `frame`, low byte first.
void AppendCrc(Bytes& frame);
// True when the last two bytes of `frame` are the checksum of the rest.
bool CrcOk(const std::uint8_t* frame, std::size_t length);

}  // namespace verdalo::sim
