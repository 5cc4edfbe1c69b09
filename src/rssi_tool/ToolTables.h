#pragma once
// The diagnostics program's two tables, without widgets.
//
// TMemoryTable is an image of one block of a unit's memory: one row per
// byte (row 0 is the header), with the address and the byte in
// hexadecimal, decimal and binary. Entering a value in one column fills the
// other two. TOrderTable lists the orders a unit takes on its order
// register, with each order's value in hexadecimal and decimal.
//
// Cells are kept beyond the rows shown: a text written past the last row
// stays there and shows up again if the table grows, and re-laying the
// table never clears values.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "transport/Bytes.h"

namespace verdalo::rssi {

// Cuts a typed text to a column's width: a longer text keeps the
// width-many characters that end just before its last one.
std::string CutToWidth(const std::string& text, std::size_t width);
// Whole numbers in a base, for texts a user or a command line gives. False
// for an empty text, a sign, or any other character.
bool ParseHex(const std::string& text, std::uint32_t* value);
bool ParseDecimal(const std::string& text, std::uint32_t* value);
// Upper-case hexadecimal with at least `digits` digits.
std::string HexDigits(std::uint32_t value, int digits);
// The low 8 bits as "dddd dddd".
std::string BinaryByte(std::uint32_t value);

class TMemoryTable {
 public:
  enum Column { kAddress = 0, kHex = 1, kDec = 2, kBin = 3 };
  static constexpr int kColumns = 4;

  TMemoryTable();

  // The address fields, as the user or the command line wrote them.
  std::string Unit = "0000";
  std::string Base = "0000";
  std::string Count = "255";

  // After a change of unit, base or count: pads unit and base with leading
  // zeros to 4 characters, sets the row count to count + 1 and writes the
  // addresses of rows 1..count. False (nothing changed) when base or count
  // cannot be read.
  bool Relay();

  int RowCount() const { return FRows; }
  std::string Cell(int column, int row) const;
  void SetCell(int column, int row, const std::string& text);

  // A value typed into column 1, 2 or 3 of a row: the text (cut to the
  // column's width) goes in, the two other value columns follow; a text that
  // cannot be read in the column's base leaves them empty.
  void Enter(int column, int row, const std::string& text);
  // Empties the value columns of every row.
  void ClearValues();

  // The hexadecimal column of rows 1..last, joined, equals text exactly.
  bool Compare(const std::string& text) const;
  // Two digits per byte into the hexadecimal column of rows 1, 2, ...
  // (past the last row too).
  void WriteFromText(const std::string& text);
  // The data bytes of a block-read reply into rows 1, 2, ...
  void FillFromData(const Bytes& data);
  // The decimal column of rows 1..count, a byte each; nullopt and a reason
  // when a row has no decimal value.
  std::optional<Bytes> BlockWriteData(std::string* error) const;

 private:
  std::map<std::pair<int, int>, std::string> FCells;  // (column, row)
  int FRows = 256;
};

class TOrderTable {
 public:
  enum Column { kNumber = 0, kName = 1, kHex = 2, kDec = 3, kSend = 4, kRead = 5, kReply = 6 };
  static constexpr int kColumns = 7;
  static constexpr int kDesignRows = 257;

  TOrderTable();

  int RowCount() const { return FRows; }
  std::string Cell(int column, int row) const;

  // The order names, from row 0 (the header) on: the table gets as many
  // rows as there are lines. Then the headers, numbers and "Enviar" texts.
  void LoadNames(const std::vector<std::string>& lines);
  // Column 1 from row 0, as the order-names file holds it.
  std::vector<std::string> Names() const;

  // A hexadecimal value (blanks ignored, cut to 8) into row's column 2;
  // column 3 gets it in decimal, or is emptied when the text is not valid.
  void EnterHex(int row, const std::string& text);
  // A decimal value into column 3; column 2 gets 6 digits in pairs.
  void EnterDec(int row, const std::string& text);
  // The value of column 3; nullopt when it is empty or not a number.
  std::optional<std::uint32_t> Value(int row) const;

 private:
  void SetHeaders();
  std::map<std::pair<int, int>, std::string> FCells;
  int FRows = kDesignRows;
};

}  // namespace verdalo::rssi
