// Request frames, the table checksum and reply checks of the frame codec, and
// one exchange through a real port on a pseudo-terminal.
#include <gtest/gtest.h>

#include <atomic>
#include <random>

#include "link/OpenComunic.h"
#include "link/UComunicacion.h"
#include "transport/Dispatchers.h"
#include "transport/PtyPair.h"

namespace verdalo {
namespace {

using namespace std::chrono_literals;

// CRC-16/MODBUS the slow way, bit by bit.
std::uint16_t BitwiseModbus(const Bytes& data) {
  // CRC-16 with the register starting at 0xFFFF and the reflected polynomial 0xA001, shifted one
  // bit at a time; the codec's table version is checked against it.
  std::uint16_t crc = 0xFFFF;
  for (Byte b : data) {
    crc ^= b;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

// Appends the checksum to a frame body in the order a frame carries it.
Bytes WithCrc(Bytes body) {
  const std::uint16_t crc = BitwiseModbus(body);
  body.push_back(static_cast<Byte>(crc & 0xFF));  // low byte first
  body.push_back(static_cast<Byte>(crc >> 8));
  return body;
}

// A port with no reply callbacks on a manual dispatcher, wrapped in the test subclass that exposes
// the codec's frame and reply buffers.
struct CodecFixture : ::testing::Test {
  ManualDispatcher dispatcher;
  TComPort port{"codec", nullptr, nullptr, dispatcher};
  testing::OpenComunic com{port};
};

// "123456789" gives 0x4B37; the codec returns the same two bytes swapped, as they stand in the
// frame.
TEST(Checksum, TablesGiveCrc16ModbusLowByteFirst) {
  const Bytes check = BytesOf("123456789");
  EXPECT_EQ(BitwiseModbus(check), 0x4B37);
  // The codec's value is the two checksum bytes in frame order: the register
  // 0x4B37 goes out as 37 then 4B.
  EXPECT_EQ(TComunic::CalcCRC(check, check.size()), 0x374B);

  std::mt19937 rng(7);
  // Random data of several lengths, including 0 where both sides keep the start value 0xFFFF, must
  // match the bitwise register with its bytes swapped.
  for (size_t len : {0u, 1u, 2u, 7u, 64u, 255u, 4000u}) {
    Bytes data(len);
    for (Byte& b : data) b = static_cast<Byte>(rng());
    const std::uint16_t crc = BitwiseModbus(data);
    EXPECT_EQ(TComunic::CalcCRC(data, len),
              static_cast<std::uint16_t>((crc & 0xFF) << 8 | crc >> 8))
        << len;
  }
  // Only the first len bytes count; a len past the end is cut to the data.
  EXPECT_EQ(TComunic::CalcCRC(BytesOf("123456789xyz"), 9), 0x374B);
  // A length past the end of the data gives the checksum of the nine bytes there are.
  EXPECT_EQ(TComunic::CalcCRC(check, 100), 0x374B);
}

// Running the checksum over a reply together with its own two checksum bytes gives zero only when
// nothing changed; every single-bit flip of this 10-byte reply must fail.
TEST(Checksum, ReplyGoodOnlyWhenTheWholeReplyChecksToZero) {
  const Bytes reply = WithCrc({0x00, 0x00, 0x04, 0x00, 0x50, 0x02, 0x12, 0x34});
  EXPECT_TRUE(TComunic::ReplyGood(reply));
  for (size_t byte = 0; byte < reply.size(); ++byte) {
    for (int bit = 0; bit < 8; ++bit) {
      Bytes flipped = reply;
      flipped[byte] ^= static_cast<Byte>(1 << bit);
      EXPECT_FALSE(TComunic::ReplyGood(flipped)) << byte << ":" << bit;
    }
  }
  // Station and function code are not examined.
  EXPECT_TRUE(TComunic::ReplyGood(WithCrc({0x07, 0x09, 0x2A, 0x00, 0x50, 0x02, 0x12, 0x34})));
  // An empty reply has no checksum to check and must fail.
  EXPECT_FALSE(TComunic::ReplyGood({}));
}

// Each builder's frame, data count and expected reply length; a read expects its count plus 8
// bytes, e.g. 2 gives 10 and 172 gives 180, a write or order expects 8 and a long write 9.
TEST_F(CodecFixture, BuildersLayOutFramesAndReplyLengths) {
  struct Case {
    const char* name;
    std::function<void()> build;
    Bytes body;  // frame without its checksum
    int dataCount;
    int replyLength;
  };
  // Station and address go high byte first; 1296 becomes 05 10 and 172 becomes AC.
  const Case cases[] = {
      {"read 2 at 0x0050, station 0",
       [&] { com.BuildRead(0, 0x0050, 2); },
       {0x00, 0x00, 0x03, 0x00, 0x50, 0x02},
       2,
       10},
      {"read 172 at 1296, station 0x1234",
       [&] { com.BuildRead(0x1234, 1296, 172); },
       {0x12, 0x34, 0x03, 0x05, 0x10, 0xAC},
       172,
       180},
      {"write the first 2 of 3 bytes",
       [&] {
         // Only the first count bytes are sent; 0x7F is left out.
         com.BuildWrite(0x0100, 0x0200, {0xFF, 0x80, 0x7F}, 2);
       },
       {0x01, 0x00, 0x0E, 0x02, 0x00, 0x02, 0xFF, 0x80},
       2,
       8},
      {"long write at a 24-bit address",
       [&] {
         // The long write carries a three-byte address, 01 23 45, before the count.
         com.BuildLongWrite(0x0005, 0x012345, {0xAA, 0xBB}, 2);
       },
       {0x00, 0x05, 0x0C, 0x01, 0x23, 0x45, 0x02, 0xAA, 0xBB},
       2,
       9},
      {"order 17 with a 3-byte parameter",
       [&] {
         // Order 17 is 0x11, sent as a 4-byte write at 0x0500: the code and its three parameter
         // bytes.
         com.BuildOrder(0x0300, 17, {0xA5, 0xA5, 0xA5});
       },
       {0x03, 0x00, 0x0E, 0x05, 0x00, 0x04, 0x11, 0xA5, 0xA5, 0xA5},
       4,
       8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    com.Reset();
    // A stale reply set before building must be cleared by the builder, and the link must leave
    // idle.
    com.FReply = {1, 2, 3};
    c.build();
    EXPECT_EQ(com.Frame(), WithCrc(c.body));
    EXPECT_EQ(com.FDataCount, c.dataCount);
    EXPECT_EQ(com.ReplyLength(), c.replyLength);
    EXPECT_TRUE(com.Reply().empty());
    EXPECT_FALSE(com.Idle());
  }
  // Written out in full: the register of 00 00 03 00 50 02 is 0x9EBD, and
  // the frame carries it low byte first.
  com.BuildRead(0, 0x0050, 2);
  // The CRC of this 6-byte body is 0x9EBD, so BD precedes 9E at the end of the frame.
  EXPECT_EQ(com.Frame(), (Bytes{0x00, 0x00, 0x03, 0x00, 0x50, 0x02, 0xBD, 0x9E}));

  com.Reset();
  EXPECT_TRUE(com.Frame().empty());
  EXPECT_EQ(com.ReplyLength(), 0);
  EXPECT_TRUE(com.Idle());
}

// Each builder throws invalid_argument on a value its field cannot hold, and leaves no frame
// behind so the link stays idle.
TEST_F(CodecFixture, BuildersRefuseWhatTheFrameCannotCarry) {
  const std::function<void()> bad[] = {
      [&] { com.BuildRead(0, 0x10000, 2); },
      [&] { com.BuildRead(0, 0x50, 256); },
      [&] { com.BuildRead(0x10000, 0x50, 2); },
      [&] { com.BuildRead(-1, 0x50, 2); },
      [&] {
        // Three bytes are asked for but only two are given.
        com.BuildWrite(0, 0x200, {1, 2}, 3);
      },  // fewer data bytes than the count
      [&] { com.BuildLongWrite(0, 0x1000000, {1}, 1); },
      [&] {
        // An order needs three parameter bytes; two are refused.
        com.BuildOrder(0, 17, {0xA5, 0xA5});
      },
  };
  for (const auto& build : bad) {
    com.Reset();
    EXPECT_THROW(build(), std::invalid_argument);
    EXPECT_TRUE(com.Frame().empty());
    EXPECT_TRUE(com.Idle());
  }
}

// GetValue counts data bytes from 1, after the 6-byte header, and joins them high byte first as an
// unsigned value: FF FE 80 gives 0xFFFE80.
TEST_F(CodecFixture, GetValueReadsBigEndianUnsignedDataBytes) {
  com.FReply = WithCrc({0x00, 0x00, 0x03, 0x00, 0x50, 0x02, 0x12, 0x34});
  EXPECT_EQ(com.GetValue(1, 2), 0x1234);
  EXPECT_EQ(com.GetValue(1, 1), 0x12);
  EXPECT_EQ(com.GetValue(2, 1), 0x34);
  com.FReply = WithCrc({0x00, 0x00, 0x03, 0x00, 0x50, 0x03, 0xFF, 0xFE, 0x80});
  EXPECT_EQ(com.GetValue(1, 2), 0xFFFE);
  EXPECT_EQ(com.GetValue(1, 3), 0xFFFE80);
  // Position 0 and any span past the last data byte throw out_of_range.
  EXPECT_THROW(com.GetValue(5, 2), std::out_of_range);  // past the reply
  EXPECT_THROW(com.GetValue(0, 1), std::out_of_range);
  EXPECT_THROW(com.GetValue(1, 5), std::out_of_range);
}

// Sending on a port that could not open throws with the port's reason and writes no Tx line, since
// nothing went out.
TEST_F(CodecFixture, ClosedPortSurfacesAsPortNotOpen) {
  port.SetSettings("/dev/no-such-serial-device 9600 8 N 1 100");
  std::vector<std::string> terminal;
  com.OnTerminalLine = [&](const std::string& line) { terminal.push_back(line); };
  com.BuildRead(0, 0x50, 2);
  // Nothing went out, so the terminal shows no Tx line.
  EXPECT_THROW(com.SendFrame(), std::exception);
  EXPECT_TRUE(terminal.empty());
  try {
    com.SendFrame();
    FAIL() << "sent on a closed port";
  } catch (const std::exception& e) {
    // The port's own reason comes with it.
    EXPECT_STREQ(e.what(), "Port not open: /dev/no-such-serial-device: No such file or directory");
  }
}

// A unit simulated on the pseudo-terminal's master side answers each read with two data bytes; the
// first reply is good and the second has its last bit flipped.
TEST(CodecOverPty, OneExchangeWithTerminalLog) {
  testing::PtyPair pty;
  ManualDispatcher dispatcher;
  std::vector<Bytes> complete;
  int shorts = 0;
  TComPort port(
      "link", [&](TComPort&, const Bytes& d) { complete.push_back(d); },
      [&](TComPort&, const Bytes&) { ++shorts; }, dispatcher);
  // The last setting is the port's timeout; the other fields give device path, speed and framing.
  port.SetSettings(pty.SlavePath() + " 9600 8 N 1 300");
  testing::OpenComunic com(port);
  std::vector<std::string> terminal;
  com.OnTerminalLine = [&](const std::string& line) { terminal.push_back(line); };

  std::atomic<bool> corrupt{false};
  // The reply echoes station and address, carries function 4 and a count of 2, then 12 34 and the
  // checksum, 10 bytes in all.
  testing::Responder unit(pty.Master(), 8, [&](const Bytes& request) {
    // A read reply: header echoed with function 4, then the data bytes.
    Bytes reply = WithCrc({request[0], request[1], 0x04, request[3], request[4], 2, 0x12, 0x34});
    if (corrupt) reply.back() ^= 0x01;
    return std::vector<testing::Responder::Chunk>{{0, reply}};
  });

  com.BuildRead(0, 0x0050, 2);
  com.PreparePort();
  ASSERT_TRUE(port.IsOpen()) << port.LastOpenError();
  com.SendFrame();
  // Replies arrive on the port's own thread; the dispatcher is run until the completion callback
  // has fired, for up to two seconds.
  ASSERT_TRUE(dispatcher.RunUntil([&] { return complete.size() == 1; }, 2s));
  EXPECT_EQ(complete[0].size(), 10u);
  EXPECT_TRUE(TComunic::ReplyGood(complete[0]));
  // SendFrame logs the Tx line itself; the Rx line is logged only when LogRx is called.
  com.LogRx(complete[0]);
  ASSERT_EQ(terminal.size(), 2u);
  EXPECT_EQ(terminal[0], "Tx : " + HexText(com.Frame()));
  // "Tx : " is 5 characters and each of the six header bytes takes 3, hence 23.
  EXPECT_EQ(terminal[0].substr(0, 23), "Tx : 00 00 03 00 50 02 ");
  EXPECT_EQ(terminal[1], "Rx : " + HexText(complete[0]));

  corrupt = true;
  com.SendFrame();
  ASSERT_TRUE(dispatcher.RunUntil([&] { return complete.size() == 2; }, 2s));
  // A reply of the right length still completes even when its checksum is wrong; only ReplyGood
  // rejects it, and no short-reply callback is made.
  EXPECT_FALSE(TComunic::ReplyGood(complete[1]));
  EXPECT_EQ(shorts, 0);
}

}  // namespace
}  // namespace verdalo
