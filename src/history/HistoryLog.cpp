/*
 * Decodes and exports the field unit's event log. ParseLogPointers reads the ring bounds,
 * PlanFrames turns a share percentage into read frames, and Unpack cuts each read segment with
 * CutRecords and decodes the pieces with DecodeRecord into HistoryEvent values, newest first. The
 * grid helpers and the text, CSV and XML exports all take that event list, and SaveExport writes a
 * result through WriteFileReplacing. A date or time part that fails validation keeps the Stamp
 * default of 30 December 1899 00:00:00.
 */
#include "history/HistoryLog.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamWriter>
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "formats/AtomicFile.h"

namespace verdalo::history {

namespace {

// Formats three ints into a 64-byte buffer; snprintf truncates anything longer.
std::string Format(const char* fmt, int a, int b, int c) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, a, b, c);
  return buf;
}

}  // namespace

bool ValidDate(int year, int month, int day) {
  if (year < 1 || year > 9999) return false;
  const std::chrono::year_month_day ymd{std::chrono::year{year},
                                        std::chrono::month{static_cast<unsigned>(month)},
                                        std::chrono::day{static_cast<unsigned>(day)}};
  // ok() rejects days past the month's end, so 2023-02-29 is false and 2024-02-29 is true.
  return month >= 1 && month <= 12 && day >= 1 && ymd.ok();
}

double Stamp::Days() const {
  using namespace std::chrono;
  const sys_days base =
      year_month_day{std::chrono::year{1899}, std::chrono::month{12}, std::chrono::day{30}};
  const sys_days d =
      year_month_day{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                     std::chrono::day{static_cast<unsigned>(day)}};
  // Whole days since 1899-12-30 plus the time as a fraction: 1900-01-01 12:00:00 gives 2 + 0.5 =
  // 2.5.
  return static_cast<double>((d - base).count()) + (hour * 3600 + minute * 60 + second) / 86400.0;
}

std::string Stamp::DateText() const { return Format("%.4d-%.2d-%.2d", year, month, day); }
std::string Stamp::TimeText() const { return Format("%.2d:%.2d:%.2d", hour, minute, second); }

// ---- Log pointers and shares ----------------------------------------------

std::optional<LogPointers> ParseLogPointers(const Bytes& reply) {
  if (reply.size() < kLogPointersSize) return std::nullopt;
  // Big-endian: bytes 0x05 0xC8 give 1480.
  auto word = [&](std::size_t i) { return reply[i] * 256 + reply[i + 1]; };
  return LogPointers{word(0), word(2), word(4)};
}

const std::array<LogShare, 9>& LogShares() {
  // Table order is slider order, position 0 being the full log.
  static const std::array<LogShare, 9> shares{{{"Full History Log", 100, 38},
                                               {"75% History Log", 75, 34},
                                               {"50% History Log", 50, 30},
                                               {"30% History Log", 30, 26},
                                               {"20% History Log", 20, 22},
                                               {"10% History Log", 10, 18},
                                               {"5% History Log", 5, 14},
                                               {"2% History Log", 2, 10},
                                               {"1% History Log", 1, 6}}};
  return shares;
}

const LogShare& ShareAt(int position) { return LogShares()[std::clamp(position, 0, 8)]; }

int SharePosition(int percent) {
  for (int i = 0; i < 9; ++i)
    if (LogShares()[i].percent == percent) return i;
  return -1;
}

// ---- Frames ---------------------------------------------------------------

