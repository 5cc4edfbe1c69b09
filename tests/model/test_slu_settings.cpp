// The settings table: how each setting is shown and stored, the frequency
// conversions, and the list of changed settings between two images.
#include <gtest/gtest.h>

#include "model/SluSettings.h"

namespace verdalo {
namespace {

SettingsContext Unit(int model, int totalizers = 3, int outputs = 8, int analog = 4,
                     int digital = 6) {
  SettingsContext c;
  c.Model = model;
  c.Totalizers = totalizers;
  c.Outputs = outputs;
  c.AnalogInputs = analog;
  c.DigitalInputs = digital;
  c.ChannelStep = 0.0125;
  return c;
}

// An image with every configuration, overflow and over-pressure byte at 0.
UnitImage Zeroed() {
  UnitImage im;
  for (int a = UnitImage::kConfigFirst; a <= UnitImage::kConfigLast; ++a) im.Set(a, 0);
  for (int a = UnitImage::kOverflowFirst; a <= UnitImage::kOverflowLast; ++a) im.SetOverflow(a, 0);
  for (int a = UnitImage::kOverPressureFirst; a <= UnitImage::kOverPressureLast; ++a) im.Set(a, 0);
  return im;
}

const Setting& Get(const std::vector<Setting>& table, const std::string& key) {
  const Setting* s = FindSetting(table, key);
  if (!s) throw std::runtime_error("no setting " + key);
  return *s;
}

TEST(Frequencies, RoundTrips) {
  struct Case {
    int model;
    std::int64_t raw;
    double step;
    const char* text;
  };
  const Case cases[] = {
      {52, 2838856, 0.0125, "433.1750 Mhz"},  // 433.1750 MHz is 2838855.68 before rounding
      {70, 2838856, 0.0125, "433.1750 Mhz"},
      {52, 2838856, 0.0, "433.1750 Mhz"},  // step unknown: nearest 100 Hz
      {20, 34641, 0.0125, "433.0125 MHz"},
      {6, 0, 0.0125, "0.0000 MHz"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FrequencyText(c.model, c.raw, c.step), c.text);
    EXPECT_EQ(FrequencyRaw(c.model, c.text), c.raw) << c.text;
  }
  EXPECT_EQ(FrequencyRaw(20, "433.0125 MHz"), 34641);
  EXPECT_EQ(FrequencyRaw(34, "433.0125 MHz"), 2837791);  // 2837790.72
  EXPECT_EQ(FrequencyRaw(34, "x MHz"), std::nullopt);
  EXPECT_EQ(FrequencyRaw(34, "99999.0000 MHz"), std::nullopt);  // beyond 24 bits
}

TEST(Frequencies, ForbiddenBandAndItsNeighbours) {
  EXPECT_TRUE(InForbiddenBand(406.05));
  EXPECT_TRUE(InForbiddenBand(405.9999));
  EXPECT_TRUE(InForbiddenBand(406.1001));
  EXPECT_FALSE(InForbiddenBand(405.999));
  EXPECT_FALSE(InForbiddenBand(406.101));
}

TEST(Settings, TablePlacesSettingsByLayout) {
  const auto classic = SluSettings(Unit(52));
  const auto extended = SluSettings(Unit(70));
  EXPECT_EQ(Get(classic, "tx_frequency").Fields[0].Address, 595);
  EXPECT_EQ(Get(extended, "tx_frequency").Fields[0].Address, 597);
  EXPECT_EQ(Get(classic, "network_code").Fields[0].Address, 594);
  EXPECT_EQ(Get(extended, "network_code").Fields[0].Address, 595);
  EXPECT_EQ(Get(classic, "attached_tessapad").Fields[0].Address, 637);
  EXPECT_EQ(Get(extended, "attached_tessapad").Fields[0].Address, 699);
  EXPECT_EQ(Get(classic, "overflow_max_flow.1").Fields[0].Area, SettingArea::Overflow);
  EXPECT_EQ(FindSetting(classic, "active_programs_no_comm"), nullptr);
  EXPECT_EQ(FindSetting(classic, "history_daily"), nullptr);
  // Codes 53 and 71 show "Type common" but never store it; code 53 writes no
  // Tessapad count.
  EXPECT_EQ(FindSetting(SluSettings(Unit(53)), "type_common"), nullptr);
  EXPECT_EQ(FindSetting(SluSettings(Unit(71)), "type_common"), nullptr);
  EXPECT_EQ(FindSetting(SluSettings(Unit(53)), "attached_tessapad"), nullptr);
  EXPECT_EQ(FindSetting(SluSettings(Unit(71)), "history_daily"), nullptr);
  EXPECT_NE(FindSetting(SluSettings(Unit(72)), "capacitor_voltage"), nullptr);
  // Three totalizers: three divider and three flow-factor rows.
  EXPECT_NE(FindSetting(classic, "divider.3"), nullptr);
  EXPECT_EQ(FindSetting(classic, "divider.4"), nullptr);
  EXPECT_EQ(FindSetting(classic, "flow_factor.4"), nullptr);
}

TEST(Settings, MeteringPages) {
  const auto table = SluSettings(Unit(70));
  UnitImage im = Zeroed();
  // 624 (totalizer 3): divider nibble 2 ("4"), flow factor 14.
  im.Set(624, 0x2E);
  EXPECT_EQ(Get(table, "divider.3").Show(im), "4");
  EXPECT_EQ(Get(table, "flow_factor.3").Show(im), "14 on time count");
  // A flow-factor code 11 shows as 0; a "Not defined" pick keeps it.
  im.Set(622, 0x0B);
  const Setting& ff = Get(table, "flow_factor.1");
  EXPECT_EQ(ff.Show(im), "0");
  EXPECT_TRUE(ff.Store("Not defined", im));
  EXPECT_EQ(im.At(622), 0x0B);
  EXPECT_TRUE(ff.Store("0", im));
  EXPECT_EQ(im.At(622), 0x00);
  // Overflow outputs 3 and 4 given the meters on inputs 2 and 5.
  EXPECT_TRUE(Get(table, "overflow_meter.3").Store("2", im));
  EXPECT_TRUE(Get(table, "overflow_meter.4").Store("5", im));
  EXPECT_EQ(im.At(639), 0x52);
  // Minimum time: shown in seconds, stored in tens of seconds.
  EXPECT_TRUE(Get(table, "overflow_min_time.1").Store("120", im));
  EXPECT_EQ(im.At(662), 12);
  EXPECT_EQ(Get(table, "overflow_min_time.1").Show(im), "120");
}

TEST(Settings, AnalogInputsKeepValuesOutsideTheirLists) {
  for (int model : {52, 70}) {
    const auto table = SluSettings(Unit(model));
    UnitImage im = Zeroed();
    const int on = model == 70 ? 606 : 602;
    im.Set(on, 6);
    im.Set(on + 1, 6);
    const Setting& onTime = Get(table, "on_time.1");
    const Setting& offTime = Get(table, "off_time.1");
    EXPECT_EQ(onTime.Show(im), "117.1878 mS");
    EXPECT_EQ(offTime.Show(im), "6 m (384 S)");
    UnitImage after = im;
    EXPECT_TRUE(onTime.Store(onTime.Show(im), after));
    EXPECT_TRUE(offTime.Store(offTime.Show(im), after));
    EXPECT_EQ(after.At(on), 6);
    EXPECT_EQ(after.At(on + 1), 6);
    EXPECT_TRUE(onTime.Store("1 S", after));
    EXPECT_EQ(after.At(on), 51);
  }
}

TEST(Settings, SignalTypeOfG5ClassicUsesTwoBytes) {
  const auto table = SluSettings(Unit(52));
  UnitImage im = Zeroed();
  im.Set(604, 0x08);  // bit 3 goes, the others stay
  im.Set(537, 0x01);
  EXPECT_TRUE(Get(table, "signal_type.1").Store("2-10 V", im));
  EXPECT_EQ(im.At(604), 0x10);
  EXPECT_EQ(im.At(537), 0x11);
  EXPECT_EQ(Get(table, "signal_type.1").Show(im), "2-10 V");
}

TEST(Settings, BitFieldsKeepTheOtherBits) {
  const auto table = SluSettings(Unit(72));
  UnitImage im = Zeroed();
  im.Set(700, 0xFF);
  EXPECT_TRUE(Get(table, "history_comm").Store("No", im));
  EXPECT_EQ(im.At(700), 0xFD);
  im.Set(605, 0x3F);
  EXPECT_TRUE(Get(table, "capacitor_voltage").Store("18,5 V", im));
  EXPECT_EQ(im.At(605), 0xFF);
  EXPECT_TRUE(Get(table, "capacitor_voltage").Store("", im));  // the empty item: 0
  EXPECT_EQ(im.At(605), 0x3F);
  // "Close Solenoids When No Comm" is checked when bit 1 is clear.
  EXPECT_EQ(Get(table, "close_solenoids_no_comm").Show(im), "No");
  EXPECT_TRUE(Get(table, "close_solenoids_no_comm").Store("Yes", im));
  EXPECT_EQ(im.At(605), 0x3D);
  // A text that is not an item changes nothing.
  EXPECT_FALSE(Get(table, "network_code").Store("32", im));
  EXPECT_EQ(im.At(595), 0);
}

TEST(Settings, ChangedSettingsNameEveryChange) {
  const auto table = SluSettings(Unit(52));
  UnitImage before = Zeroed();
  UnitImage after = before;
  ASSERT_TRUE(Get(table, "tx_frequency").Store("433.1750 Mhz", after));
  after.SetOverflow(34433, 40);  // maximum flow of output 2
  after.Set(640, 0x24);          // radio band byte: no setting of the editor
  const auto changes = ChangedSettings(table, before, after, SluConfigurationSpans());
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0].Text(), "TX Frequency: 0.0000 Mhz \u2192 433.1750 Mhz");
  EXPECT_EQ(changes[1].Text(), "SO 2 Mx N. Flow: 0 \u2192 40");
  EXPECT_EQ(changes[2].Text(), "Address 640: 00 \u2192 24");
  EXPECT_TRUE(ChangedSettings(table, before, before, SluConfigurationSpans()).empty());
}

}  // namespace
}  // namespace verdalo
