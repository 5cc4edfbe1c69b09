/*
 * Builds Modbus RTU read-holding-registers and write-multiple-registers requests and sends them
 * through the shared TFrameCodec path of Finish and Transmit. ReplyAccepted compares each reply
 * against the request kept in FFrame.
 */
#include "link/UComunicacionModbus.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace verdalo {

namespace {

Bytes Header(int slave, Byte function, int reg, int count, int maxCount) {
  CheckFrameField("Slave address", slave, 0, 255);
  CheckFrameField("Register address", reg, 0, 0xFFFF);
  CheckFrameField("Register count", count, 1, maxCount);
  // The layout is slave, function, register high, register low, then count high (always 0, since
  // maxCount is at most 255) and count low.
  return {static_cast<Byte>(slave),      function, static_cast<Byte>(reg >> 8),
          static_cast<Byte>(reg & 0xFF), 0,        static_cast<Byte>(count)};
}

}  // namespace

TComunicModbus::TComunicModbus(TComPort& port) : TFrameCodec(port) {}

void TComunicModbus::BuildReadRegisters(int slave, int reg, int count) {
  // The reply is slave, function, byte count, 2 * count data bytes and 2 checksum bytes: 10
  // registers give 25.
  Finish(Header(slave, kReadHoldingRegisters, reg, count, 255), 2 * count + 5);
}

void TComunicModbus::BuildWriteRegisters(int slave, int reg, const Bytes& data, int count) {
  // Capping the count at 127 keeps the byte count 2 * count at most 254, so it fits in one byte.
  Bytes frame = Header(slave, kWriteMultipleRegisters, reg, count, 127);
  const std::size_t bytes = 2 * static_cast<std::size_t>(count);
  if (data.size() < bytes) {
    throw std::invalid_argument("Write of " + std::to_string(count) + " registers given only " +
                                std::to_string(data.size()) + " bytes");
  }
  frame.push_back(static_cast<Byte>(bytes));
  frame.insert(frame.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(bytes));
  Finish(std::move(frame), 8);
}

bool TComunicModbus::ReplyAccepted(const Bytes& reply) const {
  if (!ReplyGood(reply)) return false;
  // Without a request frame, any reply with a good checksum is accepted; with one, a reply shorter
  // than 5 bytes is rejected.
  if (FFrame.size() < 6 || reply.size() < 5) return FFrame.size() < 6;
  if (FFrame[1] == kReadHoldingRegisters) {
    // Only the byte count is checked for a read: 10 registers asked for must give 20.
    return reply[2] == static_cast<Byte>(2 * FFrame[5]);  // the byte count
  }
  // A write's reply echoes the register address and count.
  return reply.size() >= 8 && std::equal(FFrame.begin() + 2, FFrame.begin() + 6, reply.begin() + 2);
}

// Requests are not written to the terminal window.
void TComunicModbus::SendFrame() { Transmit(nullptr); }

}  // namespace verdalo
