/*
 * Turns a connection summary into a JSON object under fixed keys. SummaryJson looks up each
 * field's caption in Keys through SummaryKey, falls back to KeyFromCaption for captions the table
 * lacks, and applies the visibility and array rules; JsonText renders any value for output.
 */
#include "cli/JsonOutput.h"

#include <cctype>
#include <map>

namespace verdalo::cli {
namespace {

constexpr const char* kBoardsKey = "solenoid_io_boards";

// The keys scripts rely on: renaming one is a change of the output format.
const std::map<std::string, std::string>& Keys() {
  // Built once, on the first call. Lookups need the exact caption, spacing and colon included, so
  // "Voltage :" and "Voltage 12V:" are separate keys.
  static const std::map<std::string, std::string> keys = {
      {"Address :", "address"},
      {"Type :", "type"},
      {"Serial Number :", "serial_number"},
      {"Firmware :", "firmware"},
      {"Loader :", "loader"},
      {"Hardware :", "hardware"},
      {"Installer :", "installer"},
      {"Temperature :", "temperature"},
      {"Voltage battery:", "battery_voltage"},
      {"Voltage 12V:", "supply_voltage"},
      {"Voltage :", "voltage"},
      {"Tipo Radio:", "radio_type"},
      {"Código Banda:", "band_code"},
      {"Model :", "model"},
      {"Solenoid Outputs", "solenoid_outputs"},
      {"Flow Meters", "flow_meters"},
      {"Digital Inputs", "digital_inputs"},
      {"Analog Inputs", "analog_inputs"},
      {"Totalizers", "totalizers"},
      {"bits Resolution", "analog_resolution_bits"},
      {"Tx Frequency Range :", "tx_frequency_range"},
      {"Rx Frequency Range :", "rx_frequency_range"},
      {"COM Port available", "com_port_available"},
      {"Type of solenoid I/O :", kBoardsKey},
  };
  return keys;
}

// A caption the table lacks still gets a key of its own, from its letters.
std::string KeyFromCaption(const std::string& caption) {
  // Runs of anything but letters and digits become one underscore, and leading and trailing ones
  // are dropped: "Tx Power (dBm)" becomes "tx_power_dbm".
  std::string key;
  for (char ch : caption) {
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c))
      key.push_back(static_cast<char>(std::tolower(c)));
    else if (!key.empty() && key.back() != '_')
      key.push_back('_');
  }
  while (!key.empty() && key.back() == '_') key.pop_back();
  return key;
}

}  // namespace

std::string SummaryKey(const std::string& caption) {
  const auto it = Keys().find(caption);
  // An unknown caption gives "", which SummaryJson treats as the cue to derive a key.
  return it == Keys().end() ? std::string() : it->second;
}

nlohmann::json SummaryJson(const workflows::ConnectionSummary& summary) {
  nlohmann::json object = nlohmann::json::object();
  for (const auto& field : summary.fields) {
    std::string key = SummaryKey(field.caption);
    if (key.empty()) key = KeyFromCaption(field.caption);
    // The panel shows this one only when the unit has the port.
    if (key == "com_port_available") {
      object[key] = field.visible;
      continue;
    }
    // Every other hidden field is left out of the object.
    if (!field.visible) continue;
    // Each visible board field appends to an array; for any other key a later field with the same
    // key overwrites the earlier one.
    if (key == kBoardsKey)
      object[key].push_back(field.value);
    else
      object[key] = field.value;
  }
  return object;
}

std::string JsonText(const nlohmann::json& value) {
  // Two-space indent, UTF-8 kept as is rather than escaped, invalid bytes replaced instead of
  // throwing, and a closing newline.
  return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace verdalo::cli
