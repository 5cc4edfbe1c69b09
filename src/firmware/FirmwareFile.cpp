/*
 * Turns firmware text into a checked FirmwareImage and then into write frames. ParseFirmware
 * splits the text into lines, requires at least four and verifies the checksum line over all
 * earlier lines. It then parses every line but the last three as data and the two lines before the
 * checksum as V1 and V2. Any bad field throws a LineError that becomes the only error text, so no
 * partial image is returned. The layout fixes the address width and the page map's place and size,
 * and PlanFrames appends that map to the data blocks and cuts all of them into frames.
 */
#include "firmware/FirmwareFile.h"

#include <algorithm>
#include <cctype>

#include "formats/AtomicFile.h"
#include "formats/ProfileFiles.h"
#include "link/StepCatalogue.h"

namespace verdalo {

namespace {

// Thrown by the line readers and caught only in ParseFirmware, which prefixes the file name.
struct LineError {
  std::string text;
};

// An empty field fails, so a missing field is reported rather than read as 0; upper- and
// lower-case digits both pass.
bool HexDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
  });
}

// The hexadecimal number of a field of a line; throws LineError naming the
// line when it is not one.
int Hex(const std::string& field, int lineNo) {
  if (!HexDigits(field)) {
    throw LineError{"Line " + std::to_string(lineNo) + ": '" + field +
                    "' is not a valid hexadecimal number"};
  }
  return static_cast<int>(std::stoul(field, nullptr, 16));
}

std::string Where(const std::string& name) {
  return name.empty() ? std::string("the firmware file") : "firmware file " + name;
}

// Layout: four count digits, one separator character, the address digits, another separator, then
// two digits per byte; neither separator is checked. For Addr16, data starts at 10, so a count of
// 0x10 needs 10 + 32 = 42 characters.
FirmwareBlock ReadDataLine(const std::string& line, int lineNo, FirmwareLayout layout) {
  const std::string at = "Line " + std::to_string(lineNo) + ": ";
  const int addrDigits = layout == FirmwareLayout::Addr24 ? 6 : 4;
  const int otherDigits = layout == FirmwareLayout::Addr24 ? 4 : 6;
  const std::size_t dataStart = static_cast<std::size_t>(4 + 1 + addrDigits + 1);
  if (line.size() < dataStart) throw LineError{at + "too short for a data line"};
  const int count = Hex(line.substr(0, 4), lineNo);
  if (count == 0) throw LineError{at + "a data line with no bytes"};
  const std::size_t expected = dataStart + 2 * static_cast<std::size_t>(count);
  // A length that fits the other address width, with a hexadecimal address field there, is
  // reported as the wrong layout. For example, a 44-character Addr16 line for 16 bytes matches
  // 4+1+6+1+32.
  if (line.size() != expected) {
    const std::size_t otherExpected =
        static_cast<std::size_t>(4 + 1 + otherDigits + 1) + 2 * static_cast<std::size_t>(count);
    if (line.size() == otherExpected &&
        HexDigits(line.substr(5, static_cast<std::size_t>(otherDigits)))) {
      throw LineError{at + "laid out for " + std::to_string(otherDigits * 4) +
                      "-bit addresses; the connected unit takes " + std::to_string(addrDigits * 4) +
                      "-bit addresses"};
    }
    throw LineError{at + "byte count " + std::to_string(count) + " does not match the line (" +
                    std::to_string(line.size()) + " characters, " + std::to_string(expected) +
                    " expected)"};
  }
  FirmwareBlock block;
  block.Address = Hex(line.substr(5, static_cast<std::size_t>(addrDigits)), lineNo);
  const PageMapPlace map = PageMapFor(layout);
  const long long end = static_cast<long long>(block.Address) + count;
  // The end is exclusive, so the limit is 128 × 512 = 65536 for Addr16 and 297 × 512 = 152064 for
  // Addr24; a block ending exactly there passes.
  if (end > static_cast<long long>(map.Pages) * kFirmwarePageSize) {
    throw LineError{at + "the block runs past the unit's last page"};
  }
  block.Data.reserve(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    block.Data.push_back(static_cast<Byte>(
        Hex(line.substr(dataStart + 2 * static_cast<std::size_t>(k), 2), lineNo)));
  }
  return block;
}

Byte ReadTrailer(const std::string& line, int lineNo) {
  // At most two characters; an empty line fails in Hex.
  if (line.size() > 2) {
    throw LineError{"Line " + std::to_string(lineNo) + ": '" + line +
                    "' is not a one-byte hexadecimal value"};
  }
  return static_cast<Byte>(Hex(line, lineNo));
}

}  // namespace

FirmwareLayout FirmwareLayoutFor(bool hub, int modelCode) {
  // Strictly greater: hub model 72 and unit model 68 still use 16-bit addresses.
  return modelCode > (hub ? 72 : 68) ? FirmwareLayout::Addr24 : FirmwareLayout::Addr16;
}

PageMapPlace PageMapFor(FirmwareLayout layout) {
  // One map byte per 512-byte page: 128 bytes at 0xFC00 for Addr16, 297 bytes at 0 for Addr24.
  return layout == FirmwareLayout::Addr24 ? PageMapPlace{0, 297} : PageMapPlace{0xFC00, 128};
}