std::vector<Frame> PlanFrames(const LogPointers& ptr, int percent, int frameSize) {
  std::vector<Frame> frames;
  const int b = ptr.begin, e = ptr.end, l = ptr.last;
  // Pointers read from the unit: a plan is only made inside a sane ring.
  if (e < b || l < b || l > e + 1 || frameSize < 1 || percent < 1) return frames;
  const int ring = e - b;
  // Bytes to read are percent of the ring span plus one, capped at the ring's ring+1 bytes: begin
  // 1000, end 1999, percent 50 gives 999*50/100+1 = 500.
  int total = static_cast<int>(static_cast<long long>(percent) * ring / 100) + 1;
  if (ring + 1 < total) total = ring + 1;
  // p is the address just before the first frame, so reading ends at last-1: last 1500 and 500
  // bytes give p 999, reading 1000..1499.
  int p = l - total - 1;
  // Wraps to the end of the ring: begin 1000, end 1999, last 1100, 500 bytes gives p 599, then
  // 1999-(999-599) = 1599, so reading covers 1600..1999 and then 1000..1099.
  if (p < b - 1) p = e - ((b - 1) - p);
  while (total > 0) {
    int n, rest, next;
    // The frame p+1..p+frameSize reaches or passes end, so it is cut at end and the next frame
    // restarts at begin.
    if (e < p + frameSize + 1) {
      n = e - p;
      rest = total - n;
      next = b - 1;
    } else {
      n = frameSize;
      rest = total - frameSize;
      next = p + frameSize;
    }
    // The final frame is shortened to the bytes still owed.
    if (rest < 0) {
      n += rest;
      rest = 0;
    }
    // A frame that would start just past the end of the ring holds nothing.
    if (n > 0) frames.push_back({p + 1, n});
    total = rest;
    p = next;
  }
  return frames;
}

std::string FrameListEntry(const Frame& f) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.4X(%d) %d", static_cast<unsigned>(f.address), f.address,
                f.count);
  return buf;
}

std::string HexLine(const Bytes& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 3);
  for (auto b : bytes) {
    // Bytes are uint8_t, so the high nibble is 0..15 and indexes the digit table.
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 0x0F]);
    out.push_back(' ');
  }
  return out;
}

// ---- Records and events -----------------------------------------------------

int TotalizerCount(int type) {
  switch (type) {
    case 2:
      return 2;
    case 3:
      return 4;
    case 4:
      return 6;
    case 5:
      return 8;
    case 7:
      return 12;
    default:
      return 0;
  }
}

int RecordLength(int type) {
  if (type == 1) return 6;
  const int k = TotalizerCount(type);
  // Four header bytes plus two per totalizer: type 7 is 4+24 = 28 bytes.
  return k ? 4 + 2 * k : 0;
}

// A record start has high nibble 8, so 0x80..0x8F.
static bool IsRecordStart(std::uint8_t b) { return (b & 0xF0) == 0x80; }

CutResult CutRecords(const Bytes& log) {
  CutResult out;
  std::size_t i = 0;
  while (i < log.size() && !IsRecordStart(log[i])) ++i;
  out.leadingFragment = static_cast<int>(i);
  for (; i < log.size(); ++i) {
    // The loop begins on a start byte, so records.back() always exists when a byte is appended.
    if (IsRecordStart(log[i])) out.records.emplace_back();
    out.records.back().push_back(log[i]);
  }
  return out;
}

