#pragma once
// Firmware files made on the fly: data lines in either layout, the two
// trailer bytes and the checksum line.
#include <cstdio>
#include <string>
#include <vector>

#include "firmware/FirmwareFile.h"
#include "formats/ProfileFiles.h"

namespace verdalo::testing {

inline std::string Hex(int value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, static_cast<unsigned>(value));
  return buf;
}

inline std::string DataLine(const FirmwareBlock& b, FirmwareLayout layout) {
  std::string line = Hex(static_cast<int>(b.Data.size()), 4) + " " +
                     Hex(b.Address, layout == FirmwareLayout::Addr24 ? 6 : 4) + " ";
  for (Byte v : b.Data) line += Hex(v, 2);
  return line;
}

// A block of n bytes at address whose bytes follow a pattern of the address.
inline FirmwareBlock PatternBlock(int address, int n) {
  FirmwareBlock b;
  b.Address = address;
  for (int k = 0; k < n; ++k) b.Data.push_back(static_cast<Byte>((address + k * 7) & 0xFF));
  return b;
}

// The lines of a file before its checksum.
inline std::vector<std::string> FileLines(const std::vector<FirmwareBlock>& blocks,
                                          FirmwareLayout layout, Byte v1, Byte v2) {
  std::vector<std::string> lines;
  for (const auto& b : blocks) lines.push_back(DataLine(b, layout));
  lines.push_back(Hex(v1, 2));
  lines.push_back(Hex(v2, 2));
  return lines;
}

// The whole file: lines with their checksum, joined by `eol`.
inline std::string FileText(std::vector<std::string> lines, const std::string& eol = "\r\n") {
  lines.push_back(ChecksumLine(lines));
  std::string text;
  for (const auto& l : lines) text += l + eol;
  return text;
}

inline std::string FirmwareText(const std::vector<FirmwareBlock>& blocks, FirmwareLayout layout,
                                Byte v1 = 0x12, Byte v2 = 0x34) {
  return FileText(FileLines(blocks, layout, v1, v2));
}

}  // namespace verdalo::testing
