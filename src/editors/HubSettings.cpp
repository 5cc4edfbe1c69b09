/*
 * Builds the hub's entries for the settings table. Each Setting gets a key, the page set most
 * recently, a caption, the hub bytes and bit mask it covers, optional list items, and a function
 * that turns the image's current value into text. A local Builder appends to the output vector and
 * stamps each entry with the current page, so a Page call must come before the entries that belong
 * to it. Numbers, masked list indexes, 24-bit frequencies and frame rows each have their own
 * rendering lambda. The model passed in selects how frequency, bitrate and shift are handled.
 */
#include "editors/HubSettings.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "editors/ConfigHcuRules.h"

namespace verdalo::editors {

namespace {

// The default mask 0xFF covers the whole byte; a narrower mask selects a bit field, such as bit 1
// of byte 84.
SettingField HubByte(int address, int mask = 0xFF) { return {address, mask, SettingArea::Hub}; }

// Consecutive whole bytes: HubBytes(a, 3) covers a, a+1 and a+2. A count of 0 gives an empty list.
std::vector<SettingField> HubBytes(int first, int count) {
  std::vector<SettingField> v;
  for (int i = 0; i < count; ++i) v.push_back(HubByte(first + i));
  return v;
}

// Any index outside the list, negative included, gives an empty string instead of reading out of
// bounds.
std::string Item(const std::vector<std::string>& items, int index) {
  return index >= 0 && index < static_cast<int>(items.size())
             ? items[static_cast<std::size_t>(index)]
             : std::string();
}

class Builder {
 public:
  explicit Builder(std::vector<Setting>& out) : out_(out) {}
  void Page(std::string page) { page_ = std::move(page); }
  void Add(std::string key, std::string caption, std::vector<SettingField> fields,
           std::function<std::string(const UnitImage&)> show, std::vector<std::string> items = {}) {
    Setting s;
    s.Key = std::move(key);
    s.Page = page_;
    s.Caption = std::move(caption);
    s.Fields = std::move(fields);
    s.Items = std::move(items);
    s.Show = std::move(show);
    out_.push_back(std::move(s));
  }
  void Number(std::string key, std::string caption, int address, int factor, std::string suffix) {
    Add(std::move(key), std::move(caption), {HubByte(address)},
        [address, factor, suffix](const UnitImage& im) {
          return std::to_string(im.Hub(address) * factor) + suffix;
        });
  }
  void List(std::string key, std::string caption, SettingField field,
            std::vector<std::string> items, bool inverted = false, int offset = 0) {
    // Shift is the position of the mask's lowest set bit, so the masked value reads as a small
    // index. Mask 0x02 gives shift 1, and a set bit then reads as 1. A zero mask skips the loop
    // and leaves shift at 0.
    int shift = 0;
    while (field.Mask != 0 && ((field.Mask >> shift) & 1) == 0) ++shift;
    Add(
        std::move(key), std::move(caption), {field},
        [field, items, inverted, offset, shift](const UnitImage& im) {
          // The offset moves the raw value onto the list: with offset -3, a stored 3 shows item 0.
          int v = ((im.Hub(field.Address) & field.Mask) >> shift) + offset;
          // An inverted one-bit field swaps the two items. With YES/NO, a set bit reads 1, becomes
          // 0 and shows YES.
          if (inverted) v = 1 - v;
          return Item(items, v);
        },
        items);
  }

