#pragma once
// The hub data table as the "HCU data" view and `verdalo hub-data` show it:
// the nine kinds of column, their headers and value texts, the column choice,
// and the export file (name and content). No widgets here.
#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "hubdata/HCUObject.h"

namespace verdalo::hubdata {

inline constexpr int kHubKindCount = 9;

struct THubKind {
  int kind;            // 1..9
  const char* header;  // after a read
  const char* item;    // the column list's item text
  int width;           // pixels
};
extern const std::array<THubKind, kHubKindCount> kHubKinds;
// Kind 9's header before the first read.
inline constexpr const char* kSyncHeaderAtCreation = "Señal sincro";

// The kind of a column list item: the single digit after "[" (0 when none).
int KindOfItem(const std::string& itemText);
// Kinds in column order from the list items (text, checked), checked only.
std::vector<int> ChosenKinds(const std::vector<std::pair<std::string, bool>>& items);
// Parses "1,2,3" into kinds 1..9 (order kept, no repeats). False with a reason.
bool ParseKindList(const std::string& text, std::vector<int>* kinds, std::string* error);

// Text of a unit's serial number, bytes outside printable ASCII and ";"
// shown as "?", or "--------" when its first seven bytes are 0xFF.
std::string SerialText(const std::array<std::uint8_t, 8>& serial);
// The bare value of kind k for slot s, as the grid holds and exports it.
std::string CellText(const THubDecoded& d, int kind, int slot);
// The text drawn for a cell: units added ("-" + v + " dBm", v + " ºC",
// v + " V"), or "---" for an absent slot.
std::string DrawnText(int kind, const std::string& value, bool present);
// Number of rows the table shows for a hub model: its slot count, at least 128.
int TableRows(std::uint8_t model);

// "table.csv" -> "table_HCU.csv"; a name without a point, "table", becomes
// "_HCU.table" in the same folder.
std::string ExportFileName(const std::string& chosenPath);
// Keeps letters, digits, "-" and "_" of text read from a unit, for use in a
// file name; "HCU" when nothing is left.
std::string SafeFilePart(const std::string& fromUnit);

// The export file: date line, hub line, header line, one line per row.
// Lines end in CR LF; the text is UTF-8.
std::string ExportText(const THubDecoded& d, const std::vector<int>& kinds, int rows,
                       std::time_t when);

}  // namespace verdalo::hubdata
