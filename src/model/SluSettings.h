#pragma once
// The field unit's settings, one entry per setting of the configuration
// editor: the page it sits on, its caption as the editor shows it, the image
// bytes and bits it lives in, and how its value is shown and stored. The
// editor fills its controls and writes them back through this table; the send
// window, `verdalo profile show|diff` and `verdalo connect --config` name the
// settings of an image with it.
//
// The table depends on the unit: its model code (layout and model rules),
// firmware version and resource counts. SluSettings() builds it for one unit,
// in the order the editor writes settings back on OK.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/Session.h"
#include "model/UnitImage.h"

namespace verdalo {

// What the table is built for.
struct SettingsContext {
  int Model = -1;
  int Version = -1;  // firmware version byte (1301), -1 when unknown
  int DigitalInputs = 0;
  int Totalizers = 0;
  int Outputs = 0;
  int AnalogInputs = 0;
  int Probes = 0;            // e-Seep probes
  double ChannelStep = 0.0;  // MHz; 0 when unknown

  static SettingsContext From(const TSession& session);
};

// Model groups of the editor.
bool IsEarlyModel(int model);                   // below 34
bool IsG5ClassicModel(int model);               // 34, 48, 52, 58
bool IsExtendedLayout(int model);               // 63 and above
bool HasOverPressure(int model);                // 34, 48, 52, 53, 58, 63, 69, 70, 72
bool ShowsNewSupplies(int model, int version);  // code 72, firmware above 1.5

// Where a setting's bits live. The overflow table of classic units
// (34432..34463) has an area of its own in the image.
// A hub's settings live in the hub area.
using SettingArea = ImageArea;
struct SettingField {
  int Address = 0;
  int Mask = 0xFF;  // bits of the byte that belong to the setting
  SettingArea Area = SettingArea::Slu;
};

// The image entry of a field (-1 when unknown).
int FieldEntry(const UnitImage& image, const SettingField& field);

struct Setting {
  std::string Key;      // stable name, e.g. "tx_frequency", "divider.3"
  std::string Page;     // "Basic", "Flow Meters / Overflow Control", ...
  std::string Caption;  // as the editor shows it, e.g. "TX Frequency"
  std::vector<SettingField> Fields;
  // The selector's item lines (pop-up syntax: "|" starts a column, "$" routes
  // the pick); empty for a value field or a check box.
  std::vector<std::string> Items;
  bool CheckBox = false;  // shown as a check box: texts "Yes" and "No"
  // The text the editor shows for the image. Empty for a selector whose byte
  // matches none of its items. Not set: the editor does not load the setting
  // (it starts from the control's own text).
  std::function<std::string(const UnitImage&)> Show;
  // Writes the setting's text into the image, other bits kept. Returns false,
  // changing nothing, when the text is not a value of the setting.
  std::function<bool(const std::string&, UnitImage&)> Store;

  // "Page / Caption".
  std::string Label() const { return Page + " / " + Caption; }
  // Every field of the setting is known in the image.
  bool Known(const UnitImage& image) const;
  // Show(image), or for a setting the editor does not load, or a byte none
  // of its items matches, the raw bytes ("byte 0x0B at 621").
  std::string Text(const UnitImage& image) const;
};

std::vector<Setting> SluSettings(const SettingsContext& context);

// The setting of that key, or nullptr.
const Setting* FindSetting(const std::vector<Setting>& settings, const std::string& key);

// A span of image entries compared by ChangedSettings.
struct SettingSpan {
  SettingArea Area = SettingArea::Slu;
  int First = 0;
  int Last = 0;
};

// The configuration areas a SEND writes for a field unit: configuration,
// overflow and over-pressure tables.
std::vector<SettingSpan> SluConfigurationSpans();

struct SettingChange {
  std::string Label;  // "Page / Caption", or "Address N" for a byte no setting names
  std::string Caption;
  std::string Before;
  std::string After;
  // "Caption: before → after".
  std::string Text() const { return Caption + ": " + Before + " \u2192 " + After; }
};

// The settings whose text differs between two images of the same unit, in
// table order (those with a byte in `spans`), followed by every changed byte of `spans` (bits no
// setting covers) as "Address N" with its hexadecimal values, so that nothing that changes goes
// unseen. A setting known in neither image is skipped.
std::vector<SettingChange> ChangedSettings(const std::vector<Setting>& settings,
                                           const UnitImage& before, const UnitImage& after,
                                           const std::vector<SettingSpan>& spans);

// The frequency conversions of the "Basic" page (raw: the unit's 24-bit
// register value). Early units count 12.5 kHz channels; later ones count
// 10 MHz / 65536 steps, shown on the channel step S (MHz); with S = 0 the
// frequency is shown to the nearest 100 Hz.
std::string FrequencyText(int model, std::int64_t raw, double channelStep);
// Text ("433.1750 Mhz") back to the raw value; nothing when the text is not
// a frequency or does not fit 24 bits.
std::optional<std::int64_t> FrequencyRaw(int model, const std::string& text);
// 405.9999 <= mhz <= 406.1001: the band no unit may use.
bool InForbiddenBand(double mhz);
inline constexpr char kForbiddenBandText[] =
    "Error: Frequencies in band 406.0000 - 406.1000 are not allowed due to international "
    "treaties.";

// Four decimals, as the editor writes numbers ("433.1750").
std::string FourDecimals(double value);
// Rounding to nearest, halves to even.
std::int64_t RoundHalfEven(double value);

}  // namespace verdalo
