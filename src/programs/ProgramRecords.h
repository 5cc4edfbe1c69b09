#pragma once
// The irrigation program tables of the field units, as the program windows
// and the command line show them: where each record lives in the unit image,
// what its bytes mean as the editors' fields, and how the fields go back into
// the bytes. Nothing here needs a window.
//
// Three timed layouts exist besides the push-button unit's key table
// (KeyTable.h):
//   weekly  - 24 programs of 11 bytes (12 for models 52, 58 and 63) at 34464;
//   dated   - 40 programs of 8 bytes at 34464 (models 63, 69, 70);
//   generic - 40 programs of 12 bytes at 34304 (model 72).
#include <array>
#include <string>
#include <vector>

#include "model/UnitImage.h"
#include "transport/Bytes.h"

namespace verdalo::programs {

enum class ProgramFormat { Weekly, Keys, Dated, Generic };

// Which table a unit with this model code keeps.
ProgramFormat FormatOf(int modelCode);
int ProgramCount(ProgramFormat format);  // 24, 32, 40, 40
int RecordSize(ProgramFormat format, int modelCode);
int RecordAddress(ProgramFormat format, int modelCode, int n);  // n from 1

// Record n read from the image (an unknown byte reads 0xFF, as it would be
// sent) and written back.
Bytes ReadRecord(const UnitImage& image, ProgramFormat format, int modelCode, int n);
void WriteRecord(UnitImage& image, ProgramFormat format, int modelCode, int n, const Bytes& record);

// Letters of the week days of a day mask, bit 0 Monday: "MTWRFSU" order,
// "-" when none is set.
std::string DaysText(int mask);

// ---- weekly programs ----

// The editor's fields are the selectors' item indexes, as the editor shows
// them. A start 2 or 3 index of 0 is "x" (not used).
struct WeeklyFields {
  int Type = 0;                // 0 "Disabled", 1 "1"; other stored types kept as they are
  int Output = 0;              // item index, output number - 1
  int Days = 0;                // bit 0 Monday .. bit 6 Sunday
  int Hour1 = 0, Minute1 = 0;  // "00".. / "00".."55" indexes
  int Hour2 = 0, Minute2 = 0;  // 0 = "x", else hour + 1 / minute / 5 + 1
  int Hour3 = 0, Minute3 = 0;
  int TimeMinutes = 0;  // 0..1275
  int Volume = 0;       // 0..65535 pulses
};

WeeklyFields DecodeWeekly(const Bytes& record);
// The record with the fields stored; bytes past 10 are kept.
Bytes EncodeWeekly(const WeeklyFields& f, Bytes record);

struct WeeklyRow {
  bool Enabled = false;
  std::string Output;  // "1".."16"
  std::string Days;    // "MWF", "-"
  std::string Starts;  // "1".."3"
};
WeeklyRow WeeklyRowOf(const Bytes& record);
// Text of start k (1..3) of a record: "06:30", or "" when not used.
std::string WeeklyStartText(const Bytes& record, int k);

// "Autonomous programs activated:" from the unit's status bytes.
bool AutonomousProgramsActive(const UnitImage& image, int modelCode);

// ---- dated and generic programs ----

struct Date {
  int Year = 2000, Month = 1, Day = 1;
  bool operator==(const Date&) const = default;
};
int DaysInMonth(int year, int month);

inline constexpr int kDatedFirstYear = 2020;
inline constexpr int kDatedLastYear = 2035;
inline constexpr int kGenericFirstYear = 2000;
inline constexpr int kGenericLastYear = 2063;

// The type selector's choice: the stored type when it is one of the items,
// else Other (OK then keeps the type bits as loaded).
enum class DatedType { Disabled, Enabled, Other };
enum class GenericType { Disabled, Weekly, Periodic, Other };

struct DatedFields {
  DatedType Type = DatedType::Disabled;
  int Output = 0;  // the stored output number, 0..31 (shown "" for 0, "?" above the count)
  Date Start{kDatedFirstYear, 1, 1};
  int Hour = 0, Minute = 0;
  int Volume = 0;
  bool Pulses = false;  // volume unit: false m3, true pulses
  int TimeMinutes = 0;  // 0..32767
};
DatedFields DecodeDated(const Bytes& record);
Bytes EncodeDated(const DatedFields& f, Bytes record);

struct GenericFields {
  GenericType Type = GenericType::Disabled;
  int Output = 0;
  int Days = 0;         // weekly days
  int DaysBetween = 1;  // periodic, 1..15
  Date Start{kGenericFirstYear, 1, 1};
  Date End{kGenericFirstYear, 1, 1};
  int Hour = 0, Minute = 0;
  int Volume = 0;
  bool Pulses = false;
  int TimeMinutes = 0;
};
GenericFields DecodeGeneric(const Bytes& record);
Bytes EncodeGeneric(const GenericFields& f, Bytes record);

// The list row of a dated or generic program: enabled picture, output text.
struct DatedRow {
  bool Enabled = false;
  std::string Output;
};
DatedRow DatedRowOf(const Bytes& record, ProgramFormat format);

// The output selector's text for a stored output: "" for 0, "?" above the
// unit's output count, else the number.
std::string OutputText(int output, int outputCount);
// Output selector items: 1..count, a new column at 5, 10 and 15.
std::vector<std::string> OutputItems(int outputCount);

std::string DateText(const Date& d);  // "2024-03-14"

// ---- all programs of a table, one line each (the command line's listing) ----
// A program with a byte the image does not hold reads "unknown".
std::vector<std::string> ProgramLines(const UnitImage& image, int modelCode);

}  // namespace verdalo::programs