std::optional<HistoryEvent> DecodeRecord(const Bytes& r, const DecodeClock& clock) {
  if (r.empty()) return std::nullopt;
  HistoryEvent ev;
  // The start bit is masked off: 0x83 gives type 3.
  ev.type = r[0] & 0x7F;
  const int length = RecordLength(ev.type);
  if (length == 0 || static_cast<int>(r.size()) < length) return std::nullopt;
  const int a = r[1], b = r[2], c = r[3];
  if (ev.type == 1) {
    // Type 1 packs day, hour, minute and 2-second units across bytes 1..3: a=0x3D, b=0x47, c=0x6A
    // decode to day 15, 12:31:20; year and month come from the clock.
    const int day = (a >> 2) & 0x1F;
    const int hour = ((a & 3) << 3) | ((b >> 4) & 7);
    const int minute = ((b & 0x0F) << 2) | ((c >> 5) & 3);
    const int second = (c & 0x1F) * 2;
    // Date and time are checked separately; a failing part leaves only that part at its default.
    if (ValidDate(clock.year, clock.month, day)) {
      ev.when.year = clock.year;
      ev.when.month = clock.month;
      ev.when.day = day;
    }
    if (hour < 24 && minute < 60 && second < 60) {
      ev.when.hour = hour;
      ev.when.minute = minute;
      ev.when.second = second;
    }
    for (int bit = 0; bit < 7; ++bit) {
      // Bit 0 of byte 5 is solenoid 1 and bit 0 of byte 4 is solenoid 8; bit 7 of each byte is not
      // read.
      ev.overflow[bit] = (r[5] >> bit) & 1;      // solenoids 1..7
      ev.overflow[7 + bit] = (r[4] >> bit) & 1;  // solenoids 8..14
    }
    return ev;
  }
  // A 7-bit year within the clock's century: clock year 2024 and a=0x17 give 2023. Month, day and
  // hour follow; minute and second stay 0.
  const int year = (a & 0x7F) + clock.year / 100 * 100;
  const int month = (b >> 3) & 0x0F;
  const int day = ((b & 7) << 2) | ((c >> 5) & 3);
  const int hour = c & 0x1F;
  if (ValidDate(year, month, day)) {
    ev.when.year = year;
    ev.when.month = month;
    ev.when.day = day;
  }
  if (hour < 24) ev.when.hour = hour;
  ev.totalizerCount = TotalizerCount(ev.type);
  for (int t = 0; t < ev.totalizerCount; ++t)
    ev.totalizers[t] = (r[4 + 2 * t] & 0x7F) * 128 + (r[5 + 2 * t] & 0x7F);
  return ev;
}

Unpacked Unpack(const std::vector<Bytes>& segments, const DecodeClock& clock) {
  Unpacked out;
  for (const auto& seg : segments) {
    const CutResult cut = CutRecords(seg);
    out.leadingFragment += cut.leadingFragment;
    for (const auto& r : cut.records) {
      // Failed decodes are counted, not kept, so skipped plus events equals the record count.
      if (auto ev = DecodeRecord(r, clock))
        out.events.push_back(*ev);
      else
        ++out.skipped;
    }
  }
  // Segments and records arrive in write order, so reversing puts the newest event at index 0.
  std::reverse(out.events.begin(), out.events.end());
  return out;
}

// ---- Grids ------------------------------------------------------------------

int TotalizerColumns(const std::vector<HistoryEvent>& events) {
  int n = 0;
  for (const auto& e : events) n = std::max(n, e.totalizerCount);
  return n;
}

std::string AlarmText(const HistoryEvent& e) {
  std::string out;
  // Only solenoids 1..12 are listed; 13 and 14 never appear in this text.
  for (int s = 0; s < 12; ++s) {
    if (!e.overflow[s]) continue;
    if (!out.empty()) out += ",";
    out += std::to_string(s + 1);
  }
  return out.empty() ? "Erase alarms and re-arm" : out;
}

// ---- Exports ----------------------------------------------------------------

std::string ExportText(const std::vector<HistoryEvent>& events) {
  std::string out;
  auto line = [&](const std::string& s) { out += s + "\r\n"; };
  for (std::size_t i = 0; i < events.size(); ++i) {
    const auto& e = events[i];
    // Numbers follow the list's order from 1, so with Unpack's order event 1 is the newest.
    line("Event Number : " + std::to_string(i + 1));
    line("Event Type : " + std::to_string(e.type));
    line("Event Date : " + e.when.DateText());
    line("Event Time : " + e.when.TimeText());
    if (e.type == 1) {
      for (int s = 0; s < 14; ++s)
        line("Overflow in Solenoid " + std::to_string(s + 1) + " : " +
             (e.overflow[s] ? "YES" : "NO"));
    } else {
      for (int t = 0; t < e.totalizerCount; ++t)
        line("Totalizer " + std::to_string(t + 1) + " : " + std::to_string(e.totalizers[t]));
    }
  }
  return out;
}

