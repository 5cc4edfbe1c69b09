/*
 * Builds the summary a connection window shows once a unit has been read, as an ordered list of
 * fields, each with a control name, a caption, a text and a visibility flag. FieldUnitSummary and
 * HubSummary read raw entries from the session's image, scale and format them, and push one field
 * per panel row through Add. AddIdentity fills the rows both summaries share, taking a lambda that
 * reads either the field-unit area or the hub area. Lines and Find then read that list back for
 * display or lookup, in the order the fields were added.
 */
#include "workflows/ConnectionSummary.h"

#include <locale.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "workflows/SendCore.h"

namespace verdalo::workflows {
namespace {

// Numbers show with "." as decimal separator whatever the user's locale: a
// Qt program takes LC_NUMERIC from the environment, and printf follows it.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Output is cut at 127 characters, since vsnprintf writes at most sizeof buf bytes including the
// terminator.
std::string Format(const char* fmt, ...) {
  // Built once and shared by every call; uselocale changes only the calling thread's locale, and
  // the previous one is put back before returning.
  static const locale_t kC = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  const locale_t previous = uselocale(kC);
  char buf[128];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  uselocale(previous);
  return buf;
}

// A memory entry as a byte; an entry not read (-1) shows as FF, as it would
// have gone out to the unit.
int ByteOf(int entry) { return entry & 0xFF; }

// Always two upper-case digits: entry 10 gives "0A", entry -1 gives "FF".
std::string Hex2(int entry) { return Format("%02X", ByteOf(entry)); }

// "1.7   (12 0A)": version byte as two hexadecimal digits with "." between
// them, then the two code bytes.
std::string VersionText(int version, int codeHigh, int codeLow) {
  // Each nibble is printed in hexadecimal, so version byte 0x2A gives "2.A"; NibbleVersion prints
  // the same byte as "2.10".
  const int v = ByteOf(version);
  return Format("%X.%X   (", v >> 4, v & 0x0F) + Hex2(codeHigh) + " " + Hex2(codeLow) + ")";
}

std::string NibbleVersion(int entry) {
  const int v = ByteOf(entry);
  // Decimal nibbles: byte 0x1B gives "1.11".
  return std::to_string(v >> 4) + "." + std::to_string(v & 0x0F);
}

// Limits are in ten-thousandths of a MHz: 4500000 shows as "450.0000" in the G5 layout and "450"
// in the classic one, where %.0f rounds rather than truncates.
std::string RangeText(std::int64_t low, std::int64_t high, FieldLayout layout) {
  const double lo = static_cast<double>(low) / 10000.0;
  const double hi = static_cast<double>(high) / 10000.0;
  return layout == FieldLayout::G5 ? Format("from %.4f to %.4f MHz", lo, hi)
                                   : Format("from %.0f to %.0f MHz", lo, hi);
}

void Add(ConnectionSummary& s, const char* object, const char* caption, std::string value,
         bool visible = true) {
  // The field's position in the vector is its row in the panel and its place in Lines().
  s.fields.push_back({object, caption, std::move(value), visible});
}

// The rows both summaries open with: address, type, serial number, and the
// firmware and loader versions of the status bytes 1296..1301 (`status`
// reads them from the unit's own area).
template <class StatusByte>
void AddIdentity(ConnectionSummary& s, StatusByte status) {
  Add(s, "StaticText14", "Address :", s.address);
  Add(s, "StaticText16", "Type :", s.typeName);
  Add(s, "StaticText17", "Serial Number :", s.serialNumber);
  Add(s, "StaticText24", "Firmware :", VersionText(status(1301), status(1298), status(1299)));
  Add(s, "StaticText25", "Loader :", VersionText(status(1300), status(1296), status(1297)));
}

// The " :" case is tried first so "Address :" becomes "Address" with no trailing space; "Voltage
// 12V:" loses only the colon, and "Flow Meters" is returned unchanged.
std::string CaptionKey(const std::string& caption) {
  std::string c = caption;
  if (c.size() >= 2 && c.compare(c.size() - 2, 2, " :") == 0)
    c.resize(c.size() - 2);
  else if (!c.empty() && c.back() == ':')
    c.pop_back();
  return c;
}

}  // namespace

const SummaryField* ConnectionSummary::Find(const std::string& objectName) const {
  // Linear search; with duplicate object names the first field added wins.
  for (const auto& f : fields)
    if (f.objectName == objectName) return &f;
  return nullptr;
}

std::vector<std::string> ConnectionSummary::Lines() const {
  std::vector<std::string> lines;
  for (const auto& f : fields)
    if (f.visible) lines.push_back(CaptionKey(f.caption) + ": " + f.value);
  return lines;
}

std::string TrimmedText(const std::vector<int>& bytes) {
  size_t b = 0, e = bytes.size();
  // An entry not read (-1) would map to 0xFF under ByteOf, so v < 0 is tested separately to treat
  // it as blank.
  auto blank = [](int v) { return ByteOf(v) <= 0x20 || v < 0; };
  while (b < e && blank(bytes[b])) ++b;
  while (e > b && blank(bytes[e - 1])) --e;
  std::string out;
  for (size_t i = b; i < e; ++i) {
    const int c = ByteOf(bytes[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      // Latin-1 to UTF-8 in two bytes: 0xE9 becomes C3 A9.
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::string HardwareSuffix(int versionByte, int model, FieldLayout layout) {
  if (layout == FieldLayout::Classic) {
    // The caller passes the byte already masked, so only the listed values give a suffix; any
    // other byte gives none.
    switch (versionByte) {
      case 0:
        return " (G3)";
      case 16:
        return " (G4)";
      case 17:
        return " (G4-cmp)";
      case 18:
        return " (G4-LP2)";
      case 19:
        return " (G4-cmp-LP2)";
      default:
        return "";
    }
  }
  // In the G5 layout byte 0 splits by model code: 68 gives " (G5)", 69 gives " (G6)".
  if (versionByte == 0) return model < 69 ? " (G5)" : " (G6)";
  if (versionByte == 16) return " (G5)";
  return "";
}

std::string BoardName(int boardCode) {
  // An entry not read (-1) shows dashes here rather than being decoded as 0xFF.
  if (boardCode < 0) return "------";
  // Only the high nibble selects the name: code 0x23 gives 2, so "3SO(T)".
  switch (boardCode >> 4) {
    case 1:
      return "1SOT6DI";
    case 2:
      return "3SO(T)";
    case 5:
      return "8SO(F)";
    case 6:
      return "1SOF6DI";
    case 8:
      return "1/2SO6DI(F)";
    default:
      return "------";
  }
}

std::string InstallerName(int code) {
  // Codes 0 to 6 share one name with the digit appended; 7 has its own name; anything else,
  // including -1, is "Unknown".
  if (code >= 0 && code <= 6) return "Verdalo " + std::to_string(code);
  if (code == 7) return "ZephReg";
  return "Unknown";
}

std::string HubInstallerName(int code) {
  if (code >= 0 && code <= 6) return "Verdalo " + std::to_string(code);
  return "Unknown";
}

std::string HubTypeName(int code) {
  // The hub's own codes, then the field-unit names it shares for -1 and 0..6.
  switch (code) {
    case 10:
      return "Verdalo HCU";
    case 44:
      return "HCU C48";
    case 73:
      return "HCU C48 STD";
    default:
      // Outside the three hub codes and -1..6, the raw code is shown: 99 gives "Unknown (99)".
      return code >= -1 && code <= 6 ? ModelName(code) : "Unknown (" + std::to_string(code) + ")";
  }
}

std::string ShownProductName(const TSession& session) {
  const std::string& product = session.Slu.ProductName;
  // A board combination the product table does not list leaves the product
  // unknown; the model's own name says more than "Unknown".
  if (!product.empty() && product != "Unknown") return product;
  const std::string name = ModelName(session.ModelCode());
  // rfind(x, 0) == 0 is a prefix test. When the model name is itself unknown or an error, the
  // product string is returned as it is, which may be empty or "Unknown".
  return name.rfind("Unknown", 0) == 0 || name.rfind("ERROR", 0) == 0 ? product : name;
}

ConnectionSummary FieldUnitSummary(const TSession& session, FieldLayout layout) {
  const UnitImage& img = session.Image;
  const TSlu& slu = session.Slu;
  const int model = session.ModelCode();
  const bool g5 = layout == FieldLayout::G5;

  ConnectionSummary s;
  s.typeName = ModelName(model);
  // Raw entries, not masked, so an entry not read appears as "-1".
  s.address = std::to_string(img.At(592)) + "-" + std::to_string(img.At(593));
  s.serialNumber = TrimmedText(SluSerialEntries(img));

  // Byte 55 gives 25 ºC; ByteOf keeps the range at -30..225.
  const int temperature = ByteOf(img.At(1309)) - 30;
  const int battery = ByteOf(img.At(1310));
  const int supply12 = ByteOf(img.At(1311));
  // Below 127 the battery shows 0.00 V; byte 200 gives 200 × 8 / 255 = 6.27 V.
  const double batteryVolts = battery >= 127 ? battery * 8.0 / 255.0 : 0.0;
  // A supply byte of 94 or less shows 0.00 V; byte 200 gives 12.55 V.
  const double supplyVolts = supply12 > 94 ? supply12 * 16.0 / 255.0 : 0.0;
  const int version = ByteOf(img.At(520));

  auto add = [&s](const char* object, const char* caption, std::string value, bool visible = true) {
    Add(s, object, caption, std::move(value), visible);
  };
  AddIdentity(s, [&img](int a) { return img.At(a); });
  add("StaticText6", "Hardware :", NibbleVersion(version) + HardwareSuffix(version, model, layout));
  add("StaticText1", "Installer :", InstallerName(img.At(527)));
  add("StaticText2", "Temperature :", Format("%2d", temperature) + " ºC");
  add("StaticText3", "Voltage battery:", Format("%2.2f", batteryVolts) + " V");
  add("StVoltage12V", "Voltage 12V:", Format("%2.2f", supplyVolts) + " V");
  // These two rows are kept but hidden in the classic layout.
  add("Sttiporadio", "Tipo Radio:", std::to_string(slu.RadioBand), g5);
  add("Stcodigobanda", "Código Banda:", std::to_string(slu.SpacingCode), g5);
  add("StaticText11", "Model :", ShownProductName(session));
  add("StaticText4", "Solenoid Outputs", std::to_string(slu.Outputs));
  add("StaticText5", "Flow Meters", std::to_string(slu.FlowMeters));
  add("StaticText7", "Digital Inputs", std::to_string(slu.DigitalInputs));
  add("StaticText8", "Analog Inputs", std::to_string(slu.AnalogInputs));
  add("StaticText9", "Totalizers", std::to_string(slu.Totalizers));
  add("StaticText10", "bits Resolution", std::to_string(slu.AnalogResolution));
  add("StaticText12", "Tx Frequency Range :", RangeText(slu.TxLow, slu.TxHigh, layout));
  add("StaticText13", "Rx Frequency Range :", RangeText(slu.RxLow, slu.RxHigh, layout));
  // The row is always present with "Yes"; only its visibility depends on the flag.
  add("ChkPuerto", "COM Port available", "Yes", slu.ComPortAvailable == 1);
  // Four slot rows are always added, hidden for model codes 63 and up, so the field count does not
  // change with the model.
  const bool boards = model < 63;
  const char* boardLabels[] = {"lblSol1", "lblSol2", "lblSol3", "lblSol4"};
  for (int i = 0; i < 4; ++i)
    add(boardLabels[i],
        "Type of solenoid I/O :", std::to_string(i + 1) + ": " + BoardName(img.At(532 + i)),
        boards);
  return s;
}

ConnectionSummary HubSummary(const TSession& session, int detectedModel) {
  const UnitImage& img = session.Image;
  const THcu& hcu = session.Hcu;

  ConnectionSummary s;
  // The type comes from the model the window detected, not from the session.
  s.typeName = HubTypeName(detectedModel);
  s.address = std::to_string(img.Hub(80)) + "-" + std::to_string(img.Hub(81));
  s.serialNumber = TrimmedText(HubSerialEntries(img));

  // Byte 166 gives 166 × 12 / 166.43 = 11.97 V.
  const double volts = ByteOf(img.Hub(1362)) * 12.0 / 166.43;
  // (byte + 256) × 0.83 − 271.3, in hundredths so that halves round the same
  // way on every machine.
  const long hundredths = (ByteOf(img.Hub(1360)) + 256L) * 83L - 27130L;
  // Halves round away from zero: byte 100 gives 2418 hundredths, so 24 ºC; byte 0 gives -5882, so
  // -59 ºC.
  const long temperature = hundredths >= 0 ? (hundredths + 50) / 100 : -((-hundredths + 50) / 100);

  auto add = [&s](const char* object, const char* caption, std::string value) {
    Add(s, object, caption, std::move(value));
  };
  AddIdentity(s, [&img](int a) { return img.Hub(a); });
  add("StaticText6", "Hardware :", NibbleVersion(img.Hub(8)));
  add("StaticText1", "Installer :", HubInstallerName(img.Hub(75)));
  add("StaticText2", "Temperature :", Format("%2ld", temperature) + " ºC");
  add("StaticText3", "Voltage :", Format("%2.2f", volts) + " V");
  add("StaticText11", "Model :", hcu.ModelName);
  // Hub ranges always use the classic whole-MHz precision.
  add("StaticText4",
      "Tx Frequency Range :", RangeText(hcu.TxLow, hcu.TxHigh, FieldLayout::Classic));
  add("StaticText5",
      "Rx Frequency Range :", RangeText(hcu.RxLow, hcu.RxHigh, FieldLayout::Classic));
  return s;
}

}  // namespace verdalo::workflows
