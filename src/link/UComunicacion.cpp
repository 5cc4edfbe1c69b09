/*
 * Builds the field-unit request frames, checksums them, sends them on the shared port, and checks
 * and decodes the replies. Each Build method validates its fields, puts together header and
 * payload, and hands the frame to Finish. Finish appends the checksum, records the reply length to
 * wait for and marks the codec busy. Transmit then opens the port and sends, unless the
 * sequencer's FHoldSend defers the send. ReplyAccepted and Retryable inspect FFrame, and GetValue
 * decodes FReply, which the sequencer stores after a good reply.
 */
#include "link/UComunicacion.h"

#include <algorithm>
#include <stdexcept>

#include "link/QuilbusFrame.h"

namespace verdalo {

namespace {

// Station (2 bytes), function code and an address of addressBytes bytes,
// all big-endian.
Bytes Header(int station, Byte function, int address, int addressBytes) {
  CheckFrameField("Station", station, 0, 0xFFFF);
  // The limit is (1 << 16) - 1 = 65535 for a 2-byte address and (1 << 24) - 1 = 16777215 for a
  // 3-byte one; checking before the casts keeps a too-large value from being silently truncated.
  CheckFrameField("Address", address, 0, (1 << (8 * addressBytes)) - 1);
  return quilbus::Header(static_cast<std::uint16_t>(station), function,
                         static_cast<std::uint32_t>(address), addressBytes);
}

void PutData(Bytes& f, const Bytes& data, int count) {
  CheckFrameField("Byte count", count, 1, 255);
  if (data.size() < static_cast<size_t>(count)) {
    throw std::invalid_argument("Write of " + std::to_string(count) + " bytes given only " +
                                std::to_string(data.size()));
  }
  // The count byte comes before the data, and only the first count bytes of data are copied; any
  // extra bytes are ignored.
  f.push_back(static_cast<Byte>(count));
  f.insert(f.end(), data.begin(), data.begin() + count);
}

}  // namespace

void CheckFrameField(const char* what, int value, int min, int max) {
  if (value < min || value > max) {
    throw std::invalid_argument(std::string(what) + " " + std::to_string(value) +
                                " is out of range " + std::to_string(min) + ".." +
                                std::to_string(max));
  }
}

TComunic::TComunic(TComPort& port) : TFrameCodec(port) {}

std::uint16_t TFrameCodec::CalcCRC(const Bytes& data, std::size_t len) {
  if (len > data.size()) len = data.size();
  const std::uint16_t crc = quilbus::Crc16Modbus(data.data(), len);
  // Swaps the bytes so that the first byte a frame carries ends up high: a register value of
  // 0x1234 is returned as 0x3412.
  return static_cast<std::uint16_t>((crc & 0xFF) << 8 | crc >> 8);
}

// A CRC-16/MODBUS over a frame that includes its own correctly appended checksum comes out zero.
bool TFrameCodec::ReplyGood(const Bytes& reply) { return CalcCRC(reply, reply.size()) == 0; }

void TFrameCodec::Finish(Bytes frame, int replyLength) {
  quilbus::AppendCrc(frame);
  FFrame = std::move(frame);
  FReplyLength = replyLength;
  FReply.clear();
  FIdle = false;
}

void TFrameCodec::Transmit(const std::function<void(const std::string&)>& txLine) {
  // The size is checked before the port is touched, so an oversized frame neither opens nor purges
  // anything.
  if (FFrame.size() > static_cast<size_t>(kMaxPortBytes)) {
    throw std::length_error("Frame of " + std::to_string(FFrame.size()) +
                            " bytes exceeds the 4000-byte limit");
  }
  if (!FPort.IsOpen()) FPort.Open();
  // A port that would not open sends nothing and says why.
  if (!FPort.IsOpen()) {
    const std::string why = FPort.LastOpenError();
    throw std::runtime_error(why.empty() ? "Port not open" : "Port not open: " + why);
  }
  // The lambda captures this and reads FFrame and FReplyLength only when it runs, so a held send
  // uses the frame as it stands at release. Purging input first keeps leftover bytes from counting
  // toward the new reply.
  auto send = [this, txLine]() {
    FPort.PurgeInput();
    FPort.Send(FFrame);
    if (txLine) txLine("Tx : " + HexText(FFrame));
    FPort.StartReceive(FReplyLength);
  };
  // When the hold handler takes the send, nothing goes out now, but the port has already been
  // opened and checked above.
  if (FHoldSend && FHoldSend(send)) return;
  send();
}

void TFrameCodec::Reset() {
  FFrame.clear();
  FReply.clear();
  FReplyLength = 0;
  FIdle = true;
}

void TComunic::BuildRead(int station, int address, int count) {
  CheckFrameField("Byte count", count, 1, 255);
  Bytes f = Header(station, kRead, address, 2);
  f.push_back(static_cast<Byte>(count));
  // The reply carries count data bytes plus 8 framing bytes; a 4-byte read waits for 12.
  Finish(std::move(f), count + 8);
  FDataCount = count;
}

void TComunic::BuildWrite(int station, int address, const Bytes& data, int count) {
  Bytes f = Header(station, kWrite, address, 2);
  PutData(f, data, count);
  Finish(std::move(f), 8);
  FDataCount = count;
}

void TComunic::BuildLongWrite(int station, int address, const Bytes& data, int count) {
  Bytes f = Header(station, kLongWrite, address, 3);
  PutData(f, data, count);
  // One byte longer than a write's 8, matching the extra address byte that ReplyAccepted compares
  // for a long write.
  Finish(std::move(f), 9);
  FDataCount = count;
}

void TComunic::BuildOrder(int station, Byte code, const Bytes& param3) {
  if (param3.size() < 3) {
    throw std::invalid_argument("Order parameter needs 3 bytes, given " +
                                std::to_string(param3.size()));
  }
  const Bytes data{code, param3[0], param3[1], param3[2]};
  // Going through BuildWrite gives the frame function kWrite, address kOrderAddress and count 4,
  // which is exactly the pattern Retryable uses to recognise an order.
  BuildWrite(station, kOrderAddress, data, 4);
}

std::int32_t TComunic::GetValue(int index, int length) const {
  if (index < 1 || length < 1 || length > 4) {
    throw std::out_of_range("GetValue(" + std::to_string(index) + ", " + std::to_string(length) +
                            ") is not a data field");
  }
  // Data byte 1 sits at reply offset 6, so GetValue(1, 2) reads FReply[6] and FReply[7],
  // big-endian.
  const size_t offset = 5 + static_cast<size_t>(index);
  if (offset + static_cast<size_t>(length) > FReply.size()) {
    throw std::out_of_range("Reply of " + std::to_string(FReply.size()) +
                            " bytes has no data bytes " + std::to_string(index) + ".." +
                            std::to_string(index + length - 1));
  }
  std::uint32_t value = 0;
  for (int k = 0; k < length; ++k) value = (value << 8) | FReply[offset + static_cast<size_t>(k)];
  // A 4-byte value with its top bit set comes out negative; 1 to 3 bytes are zero-extended and
  // never negative.
  return static_cast<std::int32_t>(value);
}

bool TComunic::ReplyAccepted(const Bytes& reply) const {
  if (!ReplyGood(reply)) return false;
  // With no request frame to compare against, any reply with a good checksum passes.
  if (FFrame.size() < 6) return true;  // nothing asked to compare with
  // Address and count: bytes 3..5 of a read or write, 3..6 of a long write.
  const std::size_t end = FFrame[2] == kLongWrite ? 7 : 6;
  // Requires the reply to be long enough to contain the whole compared range plus its two checksum
  // bytes.
  if (reply.size() < end + 2) return false;
  return std::equal(FFrame.begin() + 3, FFrame.begin() + static_cast<std::ptrdiff_t>(end),
                    reply.begin() + 3);
}

bool TComunic::Retryable() const {
  // An order is recognised by the frame's contents alone: function, address bytes 3-4 and count
  // byte 5.
  const bool order = FFrame.size() >= 6 && FFrame[2] == kWrite &&
                     (FFrame[3] << 8 | FFrame[4]) == kOrderAddress && FFrame[5] == 4;
  return !FFrame.empty() && !order;
}

void TComunic::PreparePort() {
  if (!FPort.IsOpen()) FPort.Open();
  FPort.Purge();
}

// Passing OnTerminalLine writes a "Tx : " line for every frame sent, whereas the Modbus codec
// passes nullptr.
void TComunic::SendFrame() { Transmit(OnTerminalLine); }

void TComunic::LogRx(const Bytes& reply) {
  if (OnTerminalLine) OnTerminalLine("Rx : " + HexText(reply));
}

}  // namespace verdalo
