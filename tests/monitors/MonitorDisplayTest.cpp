// The display update as a table: status bytes in, texts and lamps out.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "monitors/MonitorDisplay.h"

namespace verdalo::monitor {
namespace {

// Builds a status image with the model number at byte 522, then writes each address/value pair in
// list order. A later pair for the same address, 522 included, overrides an earlier one.
UnitImage ImageOf(int model, std::initializer_list<std::pair<int, int>> bytes) {
  UnitImage image;
  image.Set(522, model);
  for (auto [a, v] : bytes) image.Set(a, v);
  return image;
}

TEST(MonitorDisplay, SupplyTemperatureAndClockTexts) {
  // The two temperature rows differ by exactly 30 between raw byte and degrees: raw 0 shows -30
  // and raw 55 shows 25.
  EXPECT_EQ(TemperatureText(0), "-30 \u00baC");
  EXPECT_EQ(TemperatureText(55), "25 \u00baC");
  // Supply texts are pinned at their edges. Battery raw 126 still reads 0.00 V while 127 reads
  // 3.98 V, which fits 127 * 8 / 255. The 12 V raw 201 reads 12.61 V, which fits 201 * 16 / 255,
  // while 94 reads 0.00 V.
  EXPECT_EQ(BatteryText(126), "0.00 V");
  EXPECT_EQ(BatteryText(127), "3.98 V");
  EXPECT_EQ(Volt12Text(94), "0.00 V");
  EXPECT_EQ(Volt12Text(201), "12.61 V");
  EXPECT_EQ(TimeText(14, 5, 9), "14:05:09");
  // Arguments are weekday, month, day and two-digit year. Weekday 1 is Monday, year 26 prints as
  // 2026, and the suffix follows the day: 13 takes th while 22 and 23 take nd and rd. Weekday 0
  // and month 0 print as dashes.
  EXPECT_EQ(DateText(1, 1, 1, 26), "Monday, January 1st, 2026");
  EXPECT_EQ(DateText(7, 12, 22, 5), "Sonday, December 22nd, 2005");
  EXPECT_EQ(DateText(3, 3, 13, 30), "Wednesday, March 13th, 2030");
  EXPECT_EQ(DateText(0, 0, 23, 0), "--, -- 23rd, 2000");
  // Unknown bytes leave the element empty.
  EXPECT_EQ(TemperatureText(-1), "");
  EXPECT_EQ(TimeText(-1, 0, 0), "");
}

// Each row gives one raw byte and the lamp both functions must return. RSSI stays light green up
// to 80, turns yellow from 81 to 90 and red from 91. The margin lamp is red up to 35, light green
// from 43 to 89, and yellow at 36, 90 and 91 before red at 96.
TEST(MonitorDisplay, RadioLampsByThreshold) {
  struct Case {
    int value;
    Colour rssi;
    Colour margin;
  } cases[] = {{0, kLightGreen, kRed},
               {35, kLightGreen, kRed},
               {36, kLightGreen, kYellow},
               {43, kLightGreen, kLightGreen},
               {80, kLightGreen, kLightGreen},
               {81, kYellow, kLightGreen},
               {89, kYellow, kLightGreen},
               {90, kYellow, kYellow},
               {91, kRed, kYellow},
               {96, kRed, kRed},
               {255, kRed, kRed}};
  for (const Case& c : cases) {
    // Streaming the value names the failing row, since every row shares the same two expectations.
    EXPECT_EQ(RssiLamp(c.value), c.rssi) << c.value;
    EXPECT_EQ(MarginLamp(c.value), c.margin) << c.value;
  }
}

TEST(MonitorDisplay, TotalizersInBothLayouts) {
  // An early unit: one word per totalizer.
  UnitImage early = ImageOf(6, {{1360, 0x04}, {1361, 0xD2}, {1362, 0x27}, {1363, 0x10}});
  // Early units keep one word per totalizer, high byte first. 0x04D2 at 1360-1361 is 1234, printed
  // digit by digit, while 0x2710 (10000) at 1362-1363 prints as dashes.
  EXPECT_EQ(TotalizerText(early, 6, 1), "1 2 3 4");
  EXPECT_EQ(TotalizerText(early, 6, 2), "- - -");  // 10000
  EXPECT_EQ(TotalizerText(early, 6, 3), "");       // not read
  // Extended: high and low parts of four digits each.
  UnitImage g6 = ImageOf(72, {{1360, 0},
                              {1361, 12},
                              {1362, 0x01},
                              {1363, 0x59},
                              {1364, 0x27},
                              {1365, 0x10},
                              {1366, 0},
                              {1367, 0}});
  // Model 72 pairs a high word and a low word of four digits each. High 0x000C = 12 and low 0x0159
  // = 345 give 12 * 10000 + 345 = 120345, printed as eight zero-padded digits.
  EXPECT_EQ(TotalizerText(g6, 72, 1), "0 0 1 2 0 3 4 5");
  EXPECT_EQ(TotalizerValue(g6, 72, 1), 120345);
  // A high part of 10000 marks the whole totalizer invalid, so the text is dashes and the numeric
  // value is -1.
  EXPECT_EQ(TotalizerText(g6, 72, 2), "- - -");  // high part 10000
  EXPECT_EQ(TotalizerText(g6, 72, 13), "- - -");
  EXPECT_EQ(TotalizerValue(g6, 72, 2), -1);
}

TEST(MonitorDisplay, FlowMeters) {
  // Pulse-interval words: x = K * 255 / 31.25 / max(P, Q).
  UnitImage early = ImageOf(
      6,
      {{622, 0x00}, {1408, 0x03}, {1409, 0xE8}, {1440, 0x03}, {1441, 0xE8},  // P = Q = 1000: 130.56
       {623, 0x09}, {1410, 0x27}, {1411, 0x10}, {1442, 0},    {1443, 0},
       {624, 0x00}, {1412, 0},    {1413, 0},    {1444, 0},    {1445, 0},
       {625, 0x0C}, {1414, 0},    {1415, 5},    {1446, 0},    {1447, 5}});
  // Meter 1 takes pulse-weight index 0 from byte 622 with P and Q both 1000, so the formula gives
  // 130.56, shown rounded as 131.
  EXPECT_EQ(FlowText(early, 6, 1), "131");
  EXPECT_EQ(FlowText(early, 6, 2), "0");      // below the minimum of index 9
  EXPECT_EQ(FlowText(early, 6, 3), "255");    // no pulses at all
  EXPECT_EQ(FlowText(early, 6, 4), kNoFlow);  // index 12 has no constants
  EXPECT_EQ(FlowText(early, 6, 5), "");

  // Extended units up to model 68 read the words at 1420 and 1444.
  UnitImage active = ImageOf(63, {{622, 0x00}, {1420, 0x03}, {1421, 0xE8}, {1444, 0}, {1445, 10}});
  // Here P at 1420-1421 is 1000 and Q at 1444-1445 is 10. The larger of the two drives the
  // formula, so the text matches meter 1 of the early unit.
  EXPECT_EQ(FlowText(active, 63, 1), "131");

  // Models above 68: measured flow byte and the pulse weight.
  UnitImage g6 =
      ImageOf(72, {{622, 0x00}, {1444, 51}, {623, 0x30}, {1445, 51}, {624, 0xA1}, {1446, 255}});
  // With 0x00 at 622, measured byte 51 gives 45.0 m3/h, printed with five integer digits. The
  // measured byte itself is shown as three digits.
  EXPECT_EQ(FlowText(g6, 72, 1), "N. Flow 051  |  00045.0 m3/h");  // 51 * 225 / 255
  EXPECT_EQ(FlowText(g6, 72, 2), "N. Flow 051");                   // divider code 3
  EXPECT_EQ(FlowText(g6, 72, 3), "N. Flow 255  |  00004.5 m3/h");  // 4500 / 1000
}

TEST(MonitorDisplay, AnalogScalingByRangeCode) {
  struct Case {
    int model;
    std::initializer_list<std::pair<int, int>> bytes;
    int low, high;
    const char* unit;
  } cases[] = {
      {72, {{608, 0x10}}, 4, 20, "mA"},                   // live zero, current, code 0
      {72, {{608, 0x21}}, 0, 5, "V"},                     // voltage bit in the code byte
      {6, {{604, 0x33}}, 250, 1250, "mV"},                // live zero, voltage, code 3
      {34, {{604, 0x21}, {537, 0x00}}, 0, 10, "mA"},      // G5: bit 5 ignored
      {34, {{604, 0x01}, {537, 0x10}}, 0, 5, "V"},        // G5: voltage from 537 bit 4
      {58, {{604, 0x13}, {537, 0x00}}, 500, 2500, "uA"},  // G5 VOLNA
  };
  // Each row builds its own image, so the bytes of one model never reach the next; only entry 0 of
  // the table is checked.
  for (const Case& c : cases) {
    UnitImage image = ImageOf(c.model, c.bytes);
    TAIn table{};
    // BuildAnalogTable fills the table in place from the range-code byte: 608 for model 72 and 604
    // for the other models here.
    BuildAnalogTable(image, c.model, table);
    EXPECT_EQ(table[0].Low, c.low) << c.model;
    EXPECT_EQ(table[0].High, c.high) << c.model;
    EXPECT_EQ(table[0].Unit, c.unit) << c.model;
  }
  // A model outside the layouts keeps the table.
  TAIn kept{};
  // Seeding entry 0 with the scale of code 8 shows whether BuildAnalogTable touched the table;
  // model 60 leaves Low at 4.
  kept[0] = ScaleForCode(8);
  BuildAnalogTable(ImageOf(60, {{604, 0x00}}), 60, kept);
  EXPECT_EQ(kept[0].Low, 4);

  const AnalogScale s = ScaleForCode(8);
  // Analog maps raw 32767 to the top of the 4-20 mA range and raw 0 to its bottom. With a bar of
  // 100, the full reading draws 98 and zero draws 1. Raw -1 empties both the text and the bar.
  AnalogReadout full = Analog(s, 32767, 100);
  EXPECT_EQ(full.ValueText, "20.000 mA");
  EXPECT_EQ(full.LowText, "4 mA");
  EXPECT_EQ(full.BarWidth, 98);
  AnalogReadout zero = Analog(s, 0, 100);
  EXPECT_EQ(zero.ValueText, "4.000 mA");
  EXPECT_EQ(zero.BarWidth, 1);
  AnalogReadout cleared = Analog(s, -1, 100);
  EXPECT_EQ(cleared.ValueText, "");
  EXPECT_EQ(cleared.BarWidth, 0);
}

TEST(MonitorDisplay, OutputAndAlarmLamps) {
  TSlu slu;
  TAIn table{};
  // Model 20: both state words with top bits 10 mean no valid state.
  MonitorView invalid =
      BuildView(ImageOf(20, {{1488, 0x80}, {1489, 0x05}, {1490, 0x80}, {1491, 0x05}}), slu, table);
  EXPECT_EQ(invalid.OutputsDrawn, 12);
  for (int n = 0; n < 12; ++n) EXPECT_EQ(invalid.OutputLamp[n], kGrey) << n;

  // Model 72: on, off, changing; sixteen outputs drawn.
  MonitorView g6 = BuildView(ImageOf(72, {{1488, 0x80},
                                          {1489, 0x05},
                                          {1490, 0x80},
                                          {1491, 0x01},
                                          {1510, 0x80},
                                          {1511, 0x02},
                                          {1512, 0},
                                          {1513, 0x01}}),
                             slu, table);
  // Model 72 reads the same words as plain bits. 0x8005 and 0x8001 agree on bits 0 and 15 (on,
  // light green), neither has bit 1 (off, light grey), and bit 2 is set only in the first
  // (changing, yellow).
  EXPECT_EQ(g6.OutputsDrawn, 16);
  EXPECT_EQ(g6.OutputLamp[0], kLightGreen);
  EXPECT_EQ(g6.OutputLamp[1], kLightGrey);
  EXPECT_EQ(g6.OutputLamp[2], kYellow);
  EXPECT_EQ(g6.OutputLamp[15], kLightGreen);
  // Overflow bits come from the word at 1510: 0x8002 enables bits 1 and 15 and leaves bit 0
  // disabled in medium grey. Bit 0 of the word at 1512 paints overpressure lamp 1 maroon.
  EXPECT_TRUE(g6.Overflow[1].Enabled);
  EXPECT_EQ(g6.Overflow[1].Paint, kRed);
  EXPECT_TRUE(g6.Overflow[15].Enabled);
  EXPECT_FALSE(g6.Overflow[0].Enabled);
  EXPECT_EQ(g6.Overflow[0].Paint, kMediumGrey);
  EXPECT_EQ(g6.Overpressure[0].Paint, kMaroon);

  // A G5: one alarm word, overflow bits 0..9, overpressure bits 10..15.
  MonitorView g5 = BuildView(ImageOf(34, {{1486, 0x04}, {1487, 0x02}}), slu, table);
  // 0x0402 at 1486 sets bit 1, an overflow alarm, and bit 10, the first overpressure alarm; bit 11
  // is clear.
  EXPECT_TRUE(g5.Overflow[1].Enabled);
  EXPECT_TRUE(g5.Overpressure[0].Enabled);
  EXPECT_FALSE(g5.Overpressure[1].Enabled);
  EXPECT_EQ(g5.OverflowCaption, "OverFlow and OverPressure control");
  // ClearedView needs only the model. Model 71 gets the overflow-only caption, padded with leading
  // spaces.
  EXPECT_EQ(ClearedView(71).OverflowCaption, "          OverFlow control");
}

TEST(MonitorDisplay, RadioAndProgramsByModel) {
  TSlu slu;
  TAIn table{};
  // Model 72 with firmware 2.6 shows the Tx level; 64 is the best it reports.
  MonitorView g6 = BuildView(ImageOf(72, {{1301, 0x26},
                                          {1304, 64},
                                          {1305, 7},
                                          {1308, 85},
                                          {1354, 2},
                                          {1353, 40},
                                          {1356, 0},
                                          {1357, 0},
                                          {1358, 0x20},
                                          {1359, 0x80},
                                          {1496, 0x05},
                                          {1497, 0x01},
                                          {1498, 0},
                                          {1499, 0},
                                          {1500, 0},
                                          {1515, 0x03},
                                          {1514, 0x01}}),
                             slu, table);
  EXPECT_TRUE(g6.RssiTxShown);
  EXPECT_EQ(g6.RssiTx, "-64 or better dBm");
  EXPECT_EQ(g6.ErrorsTx, "255");
  // Byte 1308 = 85 shows as -85 dBm and yellow, the colour RssiLamp gives 85 in the threshold
  // table above. RssiSample keeps the signed value.
  EXPECT_EQ(g6.Rssi, "-85 dBm");
  EXPECT_EQ(g6.RssiColour, kYellow);
  EXPECT_EQ(g6.RssiSample, -85);
  EXPECT_EQ(g6.SyncText, "Average link");
  EXPECT_EQ(g6.SyncColour, kAqua);
  // The receive bars scale byte 1358 against 64 and byte 1359 against 255. In integer arithmetic,
  // 100 * 32 / 64 = 50 and 100 * 128 / 255 = 50.
  EXPECT_EQ(g6.RxBar1, 100 * 0x20 / 64);
  EXPECT_EQ(g6.RxBar2, 100 * 0x80 / 255);
  EXPECT_EQ(g6.RxBarColour, kSkyBlue);
  EXPECT_EQ(g6.Programs, "Running [1] [3] [9] ");
  EXPECT_EQ(g6.ProgramsLamp, kLightGreen);
  EXPECT_EQ(g6.SolenoidsWithProgram, "Solenoid with program:  [1] [2] [9] ");

  // Firmware byte 0x25 at 1301 is below 2.6, so the Tx level stays hidden even with the same byte
  // at 1304.
  MonitorView older = BuildView(ImageOf(72, {{1301, 0x25}, {1304, 64}}), slu, table);
  EXPECT_FALSE(older.RssiTxShown);

  // Models 63..71 take the running state from byte 1344.
  MonitorView active = BuildView(ImageOf(70, {{1344, 2}, {1496, 1}}), slu, table);
  // For model 70, value 2 at byte 1344 gives Stopped and a grey lamp, even though a program bit is
  // set at 1496.
  EXPECT_EQ(active.Programs, "Stopped");
  EXPECT_EQ(active.ProgramsLamp, kGrey);
  // Older units: offline mode bit or status bit 2.
  MonitorView early = BuildView(ImageOf(6, {{601, 0}, {1492, 0x24}}), slu, table);
  // For model 6, 0x24 at 1492 has bit 2 set, so programs show as running. The same image leaves
  // the overflow close control disabled and grey.
  EXPECT_EQ(early.Programs, "Running");
  EXPECT_EQ(early.OverflowCloseHint, "Disabled");
  EXPECT_EQ(early.OverflowClose, kGrey);
}

TEST(MonitorDisplay, SectionHeights) {
  // Heights do not grow by a fixed step per row: two counters add 34 to the empty 24, while
  // sixteen add only 152.
  EXPECT_EQ(CounterSectionHeight(0), 24);
  EXPECT_EQ(CounterSectionHeight(2), 58);
  EXPECT_EQ(CounterSectionHeight(16), 176);
  EXPECT_EQ(SolenoidSectionHeight(5), 117);
  EXPECT_EQ(DigitalSectionHeight(13), 108);
  EXPECT_EQ(AnalogSectionHeight(0), 27);
  EXPECT_EQ(AnalogSectionHeight(8), 225);
  // The lamp count follows the alarm layouts above: none for model 20, six for model 48 (as many
  // as the G5 overpressure bits 10..15), and sixteen for model 72.
  EXPECT_EQ(OverpressureLampsShown(20), 0);
  EXPECT_EQ(OverpressureLampsShown(48), 6);
  EXPECT_EQ(OverpressureLampsShown(72), 16);
}

}  // namespace
}  // namespace verdalo::monitor
