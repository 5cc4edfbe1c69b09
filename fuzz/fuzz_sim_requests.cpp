// The simulated unit answering an arbitrary byte stream: frames cut by its
// reader and handled as it handles requests from the line (memory reads and
// writes, orders, Modbus registers of a hub).
//
// Input: the model code of the preset (10, 44 and 73 are hubs), then pieces
// of
//   one byte    bits 0-6: length n; bit 7: append the checksum
//   n bytes     the piece
// sent as one stream; a zero byte as the length ends a burst, and the line
// falls quiet before the next one.
//
// Besides the sanitizers, it checks that every reply carries a good checksum.
#include <cstdint>
#include <cstdlib>
#include <map>

#include "FuzzInput.h"
#include "sim/Crc16.h"
#include "sim/Presets.h"
#include "sim/UnitSimulator.h"

using namespace verdalo;
using namespace verdalo::sim;

namespace {

// Presets are built once per model: they write weeks of history.
const UnitSetup& CachedPreset(int model) {
  static std::map<int, UnitSetup> presets;
  auto it = presets.find(model);
  if (it == presets.end()) it = presets.emplace(model, Preset(model)).first;
  return it->second;
}

void Serve(UnitSimulator& unit, const Bytes& burst) {
  for (const Bytes& reply : unit.Respond(burst)) {
    if (!CrcOk(reply.data(), reply.size())) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  UnitSimulator unit(CachedPreset(in.Byte()));
  Bytes burst;
  for (int pieces = 0; !in.Empty() && pieces < 256; ++pieces) {
    const std::uint8_t head = in.Byte();
    if (head == 0) {
      Serve(unit, burst);
      burst.clear();
      continue;
    }
    Bytes piece = in.Take(head & 0x7F);
    if (head & 0x80) AppendCrc(piece);
    burst.insert(burst.end(), piece.begin(), piece.end());
  }
  Serve(unit, burst);
  return 0;
}
