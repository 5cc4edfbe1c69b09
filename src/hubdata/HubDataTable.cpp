/*
 * Builds the text of the hub data table. It maps column list items and typed lists to kinds 1..9,
 * turns one slot's decoded field into a bare cell text, adds units only when a cell is drawn, and
 * writes the semicolon-separated export. CellText feeds both DrawnText and ExportText. ExportText
 * indexes kHubKinds by kind minus one, so only kinds from ChosenKinds or a successful
 * ParseKindList should reach it.
 */
#include "hubdata/HubDataTable.h"

#include <cctype>
#include <cstdio>
#include <sstream>

namespace verdalo::hubdata {

// Entry k-1 must describe kind k, because ExportText looks headers up by that index.
const std::array<THubKind, kHubKindCount> kHubKinds{{
    {1, "Nº errors", "Nº errors [1]", 64},
    {2, "Signal Rx at SLU", "Signal Rx at SLU [2]", 100},
    {3, "Signal Rx at HCU", "Signal Rx at HCU [3]", 100},
    {4, "Temp.", "Temp. [4]", 64},
    {5, "Type", "Type [5]", 64},
    {6, "Supply V", "Supply V [6]", 64},
    {7, "Firmware", "Firmware [7]", 64},
    {8, "Serial number", "Serial number [8]", 100},
    {9, "Sincro signal", "Señal sincro [9]", 100},
}};

// Only the first "[" and the one character after it count, so "Temp. [4]" gives 4 and "x [10]"
// gives 1.
int KindOfItem(const std::string& itemText) {
  const auto at = itemText.find('[');
  if (at == std::string::npos || at + 1 >= itemText.size()) return 0;
  const char c = itemText[at + 1];
  return (c >= '1' && c <= '9') ? c - '0' : 0;
}

std::vector<int> ChosenKinds(const std::vector<std::pair<std::string, bool>>& items) {
  std::vector<int> kinds;
  for (const auto& [text, checked] : items) {
    const int k = KindOfItem(text);
    if (checked && k != 0) kinds.push_back(k);
  }
  return kinds;
}

// An empty part such as the middle of "1,,2" fails, and so does " 2", because each part must be
// exactly one digit. A trailing comma adds no part. On failure, kinds keeps the parts accepted so
// far.
bool ParseKindList(const std::string& text, std::vector<int>* kinds, std::string* error) {
  kinds->clear();
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, ',')) {
    if (part.size() != 1 || part[0] < '1' || part[0] > '9') {
      *error = "column \"" + part + "\" is not a number from 1 to 9";
      return false;
    }
    const int k = part[0] - '0';
    for (int seen : *kinds)
      if (seen == k) {
        *error = "column " + part + " is given twice";
        return false;
      }
    kinds->push_back(k);
  }
  if (kinds->empty()) {
    *error = "no column given";
    return false;
  }
  return true;
}

std::string SerialText(const std::array<std::uint8_t, 8>& serial) {
  bool blank = true;
  // Only bytes 0..6 decide blankness; the eighth byte is ignored here but still printed otherwise.
  for (int i = 0; i < 7; ++i) blank = blank && serial[i] == 0xFF;
  if (blank) return "--------";
  std::string s;
  for (std::uint8_t c : serial)
    s += (c >= 0x20 && c < 0x7F && c != ';') ? static_cast<char>(c) : '?';
  return s;
}

std::string CellText(const THubDecoded& d, int kind, int slot) {
  if (slot < 0 || slot >= kMaxSlots) return {};
  char buf[32];
  switch (kind) {
    case 1:
      return std::to_string(d.ErrorCount[slot]);
    case 2:
      return std::to_string(d.SignalAtUnit[slot]);
    case 3:
      return std::to_string(d.SignalAtHub[slot]);
    case 4:
      // Degrees are the raw byte less 30, below zero as well; 0 is no value.
      return std::to_string(d.RawTemperature[slot] == 0 ? 0 : d.RawTemperature[slot] - 30);
    case 5:
      return std::to_string(d.UnitType[slot]);
    case 6:
      // The byte scales 0..255 onto 0..8 V: raw 128 gives 128*8/255 = 4.0157, printed "4.02".
      std::snprintf(buf, sizeof buf, "%2.2f", d.Supply[slot] * 8.0 / 255.0);
      return buf;
    case 7:
      // The high nibble is the major number and the low nibble the minor: 0x17 gives "1.7".
      return std::to_string(d.Firmware[slot] >> 4) + "." + std::to_string(d.Firmware[slot] & 0xF);
    case 8:
      return SerialText(d.Serials[slot]);
    case 9:
      return std::to_string(d.SyncSignal[slot]);
    default:
      return {};
  }
}

std::string DrawnText(int kind, const std::string& value, bool present) {
  if (!present) return "---";
  switch (kind) {
    case 2:
    case 3:
      return "-" + value + " dBm";
    case 4:
      return value + " ºC";
    case 6:
      return value + " V";
    default:
      return value;
  }
}

// Every model whose slot count is not 512, unknown models (0) included, shows 128 rows.
int TableRows(std::uint8_t model) { return SlotCountOf(model) == 512 ? 512 : 128; }

std::string ExportFileName(const std::string& chosenPath) {
  const auto slash = chosenPath.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : chosenPath.substr(0, slash + 1);
  const std::string file = slash == std::string::npos ? chosenPath : chosenPath.substr(slash + 1);
  // The split is at the first point, so "a.b.csv" becomes "a_HCU.b.csv". Only "/" counts as a
  // folder separator.
  const auto dot = file.find('.');
  if (dot == std::string::npos) return folder + "_HCU." + file;
  return folder + file.substr(0, dot) + "_HCU." + file.substr(dot + 1);
}

std::string SafeFilePart(const std::string& fromUnit) {
  std::string s;
  for (unsigned char c : fromUnit)
    if (std::isalnum(c) || c == '-' || c == '_') s += static_cast<char>(c);
  return s.empty() ? "HCU" : s;
}

std::string ExportText(const THubDecoded& d, const std::vector<int>& kinds, int rows,
                       std::time_t when) {
  std::tm tm{};
  localtime_r(&when, &tm);
  char date[32];
  // The date is day/month/two-digit year in local time.
  std::snprintf(date, sizeof date, "%02d/%02d/%02d %02d:%02d:%02d", tm.tm_mday, tm.tm_mon + 1,
                tm.tm_year % 100, tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::string hubSerial;
  for (char c : d.HubSerial)
    hubSerial +=
        (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F && c != ';')
            ? c
            : '?';
  std::string out = std::string(date) + "\r\n";
  out += "Núm. serie HCU: " + hubSerial + ";" + "Firmware HCU: " + d.FirmwareText + " (" +
         d.FirmwareCode + ");" + "Loader HCU: " + d.LoaderText + " (" + d.LoaderCode + ");\r\n";
  for (int k : kinds) out += std::string(kHubKinds[static_cast<std::size_t>(k - 1)].header) + ";";
  out += "\r\n";
  // Rows at or past kMaxSlots give empty cells, because CellText rejects those slots.
  for (int r = 0; r < rows; ++r) {
    for (int k : kinds) out += CellText(d, k, r) + ";";
    out += "\r\n";
  }
  return out;
}

}  // namespace verdalo::hubdata
