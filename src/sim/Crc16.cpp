#include "sim/Crc16.h"

namespace verdalo::sim {

std::uint16_t Crc16(const std::uint8_t* data, std::size_t length) {
  // Bit by bit on purpose: the suite uses table lookup, so the two sides
  // compute the checksum in different ways.
  std::uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                      : static_cast<std::uint16_t>(crc >> 1);
    }
  }
  return crc;
}

void AppendCrc(Bytes& frame) {
  const std::uint16_t crc = Crc16(frame);
  frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
}

bool CrcOk(const std::uint8_t* frame, std::size_t length) {
  if (length < 3) return false;
  const std::uint16_t crc = Crc16(frame, length - 2);
  return frame[length - 2] == (crc & 0xFF) && frame[length - 1] == (crc >> 8);
}

}  // namespace verdalo::sim