 private:
  std::vector<Setting>& out_;
  std::string page_;
};

std::uint32_t Read24(const UnitImage& im, int address) {
  std::uint32_t v = 0;
  // Big-endian: bytes 0x12, 0x34, 0x56 give 0x123456. The & 0xFF keeps each byte to eight bits
  // before it is shifted in.
  for (int i = 0; i < 3; ++i) v = (v << 8) | static_cast<std::uint32_t>(im.Hub(address + i) & 0xFF);
  return v;
}

}  // namespace

std::vector<Setting> HubSettings(int model) {
  std::vector<Setting> out;
  Builder b(out);
  const std::vector<std::string> yesNo{"YES", "NO"};
  b.Page("Basic");
  b.Number("address", "Address", 80, 1, "");
  b.Number("extended_address", "Extended Address", 81, 1, "");
  std::vector<std::string> codes;
  for (int i = 0; i < 32; ++i) codes.push_back(std::to_string(i));
  b.List("network_code", "Network Code", HubByte(102), codes);
  // TX first, then RX; where each three-byte frequency starts depends on the model.
  for (bool tx : {true, false}) {
    const int a = HubFrequencyAddress(model, tx);
    b.Add(tx ? "tx_frequency" : "rx_frequency", tx ? "TX Frequency" : "RX Frequency",
          HubBytes(a, 3),
          [model, a](const UnitImage& im) { return HubFrequencyText(model, Read24(im, a)); });
  }
  // For kHubModel73 the stored byte is three above the item index; other models use the byte as
  // the index.
  b.List("data_bitrate", "Data Bitrate", HubByte(92), HubBitrateItems(model), false,
         model == kHubModel73 ? -3 : 0);
  b.List("data_format", "Data Format", HubByte(93),
         {"8 N 1", "8 E 1", "8 O 1", "8 M 1", "8 S 1", "8 N 2", "7 E 1", "7 O 1", "7 M 1", "7 S 1",
          "7 N 2", "7 E 2", "7 O 2", "7 M 2", "7 S 2"});
  b.List("tx_power", "Tx Power", HubByte(96),
         {"100 mW", "500 mW", "1 W", "2 W", "3 W", "4 W", "5 W"});

  b.Page("Advanced");
  b.Add("data_eof", "Data EOF", {HubByte(94)},
        [](const UnitImage& im) { return HubEofText(im.Hub(94)); });
  // Bit 1 of byte 84, inverted, so a set bit shows YES.
  b.List("vswr_alarm", "VSWR Alarm Enable", HubByte(84, 0x02), yesNo, true);
  b.Add("shift_transmitter", "Shift Transmitter", {HubByte(91)}, [model](const UnitImage& im) {
    return std::to_string(HubShiftHz(model, im.Hub(91))) + " Hz";
  });
  b.List("modulation_type", "Modulation Type", HubByte(95), {"Type A", "Type B"});
  b.List("registers_structure", "Registers Structure", HubByte(114, 0x02),
         {"Standard", "Groups Compatible"});

  b.Page("Security");
  b.Number("sustain_cycles", "Solenoid Status Sustain Cycles", 108, 1, " Cycles");
  b.Number("no_comm_close", "No Comm Solenoid/Cycle Close", 106, 1, " Solenoids");
  b.Number("no_comm_detect", "No Comm Detect Time", 107, 1, " Min");
  // The byte counts 50 ms units: a stored 6 shows "300 mSec".
  b.Number("max_rf_tx", "Max RF Tx Time", 112, 50, " mSec");
  b.List("ana_8_to_16", "Ana In 8 to 16 Bits Convert", HubByte(114, 0x01), yesNo, true);
  b.Number("max_no_rf_tx", "Max No RF Tx Time", 113, 50, " mSec");

  b.Page("Framming");
  // Each row is a length byte followed by kFrameRowBytes content bytes. The text clamps the
  // length, so a value outside 0..kFrameRowBytes never lists more bytes than the row holds.
  for (int r = 0; r < kFrameRows; ++r) {
    char name[8];
    std::snprintf(name, sizeof name, "F%02X", r);
    const int a = FrameRowAddress(r);
    b.Add("frame." + std::to_string(r), name, HubBytes(a, 1 + kFrameRowBytes),
          [a](const UnitImage& im) {
            const int length = std::clamp(im.Hub(a), 0, kFrameRowBytes);
            return HexByte(im.Hub(a)) + ": " + HexListText(im, a + 1, length);
          });
  }
  // FS1 comes before FS0, as in the editor. Each entry covers 2 + kFrameIndexBytes bytes from a.
  // The text reads the R/S byte at a, the index bytes from a+1 and the extra byte at a+14.
  for (int fs : {1, 0}) {
    const int a = FrameSelectAddress(fs);
    b.Add("fs" + std::to_string(fs), "FS" + std::to_string(fs), HubBytes(a, 2 + kFrameIndexBytes),
          [a](const UnitImage& im) {
            return "R S " + HexByte(im.Hub(a)) + ", indexes " +
                   HexListText(im, a + 1, kFrameIndexBytes) + ", extra " + HexByte(im.Hub(a + 14));
          });
  }
  return out;
}

std::vector<SettingSpan> HubConfigurationSpans() {
  // The configuration range and the polling table, both in the hub area.
  return {{SettingArea::Hub, UnitImage::kHubConfigFirst, UnitImage::kHubConfigLast},
          {SettingArea::Hub, UnitImage::kHubPollingFirst, UnitImage::kHubPollingLast}};
}

}  // namespace verdalo::editors
