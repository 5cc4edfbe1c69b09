#pragma once
// Small text helpers shared by the port's settings line and the step lists.
#include <cctype>
#include <charconv>
#include <string>
#include <vector>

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

// A StepList ("2, 3,700,0"): step numbers in decimal separated by commas,
// blanks around them allowed. Reading stops at the first entry that is not
// a whole number (BadEntry) or that would be step maxSteps + 1; Message then
// names the entry. Every reader of step lists goes through this one.
struct StepListEntries {
  std::vector<int> Steps;
  bool BadEntry = false;
  std::string Message;  // "" when every entry was read
};

inline StepListEntries SplitStepList(const std::string& stepList, int maxSteps) {
  StepListEntries out;
  std::string text = stepList;
  while (!text.empty()) {
    std::string entry;
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) {
      entry = TrimBlanks(text);
      text.clear();
    } else {
      entry = TrimBlanks(text.substr(0, comma));
      text = TrimBlanks(text.substr(comma + 1));
    }
    if (static_cast<int>(out.Steps.size()) == maxSteps) {
      out.Message = "The step list has more than " + std::to_string(maxSteps) + " steps: '" +
                    entry + "' and the steps after it are not run";
      break;
    }
    int step = 0;
    if (!ParseWholeNumber(entry, step)) {
      out.BadEntry = true;
      out.Message = "'" + entry + "' is not a valid integer value";
      break;
    }
    out.Steps.push_back(step);
  }
  return out;
}

}  // namespace verdalo
