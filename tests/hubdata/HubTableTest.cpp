/*
 * Checks the table helpers behind the hub data window without any port or simulator. It covers
 * cell texts decoded from a hand-filled THubDecoded, the units added when a cell is drawn, column
 * kinds taken from list items or a comma list, export file names and the export text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hubdata/HubDataTable.h"

namespace verdalo::hubdata {
namespace {

TEST(HubTable, CellTexts) {
  auto d = std::make_unique<THubDecoded>();
  d->Firmware[0] = 0x20;
  d->Firmware[1] = 0x0A;
  d->Firmware[2] = 0x1A;
  d->Supply[0] = 255;
  d->Supply[1] = 0;
  d->RawTemperature[0] = 55;
  d->RawTemperature[1] = 20;
  d->Serials[0] = {'S', 'L', '1', '2', '3', '4', '5', '6'};
  // Slot 1 is all 0xFF except its last byte and is expected as eight dashes. In slot 2, ';', the
  // newline and 0x80 are each expected as '?', so serials cannot break the export's separators or
  // lines.
  d->Serials[1] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'x'};
  d->Serials[2] = {'A', ';', '\n', 0x80, 'B', 'C', 'D', 'E'};
  struct Case {
    int kind, slot;
    const char* text;
  };
  // Firmware reads as high nibble, dot, low nibble in decimal (0x1A gives 1.10). Raw temperatures
  // 55 and 20 give 25 and -10, yet the unset slot 2 is expected as 0.
  const Case cases[] = {
      {7, 0, "2.0"},      {7, 1, "0.10"},     {7, 2, "1.10"},     {6, 0, "8.00"},
      {6, 1, "0.00"},     {4, 0, "25"},       {4, 1, "-10"},      {4, 2, "0"},
      {8, 0, "SL123456"}, {8, 1, "--------"}, {8, 2, "A???BCDE"},
  };
  for (const auto& c : cases) EXPECT_EQ(CellText(*d, c.kind, c.slot), c.text) << c.kind;
  EXPECT_EQ(DrawnText(2, "90", true), "-90 dBm");
  EXPECT_EQ(DrawnText(4, "25", true), "25 ºC");
  EXPECT_EQ(DrawnText(6, "6.90", true), "6.90 V");
  // With the flag false, the value is replaced by three dashes.
  EXPECT_EQ(DrawnText(1, "0", false), "---");
}

TEST(HubTable, ColumnChoiceFollowsTheListOrder) {
  const std::vector<std::pair<std::string, bool>> items = {{"Serial number [8]", true},
                                                           {"Nº errors [1]", false},
                                                           {"Señal sincro [9]", true},
                                                           {"Temp. [4]", true}};
  // Only checked items count, each giving the number in its trailing brackets, in list order.
  EXPECT_EQ(ChosenKinds(items), (std::vector<int>{8, 9, 4}));
  EXPECT_TRUE(ChosenKinds({{"Temp. [4]", false}}).empty());
  std::vector<int> kinds;
  std::string error;
  EXPECT_TRUE(ParseKindList("3,1,9", &kinds, &error));
  EXPECT_EQ(kinds, (std::vector<int>{3, 1, 9}));
  // Rejected inputs are empty text, kinds outside 1 to 9, a repeated kind, a non-digit and an
  // empty field.
  for (const char* bad : {"", "0", "10", "1,1", "a", "1,,2"})
    EXPECT_FALSE(ParseKindList(bad, &kinds, &error)) << bad;
}

TEST(HubTable, ExportFileNames) {
  EXPECT_EQ(ExportFileName("/data/Profiles/table.csv"), "/data/Profiles/table_HCU.csv");
  // With no dot, the file name ends up after the inserted _HCU. With several dots, _HCU goes
  // before the first one.
  EXPECT_EQ(ExportFileName("/data/Profiles/table"), "/data/Profiles/_HCU.table");
  EXPECT_EQ(ExportFileName("/d/a.b.csv"), "/d/a_HCU.b.csv");
  EXPECT_EQ(SafeFilePart("HC10/../2030"), "HC102030");
  EXPECT_EQ(SafeFilePart("\xFF\xFF"), "HCU");
}

TEST(HubTable, ExportText) {
  auto d = std::make_unique<THubDecoded>();
  d->HubSerial = "HC10;030";
  d->FirmwareText = "1.7";
  d->FirmwareCode = "4C31";
  d->LoaderText = "1.3";
  d->LoaderCode = "120A";
  d->ErrorCount[1] = 3;
  d->SignalAtUnit[1] = 88;
  // Kinds 1 and 2 over 128 rows give three header lines and then one line per slot, so slot 1 is
  // lines[4].
  const std::string text = ExportText(*d, {1, 2}, 128, 0);
  const auto lines = [&] {
    std::vector<std::string> v;
    std::size_t at = 0;
    while (at < text.size()) {
      const auto end = text.find("\r\n", at);
      v.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    return v;
  }();
  ASSERT_EQ(lines.size(), 3U + 128U);
  EXPECT_EQ(lines[1], "Núm. serie HCU: HC10?030;Firmware HCU: 1.7 (4C31);Loader HCU: 1.3 (120A);");
  EXPECT_EQ(lines[2], "Nº errors;Signal Rx at SLU;");
  EXPECT_EQ(lines[4], "3;88;");
  // No column chosen: empty header and data lines.
  const std::string none = ExportText(*d, {}, 128, 0);
  EXPECT_NE(none.find(";\r\n\r\n\r\n"), std::string::npos);
}

}  // namespace
}  // namespace verdalo::hubdata
