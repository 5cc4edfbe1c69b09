/*
 * Keeps the memory and order tables as text cells in maps keyed by (column, row), with the number
 * parsing and formatting they share. A typed value is cut by CutToWidth to its column's width and
 * parsed by ParseIn in the column's base; the other value columns are then refilled by HexDigits,
 * Decimal and BinaryByte. Block-read replies come in through FillFromData, and block writes go out
 * through BlockWriteData, which reads only the decimal column. The order table takes its names and
 * row count from LoadNames and reads values back from its decimal column.
 */
#include "rssi_tool/ToolTables.h"

#include <algorithm>
#include <cctype>

namespace verdalo::rssi {

namespace {

// Widths by memory column: address 4, hex 2, decimal 3, binary 9 (eight digits and the blank).
constexpr std::size_t kWidth[TMemoryTable::kColumns] = {4, 2, 3, 9};
constexpr std::size_t kOrderWidth = 8;

bool ParseIn(const std::string& text, int base, std::uint32_t* value) {
  // More than ten characters is refused before parsing; within that, a value is refused as soon as
  // it passes 0xFFFFFFFF.
  if (text.empty() || text.size() > 10) return false;
  std::uint64_t v = 0;
  for (char c : text) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    // A digit at or above the base fails, so "1A" is not decimal and "12" is not binary.
    if (d < 0 || d >= base) return false;
    v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    if (v > 0xFFFFFFFFu) return false;
  }
  *value = static_cast<std::uint32_t>(v);
  return true;
}

std::string WithoutBlanks(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out.push_back(c);
  return out;
}

std::string Decimal(std::uint32_t v) { return std::to_string(v); }

}  // namespace

std::string CutToWidth(const std::string& text, std::size_t width) {
  if (text.size() <= width) return text;
  // A longer text keeps the width characters before its last: "ABCDE" at width 3 gives "BCD".
  return text.substr(text.size() - 1 - width, width);
}

bool ParseHex(const std::string& text, std::uint32_t* value) { return ParseIn(text, 16, value); }
bool ParseDecimal(const std::string& text, std::uint32_t* value) {
  return ParseIn(text, 10, value);
}

std::string HexDigits(std::uint32_t value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // The do loop writes one digit for zero, and the result is padded but never cut: HexDigits(5, 2)
  // is "05", HexDigits(0x1234, 2) is "1234".
  do {
    out.insert(out.begin(), kDigits[value & 0x0F]);
    value >>= 4;
  } while (value != 0);
  while (static_cast<int>(out.size()) < digits) out.insert(out.begin(), '0');
  return out;
}

std::string BinaryByte(std::uint32_t value) {
  std::string out;
  for (int bit = 7; bit >= 0; --bit) {
    out.push_back(((value >> bit) & 1) ? '1' : '0');
    // 0xA5 gives "1010 0101"; bits above the eighth are ignored.
    if (bit == 4) out.push_back(' ');
  }
  return out;
}

// ---------------------------------------------------------------- memory

TMemoryTable::TMemoryTable() {
  FCells[{kAddress, 0}] = "Dirección";
  FCells[{kHex, 0}] = "Val. HEX";
  FCells[{kDec, 0}] = "Val. DEC";
  FCells[{kBin, 0}] = "Val. BIN";
}

bool TMemoryTable::Relay() {
  std::uint32_t base = 0;
  std::uint32_t count = 0;
  if (Base.size() < 4) Base.insert(0, 4 - Base.size(), '0');
  if (Unit.size() < 4) Unit.insert(0, 4 - Unit.size(), '0');
  // Count is read in decimal and must be at most 999, so the table never exceeds 1000 rows.
  if (!ParseHex(Base, &base) || !ParseDecimal(Count, &count) || count > 999) return false;
  FRows = static_cast<int>(count) + 1;
  // Addresses wrap at 16 bits: base FFFF with count 2 gives FFFF and 0000.
  for (int row = 1; row < FRows; ++row)
    FCells[{kAddress, row}] = HexDigits((base + static_cast<std::uint32_t>(row) - 1) & 0xFFFF, 4);
  return true;
}

std::string TMemoryTable::Cell(int column, int row) const {
  const auto it = FCells.find({column, row});
  return it == FCells.end() ? std::string() : it->second;
}

void TMemoryTable::SetCell(int column, int row, const std::string& text) {
  FCells[{column, row}] = text;
}

void TMemoryTable::Enter(int column, int row, const std::string& typed) {
  if (column < kHex || column > kBin || row < 1) return;
  const std::string text = CutToWidth(typed, kWidth[column]);
  SetCell(column, row, text);
  std::uint32_t v = 0;
  bool ok = false;
  if (column == kHex) ok = ParseHex(text, &v);
  if (column == kDec) ok = ParseDecimal(text, &v);
  // Blanks are stripped only for parsing, so "1010 0101" gives 165 while the cell keeps the text
  // as typed.
  if (column == kBin) ok = ParseIn(WithoutBlanks(text), 2, &v);
  const auto others = [&](const std::string& hex, const std::string& dec, const std::string& bin) {
    if (column != kHex) SetCell(kHex, row, hex);
    if (column != kDec) SetCell(kDec, row, dec);
    if (column != kBin) SetCell(kBin, row, bin);
  };
  // Typing 165 in the decimal column fills A5 and 1010 0101; an unreadable text empties both other
  // columns.
  if (!ok)
    others("", "", "");
  else
    others(HexDigits(v, 2), Decimal(v), BinaryByte(v));
}

