#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "model/Descriptors.h"
#include "model/Session.h"

namespace verdalo {
namespace {

// Builds the 120-byte configuration block 1 a unit would send (addresses
// 512..631), with the given bytes set and everything else zero, plus the two
// checksum bytes of the reply.
Bytes Config1(const std::map<int, int>& bytes) {
  Bytes p(122, 0);
  for (auto [address, value] : bytes)
    p[static_cast<std::size_t>(address - 512)] = static_cast<Byte>(value);
  return p;
}

Bytes Block(int first, int n, const std::map<int, int>& bytes) {
  Bytes p(static_cast<std::size_t>(n) + 2, 0);
  for (auto [address, value] : bytes)
    p.at(static_cast<std::size_t>(address - first)) = static_cast<Byte>(value);
  return p;
}

TEST(ModelName, Table) {
  const std::vector<std::pair<int, std::string>> cases = {
      {-1, "ERROR -1"},     {0, "N-COM 400/RSC"},    {2, "N-COM 400"},       {5, "KTR - 100"},
      {20, "Verdalo SLU"},  {26, "Verdalo SLU-btn"}, {27, "Verdalo e-Seep"}, {33, "Verdalo Pivot"},
      {53, "ZEPH4800"},     {58, "G5 VOLNA"},        {69, "G6CMP ACT"},      {72, "G6 STD"},
      {54, "Unknown (54)"}, {255, "Unknown (255)"}};
  for (const auto& [code, name] : cases) EXPECT_EQ(ModelName(code), name) << code;
}

TEST(ProductTable, LookupByBoardCodes) {
  auto row = FindProduct({102, 72, 0, 0, 97, 88, 84, 0});
  ASSERT_TRUE(row);
  EXPECT_STREQ(row->Name, "100914");
  EXPECT_EQ(row->DigitalInputs, 14);
  EXPECT_EQ(row->Totalizers, 12);
  EXPECT_EQ(row->OutputsA, 10);
  EXPECT_EQ(row->OutputsB, 9);
  EXPECT_STREQ(FindProduct({99, 0, 0, 0, 97, 0, 0, 0})->Name, "010103 e-Seep");
  EXPECT_FALSE(FindProduct({22, 22, 0, 0, 35, 17, 0, 1}));
}

// A classic field unit (model 6) with the "212" board set.
TEST(SluPathA, ClassicUnit) {
  UnitImage image;
  image.StoreConfig1(Config1({{520, 0x23}, {522, 6},    {523, 0xA2},  // 10-bit analog, 2 inputs
                              {524, 0xCF},  // 12 totalizers, nibble 15 = 16 inputs
                              {525, 0x02}, {528, 22},   {529, 22},
                              {532, 17},   {533, 17},   {536, 0x32},  // analog board, 2 inputs
                              {537, 0x80},                            // probe board
                              {544, 0x00}, {545, 0x87}, {546, 0x50},  // 433.0 MHz
                              {547, 0x00}, {548, 0x87}, {549, 0x64},  // 433.25 MHz
                              {550, 40},   {559, 0x01},               // four times wider
                              {601, 0x01}}));
  TSlu slu;
  BuildSluPathA(image, slu);
  EXPECT_EQ(slu.ProductName, "212");
  EXPECT_EQ(slu.RawCounts, (std::array<std::int32_t, 5>{16, 12, 12, 2, 2}));
  EXPECT_EQ(slu.DigitalInputs, 12);
  EXPECT_EQ(slu.Totalizers, 12);
  EXPECT_EQ(slu.FlowMeters, 12);
  EXPECT_EQ(slu.Outputs, 2);
  EXPECT_EQ(slu.AnalogInputs, 2);
  EXPECT_EQ(slu.AnalogResolution, 10);
  EXPECT_EQ(slu.ProbeBoards, 1);
  EXPECT_DOUBLE_EQ(slu.ChannelStep, 0.0125);
  EXPECT_EQ(slu.TxLow, 4330000);
  EXPECT_EQ(slu.TxHigh, 4350000);  // 40 channels x 12.5 kHz x 4
  EXPECT_EQ(slu.RxLow, 4332500);
  EXPECT_EQ(slu.RxHigh, 4352500);
  EXPECT_EQ(slu.ModelCode, 6);
  EXPECT_EQ(slu.Version, 0x23);
  EXPECT_EQ(slu.ComPortAvailable, 0);
}

TEST(SluPathA, UnknownBoardSetKeepsUnknownAndTheUnitsOwnCounts) {
  UnitImage image;
  image.StoreConfig1(
      Config1({{522, 29}, {523, 0x00}, {524, 0x4F}, {525, 0x03}, {528, 1}, {544, 0x10}}));
  TSlu slu;
  slu.ProductName = "212";  // left from an earlier unit
  BuildSluPathA(image, slu);
  EXPECT_EQ(slu.ProductName, "Unknown");
  EXPECT_EQ(slu.DigitalInputs, 16);
  EXPECT_EQ(slu.Totalizers, 4);
  EXPECT_EQ(slu.Outputs, 3);
  EXPECT_EQ(slu.AnalogInputs, 0);
  EXPECT_EQ(slu.AnalogResolution, 0);
  EXPECT_EQ(slu.ComPortAvailable, 1);  // model 29, bit 4 of 544
}

TEST(SluPathA, OutputsFromTheVariantFlagAndClampedToTheUnit) {
  UnitImage image;
  // "080416": 16 inputs, 12 totalizers, outputs 8 or 4; the unit says 10
  // inputs, 6 totalizers and 6 outputs.
  image.StoreConfig1(
      Config1({{522, 20}, {524, 0x6A}, {525, 0x06}, {528, 72}, {529, 72}, {532, 88}, {601, 0x00}}));
  TSlu slu;
  BuildSluPathA(image, slu);
  EXPECT_EQ(slu.ProductName, "080416");
  EXPECT_EQ(slu.DigitalInputs, 10);
  EXPECT_EQ(slu.Totalizers, 6);
  EXPECT_EQ(slu.FlowMeters, 6);
  EXPECT_EQ(slu.Outputs, 4);
  image.Set(601, 1);
  BuildSluPathA(image, slu);
  EXPECT_EQ(slu.Outputs, 6);  // 8, clamped to the unit's 6
}

// A G5 unit (model 34) whose resources come from its boards.
UnitImage G5Unit() {
  UnitImage image;
  image.StoreConfig1(Config1({{520, 0x10},
                              {522, 34},
                              {523, 0xA4},
                              {524, 0x88},
                              {525, 0x08},
                              {528, 0x34},  // group 0, type 3: 4 inputs
                              {529, 0x44},  // type 4: 4 inputs
                              {532, 0x32},  // group 1, type 3: 2 analog
                              {533, 0x58},  // type 5: 8 outputs, halved
                              {534, 0x11},  // type 1: 1 analog
                              {536, 0x93},  // type 9: second kind
                              {537, 0x2F},  // not a board slot: never read
                              {538, 0x71},  // type 7: 1 analog
                              {544, 0x10},
                              {601, 0x00}}));
  image.StoreConfig2(Block(632, 8, {{640, 0x34}}), 8);
  image.StoreRadio(640, Block(640, 11,
                              {{640, 0x34},
                               {642, 0x57},
                               {643, 0x00},
                               {644, 0x00},
                               {645, 0x56},
                               {646, 0xE6},
                               {647, 0x67}}));
  return image;
}

TEST(SluPathB, CountsFromTheBoards) {
  UnitImage image = G5Unit();
  TSlu slu;
  std::vector<std::string> warnings;
  BuildSluPathB(image, slu, [&](const std::string& w) { warnings.push_back(w); });
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(slu.DigitalInputs, 8);
  EXPECT_EQ(slu.Totalizers, 8);
  EXPECT_EQ(slu.FlowMeters, 8);
  EXPECT_EQ(slu.Outputs, 4);
  EXPECT_EQ(slu.AnalogInputs, 4);
  EXPECT_EQ(slu.SecondOutputs, 3);
  EXPECT_EQ(slu.ProductName, "VRG5N040804");
  EXPECT_EQ(slu.AnalogResolution, 10);
  EXPECT_EQ(slu.RadioBand, 3);
  EXPECT_EQ(slu.SpacingCode, 4);
  EXPECT_DOUBLE_EQ(slu.ChannelStep, 0.0125);
  EXPECT_EQ(slu.TxHigh, 8700000);
  EXPECT_EQ(slu.RxHigh, 8700000);
  EXPECT_EQ(slu.TxLow, 8690001);  // 5695079 / 0.65536 = 8690000.92, rounded
  EXPECT_EQ(slu.RxLow, 8690001);
  EXPECT_EQ(slu.ComPortAvailable, 1);
  EXPECT_EQ(slu.ModelCode, 34);

  image.Set(601, 1);  // outputs counted in full, then clamped to the unit's 8
  BuildSluPathB(image, slu);
  EXPECT_EQ(slu.Outputs, 8);
}

TEST(SluPathB, UnknownBoardTypeWarnsAndIsSkipped) {
  UnitImage image = G5Unit();
  image.Set(530, 0x21);  // type 2
  image.Set(540, 0xA3);  // type 10
  TSlu slu;
  std::vector<std::string> warnings;
  BuildSluPathB(image, slu, [&](const std::string& w) { warnings.push_back(w); });
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0], "Unknown Card Type. Unit Resources cannot be calculated !!!!.");
  EXPECT_EQ(slu.DigitalInputs, 8);
}

