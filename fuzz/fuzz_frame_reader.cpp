// The simulator's frame reader on an arbitrary byte stream, fed in pieces,
// with the line falling quiet now and then.
//
// Input: a station address (two bytes) and the Modbus switch (one byte), then
// pieces of
//   one byte    bits 0-6: length n; bit 7: the line falls quiet after it
//   one byte    bit 0: append the checksum to the piece
//   n bytes     the piece
//
// Besides the sanitizers, it checks every frame handed out: a good checksum,
// a length and count that fit its type, and a buffer that stays bounded.
#include <cstdint>
#include <cstdlib>

#include "FuzzInput.h"
#include "sim/Crc16.h"
#include "sim/FrameReader.h"

using namespace verdalo;
using namespace verdalo::sim;

namespace {

void Check(const RequestFrame& f) {
  if (!CrcOk(f.raw.data(), f.raw.size())) std::abort();
  switch (f.type) {
    case FrameType::Read:
      if (f.raw.size() != 8 || f.count == 0 || !f.data.empty()) std::abort();
      break;
    case FrameType::Write:
      if (f.count == 0 || f.data.size() != f.count || f.raw.size() != f.count + 8) std::abort();
      break;
    case FrameType::LongWrite:
      if (f.count == 0 || f.data.size() != f.count || f.raw.size() != f.count + 9) std::abort();
      break;
    case FrameType::ModbusRead:
      if (f.raw.size() != 8 || f.count == 0 || f.count > 125) std::abort();
      break;
    case FrameType::ModbusWrite:
      if (f.count == 0 || f.count > 123 || f.data.size() != 2 * f.count ||
          f.raw.size() != 9 + f.data.size())
        std::abort();
      break;
  }
}

void Drain(FrameReader& reader, bool gapExpired) {
  // Each frame takes at least one byte out of the buffer.
  std::size_t limit = reader.Pending() + 1;
  while (auto f = reader.Next(gapExpired)) {
    Check(*f);
    if (--limit == 0) std::abort();
  }
  if (gapExpired && reader.Pending() != 0) std::abort();
  if (reader.Pending() > 4 * kMaxFrameLength) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  FrameReader reader;
  const auto station = static_cast<std::uint16_t>(in.Byte() << 8 | in.Byte());
  reader.SetTarget(station, (in.Byte() & 1) != 0);
  while (!in.Empty()) {
    const std::uint8_t head = in.Byte();
    const bool crc = (in.Byte() & 1) != 0;
    Bytes piece = in.Take(head & 0x7F);
    if (crc) AppendCrc(piece);
    reader.Feed(piece);
    Drain(reader, (head & 0x80) != 0);
  }
  Drain(reader, true);
  return 0;
}