void TMemoryTable::ClearValues() {
  // Cells beyond the current rows are cleared too, since the map holds every row ever written.
  for (auto& [key, text] : FCells)
    if (key.first != kAddress && key.second > 0) text.clear();
}

bool TMemoryTable::Compare(const std::string& text) const {
  std::string joined;
  // Rows "0A" and "FF" join to "0AFF"; an empty cell adds nothing.
  for (int row = 1; row < FRows; ++row) joined += Cell(kHex, row);
  return joined == text;
}

void TMemoryTable::WriteFromText(const std::string& text) {
  // An odd final character is dropped: "0AFF1" fills two rows.
  for (std::size_t i = 0; i < text.size() / 2; ++i)
    Enter(kHex, static_cast<int>(i) + 1, text.substr(2 * i, 2));
}

void TMemoryTable::FillFromData(const Bytes& data) {
  for (std::size_t i = 0; i < data.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    SetCell(kHex, row, HexDigits(data[i], 2));
    SetCell(kDec, row, Decimal(data[i]));
    SetCell(kBin, row, BinaryByte(data[i]));
  }
}

std::optional<Bytes> TMemoryTable::BlockWriteData(std::string* error) const {
  Bytes out;
  for (int row = 1; row < FRows; ++row) {
    std::uint32_t v = 0;
    if (!ParseDecimal(Cell(kDec, row), &v)) {
      if (error) *error = "The value of address " + Cell(kAddress, row) + " is not valid.";
      return std::nullopt;
    }
    // Only the low 8 bits of a decimal value are sent, so 300 goes out as 44.
    out.push_back(static_cast<Byte>(v & 0xFF));
  }
  return out;
}

// ---------------------------------------------------------------- orders

TOrderTable::TOrderTable() { SetHeaders(); }

void TOrderTable::SetHeaders() {
  static const char* const kHeaders[kColumns] = {"N.",     "Orden", "Val. HEX", "Val. DEC",
                                                 "Enviar", "Leer",  "Resp. HEX"};
  for (int c = 0; c < kColumns; ++c) FCells[{c, 0}] = kHeaders[c];
  for (int row = 1; row < FRows; ++row) {
    // Row 1 is order 0, matching the row = number + 1 used when an order is sent.
    FCells[{kNumber, row}] = std::to_string(row - 1);
    FCells[{kSend, row}] = "Enviar";
  }
}

std::string TOrderTable::Cell(int column, int row) const {
  const auto it = FCells.find({column, row});
  return it == FCells.end() ? std::string() : it->second;
}

void TOrderTable::LoadNames(const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  // The header line counts as a row, so an eleven-line file gives orders 0 to 9; SetHeaders
  // afterwards puts "Orden" back in row 0's name cell.
  FRows = static_cast<int>(lines.size());
  for (int row = 0; row < FRows; ++row) FCells[{kName, row}] = lines[static_cast<std::size_t>(row)];
  SetHeaders();
}

std::vector<std::string> TOrderTable::Names() const {
  std::vector<std::string> out;
  for (int row = 0; row < FRows; ++row) out.push_back(Cell(kName, row));
  return out;
}

void TOrderTable::EnterHex(int row, const std::string& typed) {
  const std::string text = CutToWidth(typed, kOrderWidth);
  FCells[{kHex, row}] = text;
  std::uint32_t v = 0;
  // The hex cell keeps its blanks; the decimal one is computed from the text without them.
  FCells[{kDec, row}] = ParseHex(WithoutBlanks(text), &v) ? Decimal(v) : std::string();
}

void TOrderTable::EnterDec(int row, const std::string& typed) {
  const std::string text = CutToWidth(typed, kOrderWidth);
  FCells[{kDec, row}] = text;
  std::uint32_t v = 0;
  if (!ParseDecimal(text, &v)) {
    FCells[{kHex, row}].clear();
    return;
  }
  const std::string digits = HexDigits(v, 6);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // Digits are paired from the right: 0x1234 gives "00 12 34", and 0x1234567 gives "1 23 45 67".
    if (i > 0 && (digits.size() - i) % 2 == 0) grouped.push_back(' ');
    grouped.push_back(digits[i]);
  }
  FCells[{kHex, row}] = grouped;
}

std::optional<std::uint32_t> TOrderTable::Value(int row) const {
  std::uint32_t v = 0;
  if (!ParseDecimal(Cell(kDec, row), &v)) return std::nullopt;
  return v;
}

}  // namespace verdalo::rssi
