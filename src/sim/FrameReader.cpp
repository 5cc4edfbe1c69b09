/*
 * Keeps received bytes in buffer_. On each Next call it tests every offset both as a quilbus
 * request and, when enabled, as a Modbus RTU request, and each test returns a Candidate saying
 * whether the bytes fit, need more, or fail. The first offset holding a valid frame is cut out by
 * Extract, which discards the bytes before it. Bytes that cannot start any frame are dropped and
 * counted in discarded_. A partial frame addressed to this unit holds back frames found inside it
 * until it completes or the caller says the gap expired.
 */
#include "sim/FrameReader.h"

#include <algorithm>

#include "sim/Crc16.h"

namespace verdalo::sim {

namespace {
// The limit is four largest frames, 4 × 264 = 1056 bytes; past that the oldest bytes are dropped
// on Feed.
constexpr std::size_t kBufferLimit = 4 * kMaxFrameLength;
}

void FrameReader::SetTarget(std::uint16_t station, bool modbus) {
  station_ = station;
  modbus_ = modbus;
}

void FrameReader::Feed(const std::uint8_t* data, std::size_t length) {
  buffer_.insert(buffer_.end(), data, data + length);
  if (buffer_.size() > kBufferLimit) Drop(buffer_.size() - kBufferLimit);
}

// The count is clamped, so Drop(buffer_.size()) empties the buffer, and every byte thrown away is
// added to discarded_.
void FrameReader::Drop(std::size_t count) {
  count = std::min(count, buffer_.size());
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(count));
  discarded_ += count;
}

// The frame is a big-endian 2-byte station, a type byte, the address, a count byte, data for
// writes, and a 2-byte checksum. Station 0 also counts as ours, and an unknown type byte gives
// NotThis.
FrameReader::Candidate FrameReader::Quilbus(std::size_t at) const {
  Candidate c;
  const std::size_t left = buffer_.size() - at;
  const std::uint8_t* b = buffer_.data() + at;
  if (left < 3) {
    c.fit = Fit::NeedMore;
    return c;
  }
  const std::uint16_t station = static_cast<std::uint16_t>((b[0] << 8) | b[1]);
  c.ours = station == 0 || station == station_;
  // Offset of the count byte: after a 2-byte address (0x03, 0x0E) or a
  // 3-byte one (0x0C).
  std::size_t countAt = 5;
  switch (b[2]) {
    case 0x03:
      c.type = FrameType::Read;
      break;
    case 0x0E:
      c.type = FrameType::Write;
      break;
    case 0x0C:
      c.type = FrameType::LongWrite;
      countAt = 6;
      break;
    default:
      return c;
  }
  if (c.type == FrameType::Read) {
    // A read is a fixed 8 bytes: station 2, type 1, address 2, count 1, checksum 2.
    c.length = 8;
  } else if (left <= countAt) {
    c.fit = Fit::NeedMore;
    return c;
  } else {
    // Worked length for a Write with count 4: the count byte sits at offset 5, so the frame is 6
    // header bytes, 4 data bytes and 2 checksum bytes, 4 + 5 + 3 = 12. A LongWrite with count 4 is
    // 13.
    c.length = b[countAt] + countAt + 3;  // header, data, checksum
  }
  if (left < c.length) {
    // A read's count byte is known only with the whole frame; counts of 0
    // are refused once they can be seen.
    if (c.type == FrameType::Read && left >= 6 && b[5] == 0) return Candidate{};
    c.fit = Fit::NeedMore;
    return c;
  }
  // Returning a default Candidate (NotThis) lets these bytes be dropped as garbage instead of
  // waited for.
  if (b[countAt] == 0) return Candidate{};
  c.fit = CrcOk(b, c.length) ? Fit::Valid : Fit::Invalid;
  return c;
}

