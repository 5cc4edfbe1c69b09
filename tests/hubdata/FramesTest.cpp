/*
 * Tests the serial frame types: the CRC-16/MODBUS helpers, Quilbus read and write requests and the
 * assembly of a reply that arrives in pieces. It also covers Modbus requests for each supported
 * function and CheckModbusReply's verdict on replies. WithCrc appends the two CRC bytes to a
 * hand-built body, so expected frames are written without their checksum. RawOf cuts a frame's Raw
 * buffer to RequestLength, the part the builder filled.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hubdata/ModbusTypes.h"
#include "hubdata/QuilbusTypes.h"

namespace verdalo::hubdata {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes WithCrc(Bytes b) {
  b.resize(b.size() + 2);
  PutCrc(b.data(), b.size() - 2);
  return b;
}

Bytes RawOf(const TTramaQuilbus& f) {
  return Bytes(f.Raw.begin(), f.Raw.begin() + f.RequestLength);
}
Bytes RawOf(const TTramaModbus& f) { return Bytes(f.Raw.begin(), f.Raw.begin() + f.RequestLength); }

TEST(Crc16Modbus, StandardCheckValueAndByteOrder) {
  const std::string text = "123456789";
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  EXPECT_EQ(Crc16Modbus(p, text.size()), 0x4B37);
  Bytes b(text.begin(), text.end());
  b.resize(b.size() + 2);
  PutCrc(b.data(), text.size());
  // The CRC goes on the wire low byte first, 0x37 then 0x4B. CrcMatches recomputes it over the
  // body and compares it with those two bytes.
  EXPECT_EQ(b[9], 0x37);
  EXPECT_EQ(b[10], 0x4B);
  EXPECT_TRUE(CrcMatches(b.data(), b.size()));
  // A single flipped bit in the body makes the check fail.
  b[3] ^= 0x01;
  EXPECT_FALSE(CrcMatches(b.data(), b.size()));
}

TEST(QuilbusFrame, ReadRequestOfStationOne) {
  const TTramaQuilbus f = QuilbusReadRequest(1, 0x0000, 8);
  // The station is two big-endian bytes, followed by function 3, a big-endian address and a
  // one-byte count. The reply length is the count plus 8, so 16 here.
  EXPECT_EQ(RawOf(f), WithCrc({0x00, 0x01, 0x03, 0x00, 0x00, 0x08}));
  EXPECT_EQ(f.RequestLength, 8);
  EXPECT_EQ(f.ReplyLength, 16);
}

TEST(QuilbusFrame, LongReadIsCappedAt119) {
  const TTramaQuilbus f = QuilbusReadRequest(0x0102, 0x0550, 200);
  // A count of 200 is cut to 119, so the reply expects 119 + 8 = 127 bytes.
  EXPECT_EQ(f.Raw[5], 119);
  EXPECT_EQ(f.ReplyLength, 127);
  EXPECT_EQ(f.Raw[0], 0x01);
  EXPECT_EQ(f.Raw[1], 0x02);
  EXPECT_EQ(f.Raw[3], 0x05);
  EXPECT_EQ(f.Raw[4], 0x50);
}

TEST(QuilbusFrame, WriteRequestCarriesDataAndExpectsEightBytes) {
  const std::uint8_t data[] = {0xAA, 0x00, 0xFF};
  const TTramaQuilbus f = QuilbusWriteRequest(1, 0x0500, data, 3);
  // A write uses function 0x0E with the data after the count, and its reply is 8 bytes whatever
  // the data length.
  EXPECT_EQ(RawOf(f), WithCrc({0x00, 0x01, 0x0E, 0x05, 0x00, 0x03, 0xAA, 0x00, 0xFF}));
  EXPECT_EQ(f.ReplyLength, 8);
}

TEST(QuilbusFrame, OtherFunctionGivesEmptyRequest) {
  TTramaQuilbus f;
  f.Func = 0x0C;
  // Function 0x0C builds nothing and leaves RequestLength at 0.
  EXPECT_FALSE(f.BuildRequest());
  EXPECT_EQ(f.RequestLength, 0);
}

// A read reply of 3 data bytes, arriving in the given pieces.
struct ReplyCase {
  const char* name;
  // Pieces are the byte counts handed to Append in turn. extraByte puts a twelfth byte on the
  // wire, and corrupt flips a data bit.
  std::vector<std::size_t> pieces;  // sizes; the sum may exceed the reply
  bool extraByte;
  bool corrupt;
  bool accepted;
};

TEST(QuilbusFrame, ReplyReception) {
  // The eleven bytes are station 0x0001, function 4, address 0x000A, count 3, three data bytes and
  // the CRC.
  const Bytes reply = WithCrc({0x00, 0x01, 0x04, 0x00, 0x0A, 0x03, 0x10, 0x80, 0xFF});
  const ReplyCase cases[] = {
      {"whole", {11}, false, false, true},
      {"three pieces", {2, 5, 4}, false, false, true},
      {"byte by byte", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, false, false, true},
      {"one byte too many", {11, 1}, true, false, false},
      {"bad crc", {11}, false, true, false},
      {"short", {10}, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTramaQuilbus r;
    // ReplyLength tells Complete how many bytes to expect.
    r.ReplyLength = static_cast<std::uint16_t>(reply.size());
    Bytes wire = reply;
    if (c.corrupt) wire[7] ^= 0x40;
    if (c.extraByte) wire.push_back(0x00);
    std::size_t at = 0;
    for (std::size_t n : c.pieces) {
      r.Append(wire.data() + at, n);
      at += n;
    }
    // A reply is accepted only with exactly ReplyLength bytes and a matching CRC. One byte too
    // many is refused just like a short or corrupt reply.
    EXPECT_EQ(r.Complete(), c.accepted);
    EXPECT_EQ(r.ParseReply(), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(r.Station, 1);
      EXPECT_EQ(r.Func, 4);
      EXPECT_EQ(r.Address, 0x0A);
      EXPECT_EQ(r.Length, 3);
      EXPECT_EQ(r.Data[0], 0x10);
      EXPECT_EQ(r.Data[1], 0x80);
      EXPECT_EQ(r.Data[2], 0xFF);
      // Crc holds the two wire bytes read low byte first.
      EXPECT_EQ(r.Crc, reply[9] | (reply[10] << 8));
    }
  }
}

TEST(QuilbusFrame, OverlongReceptionDropsBytesBeyondTheBuffer) {
  TTramaQuilbus r;
  r.ReplyLength = 127;
  const Bytes junk(300, 0x55);
  // Append counts all 300 bytes in RequestLength though the buffer keeps fewer, so the reply can
  // never be complete.
  r.Append(junk.data(), junk.size());
  EXPECT_EQ(r.RequestLength, 300);
  EXPECT_FALSE(r.Complete());
}

TEST(ModbusFrame, RequestsByFunction) {
  struct Case {
    std::uint8_t func;
    std::uint16_t quantity;
    std::uint16_t value;
    Bytes body;  // without CRC
    std::uint16_t replyLength;
  };
  // Functions 3, 4 and 2 send address and quantity, and expect 5 + 2*quantity bytes back: 133 for
  // 64, 9 for 2, 7 for 1. Function 5 sends 0xFF00 for any nonzero value and 0x0000 for zero, and
  // function 6 sends the raw value. Function 16 adds a byte count and each register big-endian.
  // Every write expects an 8-byte reply.
  const Case cases[] = {
      {3, 64, 0, {0x01, 0x03, 0x20, 0x00, 0x00, 0x40}, 133},
      {4, 2, 0, {0x01, 0x04, 0x20, 0x00, 0x00, 0x02}, 9},
      {2, 1, 0, {0x01, 0x02, 0x20, 0x00, 0x00, 0x01}, 7},
      {5, 1, 1, {0x01, 0x05, 0x20, 0x00, 0xFF, 0x00}, 8},
      {5, 1, 0x1234, {0x01, 0x05, 0x20, 0x00, 0xFF, 0x00}, 8},
      {5, 1, 0, {0x01, 0x05, 0x20, 0x00, 0x00, 0x00}, 8},
      {6, 1, 0xBEEF, {0x01, 0x06, 0x20, 0x00, 0xBE, 0xEF}, 8},
      {16, 2, 0x0102, {0x01, 0x10, 0x20, 0x00, 0x00, 0x02, 0x04, 0x01, 0x02, 0x01, 0x03}, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.func));
    TTramaModbus f;
    f.Slave = 1;
    f.Func = c.func;
    f.Address = 0x2000;
    f.Quantity = c.quantity;
    f.Registers[0] = c.value;
    f.Registers[1] = static_cast<std::uint16_t>(c.value + 1);
    ASSERT_TRUE(f.BuildRequest());
    EXPECT_EQ(RawOf(f), WithCrc(c.body));
    EXPECT_EQ(f.ReplyLength, c.replyLength);
  }
}

TEST(ModbusFrame, QuantitiesThatDoNotFitAreRefused) {
  TTramaModbus f;
  f.Slave = 1;
  f.Func = 3;
  // A 118-register read would mean a 5 + 236 = 241-byte reply and is refused, while 117 registers
  // (239 bytes) pass. A function 16 request is 9 + 2*quantity bytes, so its refused 116 registers
  // also come to 241.
  f.Quantity = 118;
  EXPECT_FALSE(f.BuildRequest());
  f.Quantity = 117;
  EXPECT_TRUE(f.BuildRequest());
  f.Func = 16;
  f.Quantity = 116;
  EXPECT_FALSE(f.BuildRequest());
  // Function 7 is refused whatever the quantity.
  f.Func = 7;
  f.Quantity = 1;
  EXPECT_FALSE(f.BuildRequest());
}

TEST(ModbusFrame, ReplyChecks) {
  TTramaModbus req;
  req.Slave = 7;
  req.Func = 3;
  req.Address = 0x7300;
  req.Quantity = 2;
  ASSERT_TRUE(req.BuildRequest());
  // A good reply echoes slave 7 and function 3 and carries 2*Quantity = 4 data bytes, each
  // register big-endian.
  const Bytes good = WithCrc({7, 3, 4, 0x12, 0x34, 0xAB, 0xCD});
  Bytes badCrc = good;
  badCrc[4] ^= 0x01;
  Bytes extra = good;
  extra.push_back(0);
  struct Case {
    const char* name;
    Bytes bytes;
    ModbusReplyState state;
  };
  // Slave, function and byte count must all match the request, or the verdict is Mismatch. A
  // function byte with its high bit set, such as 0x83, makes an exception reply whose next byte is
  // the code.
  const Case cases[] = {
      {"good", good, ModbusReplyState::Ok},
      {"partial", Bytes(good.begin(), good.begin() + 6), ModbusReplyState::Incomplete},
      {"bad crc", badCrc, ModbusReplyState::BadCrc},
      {"one too many", extra, ModbusReplyState::TooLong},
      {"other slave", WithCrc({8, 3, 4, 0x12, 0x34, 0xAB, 0xCD}), ModbusReplyState::Mismatch},
      {"other function", WithCrc({7, 4, 4, 0x12, 0x34, 0xAB, 0xCD}), ModbusReplyState::Mismatch},
      {"wrong byte count", WithCrc({7, 3, 2, 0x12, 0x34, 0xAB, 0xCD}), ModbusReplyState::Mismatch},
      {"exception", WithCrc({7, 0x83, 2}), ModbusReplyState::Exception},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = CheckModbusReply(req, c.bytes.data(), c.bytes.size());
    EXPECT_EQ(r.state, c.state);
    if (c.state == ModbusReplyState::Ok) {
      EXPECT_EQ(r.reply.Registers[0], 0x1234);
      EXPECT_EQ(r.reply.Registers[1], 0xABCD);
    }
    if (c.state == ModbusReplyState::Exception) {
      EXPECT_EQ(r.exceptionCode, 2);
      EXPECT_EQ(ModbusExceptionName(r.exceptionCode), "Illegal data address");
    }
  }
}

TEST(ModbusFrame, WriteEchoMustMatchTheRequest) {
  TTramaModbus req;
  req.Slave = 1;
  req.Func = 5;
  req.Address = 0x0010;
  req.Registers[0] = 1;
  ASSERT_TRUE(req.BuildRequest());
  // A function 5 reply must echo the address and the 0xFF00 the request sent, so the same address
  // with 0x0000 is a mismatch.
  const Bytes echo = WithCrc({1, 5, 0x00, 0x10, 0xFF, 0x00});
  EXPECT_EQ(CheckModbusReply(req, echo.data(), echo.size()).state, ModbusReplyState::Ok);
  const Bytes other = WithCrc({1, 5, 0x00, 0x10, 0x00, 0x00});
  EXPECT_EQ(CheckModbusReply(req, other.data(), other.size()).state, ModbusReplyState::Mismatch);
}

}  // namespace
}  // namespace verdalo::hubdata
