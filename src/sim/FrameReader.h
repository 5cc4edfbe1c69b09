#pragma once
// Cuts the byte stream a unit hears into request frames. Bytes may arrive
// in pieces, with garbage between frames, and frames to other stations
// pass by; a frame with a bad checksum is dropped like garbage.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "transport/Bytes.h"

namespace verdalo::sim {

enum class FrameType {
  Read,         // quilbus 0x03
  Write,        // quilbus 0x0E
  LongWrite,    // quilbus 0x0C
  ModbusRead,   // Modbus RTU 3, read holding registers
  ModbusWrite,  // Modbus RTU 16, write multiple registers
};

struct RequestFrame {
  FrameType type = FrameType::Read;
  Bytes raw;                  // the whole frame, checksum included
  std::uint16_t station = 0;  // quilbus: 16-bit station; Modbus: slave address
  std::uint32_t address = 0;  // memory address or first register
  std::size_t count = 0;      // bytes (quilbus) or registers (Modbus)
  Bytes data;                 // written bytes (writes only)
};

inline constexpr std::size_t kMaxFrameLength = 255 + 9;

class FrameReader {
 public:
  // The station the unit answers to; a partly received frame addressed to it
  // (or to station 0) is waited for, so a frame carried inside its data is
  // not taken for a request of its own. Modbus frames are recognised only
  // when `modbus` is set (hubs).
  void SetTarget(std::uint16_t station, bool modbus);

  void Feed(const std::uint8_t* data, std::size_t length);
  void Feed(const Bytes& data) { Feed(data.data(), data.size()); }

  // The next complete frame with a good checksum, if any. `gapExpired` says
  // that the line has been quiet long enough for a partial frame to be
  // given up: then bytes that form no frame are thrown away.
  std::optional<RequestFrame> Next(bool gapExpired = false);

  std::size_t Pending() const { return buffer_.size(); }
  std::size_t Discarded() const { return discarded_; }

 private:
  enum class Fit { NotThis, NeedMore, Invalid, Valid };
  struct Candidate {
    Fit fit = Fit::NotThis;
    FrameType type = FrameType::Read;
    std::size_t length = 0;  // known frame length (0 when not yet known)
    bool ours = false;       // addressed to this unit
  };
  Candidate Quilbus(std::size_t at) const;
  Candidate Modbus(std::size_t at) const;
  RequestFrame Extract(std::size_t at, const Candidate& c);
  void Drop(std::size_t count);

  Bytes buffer_;
  std::size_t discarded_ = 0;
  std::uint16_t station_ = 0;
  bool modbus_ = false;
};

}  // namespace verdalo::sim
