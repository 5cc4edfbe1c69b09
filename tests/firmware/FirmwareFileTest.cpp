/*
 * Checks the firmware file reader and the frame planner without a unit. The cases cover which
 * address layout a model gets, and parsing of generated files in both layouts with each line end.
 * They also cover the refusal message for each kind of bad line, exact comparison of the checksum
 * line, cutting blocks into frames, and the page map planned after the data frames. Files come
 * from the fixture, whose FileText adds a checksum line computed over whatever lines it is given.
 */
#include <gtest/gtest.h>

#include "firmware/FirmwareFile.h"
#include "firmware/FirmwareFixture.h"
#include "link/StepCatalogue.h"

namespace verdalo {
namespace {

using testing::FileLines;
using testing::FileText;
using testing::FirmwareText;
using testing::PatternBlock;
using verdalo::ChecksumLine;

// Short names for the two layouts, used by every case table below.
constexpr auto k16 = FirmwareLayout::Addr16;
constexpr auto k24 = FirmwareLayout::Addr24;

// The hub flag takes part in the choice as well as the model: model 72 gets 24-bit addresses as a
// field unit but 16-bit addresses as a hub.
TEST(FirmwareLayoutTest, ModelChoosesTheAddressWidth) {
  struct Case {
    bool hub;
    int model;
    FirmwareLayout layout;
  } cases[] = {{false, 68, k16}, {false, 69, k24}, {false, 72, k24}, {false, 34, k16},
               {true, 72, k16},  {true, 73, k24},  {true, 44, k16}};
  for (const auto& c : cases) {
    EXPECT_EQ(FirmwareLayoutFor(c.hub, c.model), c.layout) << c.hub << " " << c.model;
  }
}

TEST(FirmwareFileTest, GoodFilesInBothLayoutsAndEveryLineEnd) {
  // Each layout is tried with CRLF, LF and CR line ends, six parses in all. Each must give back
  // both blocks unchanged and the trailer bytes 0x12 and 0x34 as V1 and V2.
  for (auto layout : {k16, k24}) {
    const std::vector<FirmwareBlock> blocks = {PatternBlock(0x0000, 600),
                                               PatternBlock(0x2000, 100)};
    for (const std::string eol : {"\r\n", "\n", "\r"}) {
      const std::string text = FileText(FileLines(blocks, layout, 0x12, 0x34), eol);
      const auto r = ParseFirmware(text, layout, "fw.txt");
      ASSERT_TRUE(r.Image) << r.Error;
      ASSERT_EQ(r.Image->Blocks.size(), 2u);
      EXPECT_EQ(r.Image->Blocks[0].Address, 0);
      EXPECT_EQ(r.Image->Blocks[0].Data, blocks[0].Data);
      EXPECT_EQ(r.Image->Blocks[1].Address, 0x2000);
      EXPECT_EQ(r.Image->Blocks[1].Data, blocks[1].Data);
      EXPECT_EQ(r.Image->V1, 0x12);
      EXPECT_EQ(r.Image->V2, 0x34);
    }
  }
  // 24-bit addresses above 0xFFFF.
  const auto r = ParseFirmware(FirmwareText({PatternBlock(0x01F000, 40)}, k24), k24);
  ASSERT_TRUE(r.Image) << r.Error;
  // Address 0x01F000 needs six hex digits, so only the 24-bit layout can carry it.
  EXPECT_EQ(r.Image->Blocks[0].Address, 0x01F000);
}

// A file whose checksum is made good after a line was spoiled, so that only
// the reader's own checks can refuse it.
std::string Spoiled(std::vector<std::string> lines, std::size_t index, const std::string& line) {
  lines[index] = line;
  return FileText(lines);
}

// Worked bounds: a 2-byte block at 0xFFFF ends at 0x10000, past 16 bits. A 2-byte block at
// 297*512-1 starts on the last byte of page 296 and ends one byte into page 297, beyond the 297
// pages of a 24-bit map.
TEST(FirmwareFileTest, RefusesBadFilesNamingTheLine) {
  // good16 holds two data lines and then the two trailer lines, so indexes 2 and 3 are the
  // trailers.
  const auto good16 = FileLines({PatternBlock(0x0100, 4), PatternBlock(0x0200, 2)}, k16, 1, 2);
  struct Case {
    const char* what;
    std::string text;
    FirmwareLayout layout;
    std::string expected;  // a part of the message
  } cases[] = {
      {"malformed count", Spoiled(good16, 0, "00G4 0100 01020304"), k16, "Line 1: '00G4'"},
      {"malformed address", Spoiled(good16, 1, "0002 02Z0 0102"), k16, "Line 2: '02Z0'"},
      {"malformed data byte", Spoiled(good16, 1, "0002 0200 01x2"), k16, "Line 2: 'x2'"},
      {"malformed trailer", Spoiled(good16, 2, "G1"), k16, "Line 3: 'G1'"},
      {"trailer above a byte", Spoiled(good16, 3, "123"), k16, "Line 4: '123'"},
      {"24-bit line for a 16-bit unit", Spoiled(good16, 0, "0004 000100 01020304"), k16,
       "Line 1: laid out for 24-bit"},
      {"16-bit file for a 24-bit unit", FileText(good16), k24, "Line 1: laid out for 16-bit"},
      {"count too small for the line", Spoiled(good16, 0, "0003 0100 01020304"), k16,
       "Line 1: byte count 3 does not match"},
      {"count too large for the line", Spoiled(good16, 1, "0009 0200 0102"), k16,
       "Line 2: byte count 9 does not match"},
      {"zero count", Spoiled(good16, 1, "0000 0200 "), k16, "Line 2: a data line with no bytes"},
      {"16-bit block past 0xFFFF", Spoiled(good16, 1, "0002 FFFF 0102"), k16,
       "Line 2: the block runs past"},
      {"24-bit block past the last page",
       FileText(FileLines({PatternBlock(297 * 512 - 1, 2)}, k24, 1, 2)), k24,
       "Line 1: the block runs past"},
      {"no data lines", FileText({"01", "02"}), k16, "has no data lines"},
      {"empty file", "", k16, "has no data lines"},
      {"wrong checksum",
       [&] {
         std::string t = FileText(good16);
         // With the default CRLF ends, the third character from the end is the last character of
         // the checksum line. Swapping '0' and '1' keeps it a hex digit, so only its value is
         // wrong.
         t[t.size() - 3] = t[t.size() - 3] == '0' ? '1' : '0';
         return t;
       }(),
       k16, "WRONG CRC IN FILE: fw.txt"},
  };
  for (const auto& c : cases) {
    // Each case must give no image and an error that contains the expected fragment; the file name
    // "fw.txt" is what the checksum message quotes.
    const auto r = ParseFirmware(c.text, c.layout, "fw.txt");
    EXPECT_FALSE(r.Image) << c.what;
    EXPECT_NE(r.Error.find(c.expected), std::string::npos) << c.what << ": " << r.Error;
  }
}

TEST(FirmwareFileTest, ChecksumLineIsComparedExactly) {
  // A file whose checksum line holds a letter, so that its lower-case form
  // differs.
  std::vector<std::string> lines;
  std::string sum;
  // Raising v2 from 0 changes the checksum, and the loop stops at the first checksum line that
  // holds an upper-case hex letter.
  for (int v2 = 0; sum.find_first_of("ABCDEF") == std::string::npos; ++v2) {
    lines = FileLines({PatternBlock(0, 8)}, k16, 1, static_cast<Byte>(v2));
    sum = ChecksumLine(lines);
  }
  auto text = [&](const std::string& last) {
    std::string t;
    for (const auto& l : lines) t += l + "\r\n";
    return t + last + "\r\n";
  };
  EXPECT_TRUE(FirmwareChecksumGood(text(sum)));
  std::string lower = sum;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The same line in lower case, or with one trailing space, is refused, so the comparison neither
  // folds case nor trims.
  EXPECT_FALSE(FirmwareChecksumGood(text(lower)));
  EXPECT_FALSE(FirmwareChecksumGood(text(sum + " ")));
}

// 1000 bytes in frames of 110 give nine full frames and a 10-byte last one (9*110 = 990). Lengths
// of 220 and 240 show that an exact multiple leaves no empty frame.
TEST(FirmwareFramesTest, BlocksAreCutByFrameSize) {
  struct Case {
    int length;
    int frameSize;
    std::vector<int> sizes;
  } cases[] = {
      {1000, 110, {110, 110, 110, 110, 110, 110, 110, 110, 110, 10}},
      {220, 110, {110, 110}},
      {5, 16, {5}},
      {240, 240, {240}},
  };
  for (const auto& c : cases) {
    const FirmwareBlock b = PatternBlock(0x1000, c.length);
    const auto frames = CutFrames({b}, c.frameSize);
    ASSERT_EQ(frames.size(), c.sizes.size()) << c.length << "/" << c.frameSize;
    Bytes joined;
    for (std::size_t k = 0; k < frames.size(); ++k) {
      // Frame k starts k frame sizes past the block start, and joining the frames in order gives
      // back the whole block.
      EXPECT_EQ(frames[k].Address, 0x1000 + static_cast<int>(k) * c.frameSize);
      EXPECT_EQ(static_cast<int>(frames[k].Data.size()), c.sizes[k]);
      joined.insert(joined.end(), frames[k].Data.begin(), frames[k].Data.end());
    }
    EXPECT_EQ(joined, b.Data);
  }
}

// Pages are 512 bytes. 600 bytes at 0 touch pages 0 and 1, 0x2000/512 = 16, 0x01F0 (496) plus 100
// bytes reaches byte 595 on page 1, and 0xFE00/512 = 127.
TEST(FirmwareFramesTest, PageMapMarksEveryPageABlockTouches) {
  struct Case {
    const char* what;
    FirmwareLayout layout;
    std::vector<FirmwareBlock> blocks;
    std::vector<int> marked;
  } cases[] = {
      {"blocks at 0x0000 and 0x2000",
       k16,
       {PatternBlock(0x0000, 600), PatternBlock(0x2000, 100)},
       {0, 1, 16}},
      {"a block crossing a page boundary", k16, {PatternBlock(0x01F0, 100)}, {0, 1}},
      {"a block ending on a page's last byte", k16, {PatternBlock(0x0000, 512)}, {0}},
      {"the last page of a 16-bit unit", k16, {PatternBlock(0xFE00, 0x200)}, {127}},
      {"24-bit pages", k24, {PatternBlock(0x01FF, 2), PatternBlock(296 * 512, 512)}, {0, 1, 296}},
  };
  for (const auto& c : cases) {
    const FirmwareBlock map = PageMapBlock(c.blocks, c.layout);
    const PageMapPlace place = PageMapFor(c.layout);
    // A 16-bit map sits at 0xFC00 with 128 entries, a 24-bit map at 0 with 297, one byte per page.
    EXPECT_EQ(map.Address, c.layout == k16 ? 0xFC00 : 0) << c.what;
    ASSERT_EQ(static_cast<int>(map.Data.size()), c.layout == k16 ? 128 : 297) << c.what;
    ASSERT_EQ(place.Pages, static_cast<int>(map.Data.size()));
    for (int page = 0; page < place.Pages; ++page) {
      const bool want = std::find(c.marked.begin(), c.marked.end(), page) != c.marked.end();
      EXPECT_EQ(map.Data[static_cast<std::size_t>(page)], want ? kPageMarkerValue : 0x00)
          << c.what << " page " << page;
    }
  }
}

TEST(FirmwareFramesTest, ThePageMapIsSentLast) {
  const auto r =
      ParseFirmware(FirmwareText({PatternBlock(0, 600), PatternBlock(0x2000, 100)}, k16), k16);
  ASSERT_TRUE(r.Image);
  // Data frames follow the blocks in file order. 600 bytes at 110 give 5*110 + 50, six frames, and
  // 100 bytes give one. The 128-byte map comes last as 110 + 18.
  const auto frames = PlanFrames(*r.Image, 110);
  // 600 bytes: 6 frames; 100 bytes: 1; the 128-byte map: 2.
  ASSERT_EQ(frames.size(), 9u);
  EXPECT_EQ(frames[6].Address, 0x2000);
  EXPECT_EQ(frames[7].Address, 0xFC00);
  EXPECT_EQ(frames[7].Data.size(), 110u);
  EXPECT_EQ(frames[8].Address, 0xFC00 + 110);
  EXPECT_EQ(frames[8].Data.size(), 18u);
  // Field units default to 110-byte frames and hubs to 240.
  EXPECT_EQ(DefaultFrameSize(false), 110);
  EXPECT_EQ(DefaultFrameSize(true), 240);
}

}  // namespace
}  // namespace verdalo
