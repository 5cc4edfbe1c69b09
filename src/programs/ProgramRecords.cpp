/*
 * Maps the program tables of the unit image to the editors' fields and back. FormatOf picks the
 * layout from the model code, and RecordSize and RecordAddress place record n. ReadRecord and
 * WriteRecord move its bytes between the image and Bytes. The Decode functions turn a record into
 * fields, and the Encode functions write fields back into a copy of the loaded record, clamping
 * each value into its bits. ProgramLines puts these together into one text line per program.
 */
#include "programs/ProgramRecords.h"

#include <algorithm>
#include <cstdio>

namespace verdalo::programs {

namespace {

int Clamp(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

// Keeps only the low 8 bits, so callers clamp first wherever a value could overflow.
Byte B(int v) { return static_cast<Byte>(v & 0xFF); }

std::string TwoDigits(int v) {
  char buf[8];
  // The value is clamped so the text is always two digits and fits the buffer.
  std::snprintf(buf, sizeof buf, "%02d", Clamp(v, 0, 99));
  return buf;
}

// A date the date pickers can show: month and day brought into range.
Date Valid(int year, int month, int day) {
  // A month or day out of range falls back to 1, then the day is cut to the month's length: (2023,
  // 2, 30) gives 2023-02-28 and (2024, 2, 30) gives 2024-02-29.
  if (month < 1 || month > 12) month = 1;
  if (day < 1 || day > 31) day = 1;
  day = std::min(day, DaysInMonth(year, month));
  return {year, month, day};
}

// Volume, unit and time: 4 bytes from `at` on (dated 4..7, generic 8..11).
void DecodeStop(const Bytes& r, std::size_t at, int* volume, bool* pulses, int* time) {
  *volume = r[at] * 256 + r[at + 1];
  *pulses = (r[at + 2] & 0x80) != 0;
  *time = (r[at + 2] & 0x7F) * 256 + r[at + 3];
}

// Volume goes high byte then low; bit 7 of byte at + 2 is the pulses unit, and the other 15 bits
// are time. 300 pulses and 90 minutes give 0x01 0x2C 0x80 0x5A.
void EncodeStop(Bytes& r, std::size_t at, int volume, bool pulses, int time) {
  volume = Clamp(volume, 0, 65535);
  time = Clamp(time, 0, 32767);
  r[at] = B(volume >> 8);
  r[at + 1] = B(volume);
  r[at + 2] = B((pulses ? 0x80 : 0) | ((time >> 8) & 0x7F));
  r[at + 3] = B(time);
}

Bytes Sized(Bytes record, std::size_t size) {
  // Missing bytes are filled with 0xFF, as ReadRecord gives for unknown ones, so decoders never
  // index past the end.
  if (record.size() < size) record.resize(size, 0xFF);
  return record;
}

}  // namespace

// Every model code not listed here keeps the weekly table.
ProgramFormat FormatOf(int modelCode) {
  if (modelCode == 26) return ProgramFormat::Keys;
  if (modelCode == 63 || modelCode == 69 || modelCode == 70) return ProgramFormat::Dated;
  if (modelCode == 72) return ProgramFormat::Generic;
  return ProgramFormat::Weekly;
}

int ProgramCount(ProgramFormat format) {
  switch (format) {
    case ProgramFormat::Weekly:
      return 24;
    case ProgramFormat::Keys:
      return 32;
    case ProgramFormat::Dated:
    case ProgramFormat::Generic:
      break;
  }
  return 40;
}

int RecordSize(ProgramFormat format, int modelCode) {
  switch (format) {
    case ProgramFormat::Weekly:
      return modelCode == 52 || modelCode == 58 || modelCode == 63 ? 12 : 11;
    case ProgramFormat::Keys:
    case ProgramFormat::Dated:
      return 8;
    case ProgramFormat::Generic:
      break;
  }
  return 12;
}

int RecordAddress(ProgramFormat format, int modelCode, int n) {
  // Weekly record 3 of an 11-byte table starts at 34464 + 2 * 11 = 34486; generic record 1 starts
  // at 34304.
  const int base = format == ProgramFormat::Generic ? 34304 : 34464;
  return base + (n - 1) * RecordSize(format, modelCode);
}

Bytes ReadRecord(const UnitImage& image, ProgramFormat format, int modelCode, int n) {
  const int first = RecordAddress(format, modelCode, n);
  const int size = RecordSize(format, modelCode);
  Bytes r(static_cast<std::size_t>(size));
  for (int i = 0; i < size; ++i) {
    const int v = image.At(first + i);
    // A negative value from image.At is a byte the image does not hold.
    r[static_cast<std::size_t>(i)] = v < 0 ? Byte{0xFF} : B(v);
  }
  return r;
}

void WriteRecord(UnitImage& image, ProgramFormat format, int modelCode, int n,
                 const Bytes& record) {
  const int first = RecordAddress(format, modelCode, n);
  // Only as many bytes as both the record size and `record` have are written; the rest of the
  // image stays as it was.
  const int size = std::min<int>(RecordSize(format, modelCode), static_cast<int>(record.size()));
  for (int i = 0; i < size; ++i) image.Set(first + i, record[static_cast<std::size_t>(i)]);
}

std::string DaysText(int mask) {
  static const char kLetters[] = "MTWRFSU";
  std::string t;
  for (int b = 0; b < 7; ++b)
    if (mask & (1 << b)) t += kLetters[b];
  return t.empty() ? "-" : t;
}

// ---- weekly ----

WeeklyFields DecodeWeekly(const Bytes& record) {
  const Bytes r = Sized(record, 11);
  WeeklyFields f;
  f.Type = r[0] >> 4;
  f.Output = r[0] & 0x0F;
  f.Days = r[1] & 0x7F;
  // Start 1 always has values: an hour above 23 or a minute above 59 reads as index 0 ("00").
  // Minutes are stored as minutes, so 32 reads as index 6 ("30").
  f.Hour1 = r[2] > 23 ? 0 : r[2];
  f.Minute1 = r[3] > 59 ? 0 : r[3] / 5;
  // Starts 2 and 3 are shifted by one so that index 0 is "x": bytes 6 and 30 give indexes 7 and 7,
  // and any out-of-range byte reads as "x".
  f.Hour2 = r[4] > 23 ? 0 : r[4] + 1;
  f.Minute2 = r[5] > 59 ? 0 : r[5] / 5 + 1;
  f.Hour3 = r[6] > 23 ? 0 : r[6] + 1;
  f.Minute3 = r[7] > 59 ? 0 : r[7] / 5 + 1;
  // Byte 8 counts 5-minute units, so 0..255 gives 0..1275 minutes.
  f.TimeMinutes = r[8] * 5;
  f.Volume = r[9] * 256 + r[10];
  return f;
}

Bytes EncodeWeekly(const WeeklyFields& f, Bytes record) {
  Bytes r = Sized(std::move(record), 11);
  r[0] = B(((f.Type & 0x0F) << 4) | (f.Output & 0x0F));
  r[1] = B(f.Days & 0x7F);
  r[2] = B(Clamp(f.Hour1, 0, 23));
  r[3] = B(Clamp(f.Minute1, 0, 11) * 5);
  // Index 0 or out of range stores 255, which the decoder and StartUsed read as unused; index 7
  // stores hour 6 or minute 30.
  const auto hour = [](int index) { return index < 1 || index > 24 ? 255 : index - 1; };
  const auto minute = [](int index) {
    const int m = (index - 1) * 5;
    return m < 0 || m > 59 ? 255 : m;
  };
  r[4] = B(hour(f.Hour2));
  r[5] = B(minute(f.Minute2));
  r[6] = B(hour(f.Hour3));
  r[7] = B(minute(f.Minute3));
  // Time is stored in 5-minute units, rounded down: 62 stores 12 and reads back as 60.
  r[8] = B(Clamp(f.TimeMinutes, 0, 1275) / 5);
  const int volume = Clamp(f.Volume, 0, 65535);
  r[9] = B(volume >> 8);
  r[10] = B(volume);
  return r;
}

namespace {
bool StartUsed(const Bytes& r, int k) {
  // Start k uses bytes 2k and 2k + 1: start 1 uses bytes 2 and 3, start 3 uses bytes 6 and 7.
  const std::size_t at = 2 + 2 * static_cast<std::size_t>(k - 1);
  return r[at] <= 23 && r[at + 1] <= 59;
}
}  // namespace

WeeklyRow WeeklyRowOf(const Bytes& record) {
  const Bytes r = Sized(record, 11);
  WeeklyRow row;
  row.Enabled = (r[0] >> 4) != 0;
  // The output is shown as the stored number plus 1, so a low nibble of 0 is "1". Start 1 always
  // counts, so Starts is "1" to "3".
  row.Output = std::to_string((r[0] & 0x0F) + 1);
  row.Days = DaysText(r[1]);
  row.Starts = std::to_string(1 + (StartUsed(r, 2) ? 1 : 0) + (StartUsed(r, 3) ? 1 : 0));
  return row;
}

std::string WeeklyStartText(const Bytes& record, int k) {
  const Bytes r = Sized(record, 11);
  if (!StartUsed(r, k)) return {};
  const std::size_t at = 2 + 2 * static_cast<std::size_t>(k - 1);
  return TwoDigits(r[at]) + ":" + TwoDigits(r[at + 1]);
}

bool AutonomousProgramsActive(const UnitImage& image, int modelCode) {
  // Models above 62 are judged by byte 1344 alone, with the values 1, 3, 4 and 5 counting. The
  // others are judged by bit 2 of byte 601 or of byte 1492; a byte missing from the image counts
  // as clear.
  if (modelCode > 62) {
    const int s = image.At(1344);
    return s == 1 || s == 3 || s == 4 || s == 5;
  }
  const int options = image.At(601);
  const int status = image.At(1492);
  return (options >= 0 && (options & 4)) || (status >= 0 && (status & 4));
}

// ---- dated and generic ----

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 31;
  // Leap years follow the Gregorian rule: 2024 and 2000 give 29, 2100 gives 28.
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return kDays[month - 1];
}

DatedFields DecodeDated(const Bytes& record) {
  const Bytes r = Sized(record, 8);
  DatedFields f;
  // The top three bits of byte 0 are the type: 0 is Disabled, 2 is Enabled, and any other value is
  // Other. The low five bits are the output.
  const int type = r[0] >> 5;
  f.Type = type == 0 ? DatedType::Disabled : type == 2 ? DatedType::Enabled : DatedType::Other;
  f.Output = r[0] & 0x1F;
  // Byte 1 holds the years from 2020 in its high nibble and the month in its low nibble; byte 2
  // holds the day in its top five bits. A month of 0 or above 12, or day 0, gives January 1 of
  // that year.
  const int year = r[1] / 16 + kDatedFirstYear;
  const int month = r[1] & 15;
  const int day = r[2] / 8;
  if (month == 0 || month > 12 || day == 0)
    f.Start = {year, 1, 1};
  else
    f.Start = Valid(year, month, day);
  // The low three bits of byte 2 hold hour / 4 and the top two bits of byte 3 hold hour % 4. Bytes
  // 43 and 158 decode to 14:30 on day 5.
  f.Hour = std::min((r[2] & 7) * 4 + r[3] / 64, 23);
  f.Minute = std::min(r[3] & 63, 59);
  DecodeStop(r, 4, &f.Volume, &f.Pulses, &f.TimeMinutes);
  return f;
}

Bytes EncodeDated(const DatedFields& f, Bytes record) {
  Bytes r = Sized(std::move(record), 8);
  const int output = f.Output & 0x1F;
  switch (f.Type) {
    case DatedType::Disabled:
      r[0] = B(output);
      break;
    case DatedType::Enabled:
      r[0] = B(output | 0x40);
      break;
    case DatedType::Other:
      // Other keeps the loaded type bits and replaces only the output.
      r[0] = B((r[0] & 0xE0) | output);
      break;
  }
  // The year is clamped so year - 2020 fits four bits. The hour is clamped so day * 8 + hour / 4
  // stays within a byte: at most 31 * 8 + 5 = 253.
  const Date d =
      Valid(Clamp(f.Start.Year, kDatedFirstYear, kDatedLastYear), f.Start.Month, f.Start.Day);
  const int hour = Clamp(f.Hour, 0, 23);
  r[1] = B((d.Year - kDatedFirstYear) * 16 + d.Month);
  r[2] = B(d.Day * 8 + hour / 4);
  r[3] = B((hour & 3) * 64 + Clamp(f.Minute, 0, 59));
  EncodeStop(r, 4, f.Volume, f.Pulses, f.TimeMinutes);
  return r;
}

namespace {
Date DecodeGenericDate(Byte hi, Byte lo) {
  // Year is hi / 4 + 2000. The month takes the low two bits of hi as month / 4 and the top two
  // bits of lo as month % 4; the day is lo's low five bits. November 20, 2024 is hi 98, lo 212.
  return Valid(hi / 4 + kGenericFirstYear, (hi & 3) * 4 + lo / 64, lo & 31);
}
void EncodeGenericDate(const Date& date, Byte* hi, Byte* lo) {
  // The year is clamped so (year - 2000) * 4 + 3 stays within a byte.
  const Date d = Valid(Clamp(date.Year, kGenericFirstYear, kGenericLastYear), date.Month, date.Day);
  *hi = B((d.Year - kGenericFirstYear) * 4 + d.Month / 4);
  *lo = B(((d.Month * 64) & 255) | (d.Day & 31));
}
}  // namespace

GenericFields DecodeGeneric(const Bytes& record) {
  const Bytes r = Sized(record, 12);
  GenericFields f;
  const int type = r[0] >> 5;
  // Types 3 and 4 are weekly and periodic; 1, 2 and 5 to 7 are Other.
  f.Type = type == 0   ? GenericType::Disabled
           : type == 3 ? GenericType::Weekly
           : type == 4 ? GenericType::Periodic
                       : GenericType::Other;
  f.Output = r[0] & 0x1F;
  // Byte 1 is read only for the type that uses it; the other field keeps its default.
  if (f.Type == GenericType::Weekly) f.Days = r[1] & 0x7F;
  if (f.Type == GenericType::Periodic) f.DaysBetween = Clamp(r[1], 1, 15);
  f.Start = DecodeGenericDate(r[2], r[3]);
  f.End = DecodeGenericDate(r[4], r[5]);
  f.Hour = std::min(r[6] & 31, 23);
  f.Minute = std::min(r[7] & 63, 59);
  DecodeStop(r, 8, &f.Volume, &f.Pulses, &f.TimeMinutes);
  return f;
}

Bytes EncodeGeneric(const GenericFields& f, Bytes record) {
  Bytes r = Sized(std::move(record), 12);
  const int output = f.Output & 0x1F;
  switch (f.Type) {
    case GenericType::Disabled:
      r[0] = B(output);
      break;
    case GenericType::Weekly:
      // 0x60 and 0x80 put types 3 and 4 in the top three bits. Disabled and Other leave byte 1 as
      // loaded.
      r[0] = B(output | 0x60);
      r[1] = B(f.Days & 0x7F);
      break;
    case GenericType::Periodic:
      r[0] = B(output | 0x80);
      r[1] = B(Clamp(f.DaysBetween, 1, 15));
      break;
    case GenericType::Other:
      r[0] = B((r[0] & 0xE0) | output);
      break;
  }
  EncodeGenericDate(f.Start, &r[2], &r[3]);
  EncodeGenericDate(f.End, &r[4], &r[5]);
  r[6] = B(Clamp(f.Hour, 0, 23) & 31);
  r[7] = B(Clamp(f.Minute, 0, 59) & 63);
  EncodeStop(r, 8, f.Volume, f.Pulses, f.TimeMinutes);
  return r;
}

DatedRow DatedRowOf(const Bytes& record, ProgramFormat format) {
  // A record of any length works here: an empty one is padded and reads as type 7, not enabled.
  const Bytes r = Sized(record, 1);
  const int type = r[0] >> 5;
  DatedRow row;
  // Generic counts both weekly and periodic as enabled; dated counts only type 2.
  row.Enabled = format == ProgramFormat::Generic ? (type == 3 || type == 4) : type == 2;
  // The output is shown as stored, without the weekly row's + 1.
  row.Output = std::to_string(r[0] & 0x1F);
  return row;
}

std::string OutputText(int output, int outputCount) {
  if (output <= 0) return {};
  if (output > outputCount) return "?";
  return std::to_string(output);
}

std::vector<std::string> OutputItems(int outputCount) {
  std::vector<std::string> items;
  for (int i = 1; i <= outputCount; ++i) items.push_back(std::to_string(i));
  return items;
}

std::string DateText(const Date& d) {
  char buf[16];
  // Each part is clamped so the text fits the buffer.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", Clamp(d.Year, 0, 9999), Clamp(d.Month, 0, 99),
                Clamp(d.Day, 0, 99));
  return buf;
}

