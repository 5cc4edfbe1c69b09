#pragma once
// What the value-entry dialog accepts and how the pop-up selector reads its
// item lines. Plain C++ so that every rule is checked without a display.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace verdalo::editors {

// Blanks and control characters at both ends removed.
std::string Trim(std::string_view text);

// Reads a decimal number: optional sign, digits with an optional "." fraction,
// an optional exponent. Surrounding blanks are not allowed (trim first).
// Hexadecimal, "inf" and "nan" are refused.
std::optional<double> ReadNumber(std::string_view text);

// Number of characters of a UTF-8 text (a multi-byte character counts once).
std::size_t CharCount(std::string_view text);

// Outcome of one OK press. `stored` tells whether the dialog's result field
// is overwritten by this press (it is whenever the text could be read).
struct IntCheck {
  bool accepted = false;
  bool stored = false;
  std::int32_t value = 0;  // the number read, fraction cut toward zero
};
struct RealCheck {
  bool accepted = false;
  bool stored = false;
  double value = 0.0;
};
struct TextCheck {
  bool accepted = false;
  std::string value;  // the text as typed, never trimmed
};

// Whole number: minimum <= X <= maximum (X as read, fraction included) and
// the whole part of X a multiple of step. A step below 1 counts as 1.
IntCheck CheckIntEntry(std::string_view typed, std::int32_t minimum, std::int32_t maximum,
                       std::int32_t step);

// Real number: minimum <= X <= maximum and, for a step other than 0, X a whole
// multiple of step within 1e-9 steps.
RealCheck CheckRealEntry(std::string_view typed, double minimum, double maximum, double step);

// Text: minimum <= characters of the trimmed text <= maximum.
TextCheck CheckTextEntry(std::string_view typed, std::int32_t minimum, std::int32_t maximum);

// What the edit box starts with for a real entry: the display text up to its
// first blank ("418.0000 MHz" gives "418.0000"), trimmed. A text without a
// blank is taken whole.
std::string RealStartText(std::string_view displayText);

// Pop-up selector item lines.
// "$" routes the item to the selector's item event; "|" starts a new column;
// "&" is dropped from the shown text.
std::string CleanItemText(std::string_view line);
bool IsRoutedItem(std::string_view line);
bool StartsColumn(std::string_view line);

// Index of the last line whose cleaned text equals the cleaned current text;
// -1 when none matches or there are no lines.
int ItemIndexOf(const std::vector<std::string>& lines, std::string_view currentText);

// The selector's text after writing index: the cleaned line for a valid index,
// "" for a negative one (when there are lines), unchanged otherwise.
std::string TextForItemIndex(const std::vector<std::string>& lines, int index,
                             std::string_view currentText);

}  // namespace verdalo::editors
