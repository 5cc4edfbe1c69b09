// The button-unit, probe-unit and hub displays as tables: status bytes in,
// texts and lamps out; and what their cycles send.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "monitors/MonitorVariants.h"

namespace verdalo::monitor {
namespace {

UnitImage ImageOf(int model, std::initializer_list<std::pair<int, int>> bytes) {
  UnitImage image;
  image.Set(522, model);
  for (auto [a, v] : bytes) image.Set(a, v);
  return image;
}

// Like ImageOf, but on the hub area. Byte 0 is set to 1 and byte 10 to the model before the listed
// pairs, which can override either.
UnitImage HubOf(int model, std::initializer_list<std::pair<int, int>> bytes) {
  UnitImage image;
  image.SetHub(0, 1);
  image.SetHub(10, model);
  for (auto [a, v] : bytes) image.SetHub(a, v);
  return image;
}

TEST(SmallUnitDisplay, VoltageTotalizersAndSensors) {
  // The 12 V supply wins when its raw byte is at least 1, with no threshold.
  EXPECT_EQ(SupplyText(1, 200), "0.06 V");
  // The figures fit 16/255 V per 12 V count and 8/255 V per battery count: 1 * 16 / 255 = 0.06,
  // 201 * 16 / 255 = 12.61, 127 * 8 / 255 = 3.98 and 20 * 8 / 255 = 0.63.
  EXPECT_EQ(SupplyText(201, 0), "12.61 V");
  EXPECT_EQ(SupplyText(0, 127), "3.98 V");
  EXPECT_EQ(SupplyText(0, 20), "0.63 V");
  EXPECT_EQ(SupplyText(-1, 20), "");

  EXPECT_EQ(TwoPartTotalizerText(1234, 5678), "1 2 3 4 5 6 7 8");
  // A part equal to 10000, high or low, turns the whole text into dashes.
  EXPECT_EQ(TwoPartTotalizerText(0, 10000), "- - -");
  EXPECT_EQ(TwoPartTotalizerText(10000, 0), "- - -");

  struct Case {
    int word;
    const char* text;
    int bar;
    Colour colour;
  } cases[] = {
      {0, "0", 1, kLightGreen},
      {65535, "65535", 198, kRed},
      {32767, "32767", 98, kLightGreen},
      {600, "600", 1, kLightGreen},
  };
  // With a bar width of 200, raw 0 and 600 both draw 1 and 32767 draws 98. Only 65535 turns the
  // bar red, at 198.
  for (const Case& c : cases) {
    const SensorReadout r = Sensor(c.word, 200);
    EXPECT_EQ(r.Text, c.text) << c.word;
    EXPECT_EQ(r.BarWidth, c.bar) << c.word;
    EXPECT_EQ(r.Bar, c.colour) << c.word;
  }
}

TEST(SmallUnitDisplay, ButtonUnitAlarmsAndUserTotalizers) {
  TSlu slu;
  TAIn analog{};
  // Alarm word 0: no lamp shown, reset disabled; battery shown when 12 V is 0.
  UnitImage quiet = ImageOf(26, {{1486, 0}, {1487, 0}, {1310, 255}, {1311, 0}, {1352, 0}});
  // Byte 1311 is 0, so battery byte 1310 shows: 255 * 8 / 255 = 8.00 V.
  SmallUnitView v = BuildButtonView(quiet, slu, analog);
  for (bool shown : v.OverflowShown) EXPECT_FALSE(shown);
  EXPECT_FALSE(v.ResetEnabled);
  EXPECT_EQ(v.Voltage, "8.00 V");

  // Outputs 1 and 12 in alarm; user totalizer 2 has a bad low part.
  UnitImage alarm = ImageOf(26, {{1486, 0x08},
                                 {1487, 0x01},
                                 {1504, 0},
                                 {1505, 12},
                                 {1506, 0},
                                 {1507, 7},
                                 {1508, 0},
                                 {1509, 1},
                                 {1510, 0x27},
                                 {1511, 0x10}});
  v = BuildButtonView(alarm, slu, analog);
  // 0x0801 at 1486-1487 sets bits 0 and 11, which are lamps 1 and 12; bit 1 is clear.
  EXPECT_TRUE(v.OverflowShown[0]);
  EXPECT_TRUE(v.OverflowShown[11]);
  EXPECT_FALSE(v.OverflowShown[1]);
  EXPECT_TRUE(v.ResetEnabled);
  // User totalizer 1 is high 12 at 1504-1505 and low 7 at 1506-1507. Totalizer 2 has low part
  // 0x2710 = 10000 at 1510-1511 and so prints dashes. Totalizer 3 is empty.
  EXPECT_EQ(v.UserTotalizer[0], "0 0 1 2 0 0 0 7");
  EXPECT_EQ(v.UserTotalizer[1], "- - -");
  EXPECT_EQ(v.UserTotalizer[2], "");

  // Flow: with pulse weight index 6 the slowest interval gives 7.97, shown
  // as 8 where the field-unit minimum of 8 would give 0.
  UnitImage flow = ImageOf(26, {{622, 6}, {1420, 0xFF}, {1421, 0xFF}, {1444, 0}, {1445, 0}});
  EXPECT_EQ(BuildButtonView(flow, slu, analog).Base.Flow[0], "8");
  EXPECT_EQ(PulseFlowText(0xFFFF, 0, 6, kFieldUnitFlowMin), "0");
}

TEST(SmallUnitDisplay, ProbeUnitSensorsProgramsAndPlainTotalizers) {
  TSlu slu;
  TAIn analog{};
  UnitImage image = ImageOf(27, {{1360, 0x04},
                                 {1361, 0xD2},
                                 {1362, 0x27},
                                 {1363, 0x10},
                                 {1372, 0xFF},
                                 {1373, 0xFF},
                                 {1374, 0},
                                 {1375, 0},
                                 {1492, 0x04},
                                 {1486, 0},
                                 {1487, 0}});
  SmallUnitView v = BuildProbeView(image, slu, analog);
  // Totalizers are single words here: 0x04D2 = 1234, and 0x2710 = 10000 prints as dashes. Sensor
  // word 0xFFFF at 1372-1373 is 65535 and red, while 0 at 1374-1375 draws the minimum bar of 1.
  EXPECT_EQ(v.Base.Totalizer[0], "1 2 3 4");
  EXPECT_EQ(v.Base.Totalizer[1], "- - -");
  EXPECT_EQ(v.Sensors[0].Text, "65535");
  EXPECT_EQ(v.Sensors[0].Bar, kRed);
  EXPECT_EQ(v.Sensors[1].Text, "0");
  EXPECT_EQ(v.Sensors[1].BarWidth, 1);
  // Bit 2 (0x04) of byte 1492 gives Activados. The later value 0x03 has bit 2 clear and gives
  // Desactivados.
  EXPECT_EQ(v.Programs, "Activados");
  EXPECT_EQ(v.ProgramsLamp, kLightGreen);
  // The alarm word at 1486-1487 is zero, so reset stays disabled.
  EXPECT_FALSE(v.ResetEnabled);
  image.Set(1492, 0x03);
  v = BuildProbeView(image, slu, analog);
  EXPECT_EQ(v.Programs, "Desactivados");
  EXPECT_EQ(v.ProgramsLamp, kLightGrey);

  // Heights do not grow by a fixed step, and 13 solenoids, one beyond 12, returns -1.
  EXPECT_EQ(SmallUnitSolenoidHeight(0), 24);
  EXPECT_EQ(SmallUnitSolenoidHeight(7), 112);
  EXPECT_EQ(SmallUnitSolenoidHeight(12), 156);
  EXPECT_EQ(SmallUnitSolenoidHeight(13), -1);
}

TEST(SmallUnitCycle, LastPendingRequestWinsAndRepliesRelease) {
  struct Case {
    int model;
    void (*press)(MonitorRequests&, SmallUnitRequests&);
    const char* steps;
  } cases[] = {
      {26, [](MonitorRequests&, SmallUnitRequests&) {}, "1900,1901,1963"},
      {27, [](MonitorRequests&, SmallUnitRequests&) {}, "900,901"},
      {26, [](MonitorRequests&, SmallUnitRequests& r) { r.ResetAlarms = true; }, "1928,1929"},
      {27, [](MonitorRequests&, SmallUnitRequests& r) { r.ResetAlarms = true; }, "928,929"},
      // The probe measure and analog request 1 go as one step 904.
      {27,
       [](MonitorRequests& b, SmallUnitRequests& r) {
         r.ProbeMeasure = true;
         b.AnalogRequest[0] = true;
       },
       "904"},
      {26,
       [](MonitorRequests& b, SmallUnitRequests& r) {
         b.SetTime = true;
         r.UserTotalizerPending[31] = true;
       },
       "1962"},
      {27,
       [](MonitorRequests& b, SmallUnitRequests& r) {
         b.TotalizerPending[2] = true;
         r.ResetAlarms = true;
       },
       "914"},
  };
  for (const Case& c : cases) {
    MonitorRequests b;
    SmallUnitRequests r;
    // Each row starts from fresh requests, presses some, and checks the step list chosen for four
    // outputs.
    c.press(b, r);
    // With nothing pending, the button model polls with 1900, 1901, 1963 and the probe model with
    // 900, 901. Two pending requests yield one step: 1962 for the clock with user totalizer 32,
    // and 914 for totalizer 3 with an alarm reset.
    EXPECT_EQ(ChooseSmallUnitCycle(b, r, c.model, 4).Steps, c.steps) << c.steps;
  }

  MonitorRequests b;
  SmallUnitRequests r;
  r.ProbeMeasure = true;
  b.AnalogRequest[0] = true;
  // Acknowledging step 904 clears both requests it carried.
  AcknowledgeSmallUnit(b, r, 27, 904);
  EXPECT_FALSE(r.ProbeMeasure);
  EXPECT_FALSE(b.AnalogRequest[0]);

  // More than 12 outputs: the word is built from rows 1..12 only.
  MonitorRequests outputs;
  SmallUnitRequests none;
  for (int n = 0; n < 12; ++n) outputs.Outputs[static_cast<std::size_t>(n)] = Choice::On;
  outputs.SendOutputs = true;
  const CycleChoice c = ChooseSmallUnitCycle(outputs, none, 27, 16);
  EXPECT_EQ(c.Steps, "903");
  // Only rows 1..12 form the word, so twelve On choices give 0xFFF even with 16 outputs.
  EXPECT_EQ(c.OutputWord, 0xFFF);
  // A row without a choice drops the send.
  outputs.Outputs[3] = Choice::None;
  // With row 4 unset, the plain polling list is chosen, and the choice itself clears SendOutputs.
  EXPECT_EQ(ChooseSmallUnitCycle(outputs, none, 26, 4).Steps, "1900,1901,1963");
  EXPECT_FALSE(outputs.SendOutputs);
}

TEST(HubDisplay, ClockSupplyAndRssiBars) {
  // Raw 90 fills half of the 120 width, 130 and above leave it empty, and 50 stops at 118.
  EXPECT_EQ(HubRssiBar(50, 120), 118);
  EXPECT_EQ(HubRssiBar(130, 120), 0);
  EXPECT_EQ(HubRssiBar(90, 120), 60);
  EXPECT_EQ(HubRssiBar(200, 120), 0);
  // Hour 24 is out of range. Date arguments are weekday, month, day and year, so day 0 and month
  // 13 are refused.
  EXPECT_EQ(HubTimeText(24, 0, 0), "out of time");
  EXPECT_EQ(HubTimeText(23, 59, 59), "23:59:59");
  EXPECT_EQ(HubDateText(1, 1, 0, 26), "out of date");
  EXPECT_EQ(HubDateText(1, 13, 1, 26), "out of date");
  EXPECT_EQ(HubDateText(1, 1, 5, 26), "Monday, January 5th, 2026");
  // (raw + 256) * 0.83 - 271.3: 70 gives -0.72 -> "-1", 100 gives 24.18 -> "24".
  EXPECT_EQ(HubTemperatureText(70), "-1 \u00baC");
  EXPECT_EQ(HubTemperatureText(100), "24 \u00baC");
  EXPECT_EQ(HubVoltageText(166), "12.0 V");
}

TEST(HubDisplay, TransmitPowerAgainstNominal) {
  struct Case {
    int model, level, raw;
    const char* power;
    const char* nominal;
    Colour lamp;
  } cases[] = {
      {73, 6, 3, "60 mW", "5000 mW", kLightGreen},
      {10, 2, 31, "992 mW", "1000 mW", kLightGreen},
      {10, 2, 25, "800 mW", "1000 mW", kYellow},
      {10, 2, 10, "320 mW", "1000 mW", kRed},
      {44, 3, 50, "1600 mW", "2000 mW", kYellow},
      {10, 0, 255, "????", "100 mW", kGrey},
      // A level without a nominal power: no value to compare with.
      {10, 7, 31, "992 mW", "\u2014", kGrey},
      {44, 255, 31, "992 mW", "\u2014", kGrey},
  };
  // For models 10 and 44, the rows fit 32 mW per raw count: 31 gives 992, 25 gives 800 and 50
  // gives 1600. Against the nominal, 992 of 1000 is green, 800 of 1000 and 1600 of 2000 are
  // yellow, and 320 is red. Raw 255 shows question marks with a grey lamp.
  for (const Case& c : cases) {
    // The level comes from hub byte 1369 and the raw power from 1373. Address 0x0A01 prints as its
    // high and low bytes, 10-1.
    const HubView v = BuildHubView(HubOf(c.model, {{1369, c.level}, {1373, c.raw}}), 0x0A01);
    EXPECT_EQ(v.Power, c.power) << c.model << "/" << c.level << "/" << c.raw;
    EXPECT_EQ(v.Nominal, c.nominal) << c.model << "/" << c.level << "/" << c.raw;
    EXPECT_EQ(v.PowerColour, c.lamp) << c.model << "/" << c.level << "/" << c.raw;
    EXPECT_EQ(v.Address, "10-1");
  }
  // RSSI 85 at hub byte 1361 is yellow, as the field-unit RSSI lamp colours 85. The last-RSSI byte
  // at 1363 holds 95, which is red.
  const HubView v = BuildHubView(HubOf(10, {{1361, 85}, {1363, 95}}), 256);
  EXPECT_EQ(v.Rssi, "-85 dBm");
  EXPECT_EQ(v.RssiColour, kYellow);
  EXPECT_EQ(v.LastRssiColour, kRed);
  EXPECT_EQ(v.RssiSample, -85);
}

}  // namespace
}  // namespace verdalo::monitor
