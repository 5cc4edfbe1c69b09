/*
 * Turns history replies into records and then into text. Day blocks become 24 hour records and
 * then CSV rows. The 8-byte areas of active records and of irrigation records become list lines,
 * detail lines and CSV text. It also sorts model codes into history kinds, builds the export file
 * name and decodes the week index dates. Values marked as unreadable in the data are held as
 * nullopt and printed as "XX", "XXXXXXXX" or "--------".
 */
#include "history/HistoryG5.h"

#include <QDate>
#include <QLocale>
#include <cmath>
#include <cstdio>

#include "workflows/SendCore.h"

namespace verdalo::history {

namespace {
std::string Pad(long long v, int width) {
  char buf[32];
  // Pads with zeros to the given width without cutting wider values: Pad(7, 4) gives "0007" and
  // Pad(12345, 4) gives "12345".
  std::snprintf(buf, sizeof buf, "%0*lld", width, v);
  return buf;
}
}  // namespace

HistoryKind HistoryKindOf(int code) {
  // Any code not listed here counts as Ring.
  switch (code) {
    case 34:
    case 48:
      return HistoryKind::Week;
    case 52:
    case 58:
      return HistoryKind::Irrigation;
    case 63:
    case 69:
    case 70:
    case 72:
      return HistoryKind::Active;
    default:
      return HistoryKind::Ring;
  }
}

std::string G5FileName(const std::vector<int>& serial, const Stamp& now) {
  char buf[48];
  // Each date and time field is zero-padded to its width, so month 5 is written as "05".
  std::snprintf(buf, sizeof buf, "_%.4d%.2d%.2d_%.2d%.2d%.2d.csv", now.year, now.month, now.day,
                now.hour, now.minute, now.second);
  return "SLU_" + SafeSerial(serial) + buf;
}

std::optional<Stamp> DecodeDateWord(int w) {
  // A zero word gives no date. A word whose fields do not form a valid date still gives a Stamp,
  // with its date fields left as constructed.
  if (w == 0) return std::nullopt;
  Stamp s;
  // Bits 9 and up are added to 2000 for the year, bits 5 to 8 give the month and bits 0 to 4 the
  // day.
  const int y = 2000 + (w >> 9), m = (w >> 5) & 0x0F, d = w & 0x1F;
  if (ValidDate(y, m, d)) {
    s.year = y;
    s.month = m;
    s.day = d;
  }
  return s;
}

std::array<std::optional<Stamp>, 7> DecodeWeekIndex(const Bytes& r) {
  std::array<std::optional<Stamp>, 7> out;
  for (int d = 0; d < 7; ++d) {
    const std::size_t i = 6 + 2 * d;
    // Day entries are two bytes each, high byte first, starting at byte 6. Byte 19 is the last one
    // used, so a 20-byte reply fills all seven days; a shorter reply leaves the later days
    // nullopt.
    if (i + 1 < r.size()) out[d] = DecodeDateWord(r[i] * 256 + r[i + 1]);
  }
  return out;
}

std::optional<long long> DecodeG5Totalizer(const std::uint8_t* t) {
  // The top bit of t[0] marks an unreadable value. For bytes {0x01, 0x02, 0x03, 0x04}, (1*256 +
  // 2)*10000 + 3*256 + 4 gives 2580772.
  if (t[0] & 0x80) return std::nullopt;
  return (static_cast<long long>(t[0] & 0x3F) * 256 + t[1]) * 10000 + (t[2] & 0x3F) * 256 + t[3];
}

std::optional<std::array<HourRecord, 24>> DecodeDayBlock(const Bytes& block) {
  if (block.size() != static_cast<std::size_t>(kG5DayBytes)) return std::nullopt;
  std::array<HourRecord, 24> out;
  for (int h = 0; h < 24; ++h) {
    // Each hour record is 42 bytes. Bytes 0 to 11 hold three totalizers, bytes 12 to 35 hold six
    // groups of four analog bytes, and bytes 36 to 41 hold three output words.
    const std::uint8_t* r = block.data() + h * 42;
    HourRecord& rec = out[h];
    for (int t = 0; t < 3; ++t) rec.totalizers[t] = DecodeG5Totalizer(r + 4 * t);
    for (int m = 0; m < 6; ++m)
      for (int a = 0; a < 4; ++a) {
        const int v = r[12 + 4 * m + a];
        // An analog byte of 1 marks a missing reading and is left nullopt.
        if (v != 1) rec.analog[m][a] = v;
      }
    for (int o = 0; o < 3; ++o) {
      const int w = r[36 + 2 * o] * 256 + r[37 + 2 * o];
      // An output word with its top bit set is left nullopt.
      if (!(w & 0x8000)) rec.outputs[o] = static_cast<std::uint16_t>(w);
    }
  }
  return out;
}

std::string Bits(unsigned value, int width) {
  std::string s;
  // Writes the most significant bit first: Bits(5, 4) gives "0101".
  for (int i = width - 1; i >= 0; --i) s.push_back((value >> i) & 1 ? '1' : '0');
  return s;
}

std::string TotalizerCell(const std::optional<long long>& v) {
  return v ? std::to_string(*v) : "XXXXXXXX";
}

std::string AnalogCell(const std::array<std::optional<int>, 4>& a) {
  std::string s;
  for (int i = 0; i < 4; ++i) {
    const std::string label = "A" + std::to_string(i + 1) + ":";
    // Cells are joined with single spaces and there is no trailing space: "A1:3 A2:XX A3:0 A4:7".
    if (a[i])
      s += label + std::to_string(*a[i]) + (i < 3 ? " " : "");
    else
      s += label + "XX" + (i < 3 ? " " : "");
  }
  return s;
}

std::string OutputCell(const std::optional<std::uint16_t>& w) {
  return w ? "O:" + Bits(*w, 16) + "b" : "--------";
}

std::string ShortDateText(const Stamp& date) {
  // Uses the current locale's short format, so the text depends on the user's locale.
  return QLocale()
      .toString(QDate(date.year, date.month, date.day), QLocale::ShortFormat)
      .toStdString();
}

std::string G5DayCsv(const std::string& dateText, const std::array<HourRecord, 24>& hours) {
  std::string out;
  for (int h = 0; h < 24; ++h) {
    const HourRecord& r = hours[h];
    // One row per hour: date; hour; three totalizers; six tags from "Ana_0min" to "Ana_50min",
    // each followed by its four values; then three tags "Out_0min", "Out_20min" and "Out_40min",
    // each followed by its output cell. Each row ends with ';' and CRLF.
    out += dateText + ";" + std::to_string(h) + ";";
    for (const auto& t : r.totalizers) out += TotalizerCell(t) + ";";
    for (int m = 0; m < 6; ++m) {
      out += "Ana_" + std::to_string(m * 10) + "min;";
      for (const auto& a : r.analog[m]) out += (a ? std::to_string(*a) : "XX") + ";";
    }
    for (int o = 0; o < 3; ++o)
      out += "Out_" + std::to_string(o * 20) + "min;" + OutputCell(r.outputs[o]) + ";";
    out += "\r\n";
  }
  return out;
}

// ---- ACTIVE -------------------------------------------------------------------

ActiveRecord DecodeActive(const std::uint8_t* b, int number) {
  ActiveRecord r;
  r.number = number;
  // The top five bits of b[0] give the type. The year uses the low 3 bits of b[0] and the high 4
  // of b[1]; the day, hour and minute are packed across b[2] and b[3]. Every reading of bytes 4 to
  // 7 is decoded for every type, and callers use the one that fits the type.
  r.type = (b[0] >> 3) & 0x1F;
  r.year = 2000 + (((b[0] & 7) << 4) | (b[1] >> 4));
  r.month = b[1] & 0x0F;
  r.day = (b[2] >> 3) & 0x1F;
  r.hour = ((b[2] & 7) << 2) | (b[3] >> 6);
  r.minute = b[3] & 0x3F;
  r.w1 = b[4] * 256 + b[5];
  r.w2 = b[6] * 256 + b[7];
  r.group = b[3] & 0x0F;
  // This equals (b4*256 + b5)*10000 + b6*256 + b7, so bytes {1, 2, 3, 4} give 2580772.
  r.value = static_cast<long long>(b[4]) * 2560000 + b[5] * 10000 + b[6] * 256 + b[7];
  r.analog = {b[4], b[5], b[6], b[7]};
  r.rssi = b[4];
  // Type 6 keeps only bit 0 of b[5]; the other types keep two bits.
  r.state = r.type == 6 ? (b[5] & 1) : (b[5] & 3);
  return r;
}

std::vector<ActiveRecord> DecodeActiveArea(const Bytes& area) {
  std::vector<ActiveRecord> out;
  // Records are numbered from 1, and leftover bytes short of 8 are dropped: a 20-byte area gives 2
  // records.
  for (std::size_t i = 0; i + 8 <= area.size(); i += 8)
    out.push_back(DecodeActive(area.data() + i, static_cast<int>(i / 8) + 1));
  return out;
}

static const char* ActiveTitle(int type) {
  switch (type) {
    case 1:
      return " - Change on solenoid state/alarm.";
    case 2:
      return " - Hourly totalizers.";
    case 3:
      return " - Daily totalizer.";
    case 4:
      return " - Hourly analog.";
    case 5:
      return " - Communication state change.";
    case 6:
      return " - Enter/Exit Direct Mode.";
    default:
      return "";
  }
}

std::string ActiveListLine(const ActiveRecord& r) {
  // A record that is not Valid gives an empty line. Otherwise, number 12 of type 2 reads "0012 -
  // Hourly totalizers.".
  return r.Valid() ? Pad(r.number, 4) + ActiveTitle(r.type) : std::string();
}

static std::string Type2Label(int t) {
  return "Totalizer " + std::to_string(t) + (t < 9 ? "    : " : t == 9 ? "     : " : "    : ");
}
static std::string Type3Label(int t) {
  return "Totalizer " + std::to_string(t) + (t < 10 ? "    : " : "   : ");
}

std::vector<std::string> ActiveDetail(const ActiveRecord& r, int modelCode) {
  const std::string n = Pad(r.number, 4), T = std::to_string(r.type);
  auto s = [](int v) { return std::to_string(v); };
  std::vector<std::string> L;
  auto head1 = [&](const char* title) {
    L = {"Registry number      : " + n,          "Type                 : " + T + title,
         "Year                 : " + s(r.year),  "Month                : " + s(r.month),
         "Day                  : " + s(r.day),   "Hour                 : " + s(r.hour),
         "Minute               : " + s(r.minute)};
  };
  switch (r.type) {
    case 1:
      head1(" - Change on solenoid state.");
      // Model codes above 69 show 16-bit fields; lower codes show 10-bit fields.
      if (modelCode > 69) {
        L.push_back("State solenoid       : " + Bits(r.w1, 16));
        L.push_back("State overflow/press alarm : " + Bits(r.w2, 16));
      } else {
        L.push_back("State solenoid       : " + Bits(r.w1, 10));
        L.push_back("State overflow alarm : " + Bits(r.w2, 10));
      }
      break;
    case 2:
    case 3:
      L = {"Registry number : " + n, "Type            : " + T + ActiveTitle(r.type),
           "Year            : " + s(r.year), "Month           : " + s(r.month),
           "Day             : " + s(r.day)};
      if (r.type == 2) {
        L.push_back("Hour            : " + s(r.hour));
        // Group g names totalizers 2g+1 and 2g+2, so group 3 shows totalizers 7 and 8.
        L.push_back(Type2Label(2 * r.group + 1) + Pad(r.w1, 4));
        L.push_back(Type2Label(2 * r.group + 2) + Pad(r.w2, 4));
      } else {
        L.push_back(Type3Label(r.group + 1) + std::to_string(r.value));
      }
      break;
    case 4:
      L = {
          "Registry number     : " + n,          "Type                : " + T + " - Hourly analog.",
          "Year                : " + s(r.year),  "Month               : " + s(r.month),
          "Day                 : " + s(r.day),   "Hour                : " + s(r.hour),
          "Minute              : " + s(r.minute)};
      for (int i = 0; i < 4; ++i)
        L.push_back("Analogic in " + s(i + 1) + " value : " + Pad(r.analog[i], 8));
      break;
    case 5:
      head1(" - Communication state change.");
      L.push_back("Communication status : " + s(r.state));
      L.push_back("RSSI                 : -" + Pad(r.rssi, 3) + " dBm");
      break;
    case 6:
      head1(" - Enter/Exit Direct Mode.");
      L.push_back("State Direct Mode    : " + s(r.state));
      break;
    default:
      // Types outside 1 to 6 give only the number and an invalid-record line.
      L = {"Registry number    : " + n, "Historical record invalid"};
  }
  return L;
}

std::string ActiveCsv(const std::vector<ActiveRecord>& records) {
  static const char* comments[6] = {"//Type record 1 - Change on solenoid state/Alarm.",
                                    "//Type records 2 - Hourly totalizers.",
                                    "//Type records 3 - Daily totalizer.",
                                    "//Type record 4 - Hourly analog.",
                                    "//Type record 5 - Communication state change.",
                                    "//Type record 6 - State Direct Mode."};
  static const char* headers[6] = {
      "Reg Number;Type;Year;Month;Day;Hour;Minute;State solenoid;State alarm overflow",
      "Reg Number;Type;Year;Month;Day;Hour;Totalizer group;Totalizer value 1;Totalizer value 2",
      "Reg Number;Type;Year;Month;Day;Totalizer number;Totalizer value",
      "Reg number;Type;Year;Month;Day;Hour;Minute;Analog 1; Analog 2;Analog 3; Analog 4",
      "Reg Number;Type;Year;Month;Day;Hour;Minute;Comm state;RSSI",
      "Reg Number;Type;Year;Month;Day;Hour;Minute;E/S MD"};
  std::string out;
  // All six sections are written, each with its comment and header, even when no record has that
  // type. Records of other types appear in none of them.
  for (int t = 1; t <= 6; ++t) {
    out += std::string(comments[t - 1]) + "\r\n" + headers[t - 1] + "\r\n";
    for (const auto& r : records) {
      if (r.type != t) continue;
      std::vector<std::string> f{std::to_string(r.number), std::to_string(r.type),
                                 std::to_string(r.year), std::to_string(r.month),
                                 std::to_string(r.day)};
      // Type 3 leaves out both hour and minute and type 2 leaves out the minute, so the fields
      // line up with the headers above.
      if (t != 3) f.push_back(std::to_string(r.hour));
      if (t != 2 && t != 3) f.push_back(std::to_string(r.minute));
      switch (t) {
        case 1:
          // In the CSV the type 1 fields are always 10 bits wide.
          f.push_back(Bits(r.w1, 10));
          f.push_back(Bits(r.w2, 10));
          break;
        case 2:
          f.push_back("Totalizer " + std::to_string(2 * r.group + 1) + "-" +
                      std::to_string(2 * r.group + 2));
          f.push_back(Pad(r.w1, 4));
          f.push_back(Pad(r.w2, 4));
          break;
        case 3:
          f.push_back(std::to_string(r.group + 1));
          f.push_back(Pad(r.value, 8));
          break;
        case 4:
          for (int a : r.analog) f.push_back(Pad(a, 5));
          break;
        case 5:
          f.push_back(std::to_string(r.state));
          f.push_back("-" + Pad(r.rssi, 3));
          break;
        case 6:
          f.push_back(std::to_string(r.state));
          break;
      }
      // Fields are joined with ';' and there is none at the end of the row. A blank line closes
      // each section.
      for (std::size_t i = 0; i < f.size(); ++i) out += (i ? ";" : "") + f[i];
      out += "\r\n";
    }
    out += "\r\n";
  }
  return out;
}

int PlannedReads(int percent, int fullReads) {
  // 25 percent of 40 reads gives 10. Any result is clamped to 1..fullReads, so 0 percent gives 1
  // and 150 percent gives 40.
  const int n = static_cast<int>(std::lround(percent / 100.0 * fullReads));
  return std::max(1, std::min(n, fullReads));
}

// ---- Irrigation ---------------------------------------------------------------

IrrigationRecord DecodeIrrigation(const std::uint8_t* b, int number) {
  IrrigationRecord r;
  r.number = number;
  // Year 6 bits, month 4, day 5, hour 5, minute 6, sector 4, pressure 7, duration 11, volume 16.
  // Duration example: b[4]&7 = 1 and b[5] = 44 give 300.
  const int year = 2000 + (b[0] >> 2);
  const int month = ((b[0] & 3) << 2) | (b[1] >> 6);
  const int day = (b[1] >> 1) & 0x1F;
  const int hour = ((b[1] & 1) << 4) | (b[2] >> 4);
  const int minute = ((b[2] & 0x0F) << 2) | (b[3] >> 6);
  r.sector = (b[3] >> 2) & 0x0F;
  r.pressure = ((b[3] & 3) << 5) | (b[4] >> 3);
  r.duration = ((b[4] & 7) << 8) | b[5];
  r.volume = b[6] * 256 + b[7];
  if (ValidDate(year, month, day) && hour < 24 && minute < 60) {
    r.when = Stamp{year, month, day, hour, minute, 0};
  } else {
    // A date or time out of range is replaced by the fixed 1899 stamp.
    r.when = Stamp{1899, 1, 1, 0, 0, 0};
  }
  // Any year not above 2000 makes the record invalid: the 1899 stamp, and also a year field of 0.
  r.valid = r.when.year > 2000;
  return r;
}

std::vector<IrrigationRecord> DecodeIrrigationArea(const Bytes& area) {
  std::vector<IrrigationRecord> out;
  for (std::size_t i = 0; i + 8 <= area.size(); i += 8)
    out.push_back(DecodeIrrigation(area.data() + i, static_cast<int>(i / 8) + 1));
  return out;
}

std::string DefaultDateTimeText(const Stamp& s) { return s.DateText() + " " + s.TimeText(); }

std::vector<std::string> IrrigationMemo(const IrrigationRecord& r, const std::string& dt) {
  // An invalid record gives only its number and one line saying it is invalid.
  if (!r.valid)
    return {"Irrigation    : " + std::to_string(r.number), "Register of irrigation invalid"};
  return {
      "Irrigation : " + std::to_string(r.number),   "Date       : " + dt,
      "Sector     : " + std::to_string(r.sector),   "Pressure   : " + std::to_string(r.pressure),
      "Duration   : " + std::to_string(r.duration), "Volume     : " + std::to_string(r.volume)};
}

std::string IrrigationCsv(const std::vector<IrrigationRecord>& records) {
  std::string out = "Number of irrigation;Date;Sector;Pressure;Duration;Volume\r\n";
  // Only valid records are written, numbered again from 1, so these numbers can differ from
  // r.number.
  int n = 0;
  for (const auto& r : records) {
    if (!r.valid) continue;
    out += std::to_string(++n) + ";" + DefaultDateTimeText(r.when) + ";" +
           std::to_string(r.sector) + ";" + std::to_string(r.pressure) + ";" +
           std::to_string(r.duration) + ";" + std::to_string(r.volume) + ";\r\n";
  }
  return out;
}

}  // namespace verdalo::history