TEST(SluPathB, Model53TakesTheUnitsCounts) {
  UnitImage image = G5Unit();
  image.Set(522, 53);
  image.Set(525, 0x06);
  TSlu slu;
  BuildSluPathB(image, slu);
  EXPECT_EQ(slu.DigitalInputs, 8);
  EXPECT_EQ(slu.Outputs, 3);  // halved: bit 0 of 601 clear
  EXPECT_EQ(slu.AnalogInputs, 4);
  EXPECT_EQ(slu.ProductName, "VRG5N030804");
}

TEST(SluPathB, Model52FixedInputsAndTotalizersByStatus) {
  UnitImage image = G5Unit();
  image.Set(522, 52);
  TSlu slu;
  BuildSluPathB(image, slu);
  EXPECT_EQ(slu.DigitalInputs, 6);
  EXPECT_EQ(slu.FlowMeters, 6);
  EXPECT_EQ(slu.Totalizers, 9);
  image.Set(1301, 19);
  BuildSluPathB(image, slu);
  EXPECT_EQ(slu.Totalizers, 10);
}

TEST(SluPathB, ActiveModelsAfterASend) {
  UnitImage image = G5Unit();
  image.Set(522, 63);
  image.Set(580, 0x10);
  image.Set(544, 0x00);
  TSlu slu;
  BuildSluPathB(image, slu);
  EXPECT_EQ(slu.AnalogResolution, 12);
  EXPECT_EQ(slu.ComPortAvailable, 1);  // from 580 for the active models
}

