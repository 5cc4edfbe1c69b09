#pragma once
// The frame codec of the link: builds request frames (the bus frame of
// QuilbusFrame.h), sends them through the serial port, states how many reply
// bytes to wait for, checks replies with CRC-16/MODBUS and extracts values
// from the last good reply.
#include <cstdint>
#include <functional>
#include <string>

#include "link/QuilbusFrame.h"
#include "transport/Bytes.h"
#include "transport/UComPort.h"

namespace verdalo {

template <class Self, class Codec, int MaxSteps>
class TSecuenciaBase;

// Throws std::invalid_argument ("<what> <value> is out of range min..max")
// for a frame field that would not carry the value asked for.
void CheckFrameField(const char* what, int value, int min, int max);

// What the field-unit codec and the register codec share: the frame last
// built, the last good reply, the reply length, the idle flag, the
// CRC-16/MODBUS checksum and the way a frame goes out on the one port.
class TFrameCodec {
 public:
  explicit TFrameCodec(TComPort& port) : FPort(port) {}

  // The checksum of the first len bytes (len is cut to the data's size),
  // (QuilbusFrame.h). The result is the first checksum
  // byte times 256 plus the second, the two bytes in the order a frame
  // carries them; the CRC-16/MODBUS register value is its byte swap.
  static std::uint16_t CalcCRC(const Bytes& data, std::size_t len);
  // A reply is good when the checksum over all of it, its own two checksum
  // bytes included, is zero. Nothing else is looked at.
  static bool ReplyGood(const Bytes& reply);

  // Clears the frame, the reply and the reply length; idle again.
  void Reset();

  TComPort& Port() { return FPort; }

  // The frame last built, the last reply the sequencer accepted, the reply
  // length awaited, and whether no exchange is pending. The sequencer that
  // drives the codec is the only one that changes them.
  const Bytes& Frame() const { return FFrame; }
  const Bytes& Reply() const { return FReply; }
  std::int32_t ReplyLength() const { return FReplyLength; }
  bool Idle() const { return FIdle; }
  // An exchange driven without a sequencer (the loader's own automaton)
  // ends with this good reply: it becomes the last reply, and the codec is
  // idle again.
  void AcceptReply(const Bytes& reply) {
    FReply = reply;
    FIdle = true;
  }

 protected:
  template <class Self, class Codec, int MaxSteps>
  friend class TSecuenciaBase;

  Bytes FFrame;
  Bytes FReply;
  std::int32_t FReplyLength = 0;
  bool FIdle = true;

  // Appends the checksum and makes the frame the one to send; the reply is
  // cleared and the codec is busy from now on.
  void Finish(Bytes frame, int replyLength);
  // Opens the port if closed, discards any input still pending (stray
  // bytes or the end of an earlier reply), sends FFrame, hands txLine the
  // frame's terminal line (when set) and starts the receive of FReplyLength
  // bytes. Throws std::length_error for a frame above the port's 4000-byte
  // limit, and std::runtime_error "Port not open: <why>" when the port
  // would not open.
  // When FHoldSend takes the send (the sequencer's pause is still running),
  // the frame goes out when it hands it back; the port is opened and checked
  // at once all the same.
  void Transmit(const std::function<void(const std::string&)>& txLine);

  TComPort& FPort;
  // Set by the sequencer that drives this codec: takes the send of a frame
  // to run later (true) or leaves it to run now (false).
  std::function<bool(std::function<void()>)> FHoldSend;
};

class TComunic : public TFrameCodec {
 public:
  // Function codes of the link.
  static constexpr Byte kRead = quilbus::kRead;
  static constexpr Byte kWrite = quilbus::kWrite;
  static constexpr Byte kLongWrite = quilbus::kLongWrite;
  // Orders are 4-byte writes at this address: code, then a 24-bit parameter.
  static constexpr int kOrderAddress = 0x0500;

  explicit TComunic(TComPort& port);

  // Read of count bytes at a 16-bit address; the reply is count + 8 bytes.
  void BuildRead(int station, int address, int count);
  // Write of the first count bytes of data at a 16-bit address; reply 8 bytes.
  void BuildWrite(int station, int address, const Bytes& data, int count);
  // Write at a 24-bit address; reply 9 bytes.
  void BuildLongWrite(int station, int address, const Bytes& data, int count);
  // Order: write of code + the 3 parameter bytes at kOrderAddress; reply 8.
  void BuildOrder(int station, Byte code, const Bytes& param3);
  // The builders throw std::invalid_argument for an address outside the
  // frame's field, a byte count outside 1..255, or data shorter than count:
  // such a frame would carry a wrong count or write bytes nobody chose.

  // A reply is accepted when its checksum is good and it echoes the
  // request's memory address and byte count (a stray or late reply to
  // another request does not). Station and function are not examined.
  bool ReplyAccepted(const Bytes& reply) const;
  // Whether the pending request may be sent again after a timeout: reads and
  // writes may, orders (restart, RAM clear, ...) never are.
  bool Retryable() const;

  // Big-endian value of length (1..4) data bytes of FReply starting at data
  // byte index (1-based; reply offset 5 + index). Throws std::out_of_range
  // when the reply is too short.
  std::int32_t GetValue(int index, int length) const;

  // Opens the port if closed, then purges both directions.
  void PreparePort();
  // Opens the port if closed, sends FFrame, logs it, and starts the receive
  // of FReplyLength bytes (the port throws "Port not open" if it is closed).
  // Throws std::length_error for a frame above the port's 4000-byte limit.
  void SendFrame();
  // Logs a complete reply on the terminal ("Rx : " + hexadecimal).
  void LogRx(const Bytes& reply);

  std::int32_t FOverhead = 0;
  std::int32_t FPerUnit = 0;
  std::int32_t FStepDelay = 0;
  std::int32_t FOrderDelay = 0;
  std::int32_t FHubOrderDelay = 0;
  std::int32_t FDataCount = 0;

  // The terminal window's feed: "Tx : ..." for every frame sent, "Rx : ..."
  // for every reply passed to LogRx. Unset: nothing is logged.
  std::function<void(const std::string&)> OnTerminalLine;
};

}  // namespace verdalo
