#pragma once
// Byte strings of the link: frames, replies and memory blocks. Bytes are
// unsigned, so a byte above 0x7F never turns negative anywhere in the suite.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace verdalo {

using Byte = std::uint8_t;
using Bytes = std::vector<Byte>;

// "Tx : " / "Rx : " style hexadecimal text: each byte as two upper-case
// digits followed by one blank (three characters a byte, trailing blank kept).
inline std::string HexText(const Bytes& data) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(data.size() * 3);
  for (Byte b : data) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0F]);
    out.push_back(' ');
  }
  return out;
}

inline Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

}  // namespace verdalo
