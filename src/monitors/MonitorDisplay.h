#pragma once
// What the field-unit monitor shows, computed from the unit image alone: the
// texts, lamp colours and bar widths of every element, and the analog input
// scaling table. No widget is involved, so the window, the command line and
// the tests all read the same values.
#include <array>
#include <cstdint>
#include <string>

#include "model/Descriptors.h"
#include "model/UnitImage.h"

namespace verdalo::monitor {

// Colours as 0xRRGGBB. kFace is not a colour: the element keeps the window's
// own background (a cleared element).
using Colour = std::uint32_t;
inline constexpr Colour kFace = 0xFF000000u;
inline constexpr Colour kLightGreen = 0x75FF75;
inline constexpr Colour kLightGrey = 0xC8C8CA;
inline constexpr Colour kGrey = 0xA8A8AA;
inline constexpr Colour kMediumGrey = 0xA0A0A4;
inline constexpr Colour kRed = 0xFF0000;
inline constexpr Colour kYellow = 0xFFFF00;
inline constexpr Colour kAqua = 0x00FFFF;
inline constexpr Colour kMaroon = 0x800000;
inline constexpr Colour kSkyBlue = 0x00BFFF;

// Shown instead of a value that cannot be computed.
inline constexpr const char* kNoValue = "- - -";
// A flow meter whose pulse weight index has no constants.
inline constexpr const char* kNoFlow = "\u2014";

// One analog input's scaling (an entry of TAIn).
struct AnalogScale {
  std::int32_t Low = 0;
  std::int32_t High = 0;
  std::int32_t Divider = 0;
  std::int32_t Voltage = 0;
  std::int32_t LiveZero = 0;
  std::string Unit;
};
using TAIn = std::array<AnalogScale, 8>;  // entry k-1 is input k

// Scaling of range code k (live zero * 8 + voltage * 4 + range bits).
AnalogScale ScaleForCode(int k);
// Fills entries 1..4 from the unit's analog range codes; other models and
// entries 5..8 keep what they held.
void BuildAnalogTable(const UnitImage& image, int model, TAIn& table);

// Totalizers have two 4-digit parts on units above model 19.
inline bool ExtendedTotalizers(int model) { return model > 19; }

// Word at address (big-endian), -1 when either byte is unknown.
int WordAt(const UnitImage& image, int address);

// ---- Single elements (-1 / unknown bytes give empty texts) ----
std::string TotalizerText(const UnitImage& image, int model, int n);
// The totalizer value for a write (0..99999999 or 0..9999); -1 when unknown.
std::int64_t TotalizerValue(const UnitImage& image, int model, int n);
std::string FlowText(const UnitImage& image, int model, int n);
// The pulse-interval flow of words p, q with the meter's selector byte;
// below its minimum for the pulse weight a flow shows 0.
using FlowMinTable = std::array<int, 10>;
inline constexpr FlowMinTable kFieldUnitFlowMin = {3, 3, 3, 2, 2, 4, 8, 16, 2, 1};
std::string PulseFlowText(int p, int q, int selector, const FlowMinTable& min);
std::string Volt12Text(int raw);
std::string BatteryText(int raw);
std::string TemperatureText(int raw);
std::string TimeText(int hours, int minutes, int seconds);
std::string DateText(int weekday, int month, int day, int year);
Colour RssiLamp(int magnitude);
Colour MarginLamp(int margin);

struct AnalogReadout {
  std::string LowText, HighText, RawText, ValueText;
  int BarWidth = 0;
};
AnalogReadout Analog(const AnalogScale& scale, int raw, int barFrameWidth);

struct Lamp {
  Colour Paint = kFace;
  bool Enabled = false;
};

// Pixel widths of the frames the bars are drawn in.
struct BarFrames {
  int Analog = 100;
  int RxTimer = 100;
};

// Everything the display update shows.
struct MonitorView {
  int Model = -1;
  std::array<std::string, 16> DigitalText;
  std::array<Colour, 16> DigitalLamp{};
  std::array<std::string, 16> Totalizer;
  std::array<std::string, 16> Flow;
  std::array<AnalogReadout, 8> AnalogIn;
  std::string Volt12, Battery, Temperature, Time, Date, MD;
  std::string Rssi;
  Colour RssiColour = kFace;
  bool RssiTxShown = false;
  std::string RssiTx, ErrorsTx;
  Colour RssiTxColour = kFace;
  std::string SyncText;
  Colour SyncColour = kFace;
  std::string Margin;
  Colour MarginColour = kFace;
  std::string NoRx;
  int RxBar1 = 0, RxBar2 = 0;
  Colour RxBarColour = kFace;
  int OutputsDrawn = 12;
  std::array<Colour, 16> OutputLamp{};
  std::array<Lamp, 16> Overflow{};
  std::array<Lamp, 16> Overpressure{};
  bool ManualLock = false;
  Colour OverflowClose = kFace;
  std::string OverflowCloseHint;
  std::string Programs;
  Colour ProgramsLamp = kFace;
  std::string SolenoidsWithProgram;
  std::string OverflowCaption;
  // Last RSSI as a graph sample (negative dBm), 0 when unknown.
  int RssiSample = 0;
};

// The display update: every element from the image.
MonitorView BuildView(const UnitImage& image, const TSlu& slu, const TAIn& analog,
                      const BarFrames& frames = {});
// The cleared display (every element as for value -1).
MonitorView ClearedView(int model);

// Whether the Tx RSSI labels are shown: model > 71 with firmware major > 1
// and minor > 5 (version byte at 1301).
bool ShowsRssiTx(const UnitImage& image, int model);

// Section heights by resource count.
int CounterSectionHeight(int count);   // totalizers, flow meters
int SolenoidSectionHeight(int count);  // by output count
int DigitalSectionHeight(int count);
int AnalogSectionHeight(int count);
// Overpressure lamps shown for the model: 0, 6 or 16.
int OverpressureLampsShown(int model);
// Output lamps drawn for the model: 12 or 16.
int OutputsDrawn(int model);
// Alarm lamps read for the model (overflow count, overpressure count).
bool SixteenOutputAlarms(int model);

}  // namespace verdalo::monitor
