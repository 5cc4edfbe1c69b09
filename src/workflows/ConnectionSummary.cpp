#include "workflows/ConnectionSummary.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace verdalo::workflows {
namespace {

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...) {
  char buf[128];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  return buf;
}

// A memory entry as a byte; an entry not read (-1) shows as FF, as it would
// have gone out to the unit.
int ByteOf(int entry) { return entry & 0xFF; }

std::string Hex2(int entry) { return Format("%02X", ByteOf(entry)); }

// "1.7   (12 0A)": version byte as two hexadecimal digits with "." between
// them, then the two code bytes.
std::string VersionText(int version, int codeHigh, int codeLow) {
  const int v = ByteOf(version);
  return Format("%X.%X   (", v >> 4, v & 0x0F) + Hex2(codeHigh) + " " + Hex2(codeLow) + ")";
}

std::string NibbleVersion(int entry) {
  const int v = ByteOf(entry);
  return std::to_string(v >> 4) + "." + std::to_string(v & 0x0F);
}

std::string RangeText(std::int64_t low, std::int64_t high, FieldLayout layout) {
  const double lo = static_cast<double>(low) / 10000.0;
  const double hi = static_cast<double>(high) / 10000.0;
  return layout == FieldLayout::G5 ? Format("from %.4f to %.4f MHz", lo, hi)
                                   : Format("from %.0f to %.0f MHz", lo, hi);
}

