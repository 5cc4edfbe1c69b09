#pragma once
// `verdalo hub-data`: reads a hub's per-field-unit tables over its data cable
// (quilbus and Modbus RTU) with the hub data view's core and prints them.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/CliOptions.h"

namespace CLI {
class App;
}

namespace verdalo::cli {

struct CommandContext;

struct HubDataOptions {
  std::string port;  // as given
  Device device;
  int baud = 9600;
  CharFormat format;
  std::optional<int> station;                           // read from the hub when not given
  std::vector<int> columns{1, 2, 3, 4, 5, 6, 7, 8, 9};  // kinds, in column order
  enum class Output { Text, Csv, Json } output = Output::Text;
  std::string outputFile;  // "" = standard output
  bool progress = false;   // progress on err (set when err is a terminal)
};

// Parses a station address: decimal, 0x hexadecimal, or "A-B" (high-low bytes).
std::optional<int> ParseStation(const std::string& text);

// Runs the command; 0 when every table was read, 1 on a failure.
int RunHubData(const HubDataOptions& options, std::ostream& out, std::ostream& err);

void AddHubDataCommand(CLI::App& app, CommandContext& context);

}  // namespace verdalo::cli
