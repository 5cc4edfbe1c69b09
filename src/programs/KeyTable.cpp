/*
 * Converts the unit's key table between raw 8-byte records in a unit image, displayed rows, and
 * lines of a semicolon-separated key file. Each record holds seven identifier bytes, shown as 14
 * hex digits in kShownOrder, and an output byte limited to 4. ReadKeyFile finds the line that
 * starts with the unit address and checks every key before returning them. PutKeyLine replaces or
 * appends that line and rewrites the whole text with CRLF endings.
 */
#include "programs/KeyTable.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>
#include <vector>

namespace verdalo::programs {

namespace {

// Gives the record byte index for each pair of identifier digits: byte 0 is shown first, then
// bytes 6 down to 1.
constexpr std::size_t kShownOrder[7] = {0, 6, 5, 4, 3, 2, 1};

// Splits on newlines and strips a trailing CR, so CRLF and LF text read the same. A final line end
// adds no empty line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Returns the index of the last line starting with "address;", or -1 if there is none. "12;" does
// not match a line starting "112;".
int UnitLine(const std::vector<std::string>& lines, int address) {
  const std::string head = std::to_string(address) + ";";
  int found = -1;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind(head, 0) == 0) found = static_cast<int>(i);
  return found;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

}  // namespace

// Short records are padded with zeros. Example: bytes 01 22 33 44 55 66 77 02 give Id
// "01776655443322" and Output 2; an output byte above 4 reads as 4.
KeyEntry DecodeKey(const Bytes& record) {
  Bytes r = record;
  r.resize(8, 0);
  KeyEntry key;
  key.Id.clear();
  char hex[4];
  for (std::size_t i : kShownOrder) {
    std::snprintf(hex, sizeof hex, "%02X", r[i]);
    key.Id += hex;
  }
  key.Output = std::min<int>(r[7], 4);
  return key;
}

Bytes EncodeKey(const KeyEntry& key) {
  Bytes r(8, 0);
  for (std::size_t pair = 0; pair < 7; ++pair) {
    const std::size_t at = 2 * pair;
    // A missing or non-hex digit makes that byte 0, so an identifier shorter than 14 digits fills
    // only its leading pairs.
    const int hi = at + 1 < key.Id.size() ? HexValue(key.Id[at]) : -1;
    const int lo = at + 1 < key.Id.size() ? HexValue(key.Id[at + 1]) : -1;
    r[kShownOrder[pair]] = static_cast<Byte>(hi < 0 || lo < 0 ? 0 : hi * 16 + lo);
  }
  r[7] = static_cast<Byte>(std::clamp(key.Output, 0, 4));
  return r;
}

KeyTable ReadKeys(const UnitImage& image) {
  KeyTable keys;
  for (int k = 0; k < kKeyCount; ++k) {
    Bytes r(8);
    for (int i = 0; i < 8; ++i) {
      const int v = image.At(kKeyFirst + 8 * k + i);
      // A negative image value is read as byte 0xFF.
      r[static_cast<std::size_t>(i)] = static_cast<Byte>(v < 0 ? 0xFF : v);
    }
    keys[static_cast<std::size_t>(k)] = DecodeKey(r);
  }
  return keys;
}

void WriteKeys(UnitImage& image, const KeyTable& keys) {
  for (int k = 0; k < kKeyCount; ++k) {
    const Bytes r = EncodeKey(keys[static_cast<std::size_t>(k)]);
    for (int i = 0; i < 8; ++i) image.Set(kKeyFirst + 8 * k + i, r[static_cast<std::size_t>(i)]);
  }
}

std::string KeyRowText(int k, const KeyEntry& key) {
  char buf[64];
  // The row number is zero-padded to two digits and the identifier right-aligned in 14 columns;
  // key 3 gives "03".
  std::snprintf(buf, sizeof buf, "%2.2d   %14s   %1.1d", k, key.Id.c_str(),
                std::clamp(key.Output, 0, 9));
  return buf;
}

bool IsKeyId(const std::string& id) {
  return id.size() == 14 &&
         std::all_of(id.begin(), id.end(), [](char c) { return HexValue(c) >= 0; });
}

std::string KeyFileLine(int address, const KeyTable& keys) {
  std::string line = std::to_string(address) + ";";
  for (const KeyEntry& key : keys)
    line += key.Id + "0" + std::to_string(std::clamp(key.Output, 0, 9)) + ";";
  return line;
}

KeyFileRead ReadKeyFile(const std::string& text, int address) {
  KeyFileRead read;
  const std::vector<std::string> lines = Lines(text);
  const int at = UnitLine(lines, address);
  if (at < 0) {
    read.Status = KeyFileRead::Result::NoLine;
    return read;
  }
  read.LineNumber = at + 1;
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(lines[static_cast<std::size_t>(at)]);
  while (std::getline(in, field, ';')) fields.push_back(field);
  // Fields after the address must number at least kKeyCount, and any extras are ignored. Each
  // failure returns with Error filled and Status not set to Loaded.
  if (fields.size() < 1 + kKeyCount) {
    read.Error = "the line has " + std::to_string(fields.size() - 1) + " keys instead of 32";
    return read;
  }
  for (int k = 0; k < kKeyCount; ++k) {
    const std::string& f = fields[static_cast<std::size_t>(k + 1)];
    // The first 14 characters are the identifier and the rest is the output: "0177665544332202"
    // splits into "01776655443322" and "02". Lowercase hex is accepted and stored uppercase.
    std::string id = f.substr(0, std::min<std::size_t>(14, f.size()));
    const std::string out = f.size() > 14 ? f.substr(14) : std::string();
    for (char& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!IsKeyId(id)) {
      read.Error = "key " + std::to_string(k + 1) + " has the identifier \"" + id +
                   "\", which is not 14 hexadecimal digits";
      return read;
    }
    // The output must be one or two digits, so the "0" plus digit that KeyFileLine writes passes.
    // Values above 4 are cut to 4.
    if (out.empty() || out.size() > 2 || !std::all_of(out.begin(), out.end(), [](char c) {
          return std::isdigit(static_cast<unsigned char>(c)) != 0;
        })) {
      read.Error = "key " + std::to_string(k + 1) + " has no output number";
      return read;
    }
    KeyEntry& key = read.Keys[static_cast<std::size_t>(k)];
    key.Id = id;
    key.Output = std::min(std::stoi(out), 4);
  }
  read.Status = KeyFileRead::Result::Loaded;
  return read;
}

KeyFileWrite PutKeyLine(const std::string& text, int address, const KeyTable& keys) {
  std::vector<std::string> lines = Lines(text);
  const std::string line = KeyFileLine(address, keys);
  const int at = UnitLine(lines, address);
  KeyFileWrite out;
  if (at >= 0) {
    lines[static_cast<std::size_t>(at)] = line;
    out.Replaced = true;
  } else {
    lines.push_back(line);
  }
  // Every line, the last one included, is written back ending in CRLF.
  for (const std::string& l : lines) out.Text += l + "\r\n";
  return out;
}

}  // namespace verdalo::programs
