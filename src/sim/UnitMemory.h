#pragma once
// Sparse memory of a simulated unit: 24-bit addresses, one byte each.
// Addresses never written read as 0, as the blank memory of a unit would.
#include <cstddef>
#include <cstdint>
#include <map>

#include "transport/Bytes.h"

namespace verdalo::sim {

inline constexpr std::uint32_t kAddressMask = 0xFFFFFF;

class UnitMemory {
 public:
  std::uint8_t Peek(std::uint32_t address) const;
  void Poke(std::uint32_t address, std::uint8_t value);

  // Big-endian helpers, the byte order of every multi-byte value of a unit.
  std::uint32_t PeekValue(std::uint32_t address, int length) const;
  void PokeValue(std::uint32_t address, int length, std::uint32_t value);

  Bytes PeekBlock(std::uint32_t address, std::size_t count) const;
  void PokeBlock(std::uint32_t address, const Bytes& data);
  void Fill(std::uint32_t address, std::size_t count, std::uint8_t value);

  // Every address that holds a byte, in address order.
  const std::map<std::uint32_t, std::uint8_t>& Cells() const { return cells_; }
  bool Empty() const { return cells_.empty(); }

 private:
  std::map<std::uint32_t, std::uint8_t> cells_;
};

}  // namespace verdalo::sim
