#pragma once
// One Modbus RTU frame, request or parsed reply, and the check of a reply
// under reception against the request it answers.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "hubdata/ModbusConsts.h"

namespace verdalo::hubdata {

struct TTramaModbus {
  std::uint8_t Slave = 0;
  std::uint8_t Func = 0;
  std::uint16_t Address = 0;
  std::uint16_t Quantity = 0;
  std::uint8_t ByteCount = 0;
  std::array<std::uint16_t, kModbusMaxRegisters> Registers{};
  std::uint16_t Crc = 0;
  std::array<std::uint8_t, kModbusRawSize> Raw{};
  std::uint16_t RequestLength = 0;
  std::uint16_t ReplyLength = 0;

  // Builds Raw for functions 2 to 4 (read), 5 (coil: Registers[0] != 0 sends
  // 0xFF00), 6 and 16, and records the expected reply length. False (and an
  // empty frame) for another function or a quantity that does not fit.
  bool BuildRequest();
};

enum class ModbusReplyState {
  Incomplete,  // fewer bytes than expected, no exception reply either
  Ok,          // the expected reply, parsed into the reply frame
  Exception,   // a valid exception reply; the code is in `exceptionCode`
  BadCrc,      // the expected number of bytes (or more) with a wrong CRC
  Mismatch,    // valid CRC but another slave, function, address or count
  TooLong,     // more bytes than the reply may have
};

struct ModbusReplyCheck {
  ModbusReplyState state = ModbusReplyState::Incomplete;
  std::uint8_t exceptionCode = 0;
  TTramaModbus reply;  // filled when state is Ok
};

// Checks the bytes received so far against `request` (a built request).
ModbusReplyCheck CheckModbusReply(const TTramaModbus& request, const std::uint8_t* bytes,
                                  std::size_t count);

}  // namespace verdalo::hubdata
