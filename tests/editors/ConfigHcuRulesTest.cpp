/*
 * Checks the hub editor's conversion rules without any widget: how each hub model turns a typed
 * frequency into its stored number and back, which bitrates also set the data end-of-frame time,
 * how EOF and shift values map to bytes, how a typed hex list is read, and where frame rows sit in
 * hub memory. Each case feeds text or a number in and compares the stored value, the text shown
 * again, or the returned status.
 */
#include <gtest/gtest.h>

#include "editors/ConfigHcuRules.h"

namespace verdalo::editors {
namespace {

// One frequency case: the typed text, the number stored for that model, and the text shown when
// that number is read back; the shown text keeps the model's unit spelling, as "Mhz" on model 73.
struct FrequencyCase {
  int model;
  const char* text;
  std::uint32_t stored;
  const char* shown;
};

TEST(ConfigHcuRules, FrequenciesStoreAndShowByModel) {
  // The cases fit stored = MHz × 80 on model 44 (433.925 × 80 = 34714, 434 × 80 = 34720), MHz ×
  // 160 on model 10 (433.0063 × 160 = 69281.008, kept as 69281), and MHz × 6553.6 rounded on model
  // 73 (433.925 × 6553.6 = 2843770.88, kept as 2843771).
  const FrequencyCase cases[] = {
      {44, "433.9250 MHz", 34714, "433.9250 MHz"},  // 00 87 9A
      {10, "433.9250 MHz", 69428, "433.9250 MHz"},
      {10, "433.0063 MHz", 69281, "433.0063 MHz"},  // a channel between two 12.5 kHz steps
      {73, "433.9250 Mhz", 2843771, "433.9250 Mhz"},
      {44, "434", 34720, "434.0000 MHz"},
  };
  for (const auto& c : cases) {
    const auto v = HubFrequencyValue(c.model, c.text);
    ASSERT_TRUE(v) << c.model << " " << c.text;
    EXPECT_EQ(*v, c.stored) << c.model << " " << c.text;
    EXPECT_EQ(HubFrequencyText(c.model, *v), c.shown) << c.model;
  }
  EXPECT_FALSE(HubFrequencyValue(44, "abc"));
  EXPECT_FALSE(HubFrequencyValue(44, ""));
  EXPECT_EQ(HubFrequencyAddress(73, true), 83);
  EXPECT_EQ(HubFrequencyAddress(73, false), 87);
  EXPECT_EQ(HubFrequencyAddress(44, false), 88);
}

TEST(ConfigHcuRules, BitrateSetsDataEofOnModels44And73Only) {
  EXPECT_EQ(HubBitrateEof(44, 3), "15 mS");  // 2400 bit/s
  EXPECT_EQ(HubBitrateEof(44, 8), "4 mS");
  EXPECT_EQ(HubBitrateEof(73, 0), "12 mS");  // 2400 bit/s on model 73
  EXPECT_EQ(HubBitrateEof(73, 7), "4 mS");
  EXPECT_FALSE(HubBitrateEof(10, 3));
  // Model 73 lists its bitrates in another order than it stores them: menu item 0 ("2400") is byte
  // 3, and byte 3 reads back as item 0.
  EXPECT_EQ(HubBitrateByte(73, 0), 3);
  EXPECT_EQ(HubBitrateItem(73, 3), 0);
  EXPECT_EQ(HubBitrateItems(73).front(), "2400");
}

TEST(ConfigHcuRules, DataEofAndShift) {
  // The EOF byte counts half milliseconds, so 12.5 ms is 25.
  EXPECT_EQ(HubEofByte(12.5), 25);
  EXPECT_EQ(HubEofText(25), "12.5 mS");
  // Model 44 counts the shift in 12500 Hz steps and model 10 in 6250 Hz steps, so the same byte 2
  // means 25000 Hz on one and 12500 Hz on the other.
  EXPECT_EQ(HubShiftHz(44, 2), 25000);
  EXPECT_EQ(HubShiftByte(44, 25000), 2);
  EXPECT_EQ(HubShiftHz(10, 2), 12500);
  EXPECT_EQ(HubShiftByte(10, 12500), 2);
  EXPECT_EQ(HubShiftByte(73, 25000), 4);  // shown in 12500 Hz steps, stored in 6250 Hz steps
}

struct HexCase {
  const char* typed;
  int max;
  HexList::Status state;
  const char* text;
};

// Reading stops at the first empty item, so "1,,2" keeps only 01; more items than the row's
// maximum give TooLong, and non-hex or over-byte items give Invalid, both with empty Text.
TEST(ConfigHcuRules, HexListsAreReadUpToAnEmptyItemAndWithinTheirRow) {
  using S = HexList::Status;
  const HexCase cases[] = {
      {"1,a,ff", 15, S::Ok, "01,0A,FF"},
      {"1,,2", 15, S::Ok, "01"},
      {" 7f ", 15, S::Ok, "7F"},
      {"", 15, S::Ok, ""},
      {"1,zz", 15, S::Invalid, ""},
      {"100", 15, S::Invalid, ""},  // no byte holds it
      {"1,2,3,4,5,6,7,8,9,a,b,c,d,e,f", 15, S::Ok, "01,02,03,04,05,06,07,08,09,0A,0B,0C,0D,0E,0F"},
      {"1,2,3,4,5,6,7,8,9,a,b,c,d,e,f,10", 15, S::TooLong, ""},
      {"1,2,3,4,5,6,7,8,9,a,b,c,d,e", 13, S::TooLong, ""},
  };
  for (const auto& c : cases) {
    const HexList l = ReadHexList(c.typed, c.max);
    EXPECT_EQ(l.State, c.state) << c.typed;
    EXPECT_EQ(l.Text, c.text) << c.typed;
  }
  EXPECT_EQ(ReadHexList("1,a,ff", 15).Items, (std::vector<Byte>{0x01, 0x0A, 0xFF}));
}

TEST(ConfigHcuRules, FrameTableAddresses) {
  // Rows are 16 bytes apart (64000 + 13 × 16 = 64208), room for a length byte and up to 15 items,
  // which matches the 15-item limit above.
  EXPECT_EQ(FrameRowAddress(0), 64000);
  EXPECT_EQ(FrameRowAddress(13), 64208);
  EXPECT_EQ(FrameSelectAddress(1), 64224);
  EXPECT_EQ(FrameSelectAddress(0), 64240);
}

}  // namespace
}  // namespace verdalo::editors
