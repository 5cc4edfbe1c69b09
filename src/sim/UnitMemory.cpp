/*
 * Keeps a unit's memory as a sparse map from masked address to byte. Peek reads 0 wherever nothing
 * was poked, and each address is masked with kAddressMask, so the space wraps around. PeekValue
 * and PokeValue are big-endian: PokeValue(0x50, 2, 0x0501) stores 05 at 0x50 and 01 at 0x51. The
 * block and fill helpers loop over single bytes.
 */
#include "sim/UnitMemory.h"

namespace verdalo::sim {

std::uint8_t UnitMemory::Peek(std::uint32_t address) const {
  const auto it = cells_.find(address & kAddressMask);
  return it == cells_.end() ? 0 : it->second;
}

void UnitMemory::Poke(std::uint32_t address, std::uint8_t value) {
  cells_[address & kAddressMask] = value;
}

std::uint32_t UnitMemory::PeekValue(std::uint32_t address, int length) const {
  std::uint32_t value = 0;
  for (int i = 0; i < length; ++i)
    value = (value << 8) | Peek(address + static_cast<std::uint32_t>(i));
  return value;
}

void UnitMemory::PokeValue(std::uint32_t address, int length, std::uint32_t value) {
  for (int i = length - 1; i >= 0; --i) {
    Poke(address + static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(value & 0xFF));
    value >>= 8;
  }
}

Bytes UnitMemory::PeekBlock(std::uint32_t address, std::size_t count) const {
  Bytes out(count);
  for (std::size_t i = 0; i < count; ++i) out[i] = Peek(address + static_cast<std::uint32_t>(i));
  return out;
}

void UnitMemory::PokeBlock(std::uint32_t address, const Bytes& data) {
  for (std::size_t i = 0; i < data.size(); ++i)
    Poke(address + static_cast<std::uint32_t>(i), data[i]);
}

void UnitMemory::Fill(std::uint32_t address, std::size_t count, std::uint8_t value) {
  for (std::size_t i = 0; i < count; ++i) Poke(address + static_cast<std::uint32_t>(i), value);
}

}  // namespace verdalo::sim
