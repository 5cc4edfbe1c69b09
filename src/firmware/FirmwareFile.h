#pragma once
// Firmware files: reading and checking one, and planning what goes to the
// unit's loader. A file is text, one record per line (CR LF, LF or CR):
// data lines, then two trailer bytes V1 and V2 in hexadecimal, then the
// checksum line. Data lines carry a byte count, a start address (4 or 6
// hexadecimal digits, by the unit's kind and model) and the data bytes.
//
// Everything is checked before anything may be sent: a file that fails any
// check gives no image at all, and the error names the line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "transport/Bytes.h"

namespace verdalo {

// How data lines give their start address, and so how frames are written:
// 16-bit address writes or 24-bit (long) writes.
enum class FirmwareLayout { Addr16, Addr24 };

// Field units above model 68 and hubs above model 72 take 24-bit addresses.
FirmwareLayout FirmwareLayoutFor(bool hub, int modelCode);

// Bytes of one loader page, and the page map that tells the loader which
// pages the image touches.
inline constexpr int kFirmwarePageSize = 512;
struct PageMapPlace {
  int Address;
  int Pages;  // map bytes, one per page
};
PageMapPlace PageMapFor(FirmwareLayout layout);

// One data line (or the page map): start address and bytes.
struct FirmwareBlock {
  int Address = 0;
  Bytes Data;
};

// One write of the transfer.
struct FirmwareFrame {
  int Address = 0;
  Bytes Data;
};

struct FirmwareImage {
  FirmwareLayout Layout = FirmwareLayout::Addr16;
  std::vector<FirmwareBlock> Blocks;  // data lines, in file order
  Byte V1 = 0;
  Byte V2 = 0;
};

struct FirmwareReadResult {
  std::optional<FirmwareImage> Image;
  std::string Error;  // empty when Image is set
};

// The lines of a text, each ended by CR LF, LF or CR; a final line end does
// not start an empty line.
std::vector<std::string> FirmwareLines(const std::string& text);

// The file check of the configuration editors: the last line equals, exactly,
// the link checksum of all the lines before it, each followed by CR LF,
// written as four upper-case hexadecimal digits.
bool FirmwareChecksumGood(const std::string& text);
// The same on a file; false when it cannot be read.
bool FirmwareFileChecksumGood(const std::string& path);

// Reads a whole file's text. `name` is the file name used in messages.
FirmwareReadResult ParseFirmware(const std::string& text, FirmwareLayout layout,
                                 const std::string& name = "");
FirmwareReadResult ReadFirmwareFile(const std::string& path, FirmwareLayout layout);

// The page map of the data blocks: each page from (start div 512) to
// ((start + L - 1) div 512) holds the page-marker byte, every other page 0.
FirmwareBlock PageMapBlock(const std::vector<FirmwareBlock>& blocks, FirmwareLayout layout);

// Every block cut into frames of frameSize bytes, the last frame of a block
// carrying what is left; frames numbered across blocks in order.
std::vector<FirmwareFrame> CutFrames(const std::vector<FirmwareBlock>& blocks, int frameSize);

// What the transfer writes: the data blocks, then the page map, cut into
// frames.
std::vector<FirmwareFrame> PlanFrames(const FirmwareImage& image, int frameSize);

// The frame sizes offered, and the one preselected for the unit family.
inline constexpr int kFrameSizes[] = {16, 64, 110, 240};
int DefaultFrameSize(bool hub);

}  // namespace verdalo