// ---- listing ----

namespace {

std::string Stop(int time, int volume, const char* unit) {
  return "time " + std::to_string(time) + " min  volume " + std::to_string(volume) + " " + unit;
}

std::string Number(int n) {
  char buf[8];
  // The number is right-aligned in two columns: 7 gives " 7".
  std::snprintf(buf, sizeof buf, "%2d", n);
  return buf;
}

std::string HourMinute(int h, int m) { return TwoDigits(h) + ":" + TwoDigits(m); }

}  // namespace

std::vector<std::string> ProgramLines(const UnitImage& image, int modelCode) {
  const ProgramFormat format = FormatOf(modelCode);
  std::vector<std::string> lines;
  for (int n = 1; n <= ProgramCount(format); ++n) {
    const Bytes r = ReadRecord(image, format, modelCode, n);
    std::string line = Number(n) + "  ";
    bool known = true;
    const int first = RecordAddress(format, modelCode, n);
    for (int i = 0; i < RecordSize(format, modelCode); ++i)
      known = known && image.At(first + i) >= 0;
    if (!known) {
      lines.push_back(line + "unknown (not in the image)");
      continue;
    }
    switch (format) {
      case ProgramFormat::Weekly: {
        const WeeklyRow row = WeeklyRowOf(r);
        const WeeklyFields f = DecodeWeekly(r);
        std::string starts;
        for (int k = 1; k <= 3; ++k) {
          const std::string s = WeeklyStartText(r, k);
          if (!s.empty()) starts += (starts.empty() ? "" : " ") + s;
        }
        // Unused starts are left out; a record with none of the three in range shows "-".
        if (starts.empty()) starts = "-";
        line += std::string(row.Enabled ? "on " : "off") + "  output " + row.Output + "  days " +
                row.Days + "  starts " + starts + "  " + Stop(f.TimeMinutes, f.Volume, "pulses");
        break;
      }
      case ProgramFormat::Keys: {
        line += "key ";
        static const std::size_t kOrder[] = {0, 6, 5, 4, 3, 2, 1};
        char hex[4];
        for (std::size_t i : kOrder) {
          std::snprintf(hex, sizeof hex, "%02X", r[i]);
          line += hex;
        }
        // Byte 7 is the key's output, shown at most 4.
        line += "  output " + std::to_string(std::min<int>(r[7], 4));
        break;
      }
      case ProgramFormat::Dated: {
        const DatedFields f = DecodeDated(r);
        const DatedRow row = DatedRowOf(r, format);
        line += std::string(row.Enabled ? "on " : "off") + "  output " + row.Output + "  date " +
                DateText(f.Start) + " " + HourMinute(f.Hour, f.Minute) + "  " +
                Stop(f.TimeMinutes, f.Volume, f.Pulses ? "pulses" : "m3");
        break;
      }
      case ProgramFormat::Generic: {
        const GenericFields f = DecodeGeneric(r);
        const DatedRow row = DatedRowOf(r, format);
        std::string days = "-";
        if (f.Type == GenericType::Weekly) days = "weekly " + DaysText(f.Days);
        if (f.Type == GenericType::Periodic)
          days = "every " + std::to_string(f.DaysBetween) + " days";
        line += std::string(row.Enabled ? "on " : "off") + "  output " + row.Output + "  " + days +
                "  from " + DateText(f.Start) + " to " + DateText(f.End) + "  start " +
                HourMinute(f.Hour, f.Minute) + "  " +
                Stop(f.TimeMinutes, f.Volume, f.Pulses ? "pulses" : "m3");
        break;
      }
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace verdalo::programs
