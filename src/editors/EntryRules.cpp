/*
 * Reads and checks what is typed into the value-entry dialog and how the pop-up selector's item
 * lines are read. ReadNumber is the one number reader: the integer and real checks trim, read,
 * mark the result stored as soon as the text is a number, then test the range and the step.
 * CleanItemText is the single normal form that ItemIndexOf and TextForItemIndex compare and
 * return, so a line and the selector's current text match whatever "$", "|" or "&" they carry.
 */
#include "editors/EntryRules.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace verdalo::editors {

namespace {

// Every byte up to space counts, control characters included; UTF-8 bytes, 0x80 and above, never
// do.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimView(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Cuts toward zero into the 32-bit range (values beyond it are pinned to the
// nearest end, so that a huge number typed by the user cannot overflow).
std::int32_t CutToInt(double x) {
  // Example: 1e12 pins to 2147483647, -3.7 cuts to -3.
  const double cut = std::trunc(x);
  if (cut >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (cut <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(cut);
}

}  // namespace

std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

// The grammar is checked by hand before from_chars, so forms that from_chars would also read, such
// as "inf" or "nan", are refused. "12", "-.5", "5." and "1e3" pass; ".", "e5", "1e" and " 1" do
// not.
std::optional<double> ReadNumber(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < n && IsDigit(text[i])) ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && IsDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < n && IsDigit(text[i])) ++i, ++expDigits;
    if (expDigits == 0) return std::nullopt;
  }
  if (i != n) return std::nullopt;

  // from_chars takes no leading "+".
  std::string_view body = text;
  if (!body.empty() && body.front() == '+') body.remove_prefix(1);
  double value = 0.0;
  const auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
  // An exponent too large for a double, such as "1e999", fails here.
  if (ec != std::errc() || ptr != body.data() + body.size()) return std::nullopt;
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::size_t CharCount(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) {
    // Counts every byte except UTF-8 continuation bytes (10xxxxxx), so "é" counts once.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

// Example min 0, max 100, step 5: "12.9" stores 12 but is refused as off step; "100.5" stores 100
// but is refused because the range is tested on 100.5.
IntCheck CheckIntEntry(std::string_view typed, std::int32_t minimum, std::int32_t maximum,
                       std::int32_t step) {
  IntCheck result;
  const auto x = ReadNumber(TrimView(typed));
  if (!x) return result;
  result.stored = true;
  result.value = CutToInt(*x);
  // A step of 0 or below divides by 1, so every whole value is on step.
  const std::int64_t divisor = step < 1 ? 1 : step;
  const bool inRange = *x >= minimum && *x <= maximum;
  const bool onStep = (static_cast<std::int64_t>(result.value) % divisor) == 0;
  result.accepted = inRange && onStep;
  return result;
}

RealCheck CheckRealEntry(std::string_view typed, double minimum, double maximum, double step) {
  RealCheck result;
  const auto x = ReadNumber(TrimView(typed));
  if (!x) return result;
  result.stored = true;
  result.value = *x;
  bool onStep = true;
  if (step != 0.0) {
    constexpr double kTolerance = 1e-9;
    // Example step 0.0125: "433.925" gives q≈34714 and is accepted; "433.93" gives a remainder of
    // 0.4 and is refused.
    const double q = *x / step;
    // Adding the tolerance before floor lifts a q just below a whole number to it; the tiny
    // negative remainder then rounds to zero.
    const double f = std::floor(q + kTolerance);
    double d = q - f;
    if (d < kTolerance) d = std::round(d);
    onStep = d == 0.0;
  }
  result.accepted = onStep && *x >= minimum && *x <= maximum;
  return result;
}

TextCheck CheckTextEntry(std::string_view typed, std::int32_t minimum, std::int32_t maximum) {
  TextCheck result;
  result.value = std::string(typed);
  // The length comes from the trimmed text while value keeps the blanks: "  ab " has length 2.
  const auto length = static_cast<std::int64_t>(CharCount(TrimView(typed)));
  result.accepted = length >= minimum && length <= maximum;
  return result;
}

std::string RealStartText(std::string_view displayText) {
  const std::size_t blank = displayText.find(' ');
  return Trim(blank == std::string_view::npos ? displayText : displayText.substr(0, blank));
}

// Cuts at the first "$", trims, cuts at the first "|", trims again, then drops every "&": "&Open
// $x" gives "Open".
std::string CleanItemText(std::string_view line) {
  std::string_view shown = TrimView(line.substr(0, line.find('$')));
  shown = TrimView(shown.substr(0, shown.find('|')));
  std::string out;
  out.reserve(shown.size());
  for (char c : shown) {
    if (c != '&') out.push_back(c);
  }
  return out;
}

bool IsRoutedItem(std::string_view line) { return line.find('$') != std::string_view::npos; }

bool StartsColumn(std::string_view line) { return line.find('|') != std::string_view::npos; }

int ItemIndexOf(const std::vector<std::string>& lines, std::string_view currentText) {
  const std::string current = CleanItemText(currentText);
  // Searches from the end so that of several lines with the same cleaned text the last one wins.
  for (int i = static_cast<int>(lines.size()) - 1; i >= 0; --i) {
    if (CleanItemText(lines[static_cast<std::size_t>(i)]) == current) return i;
  }
  return -1;
}

std::string TextForItemIndex(const std::vector<std::string>& lines, int index,
                             std::string_view currentText) {
  if (index >= 0 && index < static_cast<int>(lines.size()))
    return CleanItemText(lines[static_cast<std::size_t>(index)]);
  // A negative index clears the text only when lines exist; an index past the end, or any index
  // with no lines, keeps the current text.
  if (index < 0 && !lines.empty()) return {};
  return std::string(currentText);
}

}  // namespace verdalo::editors
