/*
 * Converts between the bytes of the hub configuration block and the texts its editor shows and
 * accepts. Frequencies are 24-bit values read high byte first from the image and scaled by a
 * per-model step; shift, bitrate and Data EOF each have their own per-model encoding, and each
 * text function has a matching byte or value function. The polling frames are shown by HexListText
 * and read back by ReadHexList, both writing bytes as HexByte's two upper-case digits joined by
 * commas.
 */
#include "editors/ConfigHcuRules.h"

#include <cmath>
#include <cstdio>

#include "editors/EntryRules.h"

namespace verdalo::editors {

namespace {

std::string Format(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// Three bytes from address upward, the first most significant: 0x01, 0x02, 0x03 give 0x010203. The
// & 0xFF turns an unknown byte (-1) into 0xFF.
std::uint32_t Read24(const UnitImage& image, int address) {
  std::uint32_t v = 0;
  for (int i = 0; i < 3; ++i)
    v = (v << 8) | static_cast<std::uint32_t>(image.Hub(address + i) & 0xFF);
  return v;
}

// Gives -1 for any character that is not a hexadecimal digit, which ReadHexList treats as invalid
// input.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

double HubChannelStep(int model) {
  return model == kHubModel44 || model == kHubModel73 ? 0.0125 : 0.00625;
}

int HubFrequencyAddress(int model, bool tx) {
  if (model == kHubModel73) return tx ? 83 : 87;
  return tx ? 85 : 88;
}

std::string HubFrequencyText(int model, std::uint32_t stored) {
  if (model == kHubModel73) {
    const double hz = stored * 152.587890625;
    // Example: a value worth 433926100 Hz rounds to 433925000 and shows "433.9250 Mhz".
    const double rounded = std::round(hz / 12500.0) * 12500.0;
    return Format("%1.4f", rounded / 1e6) + " Mhz";
  }
  // Example: a stored 69428 at the 0.00625 step shows "433.9250 MHz".
  return Format("%1.4f", stored * HubChannelStep(model)) + " MHz";
}

std::optional<std::uint32_t> HubFrequencyValue(int model, std::string_view text) {
  std::string t = Trim(text);
  if (auto blank = t.find(' '); blank != std::string::npos) t.resize(blank);
  const auto point = t.find('.');
  std::string whole = t.substr(0, point);
  std::string fraction = point == std::string::npos ? "" : t.substr(point + 1);
  // Extra decimals are dropped, not rounded: "433.92509" keeps "9250".
  if (fraction.size() > 4) fraction.resize(4);
  while (fraction.size() < 4) fraction += '0';
  const std::string digits = whole + fraction;
  // Refuses an empty whole part (".5" or ""); at most 12 digits keeps n far inside int64.
  if (whole.empty() || digits.size() > 12) return std::nullopt;
  std::int64_t n = 0;
  for (char c : digits) {
    // Any sign or other non-digit character makes the text refused.
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  std::int64_t v;
  // Example "433.925 MHz": N=4339250, model 44 gives 34714, other non-73 models give 69428, the
  // value HubFrequencyText shows as 433.9250.
  if (model == kHubModel73)
    v = static_cast<std::int64_t>(std::round(static_cast<double>(n) * 100.0 * 0.0065536));
  else if (model == kHubModel44)
    v = n / 125;
  else
    v = n * 2 / 125;
  if (v < 0 || v > 0xFFFFFF) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

std::string HubFrequencyRefill(int model, bool tx, const UnitImage& image) {
  // The refill after a refused band keeps the values this editor has always
  // used: TX on model 73 as the display shows it, every other refill with a
  // 0.0125 MHz step and RX from 88..90 even on model 73.
  if (tx && model == kHubModel73) return HubFrequencyText(model, Read24(image, 83));
  return Format("%1.4f", Read24(image, tx ? 85 : 88) * 0.0125) + " MHz";
}

int HubShiftHz(int model, int stored) {
  // Example: model 44, byte 4 gives 4 x 0.0125 x 1e6 = 50000 Hz.
  return static_cast<int>(std::lround(stored * HubChannelStep(model) * 1e6));
}

int HubShiftByte(int model, int hz) {
  // Model 73 shows its shift with a 12500 Hz step and stores it with 6250 Hz,
  // as the hub's own tools have always done.
  const int step = static_cast<int>(std::lround((model == kHubModel44 ? 0.0125 : 0.00625) * 1e6));
  // Integer division cuts toward zero: 50000 Hz stores 4 on model 44 but 8 on model 73, and 13000
  // Hz stores 2 at the 6250 Hz step.
  return hz / step;
}

std::vector<std::string> HubBitrateItems(int model) {
  if (model == kHubModel73)
    return {"2400", "3600", "4800", "9600", "19200", "38400", "57600", "115200"};
  return {"300", "600", "1200", "2400", "3600", "4800", "9600", "19200", "38400"};
}

// HubBitrateItem and HubBitrateByte undo each other: on model 73 item 0 ("2400") is stored as 3.
int HubBitrateItem(int model, int stored) { return model == kHubModel73 ? stored - 3 : stored; }
int HubBitrateByte(int model, int item) { return model == kHubModel73 ? item + 3 : item; }

std::optional<std::string> HubBitrateEof(int model, int item) {
  if (item < 0) return std::nullopt;
  if (model == kHubModel44) {
    static const char* const eof[] = {"120 mS", "60 mS", "30 mS", "15 mS", "12 mS", "8 mS"};
    // Example: model 44 item 3 ("2400") gives "15 mS"; every item from 6 on gives "4 mS".
    return item < 6 ? eof[item] : "4 mS";
  }
  if (model == kHubModel73) {
    static const char* const eof[] = {"12 mS", "10 mS", "8 mS", "6 mS"};
    return item < 4 ? eof[item] : "4 mS";
  }
  return std::nullopt;
}

std::string HubEofText(int stored) { return Format("%1.1f", stored * 0.5) + " mS"; }
// Example: 15 ms stores 30, which HubEofText shows as "15.0 mS"; 0.25 ms lands on 0.5 and rounds
// to even, 0.
int HubEofByte(double ms) { return static_cast<int>(std::nearbyint(ms / 0.5)); }

// Row r starts at 64000 + 16r; row 13 is at 64208, and the 14 rows of 16 bytes end just before FS1
// at 64224.
int FrameRowAddress(int row) { return 64000 + 16 * row; }
int FrameSelectAddress(int fs) { return fs == 1 ? 64224 : 64240; }

HexList ReadHexList(std::string_view typed, int maxItems) {
  HexList out;
  const std::string text = Trim(typed);
  std::size_t start = 0;
  // The <= lets a trailing comma reach an empty item, which ends the list: "1," and "1,,2" both
  // give only 01.
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    const std::string item =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (item.empty()) break;
    int value = 0;
    // Items are not trimmed inside, so "1, 2" is invalid because of the blank.
    for (char c : item) {
      const int d = HexDigit(c);
      // Refusing a fourth digit once value exceeds 0xF keeps value within a byte: "00FF" is
      // accepted, "100" is refused.
      if (d < 0 || value > 0xF) {
        out.State = HexList::Status::Invalid;
        out.Items.clear();
        out.Text.clear();
        return out;
      }
      value = value * 16 + d;
    }
    if (value > 0xFF) {
      out.State = HexList::Status::Invalid;
      out.Items.clear();
      out.Text.clear();
      return out;
    }
    out.Items.push_back(static_cast<Byte>(value));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // The count is checked after all items are read, so an invalid item wins over too many items.
  if (static_cast<int>(out.Items.size()) > maxItems) {
    out.State = HexList::Status::TooLong;
    out.Items.clear();
    return out;
  }
  // Example: "1,a,FF" becomes the Text "01,0A,FF".
  for (std::size_t i = 0; i < out.Items.size(); ++i) {
    if (i) out.Text += ',';
    out.Text += HexByte(out.Items[i]);
  }
  return out;
}

std::string TooLongText(int maxItems) {
  return "Error ! No more than " + std::to_string(maxItems) + " values fit in this row !";
}

std::string HexByte(int value) {
  if (value < 0 || value > 0xFF) return "??";
  char buffer[4];
  std::snprintf(buffer, sizeof buffer, "%02X", value);
  return buffer;
}

std::string HexListText(const UnitImage& image, int first, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    if (i) s += ',';
    s += HexByte(image.Hub(first + i));
  }
  return s;
}

}  // namespace verdalo::editors