int DefaultFrameSize(bool hub) { return hub ? 240 : 110; }

std::vector<std::string> FirmwareLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string current;
  bool open = false;
  // "A\r\nB" gives A and B; "A\n\nB\n" gives A, an empty line and B; empty text gives no lines.
  for (std::size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    if (c == '\r' || c == '\n') {
      lines.push_back(current);
      current.clear();
      open = false;
      // CR LF ends one line, not two.
      if (c == '\r' && k + 1 < text.size() && text[k + 1] == '\n') ++k;
    } else {
      current.push_back(c);
      open = true;
    }
  }
  if (open) lines.push_back(current);
  return lines;
}

bool FirmwareChecksumGood(const std::string& text) {
  std::vector<std::string> lines = FirmwareLines(text);
  if (lines.empty()) return false;
  const std::string last = lines.back();
  lines.pop_back();
  // Exact string comparison of the whole last line; empty text has no checksum line and fails.
  return ChecksumLine(lines) == last;
}

bool FirmwareFileChecksumGood(const std::string& path) {
  std::string text;
  // ReadWholeFile returns an error text, empty on success.
  if (!ReadWholeFile(path, &text).empty()) return false;
  return FirmwareChecksumGood(text);
}

FirmwareReadResult ParseFirmware(const std::string& text, FirmwareLayout layout,
                                 const std::string& name) {
  FirmwareReadResult result;
  const std::vector<std::string> lines = FirmwareLines(text);
  // Three lines are the trailer pair and the checksum, so fewer than four leave no data line.
  if (lines.size() < 4) {
    result.Error = "ERROR: " + Where(name) + " has no data lines.";
    return result;
  }
  // The checksum is checked before any field is parsed.
  if (!FirmwareChecksumGood(text)) {
    result.Error = "ERROR: WRONG CRC IN FILE: " + name;
    return result;
  }
  FirmwareImage image;
  image.Layout = layout;
  const std::size_t n = lines.size();
  try {
    for (std::size_t k = 0; k + 3 < n; ++k) {
      image.Blocks.push_back(ReadDataLine(lines[k], static_cast<int>(k + 1), layout));
    }
    image.V1 = ReadTrailer(lines[n - 3], static_cast<int>(n - 2));
    image.V2 = ReadTrailer(lines[n - 2], static_cast<int>(n - 1));
  } catch (const LineError& e) {
    result.Error = "ERROR: " + Where(name) + ": " + e.text;
    return result;
  }
  result.Image = std::move(image);
  return result;
}

FirmwareReadResult ReadFirmwareFile(const std::string& path, FirmwareLayout layout) {
  std::string text;
  const std::string error = ReadWholeFile(path, &text);
  if (!error.empty()) {
    FirmwareReadResult result;
    result.Error = "ERROR: " + error;
    return result;
  }
  return ParseFirmware(text, layout, path);
}

FirmwareBlock PageMapBlock(const std::vector<FirmwareBlock>& blocks, FirmwareLayout layout) {
  const PageMapPlace place = PageMapFor(layout);
  FirmwareBlock map;
  map.Address = place.Address;
  map.Data.assign(static_cast<std::size_t>(place.Pages), 0x00);
  for (const FirmwareBlock& b : blocks) {
    if (b.Data.empty()) continue;
    // A block at 0x3F0 with 32 bytes covers page 1008/512 = 1 to 1039/512 = 2, so both pages are
    // marked; pages beyond the map are skipped.
    const int first = b.Address / kFirmwarePageSize;
    const int last = (b.Address + static_cast<int>(b.Data.size()) - 1) / kFirmwarePageSize;
    for (int page = first; page <= last && page < place.Pages; ++page) {
      map.Data[static_cast<std::size_t>(page)] = kPageMarkerValue;
    }
  }
  return map;
}

std::vector<FirmwareFrame> CutFrames(const std::vector<FirmwareBlock>& blocks, int frameSize) {
  std::vector<FirmwareFrame> frames;
  // A frame size of zero or less yields no frames at all.
  if (frameSize <= 0) return frames;
  const auto size = static_cast<std::size_t>(frameSize);
  for (const FirmwareBlock& b : blocks) {
    // A 300-byte block at 0x100 with size 110 gives frames at 0x100 (110 bytes), 0x16E (110) and
    // 0x1DC (80); empty blocks give none.
    for (std::size_t at = 0; at < b.Data.size(); at += size) {
      const std::size_t n = std::min(size, b.Data.size() - at);
      FirmwareFrame f;
      f.Address = b.Address + static_cast<int>(at);
      f.Data.assign(b.Data.begin() + static_cast<std::ptrdiff_t>(at),
                    b.Data.begin() + static_cast<std::ptrdiff_t>(at + n));
      frames.push_back(std::move(f));
    }
  }
  return frames;
}

std::vector<FirmwareFrame> PlanFrames(const FirmwareImage& image, int frameSize) {
  // The page map goes last, so its frames are written after all data frames.
  std::vector<FirmwareBlock> blocks = image.Blocks;
  blocks.push_back(PageMapBlock(image.Blocks, image.Layout));
  return CutFrames(blocks, frameSize);
}

}  // namespace verdalo
