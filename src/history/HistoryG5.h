#pragma once
// The fixed history area of generation-5 and generation-6 field units at
// 0x8A00: the week of hourly records, the typed event records (ACTIVE) and
// the irrigation records, with their decoders and CSV files.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "history/HistoryLog.h"

namespace verdalo::history {

inline constexpr int kG5IndexAddress = 0x8900;
inline constexpr int kG5IndexSize = 20;
inline constexpr int kG5AreaAddress = 0x8A00;
inline constexpr int kG5DayBytes = 1008;
inline constexpr int kG5DayReads = 12;
inline constexpr int kG5DayReadSize = 84;
inline constexpr int kActiveReadSize = 56;  // 7 records
inline constexpr int kActiveReads = 128;
inline constexpr int kIrrigationReadSize = 64;  // 8 records
inline constexpr int kIrrigationReads = 64;

// Which history view a model code opens.
enum class HistoryKind { Ring, Week, Irrigation, Active };
HistoryKind HistoryKindOf(int modelCode);

// The string "SLU_" + serial bytes (safe characters only) + "_yyyymmdd_hhmmss.csv".
std::string G5FileName(const std::vector<int>& serialEntries, const Stamp& now);

// ---- Week view --------------------------------------------------------------

// A date word: nullopt for 0 (no data that day); an impossible date gives the
// zero date.
std::optional<Stamp> DecodeDateWord(int word);
// The 7 days of the week index; nullopt entries have no data.
std::array<std::optional<Stamp>, 7> DecodeWeekIndex(const Bytes& reply);

struct HourRecord {
  std::array<std::optional<long long>, 3> totalizers;       // totalizers 2, 3, 4
  std::array<std::array<std::optional<int>, 4>, 6> analog;  // minutes 00..50, A1..A4
  std::array<std::optional<std::uint16_t>, 3> outputs;      // minutes 00, 20, 40
};
std::optional<long long> DecodeG5Totalizer(const std::uint8_t* t);
// 24 hourly records; nullopt when the block is not 1008 bytes.
std::optional<std::array<HourRecord, 24>> DecodeDayBlock(const Bytes& block);

std::string TotalizerCell(const std::optional<long long>& v);  // value or "XXXXXXXX"
std::string AnalogCell(const std::array<std::optional<int>, 4>& a);
std::string OutputCell(const std::optional<std::uint16_t>& w);  // "O:...b" or "--------"
std::string Bits(unsigned value, int width);                    // most significant first

// A day's date as the week view shows it and its CSV rows carry it: the
// system's short date format.
std::string ShortDateText(const Stamp& date);
// CSV lines of one day, each field followed by ";".
std::string G5DayCsv(const std::string& dateText, const std::array<HourRecord, 24>& hours);

// ---- ACTIVE view ------------------------------------------------------------

struct ActiveRecord {
  int number = 0;  // 1-based place in the area
  int type = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  int w1 = 0, w2 = 0;           // type 1: solenoid and alarm words; type 2: values
  int group = 0;                // type 2: g; type 3: k
  long long value = 0;          // type 3
  std::array<int, 4> analog{};  // type 4
  int rssi = 0, state = 0;      // types 5, 6
  bool Valid() const { return type >= 1 && type <= 6; }
};
ActiveRecord DecodeActive(const std::uint8_t* b, int number);
std::vector<ActiveRecord> DecodeActiveArea(const Bytes& area);
std::string ActiveListLine(const ActiveRecord& r);  // "" for invalid records
std::vector<std::string> ActiveDetail(const ActiveRecord& r, int modelCode);
std::string ActiveCsv(const std::vector<ActiveRecord>& records);
int PlannedReads(int percent, int fullReads);  // nearest integer, at least 1

// ---- Irrigation view ----------------------------------------------------------

struct IrrigationRecord {
  int number = 0;
  Stamp when;  // 1 January 1899 when the date cannot be encoded
  int sector = 0, pressure = 0, duration = 0, volume = 0;
  bool valid = false;
};
IrrigationRecord DecodeIrrigation(const std::uint8_t* b, int number);
std::vector<IrrigationRecord> DecodeIrrigationArea(const Bytes& area);
std::vector<std::string> IrrigationMemo(const IrrigationRecord& r, const std::string& dateTimeText);
std::string IrrigationCsv(const std::vector<IrrigationRecord>& records);
std::string DefaultDateTimeText(const Stamp& s);  // "yyyy-mm-dd hh:mm:ss"

}  // namespace verdalo::history
