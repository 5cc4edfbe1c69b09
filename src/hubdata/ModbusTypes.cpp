/*
 * Builds Modbus RTU request frames and judges incoming bytes against a built request. BuildRequest
 * lays out slave, function, big-endian address and payload, appends the CRC and records how long
 * the reply must be. CheckModbusReply then uses that ReplyLength, together with the request's
 * slave, function, address, quantity and raw value, to classify the bytes read so far. It parses
 * them into a reply frame only when every field matches.
 */
#include "hubdata/ModbusTypes.h"

#include "hubdata/QuilBusConsts.h"

namespace verdalo::hubdata {
namespace {

// Big-endian: 0x1234 gives p[0]=0x12 and p[1]=0x34, the order Modbus uses for addresses,
// quantities and values.
void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v & 0xFF);
}

std::uint16_t Get16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

bool IsRead(std::uint8_t f) {
  return f == kModbusReadDiscreteInputs || f == kModbusReadHoldingRegisters ||
         f == kModbusReadInputRegisters;
}

}  // namespace

bool TTramaModbus::BuildRequest() {
  RequestLength = 0;
  ReplyLength = 0;
  Raw.fill(0);
  Raw[0] = Slave;
  Raw[1] = Func;
  Put16(&Raw[2], Address);
  std::size_t n = 4;
  if (IsRead(Func)) {
    if (Quantity == 0 || Quantity > kModbusMaxReadQuantity) return false;
    ByteCount = static_cast<std::uint8_t>(Quantity * 2);
    Put16(&Raw[n], Quantity);
    n += 2;
    // The reply is slave, function, byte count, two bytes per register and the CRC, so reading 10
    // registers expects 5 + 20 = 25 bytes.
    ReplyLength = static_cast<std::uint16_t>(5 + 2 * Quantity);
  } else if (Func == kModbusWriteSingleCoil || Func == kModbusWriteSingleRegister) {
    Quantity = 1;
    ByteCount = 2;
    std::uint16_t value = Registers[0];
    if (Func == kModbusWriteSingleCoil) value = value != 0 ? 0xFF00 : 0x0000;
    Put16(&Raw[n], value);
    n += 2;
    // A single write reply echoes slave, function, address and value, plus the CRC: 8 bytes.
    ReplyLength = 8;
  } else if (Func == kModbusWriteMultipleRegisters) {
    if (Quantity == 0 || Quantity > kModbusMaxWriteQuantity) return false;
    ByteCount = static_cast<std::uint8_t>(Quantity * 2);
    Put16(&Raw[n], Quantity);
    n += 2;
    Raw[n++] = ByteCount;
    for (std::uint16_t k = 0; k < Quantity; ++k, n += 2) Put16(&Raw[n], Registers[k]);
    // A multiple write reply echoes address and quantity instead of the data, so it is also 8
    // bytes however many registers were sent.
    ReplyLength = 8;
  } else {
    return false;
  }
  PutCrc(Raw.data(), n);
  // The CRC takes the two bytes after n, so a read request is 6 + 2 = 8 bytes long.
  RequestLength = static_cast<std::uint16_t>(n + 2);
  return true;
}

ModbusReplyCheck CheckModbusReply(const TTramaModbus& request, const std::uint8_t* bytes,
                                  std::size_t count) {
  ModbusReplyCheck out;
  const std::size_t expected = request.ReplyLength;
  // An exception reply is shorter than any normal one; take it as soon as it is whole.
  if (count >= kModbusExceptionLength && bytes[1] == (request.Func | kModbusExceptionFlag) &&
      bytes[0] == request.Slave) {
    if (count == kModbusExceptionLength && CrcMatches(bytes, count)) {
      out.state = ModbusReplyState::Exception;
      out.exceptionCode = bytes[2];
      return out;
    }
    // With the exception header but not a clean 5-byte frame, exactly 5 bytes count as a bad CRC
    // and more than 5 as too long.
    if (count >= kModbusExceptionLength) {
      out.state =
          count > kModbusExceptionLength ? ModbusReplyState::TooLong : ModbusReplyState::BadCrc;
      return out;
    }
  }
  // Too few bytes, or a request never built (ReplyLength 0), stays Incomplete so the caller keeps
  // reading.
  if (count < expected || expected == 0) return out;
  if (count > expected) {
    out.state = ModbusReplyState::TooLong;
    return out;
  }
  if (!CrcMatches(bytes, count)) {
    out.state = ModbusReplyState::BadCrc;
    return out;
  }
  TTramaModbus& r = out.reply;
  r.Slave = bytes[0];
  r.Func = bytes[1];
  r.Crc = static_cast<std::uint16_t>(bytes[count - 2] | (bytes[count - 1] << 8));
  for (std::size_t k = 0; k < count && k < r.Raw.size(); ++k) r.Raw[k] = bytes[k];
  r.ReplyLength = static_cast<std::uint16_t>(count);
  // From here any difference from the request returns Mismatch; only reaching the end sets Ok.
  out.state = ModbusReplyState::Mismatch;
  if (r.Slave != request.Slave || r.Func != request.Func) return out;
  if (IsRead(r.Func)) {
    r.ByteCount = bytes[2];
    // The byte count must be twice the requested quantity, e.g. 20 for 10 registers.
    if (r.ByteCount != request.Quantity * 2) return out;
    r.Quantity = request.Quantity;
    r.Address = request.Address;
    for (std::uint16_t k = 0; k < r.Quantity; ++k) r.Registers[k] = Get16(&bytes[3 + 2 * k]);
  } else {
    r.Address = Get16(&bytes[2]);
    const std::uint16_t value = Get16(&bytes[4]);
    if (r.Address != request.Address) return out;
    if (r.Func == kModbusWriteMultipleRegisters) {
      r.Quantity = value;
      if (value != request.Quantity) return out;
    } else {
      r.Quantity = 1;
      r.Registers[0] = value;
      // The echoed value is compared with the request's raw bytes 4-5, so a coil write compares
      // 0xFF00 rather than Registers[0].
      if (value != Get16(&request.Raw[4])) return out;
    }
  }
  out.state = ModbusReplyState::Ok;
  return out;
}

}  // namespace verdalo::hubdata
