#pragma once
// Small text helpers shared by the port's settings line and the step lists.
#include <cctype>
#include <charconv>
#include <string>

namespace verdalo {

// The text without leading and trailing blanks (spaces, tabs, line ends).
inline std::string TrimBlanks(const std::string& s) {
  const auto isBlank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// A whole decimal number, optionally signed, and nothing else. False for an
// empty text, any other character, or a value that does not fit an int.
inline bool ParseWholeNumber(const std::string& text, int& value) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') ++first;
  int parsed = 0;
  const auto [ptr, ec] = std::from_chars(first, last, parsed);
  if (text.empty() || ec != std::errc() || ptr != last) return false;
  value = parsed;
  return true;
}

}  // namespace verdalo