// The output count at 525 has five bits on models 70 and 72, whichever path
// builds the descriptor: after a send they take paths B and A, which clamp
// the outputs to it.
TEST(SluDescriptor, FiveBitOutputCountOfModels70And72) {
  UnitImage g6;
  g6.StoreConfig1(Config1({{522, 70},
                           {524, 0x00},
                           {525, 0x14},
                           {533, 0x5A},
                           {534, 0x5A},
                           {601, 0x01}}));  // two boards of 10 outputs
  TSlu slu;
  BuildSluPathB(g6, slu);
  EXPECT_EQ(slu.RawCounts[3], 20);
  EXPECT_EQ(slu.Outputs, 20);

  UnitImage std72;
  std72.StoreConfig1(Config1({{522, 72}, {525, 0x12}}));
  BuildSluPathA(std72, slu);
  EXPECT_EQ(slu.RawCounts[3], 18);
  EXPECT_EQ(slu.Outputs, 18);

  std72.Set(522, 71);  // four bits on the others
  BuildSluPathA(std72, slu);
  EXPECT_EQ(slu.Outputs, 2);
}

// Entries never read count as 0: a ZEPH4800 has no radio block read at
// connection, and its ranges stay 0 rather than coming from the unknown mark.
TEST(SluDescriptor, UnreadEntriesCountAsZero) {
  UnitImage image;
  image.StoreConfig1(Config1({{522, 53}, {524, 0x22}, {525, 0x02}, {601, 0x01}}));
  TSlu slu;
  BuildSluPathB(image, slu);
  EXPECT_EQ(slu.RadioBand, 0);
  EXPECT_DOUBLE_EQ(slu.ChannelStep, 0.0);
  EXPECT_EQ(slu.TxHigh, 0);
  EXPECT_EQ(slu.TxLow, 0);
  EXPECT_EQ(slu.RxHigh, 0);
  EXPECT_EQ(slu.RxLow, 0);
  EXPECT_EQ(slu.DigitalInputs, 2);
  EXPECT_EQ(slu.Outputs, 2);

  UnitImage nothing;  // nothing read at all
  BuildSluPathA(nothing, slu);
  EXPECT_EQ(slu.RawCounts, (std::array<std::int32_t, 5>{0, 0, 0, 0, 0}));
  EXPECT_EQ(slu.TxLow, 0);
  EXPECT_EQ(slu.TxHigh, 0);
}

