#pragma once
// The diagnostics program's command line: each parameter is a key ending in
// ":" and its value, without blanks ("Port:3", "Read:", "Order:2,0"). The
// parameters are carried out one after the other in the order given.
#include <string>
#include <vector>

namespace verdalo::rssi {

// What every key does, in the order --help lists them.
enum class Key {
  Port,
  Baud,
  Unidad,
  Base,
  Bytes,
  Read,
  Delay,
  Compare,
  Write,
  Send,
  Order,
  Close,
  CloseIfNoError,
  AutoRSSI,
  Unknown,
};

struct Parameter {
  Key key = Key::Unknown;
  std::string keyText;  // up to and including the first ":" (all of it without one)
  std::string value;    // after the ":", at most 200 characters
};

inline constexpr std::size_t kMaxValueLength = 200;

Parameter ParseParameter(const std::string& argument);
std::vector<Parameter> ParseParameters(const std::vector<std::string>& arguments);
// Whether the parameters end the program by themselves (a "Close:" or
// "CloseIfNoError:").
bool ClosesByItself(const std::vector<Parameter>& parameters);

// The --help text: a usage line, then one line per key.
std::string HelpText();

// An order parameter "n,value": order number (decimal) and value text
// (hexadecimal, checked when it is entered). False without a ",".
bool SplitOrder(const std::string& value, int* number, std::string* hexValue);

}  // namespace verdalo::rssi
