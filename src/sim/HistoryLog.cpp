/*
 * Builds simulated history in unit memory. The event ring keeps its begin, end and write position
 * in three 2-byte words at kLogPointers, and some models also get a model-specific history area.
 * OverflowEvent and TotalizerEvent encode records whose first byte has bit 7 set and whose later
 * bytes keep only their low 7 bits, and AppendEvent writes them around the ring. WriteHistory
 * resets and fills the ring, then writes the week view, irrigation records or active records by
 * model. ClearHistory zeroes the ring between its stored bounds and the model's area.
 */
#include "sim/HistoryLog.h"

#include <algorithm>

namespace verdalo::sim {

namespace {

constexpr std::size_t kAreaBytes = 7168;

bool HasWeekView(int model) { return model == 34 || model == 48; }
bool HasIrrigationRecords(int model) { return model == 52 || model == 58; }
bool HasActiveRecords(int model) {
  return model == 63 || model == 69 || model == 70 || model == 72;
}

std::tm LocalTime(std::time_t t) {
  std::tm out{};
  localtime_r(&t, &out);
  return out;
}

// Keeps a packed value within 7 bits so only a record's first byte has bit 7 set.
std::uint8_t Low7(int v) { return static_cast<std::uint8_t>(v & 0x7F); }

void WriteWeekView(UnitMemory& m, std::time_t now) {
  m.Fill(kWeekIndex, 20, 0);
  m.Fill(kHistoryArea, kAreaBytes, 0);
  const std::tm today = LocalTime(now);
  for (int d = 0; d < 7; ++d) {
    // Day d = 6 is today and d = 0 is six days earlier. Each day gets a date word at kWeekIndex +
    // 6 + 2d, with the year minus 2000 from bit 9, the month in bits 5 to 8 and the day in bits 0
    // to 4.
    const std::tm day = LocalTime(now - static_cast<std::time_t>(6 - d) * 86400);
    const int word = ((day.tm_year + 1900 - 2000) << 9) | ((day.tm_mon + 1) << 5) | day.tm_mday;
    m.PokeValue(kWeekIndex + 6 + 2 * static_cast<std::uint32_t>(d), 2,
                static_cast<std::uint32_t>(word));
    for (int h = 0; h < 24; ++h) {
      // An hour slot is 42 bytes: three 4-byte totals, 24 single bytes and three 2-byte words. A
      // day is 24 × 42 = 1008 bytes.
      const std::uint32_t a = kHistoryArea + static_cast<std::uint32_t>(d * 1008 + h * 42);
      // Hours after the current hour of today are marked with 0x80000000 totals, bytes of 1 and
      // words of 0x8000.
      const bool future = d == 6 && h > today.tm_hour;
      for (int t = 0; t < 3; ++t) {
        const std::uint32_t at = a + 4 * static_cast<std::uint32_t>(t);
        if (future) {
          m.PokeValue(at, 4, 0x80000000u);
          continue;
        }
        const std::uint32_t value =
            static_cast<std::uint32_t>(150000 * (t + 1) + (d * 24 + h) * (13 + 5 * t));
        // The total is split into value / 10000 and value % 10000, and each part is stored
        // big-endian with its top two bits masked off. Worked value: 150000 gives 15 and 0, so the
        // bytes are 00 0F 00 00.
        const std::uint32_t high = value / 10000, low = value % 10000;
        m.Poke(at, static_cast<std::uint8_t>((high >> 8) & 0x3F));
        m.Poke(at + 1, static_cast<std::uint8_t>(high & 0xFF));
        m.Poke(at + 2, static_cast<std::uint8_t>((low >> 8) & 0x3F));
        m.Poke(at + 3, static_cast<std::uint8_t>(low & 0xFF));
      }
      for (int s = 0; s < 24; ++s)
        m.Poke(a + 12 + static_cast<std::uint32_t>(s),
               future ? 1 : static_cast<std::uint8_t>(40 + (s * 7 + h * 3) % 180));
      for (int w = 0; w < 3; ++w)
        m.PokeValue(a + 36 + 2 * static_cast<std::uint32_t>(w), 2,
                    future ? 0x8000u : (h >= 6 && h < 8 ? 0x0005u : 0u));
    }
  }
}

void WriteIrrigationRecords(UnitMemory& m, std::time_t now) {
  // Forty 8-byte records, one every six hours. The clear covers 512 records' worth, 4096 bytes.
  m.Fill(kHistoryArea, 512 * 8, 0);
  for (int n = 0; n < 40; ++n) {
    const std::tm t = LocalTime(now - static_cast<std::time_t>(40 - n) * 6 * 3600);
    const int year = t.tm_year + 1900 - 2000, month = t.tm_mon + 1, day = t.tm_mday,
              hour = t.tm_hour, minute = t.tm_min;
    const int sector = n % 8 + 1, pressure = 30 + n % 20, duration = 15 + 5 * (n % 6),
              volume = 120 + 17 * n;
    const std::uint32_t a = kHistoryArea + 8 * static_cast<std::uint32_t>(n);
    // The fields are packed across bytes 0 to 5 as 6 bits of year offset, 4 of month, 5 of day, 5
    // of hour, 6 of minute, 4 of sector, 7 of pressure and 11 of duration. The volume is a 2-byte
    // word at offset 6.
    m.Poke(a, static_cast<std::uint8_t>((year << 2) | (month >> 2)));
    m.Poke(a + 1, static_cast<std::uint8_t>(((month & 3) << 6) | (day << 1) | (hour >> 4)));
    m.Poke(a + 2, static_cast<std::uint8_t>(((hour & 0x0F) << 4) | (minute >> 2)));
    m.Poke(a + 3, static_cast<std::uint8_t>(((minute & 3) << 6) | (sector << 2) | (pressure >> 5)));
    m.Poke(a + 4, static_cast<std::uint8_t>(((pressure & 0x1F) << 3) | (duration >> 8)));
    m.Poke(a + 5, static_cast<std::uint8_t>(duration & 0xFF));
    m.PokeValue(a + 6, 2, static_cast<std::uint32_t>(volume));
  }
}

void WriteActiveRecords(UnitMemory& m, std::time_t now) {
  m.Fill(kHistoryArea, kAreaBytes, 0);
  for (int n = 0; n < 120; ++n) {
    const std::tm t = LocalTime(now - static_cast<std::time_t>(120 - n) * 3600);
    // Types 1 to 6 repeat in turn. Byte 0 holds the type from bit 3 and the top 3 bits of the
    // 7-bit year, and byte 1 holds the low 4 year bits and the month.
    const int type = n % 6 + 1;
    const int year = (t.tm_year + 1900 - 2000) & 0x7F, month = t.tm_mon + 1, day = t.tm_mday,
              hour = t.tm_hour;
    int minute = t.tm_min;
    std::uint8_t b[8] = {};
    b[0] = static_cast<std::uint8_t>((type << 3) | ((year >> 4) & 7));
    b[1] = static_cast<std::uint8_t>(((year & 0x0F) << 4) | month);
    // Type 3 leaves out the hour bits, because its byte 3 holds the index k instead of hour and
    // minute.
    b[2] = static_cast<std::uint8_t>((day << 3) | (type == 3 ? 0 : (hour >> 2)));
    switch (type) {
      case 1:
        b[3] = static_cast<std::uint8_t>(((hour & 3) << 6) | minute);
        b[5] = static_cast<std::uint8_t>(n % 2 ? 0x05 : 0x01);
        b[7] = static_cast<std::uint8_t>(n % 5 == 0 ? 0x02 : 0x00);
        break;
      case 2: {
        const int group = n % 6;
        b[3] = static_cast<std::uint8_t>(((hour & 3) << 6) | group);
        b[4] = static_cast<std::uint8_t>((100 + n) >> 8);
        b[5] = static_cast<std::uint8_t>((100 + n) & 0xFF);
        b[6] = static_cast<std::uint8_t>((40 + n) >> 8);
        b[7] = static_cast<std::uint8_t>((40 + n) & 0xFF);
        break;
      }
      case 3: {
        const int k = n % 12;
        const std::uint32_t value = 1234567 + static_cast<std::uint32_t>(n) * 311;
        b[3] = static_cast<std::uint8_t>(k);
        // The value is split the same way as the week view totals, as value / 10000 and value %
        // 10000, each in two bytes.
        const std::uint32_t high = value / 10000, low = value % 10000;
        b[4] = static_cast<std::uint8_t>(high / 256);
        b[5] = static_cast<std::uint8_t>(high % 256);
        b[6] = static_cast<std::uint8_t>(low / 256);
        b[7] = static_cast<std::uint8_t>(low % 256);
        break;
      }
      case 4:
        b[3] = static_cast<std::uint8_t>(((hour & 3) << 6) | minute);
        for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<std::uint8_t>(60 + 20 * i + n % 15);
        break;
      case 5:
        b[3] = static_cast<std::uint8_t>(((hour & 3) << 6) | minute);
        b[4] = static_cast<std::uint8_t>(70 + n % 25);
        b[5] = static_cast<std::uint8_t>(n % 4 == 1 ? 2 : 1);
        break;
      default:
        minute = (minute + 7) % 60;
        b[3] = static_cast<std::uint8_t>(((hour & 3) << 6) | minute);
        b[5] = static_cast<std::uint8_t>(n % 2);
        break;
    }
    m.PokeBlock(kHistoryArea + 8 * static_cast<std::uint32_t>(n), Bytes(b, b + 8));
  }
}

}  // namespace

// Month and year are not stored. Three 7-bit bytes carry the day (5 bits), hour (5), minute (6)
// and second / 2 (5). Then come alarm bits 7 to 13 and bits 0 to 6, and any bit above 13 is lost.
Bytes OverflowEvent(const std::tm& when, std::uint16_t solenoidAlarms) {
  const int day = when.tm_mday, hour = when.tm_hour, minute = when.tm_min, second = when.tm_sec;
  return {0x81,
          Low7((day << 2) | (hour >> 3)),
          Low7(((hour & 7) << 4) | (minute >> 2)),
          Low7(((minute & 3) << 5) | (second / 2)),
          Low7(solenoidAlarms >> 7),  // solenoids 8..14
          Low7(solenoidAlarms)};      // solenoids 1..7
}

// The types give 2, 4, 6, 8 or 12 values, and the record is 4 + 2k bytes, so type 7 is 28 bytes.
// Any other type returns an empty record, which AppendEvent writes as nothing. Each value is sent
// as its bits 7 to 13 and then bits 0 to 6, so values above 16383 lose their high bits.
Bytes TotalizerEvent(int type, const std::tm& when, const std::uint16_t* values) {
  int k = 0;
  switch (type) {
    case 2:
      k = 2;
      break;
    case 3:
      k = 4;
      break;
    case 4:
      k = 6;
      break;
    case 5:
      k = 8;
      break;
    case 7:
      k = 12;
      break;
    default:
      return {};
  }
  Bytes r = {static_cast<std::uint8_t>(0x80 | type), Low7(when.tm_year % 100),
             Low7(((when.tm_mon + 1) << 3) | (when.tm_mday >> 2)),
             Low7(((when.tm_mday & 3) << 5) | when.tm_hour)};
  for (int i = 0; i < k; ++i) {
    r.push_back(Low7(values[i] >> 7));
    r.push_back(Low7(values[i]));
  }
  return r;
}

// If end is below begin, nothing is written and the pointer stays as it was. A write position
// outside the bounds restarts at begin. Worked wrap with begin 100, end 103, last 102 and a 3-byte
// record: bytes go to 102, 103 and 100, and 101 is stored.
void AppendEvent(UnitMemory& m, const Bytes& record) {
  const std::uint32_t begin = m.PeekValue(kLogPointers, 2);
  const std::uint32_t end = m.PeekValue(kLogPointers + 2, 2);
  std::uint32_t last = m.PeekValue(kLogPointers + 4, 2);
  if (end < begin) return;
  for (std::uint8_t b : record) {
    if (last < begin || last > end) last = begin;
    m.Poke(last, b);
    last = last + 1 > end ? begin : last + 1;
  }
  m.PokeValue(kLogPointers + 4, 2, last);
}

void WriteHistory(UnitMemory& m, int model, std::time_t now) {
  m.PokeValue(kLogPointers, 2, kRingBegin);
  m.PokeValue(kLogPointers + 2, 2, kRingEnd);
  m.PokeValue(kLogPointers + 4, 2, kRingBegin);
  m.Fill(kRingBegin, kRingEnd - kRingBegin + 1, 0);
  // Three weeks of events, one every four hours: overflow alarms now and
  // then, totalizer snapshots of every size otherwise. More than the ring
  // holds, so it has wrapped.
  static constexpr int kTypes[] = {2, 3, 1, 4, 5, 7};
  // 126 events four hours apart span 504 hours. With the cycle of six types, type 1 falls where n
  // % 6 == 2, and half of those (n % 12 == 2) flag no solenoid.
  const int events = 126;
  for (int n = 0; n < events; ++n) {
    const std::tm when = LocalTime(now - static_cast<std::time_t>(events - n) * 4 * 3600);
    const int type = kTypes[n % 6];
    if (type == 1) {
      AppendEvent(
          m,
          OverflowEvent(when, static_cast<std::uint16_t>(n % 12 == 2 ? 0x0000 : (1u << (n % 14)))));
    } else {
      std::uint16_t values[12];
      for (int i = 0; i < 12; ++i)
        values[i] = static_cast<std::uint16_t>((1000 * (i + 1) + n * (3 + i)) % 16384);
      AppendEvent(m, TotalizerEvent(type, when, values));
    }
  }
  // At most one model area is written; other models get the ring only.
  if (HasWeekView(model))
    WriteWeekView(m, now);
  else if (HasIrrigationRecords(model))
    WriteIrrigationRecords(m, now);
  else if (HasActiveRecords(model))
    WriteActiveRecords(m, now);
}

void ClearHistory(UnitMemory& m, int model) {
  // The bounds are read back from memory. When end is below begin the ring is left alone, but the
  // write position is still set to begin.
  const std::uint32_t begin = m.PeekValue(kLogPointers, 2);
  const std::uint32_t end = m.PeekValue(kLogPointers + 2, 2);
  if (end >= begin) m.Fill(begin, end - begin + 1, 0);
  m.PokeValue(kLogPointers + 4, 2, begin);
  if (HasWeekView(model)) m.Fill(kWeekIndex, 20, 0);
  // The whole kAreaBytes is cleared for all three model families, even though the irrigation
  // records fill only 4096 bytes.
  if (HasWeekView(model) || HasIrrigationRecords(model) || HasActiveRecords(model))
    m.Fill(kHistoryArea, kAreaBytes, 0);
}

}  // namespace verdalo::sim