// A G6 ACT unit (model 70): 5-bit output count, radio at 704.
UnitImage G6Unit() {
  UnitImage image;
  image.StoreConfig1(
      Config1({{520, 0x31}, {522, 70}, {523, 0x84}, {524, 0xCC}, {525, 0x14}, {605, 0x00}}));
  image.StoreConfig2(Block(632, 71, {}), 71);
  image.StoreRadio(704, Block(704, 11,
                              {{704, 0x26},
                               {706, 0x57},
                               {707, 0x00},
                               {708, 0x00},
                               {709, 0x2B},
                               {710, 0x59},
                               {711, 0x99}}));
  return image;
}

TEST(SluPathC, ActiveModels) {
  UnitImage image = G6Unit();
  TSlu slu;
  BuildSluPathC(image, slu);
  EXPECT_EQ(slu.Outputs, 10);  // 20 with the 5-bit mask, halved
  EXPECT_EQ(slu.DigitalInputs, 12);
  EXPECT_EQ(slu.Totalizers, 12);
  EXPECT_EQ(slu.AnalogInputs, 4);
  EXPECT_EQ(slu.AnalogResolution, 12);
  EXPECT_EQ(slu.ProductName, "SLUG6ACT_101204");
  EXPECT_EQ(slu.ComPortAvailable, 1);  // bit 7 of 523
  EXPECT_EQ(slu.RadioBand, 2);
  EXPECT_EQ(slu.SpacingCode, 6);
  EXPECT_EQ(slu.TxHigh, 8700000);
  EXPECT_EQ(slu.TxLow, 4334999);

  // Model 63: 4-bit mask, no COM flag, full count when bit 0 of 605 is set.
  image.Set(522, 63);
  image.Set(605, 1);
  BuildSluPathC(image, slu);
  EXPECT_EQ(slu.Outputs, 4);
  EXPECT_EQ(slu.ComPortAvailable, 0);
  EXPECT_EQ(slu.ProductName, "SLUG5ACTIVE_041204");

  // Model 72 keeps the name it had.
  image.Set(522, 72);
  slu.ProductName = "kept";
  BuildSluPathC(image, slu);
  EXPECT_EQ(slu.ProductName, "kept");
  EXPECT_EQ(slu.Outputs, 20);
}

