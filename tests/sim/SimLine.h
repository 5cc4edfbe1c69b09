/*
 * Gives tests a reference CRC, builders for the simulator's own request frames and for Modbus
 * frames, and Line, which owns the descriptor of the pty slave. Each builder lays out a header and
 * data, then appends the CRC low byte first through WithCrc, and GoodCrc checks a received frame
 * the same way. Line writes a whole buffer, then gathers a reply until it has a byte count or a
 * deadline passes.
 */
#pragma once
// A tiny master for talking to the simulator in tests: builds frames with a
// checksum of its own and exchanges them over the pty slave.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "transport/Bytes.h"

namespace simtest {

using verdalo::Bytes;

// CRC-16/MODBUS from its table definition, independent of the simulator's.
inline std::uint16_t TestCrc(const Bytes& data) {
  // The table is built once, on the first call, by running each byte value through eight shifts
  // with 0xA001. Wrapping the array in a struct lets the lambda return it by value.
  static const auto table = [] {
    struct T {
      std::uint16_t v[256];
    } t{};
    for (int i = 0; i < 256; ++i) {
      std::uint16_t r = static_cast<std::uint16_t>(i);
      for (int b = 0; b < 8; ++b)
        r = static_cast<std::uint16_t>((r & 1) ? (r >> 1) ^ 0xA001 : r >> 1);
      t.v[i] = r;
    }
    return t;
  }();
  // Starts from 0xFFFF and folds each byte in through the table, with no final inversion.
  std::uint16_t crc = 0xFFFF;
  for (std::uint8_t b : data)
    crc = static_cast<std::uint16_t>((crc >> 8) ^ table.v[(crc ^ b) & 0xFF]);
  return crc;
}

// Appends the CRC of everything already in the frame, low byte first.
inline Bytes WithCrc(Bytes f) {
  const std::uint16_t c = TestCrc(f);
  f.push_back(static_cast<std::uint8_t>(c & 0xFF));
  f.push_back(static_cast<std::uint8_t>(c >> 8));
  return f;
}

inline bool GoodCrc(const Bytes& f) {
  // Fewer than three bytes cannot hold data plus a two-byte CRC, so such a buffer always fails the
  // check.
  if (f.size() < 3) return false;
  return TestCrc(Bytes(f.begin(), f.end() - 2)) == (f[f.size() - 2] | (f[f.size() - 1] << 8));
}

inline std::uint8_t Hi(unsigned v) { return static_cast<std::uint8_t>((v >> 8) & 0xFF); }
inline std::uint8_t Lo(unsigned v) { return static_cast<std::uint8_t>(v & 0xFF); }

// The request is two station bytes, function 0x03, two address bytes and a one-byte count, so only
// the low byte of n is sent.
inline Bytes Read(unsigned station, unsigned address, unsigned n) {
  return WithCrc({Hi(station), Lo(station), 0x03, Hi(address), Lo(address), Lo(n)});
}
// Writes use function 0x0E, and the length field holds the low byte of the data size.
inline Bytes Write(unsigned station, unsigned address, const Bytes& data) {
  Bytes f = {Hi(station), Lo(station), 0x0E,
             Hi(address), Lo(address), Lo(static_cast<unsigned>(data.size()))};
  f.insert(f.end(), data.begin(), data.end());
  return WithCrc(f);
}
// A long write carries a 24-bit address in three bytes, most significant first, after function
// 0x0C.
inline Bytes LongWrite(unsigned station, unsigned address, const Bytes& data) {
  Bytes f = {Hi(station),
             Lo(station),
             0x0C,
             Lo(address >> 16),
             Hi(address),
             Lo(address),
             Lo(static_cast<unsigned>(data.size()))};
  f.insert(f.end(), data.begin(), data.end());
  return WithCrc(f);
}
// An order is a four-byte write to 0x0500: the order code, then the low 24 bits of the parameter,
// most significant first.
inline Bytes Order(unsigned station, std::uint8_t code, unsigned parameter) {
  return Write(station, 0x0500, {code, Lo(parameter >> 16), Hi(parameter), Lo(parameter)});
}
// This is Modbus function 3, with the register and the count each sent as a big-endian word.
inline Bytes ModbusRead(std::uint8_t slave, unsigned reg, unsigned count) {
  return WithCrc({slave, 3, Hi(reg), Lo(reg), Hi(count), Lo(count)});
}
// This is Modbus function 16. For 8 data bytes the header declares 4 registers and then a byte
// count of 8.
inline Bytes ModbusWrite(std::uint8_t slave, unsigned reg, const Bytes& data) {
  Bytes f = {slave,
             16,
             Hi(reg),
             Lo(reg),
             0,
             Lo(static_cast<unsigned>(data.size() / 2)),
             Lo(static_cast<unsigned>(data.size()))};
  f.insert(f.end(), data.begin(), data.end());
  return WithCrc(f);
}

// The suite's side of the pty.
class Line {
 public:
  // Opens the slave read-write without making it the controlling terminal, and sets raw mode so
  // bytes pass through unchanged. If the open fails, fd_ stays negative and Ok returns false.
  explicit Line(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd_ >= 0) {
      termios t{};
      ::tcgetattr(fd_, &t);
      ::cfmakeraw(&t);
      ::tcsetattr(fd_, TCSANOW, &t);
    }
  }
  ~Line() {
    if (fd_ >= 0) ::close(fd_);
  }
  // Copying is deleted so that only one object ever closes the descriptor.
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;
  bool Ok() const { return fd_ >= 0; }

  // Loops over partial writes and stops quietly on an error or a zero-length write.
  void Send(const Bytes& b) const {
    std::size_t done = 0;
    while (done < b.size()) {
      const ssize_t n = ::write(fd_, b.data() + done, b.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }
  // Reads until `want` bytes arrived or `ms` passed.
  Bytes Receive(std::size_t want, int ms = 300) const {
    Bytes out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // Each pass recomputes the time left and polls for at most that long. A timeout, poll error,
    // end of file or failed read ends the loop with whatever has arrived. One read can take up to
    // 512 bytes, so out may hold more than want.
    while (out.size() < want) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) break;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
      std::uint8_t buf[512];
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) break;
      out.insert(out.end(), buf, buf + n);
    }
    return out;
  }
  // The receive deadline starts counting only after the send returns.
  Bytes Exchange(const Bytes& frame, std::size_t want, int ms = 300) const {
    Send(frame);
    return Receive(want, ms);
  }

 private:
  int fd_ = -1;
};

}  // namespace simtest
