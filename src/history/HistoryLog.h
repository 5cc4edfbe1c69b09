#pragma once
// The field-unit event log: where it lies in unit memory, which frames read a
// share of it, how its bytes are cut into records and decoded into events,
// and the text, CSV and XML exports. No widgets here: the history window and
// `verdalo history` both drive this code.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace verdalo::history {

using Bytes = std::vector<std::uint8_t>;

// A calendar date and time as decoded from a record. The zero value is the
// suite's zero date, 30 December 1899 00:00:00.
struct Stamp {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0;
  bool operator==(const Stamp&) const = default;
  // Days since 30 December 1899, the time of day as fraction.
  double Days() const;
  std::string DateText() const;  // yyyy-mm-dd
  std::string TimeText() const;  // hh:mm:ss
};

// True when y-m-d is a real calendar day (years 1..9999).
bool ValidDate(int year, int month, int day);

// ---- Log pointers and shares --------------------------------------------

inline constexpr int kLogPointersAddress = 1480;  // 0x5C8, three words
inline constexpr int kLogPointersSize = 6;

struct LogPointers {
  int begin = 0;  // first byte of the log area
  int end = 0;    // last byte of the log area
  int last = 0;   // last written position
};
// Reads the three big-endian words; nullopt when fewer than 6 bytes came.
std::optional<LogPointers> ParseLogPointers(const Bytes& reply);

struct LogShare {
  const char* label;
  int percent;
  int labelTop;
};
// Slider positions 0..8: "Full History Log" (100 %) .. "1% History Log".
const std::array<LogShare, 9>& LogShares();
// The share for a slider position, clamped to 0..8.
const LogShare& ShareAt(int position);
// The slider position of a percentage, or -1 when no share has it.
int SharePosition(int percent);

// ---- Frames ---------------------------------------------------------------

struct Frame {
  int address = 0;
  int count = 0;
  bool operator==(const Frame&) const = default;
};
// The frames that read the last bytes written before `last`, oldest first,
// wrapping from the end of the ring to its beginning. An empty plan when the
// pointers are unusable (end before begin) or the frame size is below 1.
std::vector<Frame> PlanFrames(const LogPointers& p, int percent, int frameSize);
// "05D2(1490) 64".
std::string FrameListEntry(const Frame& f);
// Every byte as two upper-case hexadecimal digits and a blank.
std::string HexLine(const Bytes& bytes);

// ---- Records and events ---------------------------------------------------

struct HistoryEvent {
  int type = 0;
  Stamp when;
  std::array<std::uint8_t, 14> overflow{};  // solenoids 1..14, 1 = alarm
  std::array<std::int32_t, 12> totalizers{};
  int totalizerCount = 0;  // k: how many of `totalizers` the record holds
  bool operator==(const HistoryEvent&) const = default;
};

// Totalizer count of a record type (2, 4, 6, 8, 12 for 2, 3, 4, 5, 7), 0 for
// type 1 and for types that are not decoded.
int TotalizerCount(int type);
// Record length in bytes of a decoded type, 0 for other types.
int RecordLength(int type);

// The bytes of a log read, in write order. A segment is a run of bytes read
// without a gap between them; a record never spans two segments.
struct CutResult {
  std::vector<Bytes> records;  // each starts with a byte 0x80..0x8F
  int leadingFragment = 0;     // bytes in front of the first record start
};
// Cuts bytes into records. Bytes in front of the first record start belong to
// a record whose beginning lies before the share read (or before the ring
// start); they are counted, not glued to the next record.
CutResult CutRecords(const Bytes& log);

struct DecodeClock {
  int year = 2000;  // the PC's current year (month-day records take it)
  int month = 1;    // the PC's current month
};
// Decodes one record; nullopt for other types and for records shorter than
// their type needs (a record cut by a gap).
std::optional<HistoryEvent> DecodeRecord(const Bytes& record, const DecodeClock& clock);

struct Unpacked {
  std::vector<HistoryEvent> events;  // newest first
  int skipped = 0;                   // records of other types or cut short
  int leadingFragment = 0;
};
// Cuts every segment, decodes the records and reverses the result, so that
// index 0 is the newest event.
Unpacked Unpack(const std::vector<Bytes>& segments, const DecodeClock& clock);

// ---- Grids ----------------------------------------------------------------

// Totalizer columns of the Totalizers grid: the largest k present.
int TotalizerColumns(const std::vector<HistoryEvent>& events);
// "1,7,8", or "Erase alarms and re-arm" when no solenoid 1..12 is flagged.
std::string AlarmText(const HistoryEvent& e);

// ---- Exports --------------------------------------------------------------

struct UnitIdentity {
  int address = 0;          // configuration byte 592
  int extendedAddress = 0;  // configuration byte 593
};

// Text export, CR LF line ends, newest event first.
std::string ExportText(const std::vector<HistoryEvent>& events);
// CSV export (RFC 4180, CR LF), with the 29-column header.
std::string ExportCsv(const std::vector<HistoryEvent>& events);
// XML export, UTF-8, made with an XML writer. `now` is the export time.
std::string ExportXml(const std::vector<HistoryEvent>& events, const UnitIdentity& unit,
                      const Stamp& now, const std::vector<std::string>& gaps = {});

// One RFC 4180 field: quoted when it holds a comma, a quote, CR or LF.
std::string CsvField(const std::string& text);
// Text safe for XML 1.0 character data: control bytes other than tab, CR and
// LF are dropped, bytes above 0x7F are taken as Latin-1.
std::string XmlSafeText(const std::string& bytes);

// "SLU_<addr>_<ext>_yyyymmdd_hhmmss.<ext>".
std::string ExportFileName(const UnitIdentity& unit, const Stamp& now, const std::string& ext);

// Writes content through a temporary file and a rename. "" on success, else
// a text for the user.
std::string SaveExport(const std::string& path, const std::string& content);

}  // namespace verdalo::history