std::string CsvField(const std::string& text) {
  // Text without a comma, quote, CR or LF passes as is; otherwise quotes are doubled, so a"b
  // becomes "a""b".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string ExportCsv(const std::vector<HistoryEvent>& events) {
  std::string out =
      "EvType,EvDay,EvTime,AS1,AS2,AS3,AS4,AS5,AS6,AS7,AS8,AS9,AS10,AS11,AS12,AS13,AS14,"
      "T1,T2,T3,T4,T5,T6,T7,T8,T9,T10,T11,T12\r\n";
  for (const auto& e : events) {
    std::vector<std::string> f{std::to_string(e.type), e.when.DateText(), e.when.TimeText()};
    // Every row has 3 + 14 + 12 = 29 fields to match the header; non-type-1 rows leave the AS
    // columns empty.
    for (int s = 0; s < 14; ++s) f.push_back(e.type == 1 ? (e.overflow[s] ? "YES" : "NO") : "");
    for (int t = 0; t < 12; ++t)
      f.push_back(t < e.totalizerCount ? std::to_string(e.totalizers[t]) : "");
    for (std::size_t i = 0; i < f.size(); ++i) out += (i ? "," : "") + CsvField(f[i]);
    out += "\r\n";
  }
  return out;
}

std::string XmlSafeText(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    // Control bytes other than tab, LF and CR, and DEL, are dropped.
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') continue;
    if (c == 0x7F) continue;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {  // Latin-1 to UTF-8
      // Latin-1 byte 0xE9 becomes 0xC3 0xA9.
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::string ExportXml(const std::vector<HistoryEvent>& events, const UnitIdentity& unit,
                      const Stamp& now, const std::vector<std::string>& gaps) {
  QByteArray body;
  {
    QXmlStreamWriter w(&body);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartElement("SLU_History");
    w.writeAttribute("Address", QString::number(unit.address));
    w.writeAttribute("ExtendedAddress", QString::number(unit.extendedAddress));
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%.2d/%.2d/%.4d %.2d:%.2d:%.2d", now.day, now.month,
                  now.year, now.hour, now.minute, now.second);
    // The export time, day first, is written as text directly inside the root, ahead of the first
    // Event.
    w.writeCharacters(QString::fromLatin1(stamp));
    auto el = [&](const char* name, const std::string& text) {
      w.writeTextElement(QString::fromLatin1(name), QString::fromUtf8(XmlSafeText(text)));
    };
    for (const auto& e : events) {
      w.writeStartElement("Event");
      el("Type", std::to_string(e.type));
      el("Date", e.when.DateText());
      el("Time", e.when.TimeText());
      if (e.type == 1) {
        for (int s = 0; s < 14; ++s)
          el(("AS" + std::to_string(s + 1)).c_str(), e.overflow[s] ? "YES" : "NO");
      } else {
        for (int t = 0; t < e.totalizerCount; ++t)
          el(("T" + std::to_string(t + 1)).c_str(), std::to_string(e.totalizers[t]));
      }
      w.writeEndElement();
    }
    // Gap descriptions follow all events as Missing elements.
    for (const auto& g : gaps) el("Missing", g);
    w.writeEndElement();
  }
  std::string text = body.toStdString();
  // No start document is written, so the declaration is prepended by hand and a leading newline
  // from auto-formatting is dropped.
  if (!text.empty() && text.front() == '\n') text.erase(0, 1);
  return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n") + text + "\n";
}

std::string ExportFileName(const UnitIdentity& unit, const Stamp& now, const std::string& ext) {
  char buf[96];
  // Both addresses are cut to their low byte; the name ends in a dot before the extension.
  std::snprintf(buf, sizeof buf, "SLU_%d_%d_%.4d%.2d%.2d_%.2d%.2d%.2d.", unit.address & 0xFF,
                unit.extendedAddress & 0xFF, now.year, now.month, now.day, now.hour, now.minute,
                now.second);
  std::string e;
  // Only letters and digits of ext are kept, so ".c s.v" gives "csv" and an empty ext leaves the
  // trailing dot.
  for (char c : ext)
    if (std::isalnum(static_cast<unsigned char>(c))) e.push_back(c);
  return buf + e;
}

std::string SaveExport(const std::string& path, const std::string& content) {
  return WriteFileReplacing(path, content);
}

}  // namespace verdalo::history
