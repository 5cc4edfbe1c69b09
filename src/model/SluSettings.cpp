/*
 * Builds the table of field-unit configuration settings for one model and its unit counts, and
 * compares two unit images setting by setting. Each setting ties one or more bit fields of the
 * image to a Show function, which renders text, and a Store function, which parses text back into
 * the image and returns false when the text is rejected. Builder appends settings page by page,
 * and its makers wrap bit-field reads and writes; several settings then wrap or replace those
 * functions for special encodings. Frequencies are 24-bit raw values converted with
 * model-dependent factors. ChangedSettings reports changed settings first, then changed bytes in
 * the configuration spans whose differing bits no setting covers.
 */
#include "model/SluSettings.h"

#include <algorithm>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "model/Descriptors.h"
#include "transport/Text.h"

namespace verdalo {
namespace {

// ---- Texts and numbers ----------------------------------------------------

// The cleaned text of a selector item line: before "$", before "|", trimmed,
// without "&".
std::string Clean(const std::string& line) {
  // "$" is cut before "|", trimming after each cut, so "8 |" cleans to "8" and "3 wires$" to "3
  // wires"; every "&" is then removed.
  std::string t = TrimBlanks(line.substr(0, line.find('$')));
  t = TrimBlanks(t.substr(0, t.find('|')));
  t.erase(std::remove(t.begin(), t.end(), '&'), t.end());
  return t;
}

// Index of the last item whose cleaned text is `text`, -1 when none.
int IndexOf(const std::vector<std::string>& items, const std::string& text) {
  // The wanted text is cleaned too, so "50 |" and "50" match the same item. The search runs
  // backwards, so among duplicates the last wins: "Not defined" in the flow-factor list gives 13.
  const std::string wanted = Clean(text);
  for (int i = static_cast<int>(items.size()) - 1; i >= 0; --i)
    if (Clean(items[static_cast<std::size_t>(i)]) == wanted) return i;
  return -1;
}

std::string ItemText(const std::vector<std::string>& items, int index) {
  // An index outside the list gives an empty text, which Setting::Text treats as no text and
  // answers with the raw bytes.
  if (index < 0 || index >= static_cast<int>(items.size())) return {};
  return Clean(items[static_cast<std::size_t>(index)]);
}

// A decimal number at the start of the text (leading blanks allowed), read
// the same whatever the process locale says.
std::optional<double> LeadingNumber(const std::string& text) {
  std::string t = TrimBlanks(text);
  // from_chars accepts a leading "-" but not "+", so a "+" is dropped first. Trailing text is
  // ignored, so "12.5 mS" reads 12.5.
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  double v = 0;
  const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // Text with no digits, a value out of range, or "inf" and "nan" all give nullopt.
  if (ec != std::errc() || ptr == t.data() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// The text up to its first blank.
std::string FirstWord(const std::string& text) {
  const std::string t = TrimBlanks(text);
  // Only a space splits, so "433.9200 MHz" gives "433.9200".
  return t.substr(0, t.find(' '));
}

std::string Hex2(int v) {
  // Only the low byte is printed, as two uppercase digits: 10 gives "0A".
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned>(v & 0xFF));
  return buf;
}

int ShiftOf(int mask) {
  // The count of trailing zero bits: 0xF0 gives 4, 0x03 gives 0, and a zero mask gives 0 because
  // the loop never runs.
  int s = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}

// ---- Image access -----------------------------------------------------------

int Entry(const UnitImage& image, const SettingField& f) { return FieldEntry(image, f); }

void SetEntry(UnitImage& image, const SettingField& f, int value) {
  image.SetEntry(f.Area, f.Address, value);
}

// The field's value: its bits shifted down (an unknown byte reads 0).
int FieldValue(const UnitImage& image, const SettingField& f) {
  const int v = Entry(image, f);
  // Byte 0xA5 with mask 0xF0 gives 0xA0 >> 4 = 10.
  return v < 0 ? 0 : ((v & f.Mask) >> ShiftOf(f.Mask));
}

// The bit-field write: the other bits of the byte are kept.
void SetFieldValue(UnitImage& image, const SettingField& f, int value) {
  const int old = Entry(image, f);
  // An unknown byte is written as if it were 0. With old 0xA5, mask 0x0F and value 3, the kept
  // part is 0xA0 and the result is 0xA3.
  const int kept = (old < 0 ? 0 : old) & ~f.Mask & 0xFF;
  // A value too wide for the mask loses its high bits: 18 into 0x0F stores 2.
  SetEntry(image, f, kept | ((value << ShiftOf(f.Mask)) & f.Mask));
}

SettingField Byte_(int address, SettingArea area = SettingArea::Slu) {
  return {address, 0xFF, area};
}
SettingField Bits(int address, int mask) { return {address, mask, SettingArea::Slu}; }
// Item i of a nibble pair from `first`: odd items in the low nibble.
SettingField Nibble(int first, int item, SettingArea area = SettingArea::Slu) {
  // Item 1 is the low nibble of `first`, item 2 the high nibble of `first`, and item 3 the low
  // nibble of `first + 1`.
  return {first + (item - 1) / 2, (item % 2) ? 0x0F : 0xF0, area};
}

// ---- Setting makers -----------------------------------------------------------

struct Builder {
  // Settings in the order added. The page is copied into each setting by Add, so changing it
  // affects only later settings.
  std::vector<Setting> list;
  std::string page;

  Setting& Add(std::string key, std::string caption, std::vector<SettingField> fields) {
    Setting s;
    s.Key = std::move(key);
    s.Page = page;
    s.Caption = std::move(caption);
    s.Fields = std::move(fields);
    list.push_back(std::move(s));
    // The reference is valid only until the next Add, because push_back may reallocate. Callers
    // finish with it, or copy what they need, before adding again.
    return list.back();
  }

  // A selector whose item index is the field's value.
  Setting& Selector(std::string key, std::string caption, SettingField field,
                    std::vector<std::string> items) {
    Setting& s = Add(std::move(key), std::move(caption), {field});
    s.Items = std::move(items);
    // The lambdas take their own copy of the items, since the Setting they belong to moves when
    // the list grows.
    const auto its = s.Items;
    s.Show = [field, its](const UnitImage& im) { return ItemText(its, FieldValue(im, field)); };
    s.Store = [field, its](const std::string& text, UnitImage& im) {
      const int index = IndexOf(its, text);
      // The largest index is what the field can hold: 1 for a one-bit mask, 3 for two bits, 255
      // for a whole byte.
      if (index < 0 || index > (field.Mask >> ShiftOf(field.Mask))) return false;
      SetFieldValue(im, field, index);
      return true;
    };
    return s;
  }

  // A selector whose items stand for the codes listed.
  Setting& CodedSelector(std::string key, std::string caption, SettingField field,
                         std::vector<std::string> items, std::vector<int> codes) {
    Setting& s = Add(std::move(key), std::move(caption), {field});
    s.Items = std::move(items);
    const auto its = s.Items;
    s.Show = [field, its, codes](const UnitImage& im) {
      const int v = FieldValue(im, field);
      for (std::size_t i = 0; i < codes.size(); ++i)
        if (codes[i] == v) return ItemText(its, static_cast<int>(i));
      // No matching code gives an empty text, which lets wrappers such as ON Time add their own
      // fallback.
      return std::string();
    };
    s.Store = [field, its, codes](const std::string& text, UnitImage& im) {
      const int index = IndexOf(its, text);
      if (index < 0 || index >= static_cast<int>(codes.size())) return false;
      // The list position maps to a code: "150 mS" is item 5 and stores code 8.
      SetFieldValue(im, field, codes[static_cast<std::size_t>(index)]);
      return true;
    };
    return s;
  }

  // A check box: "Yes" when the bit equals `checkedBit`.
  Setting& Check(std::string key, std::string caption, SettingField field, int checkedBit = 1) {
    Setting& s = Add(std::move(key), std::move(caption), {field});
    s.CheckBox = true;
    s.Show = [field, checkedBit](const UnitImage& im) {
      // With checkedBit 0 the box reads inverted: "Yes" when the bit is clear. Only "Yes" and "No"
      // are accepted, and checkedBit must be 0 or 1.
      return FieldValue(im, field) == checkedBit ? std::string("Yes") : std::string("No");
    };
    s.Store = [field, checkedBit](const std::string& text, UnitImage& im) {
      if (text != "Yes" && text != "No") return false;
      SetFieldValue(im, field, text == "Yes" ? checkedBit : 1 - checkedBit);
      return true;
    };
    return s;
  }

  // A whole byte shown as a number (times `scale`), stored as the number
  // divided by `scale`, fraction dropped.
  Setting& Number(std::string key, std::string caption, SettingField field, int scale = 1) {
    Setting& s = Add(std::move(key), std::move(caption), {field});
    s.Show = [field, scale](const UnitImage& im) {
      return std::to_string(FieldValue(im, field) * scale);
    };
    s.Store = [field, scale](const std::string& text, UnitImage& im) {
      const auto v = LeadingNumber(text);
      if (!v || *v < 0) return false;
      // With scale 10 a byte of 7 shows "70". Storing "75" keeps trunc(7.5) = 7, and "2560" gives
      // 256, which a byte cannot hold, so it is rejected.
      const auto stored = static_cast<long long>(std::trunc(*v / scale));
      if (stored > (field.Mask >> ShiftOf(field.Mask))) return false;
      SetFieldValue(im, field, static_cast<int>(stored));
      return true;
    };
    return s;
  }
};

std::vector<std::string> NumberItems(int first, int last, int column = 0) {
  std::vector<std::string> items;
  for (int i = first; i <= last; ++i) {
    std::string t = std::to_string(i);
    // With column 8 from 0, items "8", "16" and "24" get "|", which Clean strips before matching.
    if (column > 0 && i > first && (i - first) % column == 0) t += "|";
    items.push_back(t);
  }
  return items;
}

// "x", "1|", "2", "3", "4", "5|", ... up to n (the overflow flow meters).
std::vector<std::string> FlowMeterItems(int n) {
  std::vector<std::string> items;
  // With no digital inputs the list is empty, so Show gives no text and every Store fails.
  // Otherwise it holds at most 12 numbers after "x".
  if (n <= 0) return items;
  items.push_back("x");
  for (int i = 1; i <= std::min(n, 12); ++i)
    items.push_back(std::to_string(i) + ((i - 1) % 4 == 0 ? "|" : ""));
  return items;
}

std::vector<std::string> PlainList(int n) {
  // Item 0 is "x", stored as 0. Unlike FlowMeterItems, n is not capped.
  std::vector<std::string> items{"x"};
  for (int i = 1; i <= n; ++i) items.push_back(std::to_string(i));
  return items;
}

// ---- Frequencies --------------------------------------------------------------

std::int64_t Raw24(const UnitImage& im, int first) {
  std::int64_t v = 0;
  // Big-endian, with unknown bytes read as 0: bytes 0x0A, 0x00, 0x01 give 655361.
  for (int i = 0; i < 3; ++i) v = v * 256 + std::max(0, im.At(first + i)) % 256;
  return v;
}

}  // namespace

// ---- Public helpers -------------------------------------------------------

std::int64_t RoundHalfEven(double value) {
  // The rounding mode is set to nearest for this call only and then restored. nearbyint sends ties
  // to even, so 2.5 gives 2 and 3.5 gives 4.
  const int mode = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double r = std::nearbyint(value);
  std::fesetround(mode);
  return static_cast<std::int64_t>(r);
}

std::string FourDecimals(double value) {
  char buf[64];
  // Fixed notation with four decimals: 1.5 gives "1.5000".
  const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 4);
  return ec == std::errc() ? std::string(buf, ptr) : std::string("0.0000");
}

bool IsEarlyModel(int model) { return model < 34; }
bool IsG5ClassicModel(int model) { return IsG5(model); }
bool IsExtendedLayout(int model) { return model >= 63; }
bool HasOverPressure(int model) {
  const SluModel* m = FindSluModel(model);
  return m != nullptr && m->OverPressure;
}
bool ShowsNewSupplies(int model, int version) { return model == 72 && version > 0x15; }

// Version comes from image address 1301 and reads -1 like any unknown byte; the counts come from
// the session's descriptor.
SettingsContext SettingsContext::From(const TSession& session) {
  SettingsContext c;
  c.Model = session.ModelCode();
  c.Version = session.Image.At(1301);
  c.DigitalInputs = session.Slu.DigitalInputs;
  c.Totalizers = session.Slu.Totalizers;
  c.Outputs = session.Slu.Outputs;
  c.AnalogInputs = session.Slu.AnalogInputs;
  c.Probes = session.Slu.ProbeBoards;
  c.ChannelStep = session.Slu.ChannelStep;
  return c;
}

int FieldEntry(const UnitImage& image, const SettingField& field) {
  return image.Entry(field.Area, field.Address);
}

bool Setting::Known(const UnitImage& image) const {
  // Known only when every field's byte is present; a setting with no fields is always known.
  for (const SettingField& f : Fields)
    if (FieldEntry(image, f) < 0) return false;
  return true;
}

std::string Setting::Text(const UnitImage& image) const {
  std::string t = Show ? Show(image) : std::string();
  if (!t.empty()) return t;
  std::string raw;
  for (const SettingField& f : Fields) {
    if (!raw.empty()) raw += ", ";
    const int v = FieldEntry(image, f);
    raw +=
        "byte " + (v < 0 ? std::string("??") : "0x" + Hex2(v)) + " at " + std::to_string(f.Address);
  }
  return "(" + raw + ")";
}

std::string FrequencyText(int model, std::int64_t raw, double step) {
  if (IsEarlyModel(model)) {
    // Raw 34720 gives n = 4340000, printed "434.0000 MHz".
    const std::int64_t n = raw * 125;  // units of 100 Hz
    char buf[48];
    std::snprintf(buf, sizeof buf, "%lld.%04lld MHz", static_cast<long long>(n / 10000),
                  static_cast<long long>(n % 10000));
    return buf;
  }
  // Raw steps of 10 MHz / 65536. Raw 2842624 (43.375 × 65536) gives 433,750,000 Hz.
  const double hz = static_cast<double>(raw) * 152.587890625;
  double shown = 0;
  // The step is in MHz and the value is rounded to a multiple of it: with step 0.0125, 433,750,000
  // / 12500 = 34700 exactly. Without a step it rounds to 100 Hz. This branch ends in "Mhz".
  if (step > 0) {
    shown = static_cast<double>(RoundHalfEven(hz / (step * 1e6))) * step * 1e6;
  } else {
    shown = static_cast<double>(RoundHalfEven(hz / 100.0)) * 100.0;
  }
  return FourDecimals(shown / 1e6) + " Mhz";
}

std::optional<std::int64_t> FrequencyRaw(int model, const std::string& text) {
  const std::string word = FirstWord(text);
  const auto dot = word.find('.');
  std::string whole = word.substr(0, dot);
  // The fraction is cut to four digits and padded with zeros: "433.92" gives whole "433" and
  // fraction "9200". "433" and "433." both give "0000".
  std::string frac = dot == std::string::npos ? std::string() : word.substr(dot + 1, 4);
  while (frac.size() < 4) frac += '0';
  if (whole.empty() || whole.size() > 6) return std::nullopt;
  for (char c : whole + frac)
    if (c < '0' || c > '9') return std::nullopt;
  const std::int64_t n = std::stoll(whole) * 10000 + std::stoll(frac);
  std::int64_t raw = 0;
  if (IsEarlyModel(model)) {
    // Truncates: n = 4339200 gives 34713.
    raw = n / 125;
  } else {
    // n × 100 × 0.0065536 = n × 65536 / 100000, rounded halves to even.
    const std::int64_t num = n * 65536;
    // n = 4339200 gives num 284,373,811,200, raw 2,843,738 and rest 11,200, so nothing is added.
    raw = num / 100000;
    const std::int64_t rest = num % 100000;
    if (rest > 50000 || (rest == 50000 && (raw % 2) == 1)) ++raw;
  }
  // Only 24-bit values fit the three frequency bytes. Six whole digits keep n × 65536 well inside
  // int64.
  if (raw < 0 || raw > 0xFFFFFF) return std::nullopt;
  return raw;
}

// Both bounds are inclusive.
bool InForbiddenBand(double mhz) { return mhz >= 405.9999 && mhz <= 406.1001; }

// ---- The table --------------------------------------------------------------

std::vector<Setting> SluSettings(const SettingsContext& c) {
  const int m = c.Model;
  // ext and g5 choose between the two address layouts used below.
  const bool ext = IsExtendedLayout(m);
  const bool g5 = IsG5ClassicModel(m);
  Builder b;

  // ---- Basic ----
  b.page = "Basic";
  b.Number("address", "Address", Byte_(592));
  b.Number("extended_address", "Extended Address", Byte_(593));
  b.Selector("network_code", "Network Code", Byte_(ext ? 595 : 594), NumberItems(0, 31, 8));
  // tx runs from 1 down to 0, so TX is listed before RX. The three bytes are 595–597 or 598–600 in
  // the classic layout, and 597–599 or 601–603 when extended.
  for (int tx = 1; tx >= 0; --tx) {
    const int first = tx ? (ext ? 597 : 595) : (ext ? 601 : 598);
    Setting& s = b.Add(tx ? "tx_frequency" : "rx_frequency", tx ? "TX Frequency" : "RX Frequency",
                       {Byte_(first), Byte_(first + 1), Byte_(first + 2)});
    const double step = c.ChannelStep;
    s.Show = [m, first, step, tx](const UnitImage& im) {
      std::string t = FrequencyText(m, Raw24(im, first), step);
      // The receive field writes "MHz" whatever the model.
      if (!tx && t.size() > 3) t.replace(t.size() - 3, 3, "MHz");
      return t;
    };
    s.Store = [m, first](const std::string& text, UnitImage& im) {
      const auto raw = FrequencyRaw(m, text);
      if (!raw) return false;
      // The bytes are written big-endian, matching Raw24.
      im.Set(first, static_cast<int>((*raw >> 16) & 0xFF));
      im.Set(first + 1, static_cast<int>((*raw >> 8) & 0xFF));
      im.Set(first + 2, static_cast<int>(*raw & 0xFF));
      return true;
    };
  }
  // The options byte, whose bits the next settings share.
  const int o = ext ? 605 : 601;
  b.Selector("solenoid_connection", "Solenoid Connection", Bits(o, 0x01), {"3 wires$", "2 wires$"});
  b.Selector("operation_mode", "Operation Mode", Bits(o, 0x04), {"Online (default)", "Offline"});
  b.Selector("inc_totalizer", "Inc. Totalizer 1 when aperture", Bits(o, 0x08), {"NO", "YES"});
  // checkedBit 0: "Yes" when bit 0x02 is clear.
  b.Check("close_solenoids_no_comm", "Close Solenoids When No Comm", Bits(o, 0x02), 0);
  if (ext) b.Check("active_programs_no_comm", "Active Programs When No Comm", Bits(o, 0x20));
  if (ModelIn(m, {34, 48, 52, 58, 63, 69, 70, 72}))
    b.Selector("type_common", "Type common", Bits(o, 0x10), {"common +", "common -"});

  // ---- Totalizers: dividers ----
  const int totals = std::min(c.Totalizers, 12);
  b.page = "Totalizers";
  const std::vector<std::string> dividers = {"1",  "2",  "4",    "5",  "8 |", "10",
                                             "20", "40", "50 |", "80", "100", "200"};
  for (int i = 1; i <= totals; ++i) {
    Setting& s = b.Selector("divider." + std::to_string(i), "Divider Factor " + std::to_string(i),
                            Bits(621 + i, 0xF0), dividers);
    const SettingField f = s.Fields[0];
    s.Show = [f, dividers](const UnitImage& im) {
      const int v = FieldValue(im, f);
      // Codes 12–15 have no item and show as "1". Store still accepts only indexes 0–11, since the
      // list has 12 items.
      return ItemText(dividers, v > 11 ? 0 : v);
    };
  }

  b.page = "Basic";
  // The byte is 637 in the classic layout and 699 when extended.
  if (g5 || ext)
    b.Selector("attached_tessapad", "N\u00BA of attached Tessapad", Byte_(ext ? 699 : 637),
               NumberItems(0, 4));

  // ---- Flow Meters / Flow Factor ----
  b.page = "Flow Meters / Flow Factor";
  std::vector<std::string> factors = NumberItems(0, 9);
  // Indexes equal codes: 0–9 are the digits, 10–13 "Not defined", then 14 and 15.
  for (int i = 0; i < 4; ++i) factors.push_back("Not defined");
  factors.push_back("14 on time count");
  factors.push_back("15 filter digital input");
  for (int i = 1; i <= totals; ++i) {
    Setting& s = b.Selector("flow_factor." + std::to_string(i), "Flow Factor " + std::to_string(i),
                            Bits(621 + i, 0x0F), factors);
    const SettingField f = s.Fields[0];
    s.Show = [f, factors](const UnitImage& im) {
      const int v = FieldValue(im, f);
      // Codes 10–13 show as "0".
      return ItemText(factors, (v >= 10 && v <= 13) ? 0 : v);
    };
    s.Store = [f, factors](const std::string& text, UnitImage& im) {
      const int index = IndexOf(factors, text);
      if (index < 0) return false;
      // A "Not defined" pick keeps the stored code.
      if (index >= 10 && index <= 13) return true;
      SetFieldValue(im, f, index);
      return true;
    };
  }

  // ---- Analog Inputs ----
  const int analogs = std::min(c.AnalogInputs, 4);
  // ON time, OFF time and setup are consecutive bytes per input: stride 3 in the classic layout, 4
  // when extended.
  static const int kClassicOn[] = {602, 605, 608, 611};
  static const int kExtOn[] = {606, 610, 614, 618};
  const std::vector<std::string> onItems = {
      "20 mS",   "40 mS",  "60 mS",  "80 mS", "100 mS", "150 mS", "200 mS", "300 mS",
      "400 mS|", "500 mS", "750 mS", "1 S",   "2 S",    "3 S",    "4 S",    "5 S"};
  // Code 51 × 19.5313 ms ≈ 996 ms, listed as "1 S".
  const std::vector<int> onCodes = {1, 2, 3, 4, 5, 8, 10, 15, 20, 25, 40, 51, 102, 154, 205, 250};
  const std::vector<std::string> offItems = {
      "On Demand", "1 m",   "2 m",  "3 m",      "4 m", "5 m",      "10 m", "15 m",    "20 m",
      "30 m|",     "45 m ", "1 h ", "1 h 30 m", "2 h", "2 h 30 m", "3 h",  "4 h 30 m"};
  const std::vector<int> offCodes = {0,  1,  2,  3,  4,   5,   9,   14, 19,
                                     28, 42, 56, 84, 112, 141, 169, 255};
  std::vector<std::string> signalItems = {"0-20 mA", "4-20 mA"};
  if (m <= 68) {
    signalItems.push_back("0-10 V|");
    signalItems.push_back("2-10 V");
  }
  for (int j = 1; j <= analogs; ++j) {
    b.page = "Analog Inputs";
    const std::string n = std::to_string(j);
    const std::string group = "Analog Input " + n + " ";
    const int on = (ext ? kExtOn : kClassicOn)[j - 1];
    const int off = on + 1, setup = on + 2;
    {
      Setting& s = b.CodedSelector("on_time." + n, group + "ON Time", Byte_(on), onItems, onCodes);
      // The list functions are copied before s.Show and s.Store are replaced, so the new lambdas
      // can call them first and fall back only on no match.
      auto listed = s.Show;
      auto pick = s.Store;
      s.Show = [listed, on](const UnitImage& im) {
        const std::string t = listed(im);
        if (!t.empty()) return t;
        // A byte of 7 with no listed code shows 7 × 19.5313 = "136.7191 mS".
        return FourDecimals(std::max(0, im.At(on)) * 19.5313) + " mS";
      };
      s.Store = [pick, on](const std::string& text, UnitImage& im) {
        if (pick(text, im)) return true;
        const auto ms = LeadingNumber(FirstWord(text));
        if (!ms) return false;
        // The shown text reads back: 136.7191 / 19.5313 gives 7. A negative number fails the range
        // check below.
        const std::int64_t v = RoundHalfEven(*ms / 19.5313);
        if (v < 0 || v > 255) return false;
        im.Set(on, static_cast<int>(v));
        return true;
      };
    }
    {
      Setting& s =
          b.CodedSelector("off_time." + n, group + "OFF Time", Byte_(off), offItems, offCodes);
      auto listed = s.Show;
      auto pick = s.Store;
      s.Show = [listed, off](const UnitImage& im) {
        const std::string t = listed(im);
        if (!t.empty()) return t;
        // Units of 64 s: a byte of 6 gives 384 s, or 6.4 minutes rounded to "6 m (384 S)".
        const int v = std::max(0, im.At(off));
        return std::to_string(RoundHalfEven(v * 64 / 60.0)) + " m (" + std::to_string(v * 64) +
               " S)";
      };
      s.Store = [pick, off](const std::string& text, UnitImage& im) {
        if (pick(text, im)) return true;
        // Only the seconds in parentheses are read back; the minutes part is ignored, so 384 gives
        // 6.
        const auto open = text.find('(');
        if (open == std::string::npos) return false;
        const auto secs = LeadingNumber(text.substr(open + 1));
        if (!secs) return false;
        const std::int64_t v = RoundHalfEven(*secs / 64);
        if (v < 0 || v > 255) return false;
        im.Set(off, static_cast<int>(v));
        return true;
      };
    }
    // Signal type: two bits of the setup byte, except on the G5 classic
    // models, which keep its second bit in 537 / 539 (inputs 1 and 2 only).
    const bool g5Split = g5 || m == 53;
    {
      std::vector<SettingField> fields;
      if (g5Split) {
        fields.push_back(Bits(setup, 0x10));
        // Inputs 3 and 4 on the split layout have only one bit, so only items 0 and 1 can be
        // stored.
        if (j <= 2) fields.push_back(Bits(j == 1 ? 537 : 539, 0x10));
      } else {
        fields.push_back(Bits(setup, 0x30));
      }
      Setting& s = b.Add("signal_type." + n, group + "Signal Type", fields);
      s.Items = signalItems;
      const auto its = signalItems;
      // Model 53 gets no Show, so its text is the raw bytes.
      if (m != 53) {
        s.Show = [fields, its](const UnitImage& im) {
          int index = FieldValue(im, fields[0]);
          // The setup byte gives the low bit and byte 537 or 539 the high bit: set bits in both
          // give 3, "2-10 V".
          if (fields.size() > 1) index |= FieldValue(im, fields[1]) << 1;
          return ItemText(its, index);
        };
      }
      s.Store = [fields, its, setup](const std::string& text, UnitImage& im) {
        const int index = IndexOf(its, text);
        if (index < 0) return false;
        if (fields[0].Mask == 0x30) {
          SetFieldValue(im, fields[0], index);
        } else {
          SetFieldValue(im, fields[0], index & 1);
          if (fields.size() > 1) SetFieldValue(im, fields[1], (index >> 1) & 1);
        }
        // Every accepted store also clears bit 0x08 of the setup byte; Gain does the same.
        SetFieldValue(im, Bits(setup, 0x08), 0);
        return true;
      };
    }
    {
      Setting& s =
          b.Selector("gain." + n, group + "Gain", Bits(setup, 0x03), {"1", "2", "4|", "8"});
      const bool loaded = m != 53 && (j <= 2 || ext);
      // Model 53, and inputs 3–4 outside the extended layout, lose Show and fall back to raw
      // bytes. Store still works.
      if (!loaded) s.Show = nullptr;
      auto plain = s.Store;
      s.Store = [plain, setup](const std::string& text, UnitImage& im) {
        if (!plain(text, im)) return false;
        SetFieldValue(im, Bits(setup, 0x08), 0);
        return true;
      };
    }
  }

  // ---- e-Seep ----
  if (c.Probes > 0) {
    b.page = "Analog Inputs / e-Seep";
    {
      Setting& s = b.Add("eseep_interval", "Time between measurements", {Byte_(603)});
      s.Show = [](const UnitImage& im) {
        return std::to_string(std::max(0, im.At(603))) + " x 64 s";
      };
      s.Store = [](const std::string& text, UnitImage& im) {
        // Fractions are truncated by the cast: "2.7" stores 2.
        const auto v = LeadingNumber(FirstWord(text));
        if (!v || *v < 0 || *v > 255) return false;
        im.Set(603, static_cast<int>(*v));
        return true;
      };
    }
    for (int k = 0; k < 2; ++k) {
      // Two 16-bit values in units of 3.90625 ms, high byte at lo + 1. Bytes 0x01 (high) and 0x00
      // give 256 × 3.90625 = 1000 ms.
      const int lo = k == 0 ? 580 : 582;
      Setting& s = b.Add(k == 0 ? "eseep_before_rs232" : "eseep_rs232_off",
                         k == 0 ? "On probe before RS232" : "On RS232 before Off",
                         {Byte_(lo + 1), Byte_(lo)});
      s.Show = [lo](const UnitImage& im) {
        const int v = std::max(0, im.At(lo + 1)) * 256 + std::max(0, im.At(lo));
        return std::to_string(RoundHalfEven(v * 3.90625)) + " ms";
      };
      s.Store = [lo](const std::string& text, UnitImage& im) {
        const auto ms = LeadingNumber(FirstWord(text));
        if (!ms || *ms < 0) return false;
        // A negative value is rejected above. 65535 is the most two bytes hold.
        const std::int64_t v = RoundHalfEven(*ms / 3.90625);
        if (v > 0xFFFF) return false;
        im.Set(lo + 1, static_cast<int>(v >> 8));
        im.Set(lo, static_cast<int>(v & 0xFF));
        return true;
      };
    }
  }

  // ---- Flow Meters / Overflow Control ----
  b.page = "Flow Meters / Overflow Control";
  // At most 16 rows when extended, 12 otherwise.
  const int overflowRows = std::min(c.Outputs, ext ? 16 : 12);
  // In the classic layout the max-flow and min-time bytes live in the Overflow area, while the
  // meter nibbles stay in the Slu area.
  const SettingArea ovArea = ext ? SettingArea::Slu : SettingArea::Overflow;
  for (int i = 1; i <= overflowRows; ++i) {
    const std::string n = std::to_string(i);
    // Two rows per byte: rows 1 and 2 share byte 638 or 614.
    b.Selector("overflow_meter." + n, "SO " + n + " FM", Nibble(ext ? 638 : 614, i),
               FlowMeterItems(c.DigitalInputs));
    b.Number("overflow_max_flow." + n, "SO " + n + " Mx N. Flow",
             Byte_(ext ? 645 + i : 34431 + i, ovArea));
    // Scale 10: a byte of 3 shows "30".
    b.Number("overflow_min_time." + n, "SO " + n + " Min Time",
             Byte_(ext ? 661 + i : 34447 + i, ovArea), 10);
  }

  // ---- Flow Meters / OverPressure Control ----
  if (HasOverPressure(m) && c.AnalogInputs >= 1) {
    b.page = "Flow Meters / OverPressure Control";
    for (int j = 1; j <= std::min(c.AnalogInputs, 4); ++j)
      b.Number("max_pressure." + std::to_string(j), "Max pressure A" + std::to_string(j),
               Byte_(ext ? 677 + j : 34799 + j));
    // Models 34–69 are capped at 6 rows; the loop also stops at 6 outside the extended layout.
    const int rows = std::min(c.Outputs, (m >= 34 && m <= 69) ? 6 : 16);
    for (int i = 1; i <= rows && (ext || i <= 6); ++i)
      b.Selector("pressure_input." + std::to_string(i),
                 "OverPressure SO" + std::to_string(i) + " Ana", Nibble(ext ? 682 : 34804, i),
                 PlainList(c.AnalogInputs));
    // Always six rows, whatever the output count.
    for (int i = 1; i <= 6; ++i)
      b.Selector("pressure_meter." + std::to_string(i),
                 "OverPressure SO" + std::to_string(i) + " FM", Nibble(ext ? 690 : 34807, i),
                 PlainList(c.DigitalInputs));
  }

  // ---- Historical ----
  if (ext && m != 71) {
    b.page = "Historical";
    b.Check("history_solenoid", "Change on solenoid state.", Bits(701, 0x01));
    b.Check("history_hourly", "Hourly totalizers.", Bits(701, 0x04));
    b.Check("history_daily", "Daily totalizer.", Bits(701, 0x10));
    b.Check("history_comm", "Comm. state change.", Bits(700, 0x02));
    b.Check("history_direct", "State Direct Mode", Bits(700, 0x01));
    // Hour h is bit h % 8 of byte 589 + h / 8: hour 10 is mask 0x04 of byte 590.
    for (int h = 0; h < 24; ++h)
      b.Check("history_hour." + std::to_string(h), "Hour " + std::to_string(h),
              Bits(589 + h / 8, 1 << (h % 8)));
    b.Selector("history_totalizers", "Totalizers with historical.", Byte_(698),
               NumberItems(0, std::max(0, c.Totalizers)));
    if (m >= 72) {
      b.Selector("analog_history_idle", "Period IF NO Solenoid Open", Bits(702, 0xF0),
                 {"Disabled (default)", "Every 1 hour", "Every 2 hours", "Every 4 hours",
                  "Every 8 hours", "Every 12 hours", "Every 24 hours"});
      b.Selector("analog_history_open", "Period When Solenoid Open", Bits(702, 0x0F),
                 {"Disabled (default)", "Every 5 Minutes", "Every 10 Minutes", "Every 15 Minutes",
                  "Every 20 Minutes", "Every 30 Minutes", "Every 1 hours", "Every 2 hours"});
    }
  }

  // ---- Code 72 and above ----
  if (m >= 72) {
    b.page = "Basic";
    std::vector<std::string> valves = {"NO"};
    for (int i = 1; i <= 16; ++i) valves.push_back(std::to_string(i));
    b.Selector("general_valve", "Solenoid General Valve", Byte_(696), valves);
    Setting& cap =
        b.Selector("capacitor_voltage", "Capacitor Charge Voltage For Solenoid Control",
                   Bits(605, 0xC0), {"9,0 V", "12,5 V", "15,5 V (default)", "18,5 V", ""});
    const SettingField f = cap.Fields[0];
    const auto its = cap.Items;
    // Any text outside items 1–3, even text matching no item, stores 0 ("9,0 V"), and this Store
    // never fails.
    cap.Store = [f, its](const std::string& text, UnitImage& im) {
      const int index = IndexOf(its, text);
      SetFieldValue(im, f, (index >= 1 && index <= 3) ? index : 0);
      return true;
    };
    b.page = "Analog Inputs";
    // Two bits per input: input 3 uses mask 0x30 of byte 695.
    for (int j = 1; j <= 4; ++j)
      b.Selector(
          "supply_voltage." + std::to_string(j),
          "Analog Input " + std::to_string(j) + " Output Voltage For Supplying Analog Sensor",
          Bits(695, 0x03 << (2 * (j - 1))), {"15,5 V (default)", "18,5 V", "12,5 V", "9,0 V"});
  }
  return b.list;
}

// First match by key, or null. The pointer stays valid only while the vector is unchanged.
const Setting* FindSetting(const std::vector<Setting>& settings, const std::string& key) {
  for (const Setting& s : settings)
    if (s.Key == key) return &s;
  return nullptr;
}

std::vector<SettingSpan> SluConfigurationSpans() {
  return {{SettingArea::Slu, UnitImage::kConfigFirst, UnitImage::kConfigLast},
          {SettingArea::Overflow, UnitImage::kOverflowFirst, UnitImage::kOverflowLast},
          {SettingArea::Slu, UnitImage::kOverPressureFirst, UnitImage::kOverPressureLast}};
}

// Two passes: settings whose text or bits differ, then bytes in the spans whose changes are not
// covered by a setting's mask.
std::vector<SettingChange> ChangedSettings(const std::vector<Setting>& settings,
                                           const UnitImage& before, const UnitImage& after,
                                           const std::vector<SettingSpan>& spans) {
  std::vector<SettingChange> changes;
  // Bits named by some setting, per (area, address).
  std::map<std::pair<int, int>, int> named;
  for (const Setting& s : settings) {
    // Masks are gathered from every setting, even those skipped below as unknown in both images.
    for (const SettingField& f : s.Fields) named[{static_cast<int>(f.Area), f.Address}] |= f.Mask;
    if (!s.Known(before) && !s.Known(after)) continue;
    const std::string a = s.Known(before) ? s.Text(before) : "(unknown)";
    const std::string z = s.Known(after) ? s.Text(after) : "(unknown)";
    bool differs = a != z;
    // Bits that change without changing the text (a value shown as another)
    // still count as a change of the setting.
    for (const SettingField& f : s.Fields)
      differs = differs || ((FieldEntry(before, f) ^ FieldEntry(after, f)) & f.Mask) != 0;
    if (differs) changes.push_back({s.Label(), s.Caption, a, z});
  }
  for (const SettingSpan& span : spans) {
    for (int a = span.First; a <= span.Last; ++a) {
      const SettingField f{a, 0xFF, span.Area};
      const int x = FieldEntry(before, f), y = FieldEntry(after, f);
      if (x == y) continue;
      const auto it = named.find({static_cast<int>(span.Area), a});
      const int mask = it == named.end() ? 0 : it->second;
      // -1 against a byte, or bits no setting covers.
      if (x >= 0 && y >= 0 && ((x ^ y) & ~mask & 0xFF) == 0) continue;
      const std::string label = "Address " + std::to_string(a);
      changes.push_back({label, label, x < 0 ? "??" : Hex2(x), y < 0 ? "??" : Hex2(y)});
    }
  }
  return changes;
}

}  // namespace verdalo
