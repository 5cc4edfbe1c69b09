#pragma once
// The push-button unit's key assignments: 32 records of 8 bytes at 34464,
// each a 7-byte key identifier and the output the key opens, and the
// semicolon-separated key file that holds one line per unit.
#include <array>
#include <string>

#include "model/UnitImage.h"
#include "transport/Bytes.h"

namespace verdalo::programs {

inline constexpr int kKeyCount = 32;
inline constexpr int kKeyFirst = 34464;

struct KeyEntry {
  std::string Id = "00000000000000";  // 14 upper-case hexadecimal digits
  int Output = 0;                     // 0..4
  bool operator==(const KeyEntry&) const = default;
};
using KeyTable = std::array<KeyEntry, kKeyCount>;

// Record bytes 0..7 <-> entry. The identifier is shown in the byte order
// 0, 6, 5, 4, 3, 2, 1; outputs above 4 are shown (and so stored) as 4.
KeyEntry DecodeKey(const Bytes& record);
Bytes EncodeKey(const KeyEntry& key);
KeyTable ReadKeys(const UnitImage& image);
void WriteKeys(UnitImage& image, const KeyTable& keys);

// "07   01070605040302   3": key number, identifier, output.
std::string KeyRowText(int k, const KeyEntry& key);
bool IsKeyId(const std::string& id);

// The unit's line of a key file: "<address>;" and 32 fields of 16
// characters (identifier, "0", output digit), each followed by ";".
std::string KeyFileLine(int address, const KeyTable& keys);

struct KeyFileRead {
  enum class Result { Loaded, NoLine, Corrupt } Status = Result::Corrupt;
  KeyTable Keys{};
  int LineNumber = 0;  // of the unit's line (1-based), 0 when none
  std::string Error;   // what is wrong with a corrupt line
};
// Finds the last line that begins with "<address>;" and reads its 32 keys.
// A line with a missing field, or an identifier that is not 14 hexadecimal
// digits, or an output that is not a number, is corrupt and nothing is
// taken from it.
KeyFileRead ReadKeyFile(const std::string& text, int address);

struct KeyFileWrite {
  std::string Text;       // the whole file to write
  bool Replaced = false;  // the unit's line was already there
};
// The file with the unit's (last) line replaced, or the line appended.
KeyFileWrite PutKeyLine(const std::string& text, int address, const KeyTable& keys);

}  // namespace verdalo::programs
