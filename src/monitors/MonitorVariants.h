#pragma once
// What the push-button unit (model 26), the e-Seep probe unit (model 27) and
// the hub monitors show, as differences from the field-unit monitor's display
// update: the same tables, plus the elements only these units have. No
// widget is involved.
#include <array>
#include <optional>
#include <string>

#include "model/Descriptors.h"
#include "model/UnitImage.h"
#include "monitors/MonitorActions.h"
#include "monitors/MonitorDisplay.h"

namespace verdalo::monitor {

inline constexpr int kButtonModel = 26;
inline constexpr int kProbeModel = 27;

// Minimum pulse-interval flows of the button and probe units.
inline constexpr FlowMinTable kSmallUnitFlowMin = {3, 3, 3, 2, 2, 4, 4, 5, 2, 1};

// One voltage field: the 12 V supply when its raw byte is at least 1, the
// battery otherwise; no lower thresholds.
std::string SupplyText(int raw12, int rawBattery);

// A user totalizer / extended totalizer from its two 0..9999 parts.
std::string TwoPartTotalizerText(int high, int low);

struct SensorReadout {
  std::string Text;
  int BarWidth = 0;
  Colour Bar = kFace;
};
// An e-Seep sensor word (-1 unknown) in a bar frame of the given width.
SensorReadout Sensor(int word, int barFrameWidth);
inline constexpr std::array<const char*, 4> kSensorDepths = {"10 cm", "20 cm", "30 cm", "50 cm"};

// Differences of the button and probe monitors from the field-unit view.
struct SmallUnitView {
  MonitorView Base;
  std::string Voltage;
  // Overflow lamp n shown (bit n-1 of the alarm word at 1486).
  std::array<bool, 12> OverflowShown{};
  bool ResetEnabled = false;
  // Byte 1352 non-zero: the unit refuses output commands.
  bool OutputsLocked = false;
  // Button unit only.
  std::array<std::string, 32> UserTotalizer;
  // Probe unit only.
  std::array<SensorReadout, 4> Sensors;
  std::string Programs;
  Colour ProgramsLamp = kFace;
};

struct SmallUnitFrames {
  BarFrames Base;
  int Sensor = 200;
};

SmallUnitView BuildButtonView(const UnitImage& image, const TSlu& slu, const TAIn& analog,
                              const BarFrames& frames = {});
SmallUnitView BuildProbeView(const UnitImage& image, const TSlu& slu, const TAIn& analog,
                             const SmallUnitFrames& frames = {});

// Solenoid section height of the button and probe monitors (at most 12
// outputs); -1 leaves the height as it is.
int SmallUnitSolenoidHeight(int outputs);

// ---- What the button and probe monitors send ----

// Requests only these units have; the others are the field-unit monitor's.
struct SmallUnitRequests {
  bool ResetAlarms = false;
  bool ProbeMeasure = false;
  std::array<bool, 32> UserTotalizerPending{};
  std::array<std::int64_t, 32> UserTotalizerValue{};
};

// The poll: "1900,1901,1963" (button) or "900,901" (probe).
std::string SmallUnitPoll(int model);
// This cycle's list: the last pending request in the order outputs, alarm
// reset, clock, analog 1..8 (and the probe measure with analog 1),
// totalizers, user totalizers wins. An output send without a choice on every
// row is dropped.
CycleChoice ChooseSmallUnitCycle(MonitorRequests& base, SmallUnitRequests& requests, int model,
                                 int outputs);
// The reply of this step: its request is done.
void AcknowledgeSmallUnit(MonitorRequests& base, SmallUnitRequests& requests, int model, int step);

// ---- Hub monitor ----

// Nominal transmit power of a level (0..6) in mW; none for other levels.
std::optional<int> NominalPower(int level);

struct HubView {
  std::string Address;
  std::string Temperature, Voltage, Time, Date;
  std::string Rssi, LastRssi;
  Colour RssiColour = kFace, LastRssiColour = kFace;
  int RssiBar = 0, LastRssiBar = 0;
  std::string Power;    // measured, "????" without a value
  std::string Nominal;  // of the configured level, "\u2014" for none
  Colour PowerColour = kFace;
  int RssiSample = 0;  // continuous RSSI as a graph sample, 0 unknown
};

std::string HubTemperatureText(int raw);
std::string HubVoltageText(int raw);
// Time and date texts of the hub clock, with the range checks.
std::string HubTimeText(int hours, int minutes, int seconds);
std::string HubDateText(int weekday, int month, int day, int year);
int HubRssiBar(int magnitude, int barFrameWidth);
// The hub status image in the UnitImage; the model is hub config address 10.
HubView BuildHubView(const UnitImage& image, int stationAddress, int barFrameWidth = 120);

}  // namespace verdalo::monitor