TEST(DescriptorPath, ChoiceByStep) {
  EXPECT_EQ(PathAfterStatus(34), DescriptorPath::B);
  EXPECT_EQ(PathAfterStatus(53), DescriptorPath::A);
  EXPECT_EQ(PathAfterStatus(71), DescriptorPath::C);
  EXPECT_EQ(PathAfterStatus(6), DescriptorPath::A);
  EXPECT_EQ(PathAfterOverflow(53), DescriptorPath::B);
  EXPECT_EQ(PathAfterOverflow(27), DescriptorPath::A);
  EXPECT_EQ(PathAfterSend(70), DescriptorPath::B);
  EXPECT_EQ(PathAfterSend(71), DescriptorPath::A);
  EXPECT_EQ(PathAfterSend(72), DescriptorPath::A);
}

TEST(Hcu, DescriptorPerModel) {
  struct Case {
    int model;
    std::string name;
    std::int32_t tx_high, tx_low, rx_high, rx_low;
  };
  // Channel numbers 69281 (tx high), 69280, 69300, 69290.
  const std::vector<Case> cases = {
      {10, "Verdalo HCU", 4330062, 4330000, 4331250, 4330625},
      {44, "Verdalo HCU C48", 8660125, 8660000, 8662500, 8661250},
  };
  for (const Case& c : cases) {
    UnitImage image;
    image.StoreHubConfig1(Block(0, 120,
                                {{10, c.model},
                                 {16, 0x01},
                                 {17, 0x0E},
                                 {18, 0xA1},
                                 {19, 0x01},
                                 {20, 0x0E},
                                 {21, 0xA0},
                                 {22, 0x01},
                                 {23, 0x0E},
                                 {24, 0xB4},
                                 {25, 0x01},
                                 {26, 0x0E},
                                 {27, 0xAA}}));
    THcu hcu;
    BuildHcu(image, hcu);
    EXPECT_EQ(hcu.ModelName, c.name);
    EXPECT_EQ(hcu.ModelCode, c.model);
    EXPECT_EQ(hcu.TxHigh, c.tx_high) << c.model;
    EXPECT_EQ(hcu.TxLow, c.tx_low) << c.model;
    EXPECT_EQ(hcu.RxHigh, c.rx_high) << c.model;
    EXPECT_EQ(hcu.RxLow, c.rx_low) << c.model;
  }

  // Model 73 takes its range from the status block, rounded.
  UnitImage image;
  image.StoreHubConfig1(Block(0, 120, {{10, 73}, {16, 0x01}}));
  image.StoreHubStatus1(
      Block(1296, 120,
            {{1410, 0x57}, {1411, 0x00}, {1412, 0x00}, {1413, 0x56}, {1414, 0xE6}, {1415, 0x67}}));
  THcu hcu;
  BuildHcu(image, hcu);
  EXPECT_EQ(hcu.ModelName, "Verdalo HCU C48 STD");
  EXPECT_EQ(hcu.TxHigh, 8700000);
  EXPECT_EQ(hcu.TxLow, 8690001);
  EXPECT_EQ(hcu.RxHigh, 8700000);
  EXPECT_EQ(hcu.RxLow, 8690001);
}

TEST(Session, StartsWithoutAUnit) {
  TSession session;
  EXPECT_EQ(session.StationAddress, -1);
  EXPECT_EQ(session.ModelCode(), -1);
  session.Image.Set(522, 72);
  EXPECT_EQ(session.ModelCode(), 72);
  EXPECT_EQ(&Session(), &Session());
}

}  // namespace
}  // namespace verdalo
