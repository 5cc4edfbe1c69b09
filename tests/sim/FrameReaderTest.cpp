/*
 * Checks that FrameReader turns raw line bytes into parsed request frames, one per Next call. The
 * tests cover the fields of each request kind, frames split across Feed calls, skipping noise and
 * bad checksums, frames carried inside a write's data, dropping a partial frame once Next is told
 * the line went quiet, and bounded buffering under random input. Each test builds a reader with
 * Reader, feeds bytes, then polls Next until it yields nothing. Pending then reports how many
 * bytes are still buffered.
 */
#include <gtest/gtest.h>

#include "SimLine.h"
#include "sim/FrameReader.h"

using namespace verdalo::sim;
using namespace simtest;

namespace {

// Returns a reader already aimed at one station. The tests that feed ModbusRead or ModbusWrite
// frames pass modbus as true.
FrameReader Reader(std::uint16_t station = 0x0501, bool modbus = false) {
  FrameReader r;
  r.SetTarget(station, modbus);
  return r;
}

}  // namespace

TEST(FrameReader, TakesEveryKindOfRequestWithItsFields) {
  struct Case {
    Bytes frame;
    FrameType type;
    std::uint16_t station;
    std::uint32_t address;
    std::size_t count;
    Bytes data;
  };
  // The expected count depends on the kind of frame. For the ModbusWrite case it is 4 for 8 data
  // bytes, which is the register count the frame carries, while the other writes give a byte
  // count.
  const Case cases[] = {
      {Read(0x0501, 0x020A, 1), FrameType::Read, 0x0501, 0x020A, 1, {}},
      {Write(0x0501, 0x0500, {14, 0, 0, 0}), FrameType::Write, 0x0501, 0x0500, 4, {14, 0, 0, 0}},
      {LongWrite(0x0501, 0x01234D, {1, 2, 3}),
       FrameType::LongWrite,
       0x0501,
       0x01234D,
       3,
       {1, 2, 3}},
      {ModbusRead(5, 0x2000, 31), FrameType::ModbusRead, 5, 0x2000, 31, {}},
      {ModbusWrite(5, 0x3008, {0, 1, 2, 3, 4, 5, 6, 7}),
       FrameType::ModbusWrite,
       5,
       0x3008,
       4,
       {0, 1, 2, 3, 4, 5, 6, 7}},
  };
  FrameReader r = Reader(0x0501, true);
  // Every frame is fed before any is taken, so the reader must queue several complete frames and
  // hand them back in feed order.
  for (const Case& c : cases) r.Feed(c.frame);
  for (const Case& c : cases) {
    SCOPED_TRACE(verdalo::HexText(c.frame));
    const auto f = r.Next();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->type, c.type);
    EXPECT_EQ(f->raw, c.frame);
    EXPECT_EQ(f->station, c.station);
    EXPECT_EQ(f->address, c.address);
    EXPECT_EQ(f->count, c.count);
    EXPECT_EQ(f->data, c.data);
  }
  // After the last frame, Next finds nothing and no byte is left buffered.
  EXPECT_FALSE(r.Next());
  EXPECT_EQ(r.Pending(), 0u);
}

TEST(FrameReader, FrameInPiecesWaitsForTheRest) {
  FrameReader r = Reader();
  const Bytes frame = Write(0x0501, 0x0218, {1, 2, 3, 4, 5, 6, 7, 8});
  // Feeds one byte at a time up to, but not including, the last. No prefix may yield a frame, so a
  // frame is only accepted once its final checksum byte has arrived.
  for (std::size_t i = 0; i + 1 < frame.size(); ++i) {
    r.Feed(&frame[i], 1);
    ASSERT_FALSE(r.Next()) << "after " << i + 1 << " bytes";
  }
  r.Feed(&frame.back(), 1);
  auto f = r.Next();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->raw, frame);
}

TEST(FrameReader, SkipsGarbageAndBadChecksums) {
  FrameReader r = Reader();
  Bytes bad = Read(0x0501, 0x50, 2);
  bad[3] ^= 0x40;  // checksum no longer fits
  const Bytes good = Read(0x0501, 0x20A, 1);
  // Leading noise, a frame that fails its checksum and two more noise bytes all come before the
  // one good frame. That frame must be the only one returned, with every byte before it discarded.
  Bytes stream = {0xFF, 0x13, 0x00, 0x99};
  stream.insert(stream.end(), bad.begin(), bad.end());
  stream.insert(stream.end(), {0x42, 0x42});
  stream.insert(stream.end(), good.begin(), good.end());
  r.Feed(stream);
  auto f = r.Next();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->raw, good);
  EXPECT_FALSE(r.Next());
  EXPECT_EQ(r.Pending(), 0u);
}

TEST(FrameReader, FrameCarriedInsideAWriteIsNotTakenForARequest) {
  // A polling table holds whole frames; writing it must not answer them.
  FrameReader r = Reader();
  const Bytes inner = Read(0x0501, 0x50, 2);
  // The payload is twenty zero bytes followed by a complete, valid Read frame, so a scan for
  // headers inside the data would find a frame there.
  Bytes data(20, 0);
  data.insert(data.end(), inner.begin(), inner.end());
  const Bytes frame = Write(0x0501, 64000, data);
  // Holds back the final three bytes, so the outer write is still incomplete and no frame may come
  // out yet.
  r.Feed(frame.data(), frame.size() - 3);
  EXPECT_FALSE(r.Next());
  r.Feed(frame.data() + frame.size() - 3, 3);
  auto f = r.Next();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->raw, frame);
  // Only the outer write comes out. The Read nested in its data is not returned as a second frame.
  EXPECT_FALSE(r.Next());
}

TEST(FrameReader, QuietLineDropsAPartialFrame) {
  FrameReader r = Reader();
  const Bytes frame = Write(0x0501, 0x0218, {1, 2, 3});
  r.Feed(frame.data(), 7);  // the rest never comes
  // Next(false) keeps waiting on the partial frame, while Next(true) discards it. The later Read
  // is still taken, so the dropped bytes do not spoil what follows.
  EXPECT_FALSE(r.Next(false));
  EXPECT_FALSE(r.Next(true));
  EXPECT_EQ(r.Pending(), 0u);
  r.Feed(Read(0x0501, 0x50, 2));
  EXPECT_TRUE(r.Next());
}

TEST(FrameReader, RandomBytesNeverOverrun) {
  FrameReader r = Reader(0x0501, true);
  // A fixed seed and a linear congruential step make the stream identical on every run, and each
  // byte is taken from bits 16 to 23 of the state.
  std::uint32_t x = 12345;
  for (int round = 0; round < 2000; ++round) {
    // Chunk lengths cycle through 0 to 39, so empty feeds are included.
    Bytes chunk(static_cast<std::size_t>(round % 40));
    for (auto& b : chunk) {
      x = x * 1103515245u + 12345u;
      b = static_cast<std::uint8_t>(x >> 16);
    }
    r.Feed(chunk);
    while (auto f = r.Next(round % 7 == 0)) EXPECT_LE(f->raw.size(), kMaxFrameLength);
    EXPECT_LE(r.Pending(), 4 * kMaxFrameLength);
  }
}
