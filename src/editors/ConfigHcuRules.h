#pragma once
// The hub configuration editor's rules that need no window: how the radio
// frequencies, shift, timings and bit fields sit in the hub's configuration
// block, the bitrate's Data EOF rule, the forbidden band and the reading of
// the polling frames' hexadecimal lists.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/UnitImage.h"

namespace verdalo::editors {

// The hub model codes.
inline constexpr int kHubModel10 = 10;
inline constexpr int kHubModel44 = 44;
inline constexpr int kHubModel73 = 73;
inline constexpr int kHubModelAddress = 10;

// Channel step in MHz: 0.0125 on models 44 and 73, 0.00625 otherwise.
double HubChannelStep(int model);
// First address of the 24-bit TX / RX value: 85 / 88, on model 73 83 / 87.
int HubFrequencyAddress(int model, bool tx);

// The stored 24-bit value as shown: "433.9250 MHz"; model 73 counts units of
// 152.587890625 Hz, rounded to the nearest 12500 Hz, and shows " Mhz".
std::string HubFrequencyText(int model, std::uint32_t stored);
// The value a frequency text is stored as: the text up to its first blank,
// at most four decimals kept, read as a whole number N of 100 Hz; model 73
// round(N x 100 x 0.0065536), model 44 N / 125, others N x 2 / 125.
// Nothing when the text is no frequency or the value leaves 24 bits.
std::optional<std::uint32_t> HubFrequencyValue(int model, std::string_view text);
// The text the field is refilled with after a refused band, from the image.
std::string HubFrequencyRefill(int model, bool tx, const UnitImage& image);

// Shift transmitter: shown as byte x (display step x 10^6) Hz, stored as
// Hz / round(store step x 10^6).
int HubShiftHz(int model, int stored);
int HubShiftByte(int model, int hz);

// Bitrate list for the model; model 73 stores item + 3.
std::vector<std::string> HubBitrateItems(int model);
int HubBitrateItem(int model, int stored);
int HubBitrateByte(int model, int item);
// The Data EOF text that picking a bitrate item sets ("15 mS"), on models 44
// and 73; nothing on the others.
std::optional<std::string> HubBitrateEof(int model, int item);

// Data EOF: byte x 0.5 ms, "%1.1f mS"; stored as round(ms / 0.5).
std::string HubEofText(int stored);
int HubEofByte(double ms);

// The polling frames: 14 rows of a length byte and 15 content bytes from
// 64000, then FS1 at 64224 and FS0 at 64240 (R/S byte, 13 index bytes,
// extra byte).
inline constexpr int kFrameRows = 14;
inline constexpr int kFrameRowBytes = 15;
inline constexpr int kFrameIndexBytes = 13;
int FrameRowAddress(int row);    // the row's length byte
int FrameSelectAddress(int fs);  // FS1 = 1, FS0 = 0: the R/S byte

// A typed hexadecimal list: trimmed, split at commas, read up to the first
// empty item, each item rewritten as two upper-case digits and the items
// joined by ",". An item that is not hexadecimal, or above FF, makes it
// invalid; more items than maxItems make it too long.
struct HexList {
  enum class Status { Ok, Invalid, TooLong } State = Status::Ok;
  std::vector<Byte> Items;
  std::string Text;
};
HexList ReadHexList(std::string_view typed, int maxItems);
inline constexpr char kInvalidEntry[] = "Error ! Entered data is not valid !";
// The refusal of a list longer than its row.
std::string TooLongText(int maxItems);
// Bytes as a list "01,0A,FF"; a byte not known (-1) shows as "??".
std::string HexListText(const UnitImage& image, int first, int count);
std::string HexByte(int value);

}  // namespace verdalo::editors
