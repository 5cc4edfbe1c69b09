#pragma once
// The register-protocol codec: Modbus RTU frames to hubs that speak it (the
// hub monitor sets their clock this way). It shares the one serial port with
// the field-unit codec and uses the same CRC-16/MODBUS, low byte first.
#include <cstdint>

#include "link/UComunicacion.h"
#include "transport/Bytes.h"
#include "transport/UComPort.h"

namespace verdalo {

class TComunicModbus : public TFrameCodec {
 public:
  static constexpr Byte kReadHoldingRegisters = 3;
  static constexpr Byte kWriteMultipleRegisters = 16;

  explicit TComunicModbus(TComPort& port);

  // Read of count registers (1..255) at a 16-bit register address; the
  // reply is 2 * count + 5 bytes.
  void BuildReadRegisters(int slave, int reg, int count);
  // Write of count registers (1..127, so that the byte count 2 * count fits
  // its byte) from the first 2 * count bytes of data; the reply is 8 bytes.
  // The builders throw std::invalid_argument for a field out of range or data
  // shorter than the frame needs: such a frame would say something else.
  void BuildWriteRegisters(int slave, int reg, const Bytes& data, int count);

  // CalcCRC and ReplyGood are the field-unit codec's: the same checksum,
  // low byte first.

  // A good checksum, and the reply fits the request: a read's byte count is
  // twice the registers asked for, a write echoes register and count.
  bool ReplyAccepted(const Bytes& reply) const;
  // Register reads and writes may be sent again after a timeout.
  bool Retryable() const { return !FFrame.empty(); }

  // Opens the port if closed, sends FFrame and starts the receive of
  // FReplyLength bytes. Frames are not written to the terminal window.
  void SendFrame();

  std::int32_t FOverhead = 0;   // settings line 15, no effect
  std::int32_t FPerUnit = 0;    // settings line 17, no effect
  std::int32_t FStepDelay = 0;  // settings line 19: ms between a reply and the next step
  std::int32_t FSpare = 0;      // settings line 21, no effect
};

}  // namespace verdalo
