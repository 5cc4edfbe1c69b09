// The connection summaries, field by field, with values worked out by hand
// from what each unit's memory holds.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "workflows/ConnectionSummary.h"

namespace verdalo::workflows {
namespace {

// Writes each character as an unsigned byte, so characters above 0x7F keep their 0x80..0xFF value
// instead of turning negative; no terminating zero is written, so the bytes after the text keep
// whatever the image already held.
void PutText(TSession& s, int first, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i)
    s.Image.Set(first + static_cast<int>(i), static_cast<unsigned char>(text[i]));
}

// A missing object is reported with its name but yields "", so one absent field fails once and the
// remaining checks of the test still run.
std::string Value(const ConnectionSummary& s, const std::string& object) {
  const SummaryField* f = s.Find(object);
  EXPECT_NE(f, nullptr) << object;
  return f ? f->value : "";
}

// A missing object counts as not visible, so an EXPECT_FALSE on it still passes; the EXPECT_NE
// above is what flags the absence.
bool Visible(const ConnectionSummary& s, const std::string& object) {
  const SummaryField* f = s.Find(object);
  EXPECT_NE(f, nullptr) << object;
  return f && f->visible;
}

// A classic field unit as it stands after its overflow block was read.
TSession ClassicUnit() {
  TSession s;
  // The eight serial bytes are padded with spaces on both sides; the summary shows them trimmed,
  // "AB123".
  PutText(s, 512, " AB123  ");
  s.Image.Set(520, 17);  // hardware 1.1, compact G4
  s.Image.Set(522, 20);
  s.Image.Set(527, 7);
  // Bytes 532..535 feed the four board labels lblSol1..lblSol4, one byte each.
  s.Image.Set(532, 0x12);
  s.Image.Set(533, 0x50);
  s.Image.Set(534, 0x80);
  s.Image.Set(535, 0x30);
  // Bytes 592 and 593 give the address, shown joined by a dash as "3-1".
  s.Image.Set(592, 3);
  s.Image.Set(593, 1);
  // Bytes 1296..1301 hold the two version pairs: 1301 = 0x17 reads as "1.7" with the bytes 1298,
  // 1299 in hex after it, and 1300 = 0x03 reads as "0.3" with 1296, 1297 after it.
  s.Image.Set(1296, 0x21);
  s.Image.Set(1297, 0xFF);
  s.Image.Set(1298, 0x12);
  s.Image.Set(1299, 0x0A);
  s.Image.Set(1300, 0x03);
  s.Image.Set(1301, 0x17);
  // Bytes 1309, 1310 and 1311 are the raw temperature, battery and 12 V readings;
  // SupplyThresholdsAndTemperature varies them.
  s.Image.Set(1309, 55);
  s.Image.Set(1310, 200);
  s.Image.Set(1311, 94);
  s.Slu.ProductName = "812";
  s.Slu.Outputs = 8;
  s.Slu.FlowMeters = 12;
  s.Slu.DigitalInputs = 12;
  s.Slu.AnalogInputs = 2;
  s.Slu.Totalizers = 12;
  s.Slu.AnalogResolution = 10;
  s.Slu.RadioBand = 4;
  s.Slu.SpacingCode = 5;
  // Frequencies are stored so that 4500000 shows as 450 MHz; the classic format drops decimals, so
  // RxHigh 4412500 shows as 441.
  s.Slu.TxLow = 4500000;
  s.Slu.TxHigh = 4600000;
  s.Slu.RxLow = 4400000;
  s.Slu.RxHigh = 4412500;
  return s;
}

TEST(FieldUnitSummary, ClassicUnitShowsEveryFieldInItsFormat) {
  const ConnectionSummary s = FieldUnitSummary(ClassicUnit(), FieldLayout::Classic);
  EXPECT_EQ(Value(s, "StaticText14"), "3-1");
  EXPECT_EQ(Value(s, "StaticText16"), "Verdalo SLU");
  EXPECT_EQ(Value(s, "StaticText17"), "AB123");
  EXPECT_EQ(Value(s, "StaticText24"), "1.7   (12 0A)");
  EXPECT_EQ(Value(s, "StaticText25"), "0.3   (21 FF)");
  // The version byte 17 is 0x11, one digit per nibble, "1.1"; the suffix follows from version and
  // model together.
  EXPECT_EQ(Value(s, "StaticText6"), "1.1 (G4-cmp)");
  EXPECT_EQ(Value(s, "StaticText1"), "ZephReg");
  // Raw 55 shows as 25 ºC, and raw 30 as " 0 ºC", so the temperature is the byte less 30, padded
  // to two characters.
  EXPECT_EQ(Value(s, "StaticText2"), "25 ºC");
  EXPECT_EQ(Value(s, "StaticText3"), "6.27 V");
  // The raw 12 V byte 94 is below the threshold the next test pins, so it shows zero.
  EXPECT_EQ(Value(s, "StVoltage12V"), "0.00 V");
  EXPECT_EQ(Value(s, "StaticText11"), "812");
  EXPECT_EQ(Value(s, "StaticText4"), "8");
  EXPECT_EQ(Value(s, "StaticText5"), "12");
  EXPECT_EQ(Value(s, "StaticText7"), "12");
  EXPECT_EQ(Value(s, "StaticText8"), "2");
  EXPECT_EQ(Value(s, "StaticText9"), "12");
  EXPECT_EQ(Value(s, "StaticText10"), "10");
  EXPECT_EQ(Value(s, "StaticText12"), "from 450 to 460 MHz");
  EXPECT_EQ(Value(s, "StaticText13"), "from 440 to 441 MHz");
  EXPECT_EQ(Value(s, "lblSol1"), "1: 1SOT6DI");
  EXPECT_EQ(Value(s, "lblSol2"), "2: 8SO(F)");
  EXPECT_EQ(Value(s, "lblSol3"), "3: 1/2SO6DI(F)");
  EXPECT_EQ(Value(s, "lblSol4"), "4: ------");
  EXPECT_TRUE(Visible(s, "lblSol1"));
  EXPECT_FALSE(Visible(s, "Sttiporadio"));
  EXPECT_FALSE(Visible(s, "Stcodigobanda"));
  EXPECT_FALSE(Visible(s, "ChkPuerto"));

  EXPECT_EQ(s.OnlineText(), "Verdalo SLU Online");
  // The connection text joins status, unit name, address and serial with three spaces between the
  // parts.
  EXPECT_EQ(s.ConnectionText(), "Online   Verdalo SLU   Addr: 3-1   SN: AB123");
}

TEST(FieldUnitSummary, LinesDropTheCaptionColonAndHiddenFields) {
  const ConnectionSummary s = FieldUnitSummary(ClassicUnit(), FieldLayout::Classic);
  const auto lines = s.Lines();
  auto has = [&](const std::string& l) {
    return std::find(lines.begin(), lines.end(), l) != lines.end();
  };
  // Each line is the field's caption without its trailing colon, then ": " and the value, in field
  // order with the address first.
  EXPECT_EQ(lines.front(), "Address: 3-1");
  EXPECT_TRUE(has("Temperature: 25 ºC"));
  EXPECT_TRUE(has("Voltage battery: 6.27 V"));
  EXPECT_TRUE(has("Voltage 12V: 0.00 V"));
  EXPECT_TRUE(has("Solenoid Outputs: 8"));
  EXPECT_TRUE(has("Type of solenoid I/O: 3: 1/2SO6DI(F)"));
  // Hidden fields leave no line at all, so no line may even contain their captions.
  for (const auto& l : lines) {
    EXPECT_EQ(l.find("Tipo Radio"), std::string::npos);
    EXPECT_EQ(l.find("COM Port"), std::string::npos);
  }
}

TEST(FieldUnitSummary, SupplyThresholdsAndTemperature) {
  struct Case {
    int battery, supply12, temperature;
    const char *batteryText, *supplyText, *temperatureText;
  } cases[] = {
      {126, 94, 55, "0.00 V", "0.00 V", "25 ºC"},
      {127, 95, 30, "3.98 V", "5.96 V", " 0 ºC"},
      {255, 255, 0, "8.00 V", "16.00 V", "-30 ºC"},
      {0, 0, 255, "0.00 V", "0.00 V", "225 ºC"},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh unit, so readings set by an earlier case cannot leak into the
    // next.
    TSession unit = ClassicUnit();
    unit.Image.Set(1310, c.battery);
    unit.Image.Set(1311, c.supply12);
    unit.Image.Set(1309, c.temperature);
    const ConnectionSummary s = FieldUnitSummary(unit, FieldLayout::Classic);
    // Streaming the raw input names the failing row in the message.
    EXPECT_EQ(Value(s, "StaticText3"), c.batteryText) << c.battery;
    EXPECT_EQ(Value(s, "StVoltage12V"), c.supplyText) << c.supply12;
    EXPECT_EQ(Value(s, "StaticText2"), c.temperatureText) << c.temperature;
  }
}

// The suite's windows run with the user's locale (Qt sets it from the
// environment); a decimal comma there must not reach the summary.
TEST(FieldUnitSummary, DecimalPointWhateverTheLocale) {
  // setlocale's result may be overwritten by the next call, so it is copied into a string before
  // any locale is switched.
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  bool comma = false;
  // setlocale returns null and leaves the locale unchanged for a name that is not installed, so
  // the first one that succeeds wins.
  for (const char* name :
       {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "es_ES.UTF-8", "nl_NL.UTF-8"})
    if (std::setlocale(LC_NUMERIC, name)) {
      comma = true;
      break;
    }
  // With no such locale installed nothing was changed, and the test skips rather than passing
  // without having tested anything.
  if (!comma) GTEST_SKIP() << "no locale with a decimal comma installed";
  // The G5 layout prints four decimals in the frequency range, so a decimal comma would show there
  // as well as in the voltage.
  const ConnectionSummary s = FieldUnitSummary(ClassicUnit(), FieldLayout::G5);
  const std::string battery = Value(s, "StaticText3");
  const std::string range = Value(s, "StaticText12");
  // The locale is put back before the checks, so a failing check cannot leave later tests in a
  // comma locale.
  std::setlocale(LC_NUMERIC, before.c_str());
  EXPECT_EQ(battery, "6.27 V");
  EXPECT_EQ(range, "from 450.0000 to 460.0000 MHz");
}

TEST(FieldUnitSummary, HardwareGenerationSuffix) {
  struct Case {
    int version, model;
    FieldLayout layout;
    const char* text;
  } cases[] = {
      {0, 20, FieldLayout::Classic, "0.0 (G3)"},
      {16, 20, FieldLayout::Classic, "1.0 (G4)"},
      {17, 20, FieldLayout::Classic, "1.1 (G4-cmp)"},
      {18, 20, FieldLayout::Classic, "1.2 (G4-LP2)"},
      {19, 20, FieldLayout::Classic, "1.3 (G4-cmp-LP2)"},
      {32, 20, FieldLayout::Classic, "2.0"},
      {0, 52, FieldLayout::G5, "0.0 (G5)"},
      {0, 63, FieldLayout::G5, "0.0 (G5)"},
      {0, 69, FieldLayout::G5, "0.0 (G6)"},
      {16, 72, FieldLayout::G5, "1.0 (G5)"},
      {17, 52, FieldLayout::G5, "1.1"},
  };
  for (const auto& c : cases) {
    TSession unit = ClassicUnit();
    // Model and version are set together because the G5 suffix depends on both: model 72 with
    // version 16 gives "(G5)", while model 52 with version 17 gives no suffix.
    unit.Image.Set(520, c.version);
    unit.Image.Set(522, c.model);
    EXPECT_EQ(Value(FieldUnitSummary(unit, c.layout), "StaticText6"), c.text)
        << c.version << " model " << c.model;
  }
}

TEST(FieldUnitSummary, G5UnitShowsRadioFieldsAndFourDecimals) {
  TSession unit = ClassicUnit();
  unit.Image.Set(522, 52);
  unit.Image.Set(520, 16);
  unit.Slu.TxLow = 4500125;
  unit.Slu.TxHigh = 4699875;
  // A nonzero ComPortAvailable makes ChkPuerto visible; the classic unit leaves it unset and
  // hidden.
  unit.Slu.ComPortAvailable = 1;
  const ConnectionSummary s = FieldUnitSummary(unit, FieldLayout::G5);
  EXPECT_EQ(Value(s, "StaticText16"), "G5 BRIX");
  EXPECT_EQ(Value(s, "StaticText6"), "1.0 (G5)");
  // Four decimals: 4500125 shows as 450.0125 and 4699875 as 469.9875.
  EXPECT_EQ(Value(s, "StaticText12"), "from 450.0125 to 469.9875 MHz");
  EXPECT_EQ(Value(s, "StaticText13"), "from 440.0000 to 441.2500 MHz");
  EXPECT_TRUE(Visible(s, "Sttiporadio"));
  EXPECT_EQ(Value(s, "Sttiporadio"), "4");
  EXPECT_EQ(Value(s, "Stcodigobanda"), "5");
  EXPECT_TRUE(Visible(s, "lblSol1"));  // below the extended layout
  EXPECT_TRUE(Visible(s, "ChkPuerto"));
  EXPECT_EQ(s.OnlineText(), "G5 BRIX Online");
}

TEST(FieldUnitSummary, ExtendedLayoutHidesTheBoards) {
  TSession unit = ClassicUnit();
  unit.Image.Set(522, 70);
  unit.Image.Set(520, 0);
  // A product name with no entry in the product table is shown as it stands.
  unit.Slu.ProductName = "SLUG6ACT_081004";
  const ConnectionSummary s = FieldUnitSummary(unit, FieldLayout::G5);
  EXPECT_EQ(Value(s, "StaticText16"), "G6 ACT");
  EXPECT_EQ(Value(s, "StaticText6"), "0.0 (G6)");
  EXPECT_EQ(Value(s, "StaticText11"), "SLUG6ACT_081004");
  // Model 70 hides all four board labels, while G5 model 52 shows them.
  for (const char* board : {"lblSol1", "lblSol2", "lblSol3", "lblSol4"})
    EXPECT_FALSE(Visible(s, board)) << board;
  EXPECT_TRUE(Visible(s, "Sttiporadio"));
}

TEST(FieldUnitSummary, SerialNumberBytesAreTextWhateverTheyHold) {
  TSession unit = ClassicUnit();
  const int bytes[] = {0, ' ', 'N', 0xBA, '1', 0, ' ', 0};  // Latin-1 "º" inside
  for (int i = 0; i < 8; ++i) unit.Image.Set(512 + i, bytes[i]);
  const ConnectionSummary s = FieldUnitSummary(unit, FieldLayout::Classic);
  // Zero and space bytes are trimmed from both ends only; the 0xBA byte inside becomes "º" in the
  // UTF-8 result.
  EXPECT_EQ(s.serialNumber, "Nº1");
}

TEST(FieldUnitSummary, InstallerNames) {
  EXPECT_EQ(InstallerName(0), "Verdalo 0");
  EXPECT_EQ(InstallerName(6), "Verdalo 6");
  EXPECT_EQ(InstallerName(7), "ZephReg");
  EXPECT_EQ(InstallerName(8), "Unknown");
  // Negative codes fall through to "Unknown" just as codes above 7 do.
  EXPECT_EQ(InstallerName(-1), "Unknown");
}

// A hub after its polling table was read; its descriptor was built from the
// status block.
TSession Hub() {
  TSession s;
  // The first eight hub bytes are the serial number, shown untrimmed as "HB000042".
  for (int i = 0; i < 8; ++i) s.Image.SetHub(i, static_cast<unsigned char>("HB000042"[i]));
  // Hub byte 8, 0x21, becomes the hardware version "2.1", one digit per nibble.
  s.Image.SetHub(8, 0x21);
  s.Image.SetHub(10, 10);
  // Hub byte 75 is the installer code; 3 gives "Verdalo 3".
  s.Image.SetHub(75, 3);
  // Hub bytes 80 and 81 give the address "5-1".
  s.Image.SetHub(80, 5);
  s.Image.SetHub(81, 1);
  // The same six version bytes as a field unit: 0x17 reads "1.7" with 12 0A, and 0x20 reads "2.0"
  // with 01 02.
  s.Image.SetHub(1296, 0x01);
  s.Image.SetHub(1297, 0x02);
  s.Image.SetHub(1298, 0x12);
  s.Image.SetHub(1299, 0x0A);
  s.Image.SetHub(1300, 0x20);
  s.Image.SetHub(1301, 0x17);
  // Hub bytes 1360 and 1362 are the raw temperature and voltage readings;
  // ZeroBytesNeedNoSpecialCase sets both to zero.
  s.Image.SetHub(1360, 100);
  s.Image.SetHub(1362, 166);
  s.Hcu.ModelName = "Verdalo HCU";
  s.Hcu.TxLow = 4500000;
  s.Hcu.TxHigh = 4700000;
  s.Hcu.RxLow = 4400000;
  s.Hcu.RxHigh = 4600000;
  return s;
}

// The product table does not know every board set; "Model :" then names the
// model (the demo unit, a model 72, showed "Unknown").
TEST(FieldUnitSummary, UnknownProductShowsTheModelName) {
  struct Case {
    int model;
    std::string product;
    std::string shown;
  };
  // An empty product name is treated like "Unknown" and replaced by the model name.
  const Case cases[] = {
      {72, "Unknown", "G6 STD"},
      {72, "", "G6 STD"},
      {72, "080416", "080416"},    // a known product keeps its name
      {99, "Unknown", "Unknown"},  // neither is known
  };
  for (const Case& c : cases) {
    TSession s = ClassicUnit();
    s.Image.Set(522, c.model);
    s.Slu.ProductName = c.product;
    EXPECT_EQ(Value(FieldUnitSummary(s, FieldLayout::G5), "StaticText11"), c.shown) << c.model;
  }
}

TEST(HubSummary, ShowsEveryFieldInItsFormat) {
  // The second argument is the hub type code; OnlineText names the unit from it, as the HCU C48
  // case in TypeNames shows.
  const ConnectionSummary s = HubSummary(Hub(), 10);
  EXPECT_EQ(Value(s, "StaticText14"), "5-1");
  EXPECT_EQ(Value(s, "StaticText16"), "Verdalo HCU");
  EXPECT_EQ(Value(s, "StaticText17"), "HB000042");
  EXPECT_EQ(Value(s, "StaticText24"), "1.7   (12 0A)");
  EXPECT_EQ(Value(s, "StaticText25"), "2.0   (01 02)");
  EXPECT_EQ(Value(s, "StaticText6"), "2.1");
  EXPECT_EQ(Value(s, "StaticText1"), "Verdalo 3");
  EXPECT_EQ(Value(s, "StaticText2"), "24 ºC");  // 356 × 0.83 − 271.3 = 24.18
  EXPECT_EQ(Value(s, "StaticText3"), "11.97 V");
  EXPECT_EQ(Value(s, "StaticText11"), "Verdalo HCU");
  EXPECT_EQ(Value(s, "StaticText4"), "from 450 to 470 MHz");
  EXPECT_EQ(Value(s, "StaticText5"), "from 440 to 460 MHz");
  EXPECT_EQ(s.ConnectionText(), "Online   Verdalo HCU   Addr: 5-1   SN: HB000042");
  // The receive range is always the last line.
  EXPECT_EQ(s.Lines().back(), "Rx Frequency Range: from 440 to 460 MHz");
}

TEST(HubSummary, ZeroBytesNeedNoSpecialCase) {
  TSession hub = Hub();
  hub.Image.SetHub(1360, 0);
  hub.Image.SetHub(1362, 0);
  hub.Image.SetHub(75, 7);
  const ConnectionSummary s = HubSummary(hub, 10);
  // Zero readings go straight through the conversion, giving -59 ºC and 0.00 V rather than a
  // blank.
  EXPECT_EQ(Value(s, "StaticText2"), "-59 ºC");
  EXPECT_EQ(Value(s, "StaticText3"), "0.00 V");
  EXPECT_EQ(Value(s, "StaticText1"), "Unknown");  // hubs know no installer 7
}

TEST(HubSummary, TypeNames) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {{0, "N-COM 400/RSC"}, {1, "N-COM 400"},    {2, "N-COM 400"},   {3, "N-COM C-48"},
               {4, "N-COM RSC"},     {5, "KTR - 100"},    {6, "Verdalo SLU"}, {10, "Verdalo HCU"},
               {44, "HCU C48"},      {73, "HCU C48 STD"}, {-1, "ERROR -1"},   {16, "Unknown (16)"},
               {20, "Unknown (20)"}};
  // Codes 1 and 2 share a name, -1 reads as an error, and unlisted codes such as 16 and 20 show
  // their number.
  for (const auto& c : cases) EXPECT_EQ(HubTypeName(c.code), c.text) << c.code;
  EXPECT_EQ(HubSummary(Hub(), 44).OnlineText(), "HCU C48 Online");
}

}  // namespace
}  // namespace verdalo::workflows
