/*
 * Turns the monitor area of a field unit's image into what the monitor window shows: texts, lamp
 * colours and bar widths. BuildView reads the model code from byte 522, starts from ClearedView,
 * and fills each field through the helpers, which read bytes with Byte and big-endian words with
 * WordAt. A byte that is unknown (-1) leaves its field empty or at its cleared colour instead of
 * showing a made-up value. The analog scales come from BuildAnalogTable, which decodes the
 * configuration bytes, and are passed into BuildView. The section-height helpers size the window
 * from the resource counts.
 */
#include "monitors/MonitorDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace verdalo::monitor {
namespace {

std::string Format(const char* format, auto... args) {
  char buffer[128];
  // Output longer than 127 characters is cut off by the fixed buffer.
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

int Byte(const UnitImage& image, int address) { return image.At(address); }

// Models whose output lamps cover all sixteen outputs.
bool AllSixteenOutputs(int model) { return ModelIn(model, {34, 48, 52, 63, 69, 70, 72}); }

std::string ProgramList(const std::vector<int>& numbers) {
  std::string text;
  // Each number becomes "[n] " with a trailing space; an empty list gives an empty string.
  for (int n : numbers) text += "[" + std::to_string(n) + "] ";
  return text;
}

// Bits set in the bytes first..first+count-1 (bit j of byte i = item 8i+j+1).
std::vector<int> BitList(const UnitImage& image, std::initializer_list<int> addresses) {
  std::vector<int> list;
  int base = 0;
  // Each address gives items 8 at a time. base advances even for an unknown byte, so numbering
  // stays aligned. Example {1515, 1514}: 1515 = 0x05 gives items 1 and 3, and 1514 = 0x01 gives
  // item 9.
  for (int a : addresses) {
    const int b = Byte(image, a);
    for (int j = 0; j < 8; ++j)
      if (b > 0 && (b >> j) & 1) list.push_back(base + j + 1);
    base += 8;
  }
  return list;
}

}  // namespace

AnalogScale ScaleForCode(int k) {
  static constexpr int kHigh[8] = {20, 10, 5, 2500, 10, 5, 2500, 1250};
  static constexpr int kLow[8] = {4, 2, 1, 500, 2, 1, 500, 250};
  static constexpr const char* kUnit[8] = {"mA", "mA", "mA", "uA", "V", "V", "mV", "mV"};
  AnalogScale s;
  // Bits 0..1 pick the range, bit 2 voltage and bit 3 live zero. Example k = 13 (8+4+1): index 5
  // gives 1..5 V with divider 2. k = 8 gives 4..20 mA.
  const int i = k & 7;
  s.High = kHigh[i];
  // Without live zero the range starts at 0.
  s.Low = (k & 8) ? kLow[i] : 0;
  s.Unit = kUnit[i];
  s.Divider = 1 << (k & 3);
  s.Voltage = (k >> 2) & 1;
  s.LiveZero = (k >> 3) & 1;
  return s;
}

void BuildAnalogTable(const UnitImage& image, int model, TAIn& table) {
  std::array<int, 4> codes{};
  std::array<int, 4> voltageBytes{-1, -1, -1, -1};
  // Classic models take the voltage flag from a separate byte. Models 53..62 fall to the last
  // branch and leave the table unchanged.
  if (model < 34) {
    codes = {604, 607, 610, 613};
  } else if (ModelIn(model, {34, 48, 52, 58})) {
    codes = {604, 607, 610, 613};
    voltageBytes = {537, 539, 541, 543};
  } else if (model > 62) {
    codes = {608, 612, 616, 620};
  } else {
    return;
  }
  for (std::size_t i = 0; i < 4; ++i) {
    const int b = Byte(image, codes[i]);
    // An unknown code byte keeps that input's previous scale.
    if (b < 0) continue;
    int voltage = (b >> 5) & 1;
    if (voltageBytes[i] >= 0) {
      const int v = Byte(image, voltageBytes[i]);
      if (v < 0) continue;
      voltage = (v >> 4) & 1;
    }
    const int liveZero = (b >> 4) & 1;
    // The code byte's live-zero bit (4), the voltage bit (5 or the separate byte's bit 4) and its
    // range bits (0..1) are repacked into the layout ScaleForCode expects.
    table[i] = ScaleForCode(liveZero * 8 + voltage * 4 + (b & 3));
  }
}

int WordAt(const UnitImage& image, int address) {
  const int hi = Byte(image, address);
  const int lo = Byte(image, address + 1);
  if (hi < 0 || lo < 0) return -1;
  // High byte first: 0x01 at the address and 0x2C after it give 300.
  return hi * 256 + lo;
}

std::int64_t TotalizerValue(const UnitImage& image, int model, int n) {
  if (ExtendedTotalizers(model)) {
    if (n < 1 || n > 12) return -1;
    const int high = WordAt(image, 1360 + 4 * (n - 1));
    const int low = WordAt(image, 1362 + 4 * (n - 1));
    // Each half is a base-10000 digit group: high 12 and low 345 give 120345. A half above 9999
    // makes the value invalid.
    if (high < 0 || low < 0 || high > 9999 || low > 9999) return -1;
    return std::int64_t{high} * 10000 + low;
  }
  if (n < 1 || n > 16) return -1;
  const int w = WordAt(image, 1360 + 2 * (n - 1));
  return w < 0 || w > 9999 ? -1 : w;
}

std::string TotalizerText(const UnitImage& image, int model, int n) {
  if (ExtendedTotalizers(model)) {
    if (n > 12) return kNoValue;
    const int high = WordAt(image, 1360 + 4 * (n - 1));
    const int low = WordAt(image, 1362 + 4 * (n - 1));
    // Both words unknown gives an empty text; a partly unknown or out-of-range value gives
    // kNoValue instead.
    if (high == -1 && low == -1) return {};
    if (high < 0 || low < 0 || high > 9999 || low > 9999) return kNoValue;
    const std::string d = Format("%04d%04d", high, low);
    std::string text;
    for (char c : d) {
      if (!text.empty()) text += ' ';
      text += c;
    }
    return text;
  }
  const int w = WordAt(image, 1360 + 2 * (n - 1));
  if (w == -1) return {};
  if (w > 9999) return kNoValue;
  // One digit per place with spaces: 307 gives "0 3 0 7".
  return Format("%d %d %d %d", w / 1000, w / 100 % 10, w / 10 % 10, w % 10);
}

std::string FlowText(const UnitImage& image, int model, int n) {
  const bool extended = ExtendedTotalizers(model);
  if (n < 1 || n > (extended ? 12 : 16)) return {};
  // Flow meter n's pulse-weight selector sits at 621+n.
  const int selector = Byte(image, 621 + n);
  if (extended && model > 68) {
    static constexpr int kWeight[16] = {2250,  4500,   9000,  18000, 36000, 1125, 562,  281,
                                        72000, 144000, 16000, 8000,  4000,  2000, 1000, 32000};
    const int v = Byte(image, 1444 + (n - 1));
    if (v < 0 || selector < 0) return {};
    const std::string head = "N. Flow " + Format("%03d", v);
    const int d = selector >> 4;
    const double w = kWeight[selector & 0xF];
    double weight = 0;
    // The high nibble picks the divider (0 → 10, 5 → 100, 10 → 1000); any other nibble shows the
    // count without a rate. Example: selector 0x51 gives 4500/100 = 45, and v = 255 gives "N. Flow
    // 255  |  00045.0 m3/h".
    if (d == 0) {
      weight = w / 10;
    } else if (d == 5) {
      weight = w / 100;
    } else if (d == 10) {
      weight = w / 1000;
    } else {
      return head;
    }
    return head + "  |  " + Format("%07.1f", v * weight / 255) + " m3/h";
  }
  const int p = WordAt(image, (extended ? 1420 : 1408) + 2 * (n - 1));
  const int q = WordAt(image, (extended ? 1444 : 1440) + 2 * (n - 1));
  return PulseFlowText(p, q, selector, kFieldUnitFlowMin);
}

std::string PulseFlowText(int p, int q, int selector, const FlowMinTable& min) {
  if (p < 0 || q < 0 || selector < 0) return {};
  const int i = selector & 0xF;
  // The pulse weight indices 10..15 have no constants: nothing to compute.
  if (i > 9) return kNoFlow;
  static constexpr int kK[10] = {16000, 8000, 4000, 2000, 1000, 32000, 64000, 128000, 500, 250};
  const auto& kMin = min;
  // The larger of the two counts sets the rate, and a zero count reads as the top value 255.
  const int m = std::max(p, q);
  int result = 255;
  if (m != 0) {
    // K·255/31.25 is K·8.16: K 1000 and m 40 give 204. A result below the weight's minimum shows
    // 0, and any result is capped at 255.
    const double x = kK[i] * 255.0 / 31.25 / m;
    result =
        x < kMin[static_cast<std::size_t>(i)] ? 0 : std::min(255, static_cast<int>(std::lround(x)));
  }
  return std::to_string(result);
}

std::string Volt12Text(int raw) {
  if (raw < 0) return {};
  // Readings below 95 show 0.00 V; otherwise 255 is full scale at 16 V, so 191 shows "11.98 V".
  return Format("%2.2f", raw < 95 ? 0.0 : raw * 16.0 / 255) + " V";
}

std::string BatteryText(int raw) {
  if (raw < 0) return {};
  // Readings below 127 show 0.00 V; the scale is 8 V at 255, so 204 shows "6.40 V".
  return Format("%2.2f", raw < 127 ? 0.0 : raw * 8.0 / 255) + " V";
}

std::string TemperatureText(int raw) {
  if (raw < 0) return {};
  // The byte carries a 30-degree offset: 55 shows "25 ºC".
  return Format("%2d", raw - 30) + " \u00baC";
}

std::string TimeText(int hours, int minutes, int seconds) {
  if (hours < 0 || minutes < 0 || seconds < 0) return {};
  return Format("%2.2d:%2.2d:%2.2d", hours, minutes, seconds);
}

std::string DateText(int weekday, int month, int day, int year) {
  if (weekday < 0 || month < 0 || day < 0 || year < 0) return {};
  static constexpr const char* kDays[8] = {"--",       "Monday", "Tuesday",  "Wednesday",
                                           "Thursday", "Friday", "Saturday", "Sonday"};
  static constexpr const char* kMonths[13] = {
      "--",   "January", "February",  "March",   "April",    "May",     "June",
      "July", "August",  "September", "October", "November", "December"};
  // Days 11, 12 and 13 fall through to "th" because only 1/21/31, 2/22 and 3/23 are listed.
  const char* suffix = "th";
  if (day == 1 || day == 21 || day == 31) suffix = "st";
  if (day == 2 || day == 22) suffix = "nd";
  if (day == 3 || day == 23) suffix = "rd";
  // Weekday 0 or above 7 and month 0 or above 12 both show "--"; the year prints as two digits
  // after "20".
  return std::string(weekday <= 7 ? kDays[weekday] : "--") + ", " +
         (month <= 12 ? kMonths[month] : "--") + " " + std::to_string(day) + suffix + ", 20" +
         Format("%2.2d", year);
}

Colour RssiLamp(int magnitude) {
  // The magnitude is the byte without its sign: below 81 is green, 81..90 yellow, above 90 red,
  // and unknown has no colour.
  if (magnitude < 0) return kFace;
  if (magnitude < 81) return kLightGreen;
  if (magnitude <= 90) return kYellow;
  return kRed;
}

Colour MarginLamp(int margin) {
  if (margin < 0) return kFace;
  // Green for 43..89, yellow for the bands just outside it (36..42 and 90..95), red for everything
  // else.
  if (margin >= 43 && margin <= 89) return kLightGreen;
  if ((margin >= 36 && margin <= 42) || (margin >= 90 && margin <= 95)) return kYellow;
  return kRed;
}

AnalogReadout Analog(const AnalogScale& scale, int raw, int barFrameWidth) {
  AnalogReadout r;
  if (raw < 0) return r;
  r.LowText = std::to_string(scale.Low) + " " + scale.Unit;
  r.HighText = std::to_string(scale.High) + " " + scale.Unit;
  r.RawText = std::to_string(raw);
  // A raw value of 32767 is full scale: on a 4..20 mA input, 16384 shows "12.000 mA".
  const double value = scale.Low + raw / 32767.0 * (scale.High - scale.Low);
  r.ValueText = Format("%1.3f", value) + " " + scale.Unit;
  // Two pixels narrower than the filled fraction of the frame, never below 1, and capped at the
  // frame width for raw values past 32767.
  int width = static_cast<int>(std::trunc(barFrameWidth * (raw / 32767.0))) - 2;
  if (width < 2) width = 1;
  r.BarWidth = std::min(width, barFrameWidth);
  return r;
}

bool ShowsRssiTx(const UnitImage& image, int model) {
  const int version = Byte(image, 1301);
  if (model <= 71 || version < 0) return false;
  // The version byte's high nibble must exceed 1 and its low nibble 5: 0x26 shows the TX RSSI,
  // 0x25 does not.
  return (version >> 4) > 1 && (version & 0xF) > 5;
}

int OutputsDrawn(int model) { return AllSixteenOutputs(model) ? 16 : 12; }

bool SixteenOutputAlarms(int model) { return model >= 70; }

int OverpressureLampsShown(int model) {
  // Models below 34 and model 71 have no overpressure lamps; the others up to 69 have 6, and the
  // rest 16.
  if (model < 34 || model == 71) return 0;
  if (model <= 69) return 6;
  return 16;
}

namespace {
int ByCount(int count, const std::array<int, 9>& heights) {
  if (count <= 0) return heights[0];
  // One height step per pair of items: count 3 uses index 2, and counts of 15 and above use index
  // 8.
  return heights[static_cast<std::size_t>(std::min(8, (count + 1) / 2))];
}
}  // namespace

int CounterSectionHeight(int count) {
  return ByCount(count, {24, 58, 74, 92, 108, 126, 142, 158, 176});
}

int SolenoidSectionHeight(int count) {
  return ByCount(count, {49, 80, 100, 117, 137, 159, 181, 203, 225});
}

int DigitalSectionHeight(int count) {
  if (count <= 0) return 24;
  if (count <= 4) return 58;
  if (count <= 8) return 74;
  if (count <= 12) return 92;
  return 108;
}

int AnalogSectionHeight(int count) {
  if (count <= 0) return 27;
  if (count <= 2) return 87;
  if (count <= 4) return 138;
  if (count <= 6) return 179;
  return 225;
}

MonitorView ClearedView(int model) {
  MonitorView v;
  v.Model = model;
  v.DigitalLamp.fill(kFace);
  v.OutputLamp.fill(kFace);
  for (auto& l : v.Overflow) l = {kMediumGrey, false};
  for (auto& l : v.Overpressure) l = {kMediumGrey, false};
  v.OutputsDrawn = OutputsDrawn(model);
  // The short caption is padded with spaces.
  v.OverflowCaption = (model < 34 || model == 71) ? "          OverFlow control"
                                                  : "OverFlow and OverPressure control";
  return v;
}

MonitorView BuildView(const UnitImage& image, const TSlu& slu, const TAIn& analog,
                      const BarFrames& frames) {
  const int model = image.At(522);
  MonitorView v = ClearedView(model);
  const auto b = [&](int a) { return Byte(image, a); };

  for (int k = 1; k <= 16; ++k) {
    // Inputs 1..8 are the bits of byte 1307, and inputs 9..16 the bits of byte 1306.
    const int byte = b(k <= 8 ? 1307 : 1306);
    if (byte < 0) continue;
    const bool on = (byte >> ((k - 1) % 8)) & 1;
    v.DigitalText[k - 1] = on ? "ON" : "OFF";
    v.DigitalLamp[k - 1] = on ? kLightGreen : kLightGrey;
  }
  for (int n = 1; n <= 16; ++n) {
    v.Totalizer[n - 1] = TotalizerText(image, model, n);
    v.Flow[n - 1] = FlowText(image, model, n);
  }
  for (int n = 1; n <= 8; ++n)
    v.AnalogIn[n - 1] = Analog(analog[n - 1], WordAt(image, 1316 + 4 * (n - 1)), frames.Analog);

  v.Volt12 = Volt12Text(b(1311));
  v.Battery = BatteryText(b(1310));
  v.Temperature = TemperatureText(b(1309));
  v.Time = TimeText(b(1475), b(1474), b(1473));
  v.Date = DateText(b(1479), b(1477), b(1476), b(1478));
  if (b(1502) >= 0 && b(1503) >= 0 && b(1504) >= 0 && b(1505) >= 0) {
    // Four bytes, most significant first, are reinterpreted as a signed 32-bit count.
    const auto md = static_cast<std::int32_t>(
        (static_cast<std::uint32_t>(b(1502)) << 24) | (static_cast<std::uint32_t>(b(1503)) << 16) |
        (static_cast<std::uint32_t>(b(1504)) << 8) | static_cast<std::uint32_t>(b(1505)));
    v.MD = Format("%10d", md) + " Seg";
  }

  const int rssi = b(1308);
  if (rssi >= 0) {
    // The byte holds the magnitude, so it is shown and sampled as a negative dBm value.
    v.Rssi = "-" + std::to_string(rssi) + " dBm";
    v.RssiSample = -rssi;
  }
  v.RssiColour = RssiLamp(rssi);
  v.RssiTxShown = ShowsRssiTx(image, model);
  if (v.RssiTxShown && b(1304) >= 0) {
    const int tx = b(1304);
    // A reading of 64 is the limit the unit reports, shown as "-64 or better dBm".
    v.RssiTx = "-" + std::to_string(tx) + (tx == 64 ? " or better" : "") + " dBm";
    v.RssiTxColour = RssiLamp(tx);
    // Error counts above 2 are shown as 255.
    if (b(1305) >= 0) v.ErrorsTx = std::to_string(b(1305) <= 2 ? b(1305) : 255);
  }
  static constexpr const char* kSync[4] = {"No link", "Good link", "Average link", "Poor link"};
  static constexpr Colour kSyncColour[4] = {kRed, kLightGreen, kAqua, kYellow};
  const int sync = b(1354);
  // Values outside 0..3 leave the sync text and colour at their cleared defaults.
  if (sync >= 0 && sync <= 3) {
    v.SyncText = kSync[sync];
    v.SyncColour = kSyncColour[sync];
  }
  if (b(1353) >= 0) v.Margin = std::to_string(b(1353));
  v.MarginColour = MarginLamp(b(1353));
  if (b(1355) >= 0) v.NoRx = std::to_string(b(1355));
  const int timerA = WordAt(image, 1356);
  const int timerB = WordAt(image, 1358);
  const int fw = frames.RxTimer;
  // A nonzero second timer wins and is drawn blue. Only when it is exactly 0 does the first timer
  // show, in green. An unknown second timer draws no bars.
  if (timerB > 0) {
    v.RxBar1 = fw * (timerB / 256) / 64;
    v.RxBar2 = fw * (timerB % 256) / 255;
    v.RxBarColour = kSkyBlue;
  } else if (timerB == 0 && timerA >= 0) {
    v.RxBar1 = fw * (timerA / 256) / 64;
    v.RxBar2 = fw * ((timerA >> 2) % 256) / 255;
    v.RxBarColour = kLightGreen;
  }
  v.RxBar1 = std::min(v.RxBar1, fw);
  v.RxBar2 = std::min(v.RxBar2, fw);

  // Outputs.
  const int s1 = WordAt(image, 1488);
  const int s2 = WordAt(image, 1490);
  if (s1 >= 0 && s2 >= 0) {
    // On models without all sixteen outputs, a 10 pattern in the top two bits of either word greys
    // every lamp.
    const bool invalid =
        !AllSixteenOutputs(model) && ((s1 & 0xC000) == 0x8000 || (s2 & 0xC000) == 0x8000);
    for (int n = 1; n <= v.OutputsDrawn; ++n) {
      const bool a = (s1 >> (n - 1)) & 1;
      const bool c = (s2 >> (n - 1)) & 1;
      // The two words disagree → yellow; both set → green; both clear → light grey.
      Colour colour = a != c ? kYellow : (a ? kLightGreen : kLightGrey);
      if (invalid) colour = kGrey;
      v.OutputLamp[n - 1] = colour;
    }
  }
  // Alarms.
  auto lamp = [](bool set, Colour on) { return set ? Lamp{on, true} : Lamp{kMediumGrey, false}; };
  if (SixteenOutputAlarms(model)) {
    const int over = WordAt(image, 1510);
    const int press = WordAt(image, 1512);
    for (int n = 1; n <= 16; ++n) {
      if (over >= 0) v.Overflow[n - 1] = lamp((over >> (n - 1)) & 1, kRed);
      if (press >= 0) v.Overpressure[n - 1] = lamp((press >> (n - 1)) & 1, kMaroon);
    }
  } else {
    // The shared word holds overflow alarms in bits 0..9 and overpressure alarms in bits 10..15.
    const int word = WordAt(image, 1486);
    if (word >= 0) {
      for (int n = 1; n <= 10; ++n) v.Overflow[n - 1] = lamp((word >> (n - 1)) & 1, kRed);
      for (int n = 1; n <= 6; ++n) v.Overpressure[n - 1] = lamp((word >> (n + 9)) & 1, kMaroon);
    }
  }
  // An unknown byte (-1) shows as unlocked here, while OutputsSendable refuses it.
  v.ManualLock = b(1352) > 0;

  const int disabledByte = model > 69 ? b(1507) : b(1492);
  if (disabledByte >= 0) {
    // Bit 5 of the status byte set means overflow close is disabled.
    const bool disabled = (disabledByte >> 5) & 1;
    v.OverflowClose = disabled ? kGrey : kLightGreen;
    v.OverflowCloseHint = disabled ? "Disabled" : "Enabled";
  }

  // Programs.
  bool running = false;
  std::string list;
  bool known = true;
  if (model > 62) {
    // Five bytes give program items 1..40.
    list = ProgramList(BitList(image, {1496, 1497, 1498, 1499, 1500}));
    if (model > 71) {
      running = !list.empty();
      v.SolenoidsWithProgram =
          "Solenoid with program:  " + ProgramList(BitList(image, {1515, 1514}));
    } else {
      const int state = b(1344);
      known = state >= 0;
      // States 1, 3, 4 and 5 count as running.
      running = state == 1 || state == 3 || state == 4 || state == 5;
    }
  } else {
    const int options = b(601);
    const int status = b(1492);
    // Bit 2 of either the options byte or the status byte means running. The state is known if
    // either byte was read.
    known = options >= 0 || status >= 0;
    running = (options > 0 && (options & 4)) || (status > 0 && (status & 4));
  }
  // With nothing known, the program text and lamp stay as ClearedView left them.
  if (known) {
    v.Programs = running ? (model > 62 ? "Running " + list : "Running") : "Stopped";
    v.ProgramsLamp = running ? kLightGreen : kGrey;
  }
  (void)slu;
  return v;
}

}  // namespace verdalo::monitor
