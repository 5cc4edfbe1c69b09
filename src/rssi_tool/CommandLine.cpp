/*
 * Turns each command-line argument into a Parameter by cutting it at the first colon and matching
 * the key text against kKeys, which also gives the help lines in table order. ClosesByItself and
 * SplitOrder work on the parsed values, and an argument whose key matches nothing stays
 * Key::Unknown.
 */
#include "rssi_tool/CommandLine.h"

#include "rssi_tool/ToolTables.h"

namespace verdalo::rssi {

namespace {

struct KeyInfo {
  Key key;
  const char* text;
  const char* help;
};

// Key texts include the colon and are matched exactly, so "port:3" or "Port" stays Unknown; the
// table order is the help order.
constexpr KeyInfo kKeys[] = {
    {Key::Port,
     "Port:", "Port:N or Port:/dev/PATH   serial port: COM N (/dev/ttyS(N-1)) or a device"},
    {Key::Baud, "Baud:", "Baud:N                     baud rate"},
    {Key::Unidad, "Unidad:", "Unidad:HHHH               unit address (hexadecimal)"},
    {Key::Base,
     "Base:", "Base:HHHH                 first memory address of the table (hexadecimal)"},
    {Key::Bytes, "Bytes:", "Bytes:N                   number of bytes of the table"},
    {Key::Read, "Read:", "Read:                     reads the table's block from the unit"},
    {Key::Delay, "Delay:", "Delay:MS                  waits MS milliseconds (in steps of 10 ms)"},
    {Key::Compare, "Compare:",
     "Compare:HEX               compares the table with HEX: exit code 0 if equal, else 1"},
    {Key::Write, "Write:", "Write:HEX                 fills the table from HEX, two digits a byte"},
    {Key::Send, "Send:", "Send:                     writes the table's block to the unit"},
    {Key::Order, "Order:", "Order:N,HEX               sends order N with the hexadecimal value"},
    {Key::Close, "Close:", "Close:                    closes the program"},
    {Key::CloseIfNoError,
     "CloseIfNoError:", "CloseIfNoError:           closes the program if the exit code is 0"},
    {Key::AutoRSSI,
     "AutoRSSI:", "AutoRSSI:                 automatic receive test with the RSSI graph"},
};

}  // namespace

Parameter ParseParameter(const std::string& argument) {
  Parameter p;
  const std::size_t colon = argument.find(':');
  // Without a colon the whole argument becomes keyText, the value stays empty and the key stays
  // Unknown.
  if (colon == std::string::npos) {
    p.keyText = argument;
    return p;
  }
  p.keyText = argument.substr(0, colon + 1);
  // The value is cut to kMaxValueLength characters; "Order:2,0" gives keyText "Order:" and value
  // "2,0".
  p.value = argument.substr(colon + 1, kMaxValueLength);
  // The loop has no break, but the texts are distinct, so at most one entry matches.
  for (const KeyInfo& k : kKeys)
    if (p.keyText == k.text) p.key = k.key;
  return p;
}

std::vector<Parameter> ParseParameters(const std::vector<std::string>& arguments) {
  std::vector<Parameter> out;
  for (const std::string& a : arguments) out.push_back(ParseParameter(a));
  return out;
}

bool ClosesByItself(const std::vector<Parameter>& parameters) {
  for (const Parameter& p : parameters)
    if (p.key == Key::Close || p.key == Key::CloseIfNoError) return true;
  return false;
}

std::string HelpText() {
  std::string out =
      "Usage: SLU_RSSI_Monitor KEY:VALUE ...\n"
      "Carries out the keys in the order given. Exit code 0, or 1 when a comparison or an\n"
      "exchange with the unit failed.\n\n";
  for (const KeyInfo& k : kKeys) out += std::string("  ") + k.help + "\n";
  return out;
}

// "2,0A" gives number 2 and "0A". The number must be decimal and at most 255; the part after the
// first comma is not checked here and may be empty.
bool SplitOrder(const std::string& value, int* number, std::string* hexValue) {
  const std::size_t comma = value.find(',');
  if (comma == std::string::npos) return false;
  std::uint32_t n = 0;
  if (!ParseDecimal(value.substr(0, comma), &n) || n > 255) return false;
  *number = static_cast<int>(n);
  *hexValue = value.substr(comma + 1);
  return true;
}

}  // namespace verdalo::rssi
