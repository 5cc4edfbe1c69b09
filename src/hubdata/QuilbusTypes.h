#pragma once
// One quilbus frame: the hub's byte-addressed bus protocol. Layout on the wire
// (big-endian except the CRC): station (2), function (1), address (2),
// length n (1), n data bytes (write request and read reply only), CRC (2, low
// byte first).
#include <array>
#include <cstddef>
#include <cstdint>

#include "hubdata/QuilBusConsts.h"

namespace verdalo::hubdata {

struct TTramaQuilbus {
  std::uint16_t Station = 0;
  std::uint8_t Func = 0;
  std::uint32_t Address = 0;  // low 16 bits go on the wire
  std::uint8_t Length = 0;
  std::array<std::uint8_t, kQuilbusDataSize> Data{};
  std::uint16_t Crc = 0;
  std::array<std::uint8_t, kQuilbusRawSize> Raw{};
  // Request: bytes of the raw request. Reply under reception: bytes received so far.
  std::uint16_t RequestLength = 0;
  // Bytes expected in the reply.
  std::uint16_t ReplyLength = 0;

  // Builds Raw from the fields for a read (3) or write (14) request; the
  // length is capped at 119 data bytes. Any other function gives an empty
  // request (RequestLength 0) and false.
  bool BuildRequest();

  // Reply under reception: appends bytes at the received count; bytes beyond
  // the raw buffer are counted but dropped.
  void Append(const std::uint8_t* bytes, std::size_t count);
  // Clears the received count (and the parsed fields) for a new reception.
  void ResetReception();
  // Exactly the expected bytes arrived and their CRC is right.
  bool Complete() const;
  // Parses Raw (a complete reply) into the fields: station, function, address,
  // length, the data bytes when the function is 4, then the CRC. False when
  // the reply is not complete or its length byte does not fit the frame.
  bool ParseReply();
};

// Convenience builders.
TTramaQuilbus QuilbusReadRequest(std::uint16_t station, std::uint16_t address, std::size_t count);
TTramaQuilbus QuilbusWriteRequest(std::uint16_t station, std::uint16_t address,
                                  const std::uint8_t* data, std::size_t count);

}  // namespace verdalo::hubdata