std::string SerialFrom(std::vector<int> bytes) { return TrimmedText(bytes); }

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
  auto blank = [](int v) { return ByteOf(v) <= 0x20 || v < 0; };
  while (b < e && blank(bytes[b])) ++b;
  while (e > b && blank(bytes[e - 1])) --e;
  std::string out;
  for (size_t i = b; i < e; ++i) {
    const int c = ByteOf(bytes[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::string HardwareSuffix(int versionByte, int model, FieldLayout layout) {
  if (layout == FieldLayout::Classic) {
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
  if (versionByte == 0) return model < 69 ? " (G5)" : " (G6)";
  if (versionByte == 16) return " (G5)";
  return "";
}

std::string BoardName(int boardCode) {
  if (boardCode < 0) return "------";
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
  if (code >= 0 && code <= 6) return "Verdalo " + std::to_string(code);
  if (code == 7) return "ZephReg";
  return "Unknown";
}

std::string HubInstallerName(int code) {
  if (code >= 0 && code <= 6) return "Verdalo " + std::to_string(code);
  return "Unknown";
}

std::string HubTypeName(int code) {
  switch (code) {
    case 0:
      return "N-COM 400/RSC";
    case 1:
    case 2:
      return "N-COM 400";
    case 3:
      return "N-COM C-48";
    case 4:
      return "N-COM RSC";
    case 5:
      return "KTR - 100";
    case 6:
      return "Verdalo SLU";
    case 10:
      return "Verdalo HCU";
    case 44:
      return "HCU C48";
    case 73:
      return "HCU C48 STD";
    case -1:
      return "ERROR -1";
    default:
      return "Unknown (" + std::to_string(code) + ")";
  }
}

ConnectionSummary FieldUnitSummary(const TSession& session, FieldLayout layout) {
  const UnitImage& img = session.Image;
  const TSlu& slu = session.Slu;
  const int model = session.ModelCode();
  const bool g5 = layout == FieldLayout::G5;

  ConnectionSummary s;
  s.typeName = ModelName(model);
  s.address = std::to_string(img.At(592)) + "-" + std::to_string(img.At(593));
  std::vector<int> serial;
  for (int a = 512; a <= 519; ++a) serial.push_back(img.At(a));
  s.serialNumber = SerialFrom(serial);

  const int temperature = ByteOf(img.At(1309)) - 30;
  const int battery = ByteOf(img.At(1310));
  const int supply12 = ByteOf(img.At(1311));
  const double batteryVolts = battery >= 127 ? battery * 8.0 / 255.0 : 0.0;
  const double supplyVolts = supply12 > 94 ? supply12 * 16.0 / 255.0 : 0.0;
  const int version = ByteOf(img.At(520));

  auto add = [&s](const char* object, const char* caption, std::string value, bool visible = true) {
    s.fields.push_back({object, caption, std::move(value), visible});
  };
  add("StaticText14", "Address :", s.address);
  add("StaticText16", "Type :", s.typeName);
  add("StaticText17", "Serial Number :", s.serialNumber);
  add("StaticText24", "Firmware :", VersionText(img.At(1301), img.At(1298), img.At(1299)));
  add("StaticText25", "Loader :", VersionText(img.At(1300), img.At(1296), img.At(1297)));
  add("StaticText6", "Hardware :", NibbleVersion(version) + HardwareSuffix(version, model, layout));
  add("StaticText1", "Installer :", InstallerName(img.At(527)));
  add("StaticText2", "Temperature :", Format("%2d", temperature) + " ºC");
  add("StaticText3", "Voltage battery:", Format("%2.2f", batteryVolts) + " V");
  add("StVoltage12V", "Voltage 12V:", Format("%2.2f", supplyVolts) + " V");
  add("Sttiporadio", "Tipo Radio:", std::to_string(slu.RadioBand), g5);
  add("Stcodigobanda", "Código Banda:", std::to_string(slu.SpacingCode), g5);
  add("StaticText11", "Model :", slu.ProductName);
  add("StaticText4", "Solenoid Outputs", std::to_string(slu.Outputs));
  add("StaticText5", "Flow Meters", std::to_string(slu.FlowMeters));
  add("StaticText7", "Digital Inputs", std::to_string(slu.DigitalInputs));
  add("StaticText8", "Analog Inputs", std::to_string(slu.AnalogInputs));
  add("StaticText9", "Totalizers", std::to_string(slu.Totalizers));
  add("StaticText10", "bits Resolution", std::to_string(slu.AnalogResolution));
  add("StaticText12", "Tx Frequency Range :", RangeText(slu.TxLow, slu.TxHigh, layout));
  add("StaticText13", "Rx Frequency Range :", RangeText(slu.RxLow, slu.RxHigh, layout));
  add("ChkPuerto", "COM Port available", "Yes", slu.ComPortAvailable == 1);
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
  s.typeName = HubTypeName(detectedModel);
  s.address = std::to_string(img.Hub(80)) + "-" + std::to_string(img.Hub(81));
  std::vector<int> serial;
  for (int a = 0; a <= 7; ++a) serial.push_back(img.Hub(a));
  s.serialNumber = SerialFrom(serial);

  const double volts = ByteOf(img.Hub(1362)) * 12.0 / 166.43;
  // (byte + 256) × 0.83 − 271.3, in hundredths so that halves round the same
  // way on every machine.
  const long hundredths = (ByteOf(img.Hub(1360)) + 256L) * 83L - 27130L;
  const long temperature = hundredths >= 0 ? (hundredths + 50) / 100 : -((-hundredths + 50) / 100);

  auto add = [&s](const char* object, const char* caption, std::string value) {
    s.fields.push_back({object, caption, std::move(value), true});
  };
  add("StaticText14", "Address :", s.address);
  add("StaticText16", "Type :", s.typeName);
  add("StaticText17", "Serial Number :", s.serialNumber);
  add("StaticText24", "Firmware :", VersionText(img.Hub(1301), img.Hub(1298), img.Hub(1299)));
  add("StaticText25", "Loader :", VersionText(img.Hub(1300), img.Hub(1296), img.Hub(1297)));
  add("StaticText6", "Hardware :", NibbleVersion(img.Hub(8)));
  add("StaticText1", "Installer :", HubInstallerName(img.Hub(75)));
  add("StaticText2", "Temperature :", Format("%2ld", temperature) + " ºC");
  add("StaticText3", "Voltage :", Format("%2.2f", volts) + " V");
  add("StaticText11", "Model :", hcu.ModelName);
  add("StaticText4",
      "Tx Frequency Range :", RangeText(hcu.TxLow, hcu.TxHigh, FieldLayout::Classic));
  add("StaticText5",
      "Rx Frequency Range :", RangeText(hcu.RxLow, hcu.RxHigh, FieldLayout::Classic));
  return s;
}

}  // namespace verdalo::workflows
