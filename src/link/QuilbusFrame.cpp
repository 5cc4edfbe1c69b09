/*
 * Computes the quilbus checksum from two 256-entry lookup tables built at compile time, and
 * assembles request frames. Header lays out station, function and address; Request adds the count,
 * any data and the checksum through AppendCrc. CrcMatches checks a received frame's last two bytes
 * against the checksum of the bytes before them.
 */
#include "link/QuilbusFrame.h"

#include <array>

namespace verdalo::quilbus {
namespace {

// low[i] / high[i]: low and high byte of the CRC register after processing
// byte i from a zero register.
struct CrcTables {
  std::array<std::uint8_t, 256> low{};
  std::array<std::uint8_t, 256> high{};
};

constexpr CrcTables MakeTables() {
  CrcTables t;
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i;
    // Eight shift-and-xor steps per byte with the reflected polynomial. For example, i = 1 ends at
    // 0xC0C1, so low[1] is 0xC1 and high[1] is 0xC0.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1U) ? (crc >> 1) ^ 0xA001U : crc >> 1;
    t.low[i] = static_cast<std::uint8_t>(crc & 0xFFU);
    t.high[i] = static_cast<std::uint8_t>(crc >> 8);
  }
  return t;
}

constexpr CrcTables kTables = MakeTables();

}  // namespace

std::uint16_t Crc16Modbus(const std::uint8_t* data, std::size_t length) {
  std::uint8_t first = 0xFF;   // goes out first: the low-order byte
  std::uint8_t second = 0xFF;  // the high-order byte
  for (std::size_t k = 0; k < length; ++k) {
    // Each data byte is folded into the low register byte, which then indexes the tables; the old
    // high byte moves into the low position.
    const std::uint8_t i = static_cast<std::uint8_t>(data[k] ^ first);
    first = static_cast<std::uint8_t>(kTables.low[i] ^ second);
    second = kTables.high[i];
  }
  return static_cast<std::uint16_t>((second << 8) | first);
}

void PutCrc(std::uint8_t* data, std::size_t length) {
  const std::uint16_t crc = Crc16Modbus(data, length);
  // The low byte goes first, as on the wire, and the caller must leave room for two bytes after
  // length.
  data[length] = static_cast<std::uint8_t>(crc & 0xFF);
  data[length + 1] = static_cast<std::uint8_t>(crc >> 8);
}

void AppendCrc(Frame& frame) {
  const std::size_t n = frame.size();
  frame.resize(n + 2);
  PutCrc(frame.data(), n);
}

bool CrcMatches(const std::uint8_t* data, std::size_t length) {
  // Fewer than three bytes cannot hold a checksum plus at least one byte it covers.
  if (length < 3) return false;
  const std::uint16_t crc = Crc16Modbus(data, length - 2);
  return data[length - 2] == (crc & 0xFF) && data[length - 1] == (crc >> 8);
}

Frame Header(std::uint16_t station, std::uint8_t function, std::uint32_t address,
             int addressBytes) {
  Frame f{static_cast<std::uint8_t>(station >> 8), static_cast<std::uint8_t>(station & 0xFF),
          function};
  // High byte first: with addressBytes 3 and address 0x012345, the shifts 16, 8 and 0 give 01 23
  // 45. With addressBytes 2, the top byte is dropped.
  for (int shift = 8 * (addressBytes - 1); shift >= 0; shift -= 8) {
    f.push_back(static_cast<std::uint8_t>((address >> shift) & 0xFF));
  }
  return f;
}

Frame Request(std::uint16_t station, std::uint8_t function, std::uint32_t address,
              std::uint8_t count, const std::uint8_t* data, int addressBytes) {
  Frame f = Header(station, function, address, addressBytes);
  f.push_back(count);
  // The count byte goes out for reads too; data bytes are appended only when data is given.
  if (data != nullptr) f.insert(f.end(), data, data + count);
  AppendCrc(f);
  return f;
}

}  // namespace verdalo::quilbus