FrameReader::Candidate FrameReader::Modbus(std::size_t at) const {
  Candidate c;
  if (!modbus_) return c;
  const std::size_t left = buffer_.size() - at;
  const std::uint8_t* b = buffer_.data() + at;
  if (left < 2) {
    c.fit = Fit::NeedMore;
    return c;
  }
  // Only the high byte of station_ is compared with the Modbus slave address.
  c.ours = b[0] == (station_ >> 8);
  if (b[1] == 3) {
    c.type = FrameType::ModbusRead;
    c.length = 8;
  } else if (b[1] == 16) {
    c.type = FrameType::ModbusWrite;
    if (left < 7) {
      c.fit = Fit::NeedMore;
      return c;
    }
    const std::size_t registers = static_cast<std::size_t>((b[4] << 8) | b[5]);
    // Function 16 needs 1 to 123 registers and a byte count of exactly twice that. For example, 2
    // registers means 4 data bytes and a 9 + 4 = 13 byte frame.
    if (registers == 0 || registers > 123 || b[6] != registers * 2) return Candidate{};
    c.length = 9 + static_cast<std::size_t>(b[6]);
  } else {
    return Candidate{};
  }
  // Once the register count is visible, 0 or more than 125 rules the bytes out for both functions.
  if (left >= 6) {
    const std::size_t registers = static_cast<std::size_t>((b[4] << 8) | b[5]);
    if (registers == 0 || registers > 125) return Candidate{};
  }
  if (left < c.length) {
    c.fit = Fit::NeedMore;
    return c;
  }
  c.fit = CrcOk(b, c.length) ? Fit::Valid : Fit::Invalid;
  return c;
}

RequestFrame FrameReader::Extract(std::size_t at, const Candidate& c) {
  // Dropping the lead-in first puts the frame at index 0; the frame bytes themselves are erased at
  // the end without counting as discarded.
  Drop(at);
  const std::uint8_t* b = buffer_.data();
  RequestFrame f;
  f.type = c.type;
  f.raw.assign(b, b + c.length);
  switch (c.type) {
    case FrameType::Read:
    case FrameType::Write:
    case FrameType::LongWrite: {
      const bool wide = c.type == FrameType::LongWrite;
      const std::size_t countAt = wide ? 6 : 5;
      f.station = static_cast<std::uint16_t>((b[0] << 8) | b[1]);
      f.address = static_cast<std::uint32_t>((b[3] << 8) | b[4]);
      // A LongWrite carries a 24-bit address in bytes 3 to 5.
      if (wide) f.address = (f.address << 8) | b[5];
      f.count = b[countAt];
      if (c.type != FrameType::Read) f.data.assign(b + countAt + 1, b + countAt + 1 + f.count);
      break;
    }
    case FrameType::ModbusRead:
    case FrameType::ModbusWrite:
      f.station = b[0];
      f.address = static_cast<std::uint32_t>((b[2] << 8) | b[3]);
      f.count = static_cast<std::size_t>((b[4] << 8) | b[5]);
      if (c.type == FrameType::ModbusWrite) f.data.assign(b + 7, b + 7 + b[6]);
      break;
  }
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(c.length));
  return f;
}

// Nothing is dropped when a valid frame waits inside a claimed range. Otherwise the scan ends by
// dropping the whole buffer when the gap expired, or only the bytes before the first partial
// candidate.
std::optional<RequestFrame> FrameReader::Next(bool gapExpired) {
  // A partial frame addressed to this unit claims the bytes up to its end:
  // until it is complete (or the line falls quiet) nothing inside it counts.
  std::size_t claimedUntil = 0;
  std::size_t firstPartial = buffer_.size();
  for (std::size_t at = 0; at < buffer_.size(); ++at) {
    const Candidate q = Quilbus(at);
    const Candidate m = Modbus(at);
    // A quilbus frame to this unit wins over a Modbus reading of the same
    // bytes; otherwise whichever is valid.
    const Candidate* valid = nullptr;
    // Modbus wins only when both readings are valid, the quilbus one is not ours and the Modbus
    // one is.
    if (q.fit == Fit::Valid && (q.ours || m.fit != Fit::Valid || !m.ours))
      valid = &q;
    else if (m.fit == Fit::Valid)
      valid = &m;
    if (valid) {
      if (at < claimedUntil && !gapExpired) return std::nullopt;
      return Extract(at, *valid);
    }
    for (const Candidate* c : {&q, &m}) {
      if (c->fit != Fit::NeedMore) continue;
      firstPartial = std::min(firstPartial, at);
      // A candidate whose length is not yet known, such as a Modbus write with fewer than 7 bytes,
      // claims nothing.
      if (c->ours && c->length > 0) claimedUntil = std::max(claimedUntil, at + c->length);
    }
  }
  if (gapExpired)
    Drop(buffer_.size());
  else
    Drop(firstPartial);
  return std::nullopt;
}

}  // namespace verdalo::sim
