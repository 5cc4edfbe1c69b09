/*
 * Turns a typed hub address into a station number: the text is split at its first "-", a missing
 * high or low part becomes 0, and each side must read as one decimal byte.
 */
#include "workflows/RemoteAddress.h"

#include <cctype>

namespace verdalo::workflows {
namespace {

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// One address byte: decimal digits only, 0..255.
std::optional<int> ByteOf(const std::string& raw) {
  const std::string s = Trim(raw);
  // At most three digits, so v stays below 1000 and cannot overflow; "999" still fails the 255
  // check.
  if (s.empty() || s.size() > 3) return std::nullopt;
  int v = 0;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v > 255) return std::nullopt;
  return v;
}

}  // namespace

std::optional<int> ParseRemoteAddress(const std::string& text) {
  std::string t = Trim(text);
  if (t.empty()) return std::nullopt;
  // Without a dash, "5" becomes "5-0" and is read as the high byte, 1280.
  if (t.find('-') == std::string::npos) t += "-0";
  if (t.front() == '-') t = "0" + t;
  const size_t dash = t.find('-');
  auto high = ByteOf(t.substr(0, dash));
  auto low = ByteOf(t.substr(dash + 1));
  if (!high || !low) return std::nullopt;
  return *high * 256 + *low;
}

}  // namespace verdalo::workflows
