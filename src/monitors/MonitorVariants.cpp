/*
 * Turns the unit image into display texts, lamp colours and bar widths for the button, probe and
 * hub monitors, and picks and acknowledges the small units' request steps. Each builder starts
 * from the field-unit view or an empty HubView and overwrites only what differs; negative image
 * values mean unknown and mostly leave a field empty. ChooseSmallUnitCycle and
 * AcknowledgeSmallUnit share one step numbering, 9xx for the probe and 19xx for the button, so a
 * request set for one step is cleared by that step's reply.
 */
#include "monitors/MonitorVariants.h"

#include <cmath>
#include <cstdio>

namespace verdalo::monitor {
namespace {

std::string Format(const char* format, auto... args) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

// Spaced digits: 42 gives "0 0 4 2"; the thousands are not reduced modulo 10, so callers keep w at
// most 9999.
std::string Digits4(int w) {
  return Format("%d %d %d %d", w / 1000, w / 100 % 10, w / 10 % 10, w % 10);
}

void SmallUnitCommon(const UnitImage& image, SmallUnitView& v) {
  v.Voltage = SupplyText(image.At(1311), image.At(1310));
  const int alarms = WordAt(image, 1486);
  for (int n = 1; n <= 12; ++n)
    v.OverflowShown[static_cast<std::size_t>(n - 1)] = alarms > 0 && ((alarms >> (n - 1)) & 1);
  v.ResetEnabled = alarms > 0;
  v.OutputsLocked = image.At(1352) > 0;
  // These units have no per-lamp alarm reset and no overpressure alarms.
  for (auto& l : v.Base.Overflow) l = {kMediumGrey, false};
  for (auto& l : v.Base.Overpressure) l = {kMediumGrey, false};
  v.Base.OutputsDrawn = 12;
}

}  // namespace

std::string SupplyText(int raw12, int rawBattery) {
  // raw12 = 191 gives "11.98 V"; a zero 12 V byte falls back to the battery, raw 128 giving "4.02
  // V".
  if (raw12 >= 1) return Format("%2.2f", raw12 * 16.0 / 255) + " V";
  if (raw12 < 0 || rawBattery < 0) return {};
  return Format("%2.2f", rawBattery * 8.0 / 255) + " V";
}

std::string TwoPartTotalizerText(int high, int low) {
  if (high == -1 || low == -1) return {};
  if (high > 9999 || low > 9999) return kNoValue;
  return Digits4(high) + " " + Digits4(low);
}

SensorReadout Sensor(int word, int barFrameWidth) {
  if (word < 0) return {};
  SensorReadout r;
  r.Text = std::to_string(word);
  // Computed in 64 bits; frame 200 and word 32767 give 100 - 2 = 98 pixels, and anything under 2
  // is drawn 1 wide.
  const int width = static_cast<int>(static_cast<long long>(barFrameWidth) * word / 65534) - 2;
  r.BarWidth = width < 2 ? 1 : width;
  r.Bar = word == 65535 ? kRed : kLightGreen;
  return r;
}

SmallUnitView BuildButtonView(const UnitImage& image, const TSlu& slu, const TAIn& analog,
                              const BarFrames& frames) {
  SmallUnitView v;
  v.Base = BuildView(image, slu, analog, frames);
  SmallUnitCommon(image, v);
  for (int n = 1; n <= 16; ++n) {
    auto& flow = v.Base.Flow[static_cast<std::size_t>(n - 1)];
    // Flows 13..16 stay blank; flow n reads the words at 1420 + 2(n-1) and 1444 + 2(n-1).
    flow = n > 12
               ? std::string()
               : PulseFlowText(WordAt(image, 1420 + 2 * (n - 1)), WordAt(image, 1444 + 2 * (n - 1)),
                               image.At(621 + n), kSmallUnitFlowMin);
  }
  for (int n = 1; n <= 32; ++n) {
    // Each user totalizer takes four addresses, high part at a and low at a + 2;
    // UserTotalizerPayload writes to the same a.
    const int a = 1504 + 4 * (n - 1);
    v.UserTotalizer[static_cast<std::size_t>(n - 1)] =
        TwoPartTotalizerText(WordAt(image, a), WordAt(image, a + 2));
  }
  // No autonomous programs and no "MD" counter on this unit.
  v.Base.MD.clear();
  v.Base.Programs.clear();
  v.Base.ProgramsLamp = kFace;
  return v;
}

SmallUnitView BuildProbeView(const UnitImage& image, const TSlu& slu, const TAIn& analog,
                             const SmallUnitFrames& frames) {
  SmallUnitView v;
  v.Base = BuildView(image, slu, analog, frames.Base);
  SmallUnitCommon(image, v);
  // Not an extended unit: one word per totalizer, 16 meters.
  for (int n = 1; n <= 16; ++n) {
    const auto i = static_cast<std::size_t>(n - 1);
    const int w = WordAt(image, 1360 + 2 * (n - 1));
    v.Base.Totalizer[i] = w < 0 ? std::string() : (w > 9999 ? std::string(kNoValue) : Digits4(w));
    v.Base.Flow[i] =
        PulseFlowText(WordAt(image, 1408 + 2 * (n - 1)), WordAt(image, 1440 + 2 * (n - 1)),
                      image.At(621 + n), kSmallUnitFlowMin);
  }
  for (int n = 1; n <= 4; ++n)
    v.Sensors[static_cast<std::size_t>(n - 1)] =
        Sensor(WordAt(image, 1372 + 2 * (n - 1)), frames.Sensor);
  const int status = image.At(1492);
  if (status >= 0) {
    // Bit 2 of byte 1492 is the programs flag: status 4 is on, 3 is off; an unknown byte keeps the
    // empty text and face lamp.
    const bool on = (status >> 2) & 1;
    v.Programs = on ? "Activados" : "Desactivados";
    v.ProgramsLamp = on ? kLightGreen : kLightGrey;
  }
  v.Base.MD.clear();
  v.Base.Volt12.clear();
  return v;
}

int SmallUnitSolenoidHeight(int outputs) {
  // Indexed by output count 0..12; pairs of counts share a height, e.g. 3 and 4 give 75.
  static constexpr int kHeights[13] = {24, 55, 55, 75, 75, 92, 92, 112, 112, 134, 134, 156, 156};
  if (outputs < 0 || outputs > 12) return -1;
  return kHeights[outputs];
}

std::string SmallUnitPoll(int model) {
  return model == kButtonModel ? "1900,1901,1963" : "900,901";
}

CycleChoice ChooseSmallUnitCycle(MonitorRequests& base, SmallUnitRequests& requests, int model,
                                 int outputs) {
  const bool button = model == kButtonModel;
  const int first = button ? 1900 : 900;
  const int rows = std::min(outputs, 12);
  MonitorRequests& r = base;
  CycleChoice c;
  c.Steps = SmallUnitPoll(model);
  // Each pick overwrites the previous one, so the later checks below win.
  const auto pick = [&](CycleChoice::Kind kind, int index, std::string steps) {
    c.What = kind;
    c.Index = index;
    c.Steps = std::move(steps);
  };
  if (r.SendOutputs) {
    const int word = OutputCommandWord(r, rows);
    if (word < 0) {
      r.SendOutputs = false;  // a row without a choice: nothing to send
    } else {
      // Steps count from first: outputs first + 3, alarm reset first + 28 and + 29, clock first +
      // 30, analog n first + 3 + n, totalizer n first + 11 + n; a probe with SetTime and totalizer
      // 2 pending runs "913".
      pick(CycleChoice::Kind::Outputs, 0, std::to_string(first + 3));
      c.OutputWord = word;
    }
  }
  if (requests.ResetAlarms)
    pick(CycleChoice::Kind::ResetOverflow, 0,
         std::to_string(first + 28) + "," + std::to_string(first + 29));
  if (r.SetTime) pick(CycleChoice::Kind::Clock, 0, std::to_string(first + 30));
  for (int n = 1; n <= 8; ++n) {
    // The probe measure rides on analog 1, step first + 4.
    const bool asked = r.AnalogRequest[static_cast<std::size_t>(n - 1)] ||
                       (n == 1 && !button && requests.ProbeMeasure);
    if (asked) pick(CycleChoice::Kind::Analog, n, std::to_string(first + 3 + n));
  }
  for (int n = 1; n <= 16; ++n)
    if (r.TotalizerPending[static_cast<std::size_t>(n - 1)])
      pick(CycleChoice::Kind::Totalizer, n, std::to_string(first + 11 + n));
  if (button) {
    for (int n = 1; n <= 32; ++n)
      if (requests.UserTotalizerPending[static_cast<std::size_t>(n - 1)])
        pick(CycleChoice::Kind::Totalizer, 16 + n, std::to_string(1930 + n));
  }
  // The output word goes with the step that sends it, whichever wins.
  if (c.What != CycleChoice::Kind::Outputs && r.SendOutputs)
    c.OutputWord = OutputCommandWord(r, rows);
  return c;
}

void AcknowledgeSmallUnit(MonitorRequests& r, SmallUnitRequests& requests, int model, int step) {
  // Button steps drop by 1000 so both models share one numbering: 1929 becomes 929.
  const int local = model == kButtonModel ? step - 1000 : step;
  if (local == 903) r.SendOutputs = false;
  // The probe also clears the reset on 928, the first of its two reset steps.
  if (local == 929 || (model != kButtonModel && local == 928)) requests.ResetAlarms = false;
  if (local == 930) r.SetTime = false;
  if (local >= 904 && local <= 911) r.AnalogRequest[static_cast<std::size_t>(local - 904)] = false;
  // Step 904 clears both analog 1 and the probe measure, as they were sent together.
  if (local == 904) requests.ProbeMeasure = false;
  if (local >= 912 && local <= 927)
    r.TotalizerPending[static_cast<std::size_t>(local - 912)] = false;
  if (model == kButtonModel && step >= 1931 && step <= 1962)
    requests.UserTotalizerPending[static_cast<std::size_t>(step - 1931)] = false;
}

std::optional<int> NominalPower(int level) {
  static constexpr int kMilliwatts[7] = {100, 500, 1000, 2000, 3000, 4000, 5000};
  if (level < 0 || level > 6) return std::nullopt;
  return kMilliwatts[level];
}

std::string HubTemperatureText(int raw) {
  if (raw < 0) return {};
  // nearbyint rounds halves to even in the default rounding mode.
  const auto t = static_cast<int>(std::nearbyint((raw + 256) * 0.83 - 271.3));
  return Format("%2d", t) + " \u00baC";
}

std::string HubVoltageText(int raw) {
  if (raw < 0) return {};
  // raw 166 gives 1992 / 166.43, about 11.97, shown as "12.0 V".
  return Format("%2.1f", raw * 12 / 166.43) + " V";
}

std::string HubTimeText(int hours, int minutes, int seconds) {
  if (hours < 0 || minutes < 0 || seconds < 0) return {};
  if (hours > 23 || minutes > 59 || seconds > 59) return "out of time";
  return TimeText(hours, minutes, seconds);
}

std::string HubDateText(int weekday, int month, int day, int year) {
  if (weekday < 0 || month < 0 || day < 0 || year < 0) return {};
  // Weekday 0..7, month 1..12, day 1..31 and two-digit year 0..99 pass.
  if (weekday > 7 || month < 1 || month > 12 || day < 1 || day > 31 || year > 99)
    return "out of date";
  return DateText(weekday, month, day, year);
}

int HubRssiBar(int magnitude, int barFrameWidth) {
  if (magnitude < 0) return 0;
  // Magnitude 90 with a 120-wide frame gives 60; 50 or less is capped at width - 2, and 130 or
  // more gives 0.
  const int w = static_cast<int>(std::trunc((1.0 - (magnitude - 50) / 80.0) * barFrameWidth));
  if (w < 0) return 0;
  return std::min(w, barFrameWidth - 2);
}

HubView BuildHubView(const UnitImage& image, int stationAddress, int barFrameWidth) {
  HubView v;
  const auto b = [&](int a) { return image.Hub(a); };
  if (stationAddress >= 0)
    v.Address = std::to_string(stationAddress / 256) + "-" + std::to_string(stationAddress % 256);
  v.Temperature = HubTemperatureText(b(1360));
  v.Voltage = HubVoltageText(b(1362));
  v.Time = HubTimeText(b(1379), b(1378), b(1377));
  v.Date = HubDateText(b(1383), b(1381), b(1380), b(1382));
  const int rssi = b(1361);
  const int last = b(1363);
  if (rssi >= 0) {
    v.Rssi = "-" + std::to_string(rssi) + " dBm";
    // The graph sample is the signed dBm value; it stays 0 when unknown.
    v.RssiSample = -rssi;
  }
  if (last >= 0) v.LastRssi = "-" + std::to_string(last) + " dBm";
  v.RssiColour = RssiLamp(rssi);
  v.LastRssiColour = RssiLamp(last);
  v.RssiBar = HubRssiBar(rssi, barFrameWidth);
  v.LastRssiBar = HubRssiBar(last, barFrameWidth);

  const int model = b(10);
  const int level = b(1369);
  const std::optional<int> nominal = NominalPower(level);
  v.Nominal = nominal ? std::to_string(*nominal) + " mW" : std::string(kNoFlow);
  const int raw = b(1373);
  if (raw < 0) return v;
  if (raw == 255) {
    v.Power = "????";
    v.PowerColour = kGrey;  // nothing measured: nothing to judge
    return v;
  }
  // Model 73 counts 20 mW per step, others 32: raw 30 on another model is 960 mW.
  const int measured = raw * (model == 73 ? 20 : 32);
  v.Power = std::to_string(measured) + " mW";
  if (model == 73) {
    v.PowerColour = kLightGreen;
  } else if (!nominal) {
    v.PowerColour = kGrey;
  } else {
    const double d = std::fabs(static_cast<double>(measured) / *nominal - 1.0);
    // Against a nominal 1000 mW, 960 is 4% off (green) and 800 is 20% off (yellow); 30% or more is
    // red.
    v.PowerColour = d < 0.15 ? kLightGreen : d < 0.3 ? kYellow : kRed;
  }
  return v;
}

}  // namespace verdalo::monitor
