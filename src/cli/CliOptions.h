#pragma once
// The command line of `verdalo`: commands, options and what they mean.
#include <optional>
#include <string>
#include <vector>

namespace verdalo::cli {

enum class Command { None, Help, Ports, Connect };

// Where `connect` talks to: a serial device, or the built-in simulated unit.
struct Device {
  bool demo = false;
  std::string path;    // the device to open (serial devices)
  int demoModel = -1;  // model code of the simulated unit; -1 = the default
};

// Character format, as in "8N1".
struct CharFormat {
  int dataBits = 8;
  char parity = 'N';  // N, E, O, M, S
  int stopBits = 1;
};

struct ConnectOptions {
  std::string port;  // as given
  Device device;
  std::optional<int> baud;
  std::optional<CharFormat> format;
  std::optional<int> timeoutMs;
  std::optional<int> stepDelayMs;
  bool hub = false;
  std::optional<int> remoteAddress;  // --remote A-B (hubs)
  bool trace = false;
  bool config = false;  // --config: print the unit's settings after the summary
  std::optional<std::string> settingsFile;
};

struct ParsedCommandLine {
  Command command = Command::None;
  bool help = false;  // --help given for the command
  ConnectOptions connect;
  std::string error;  // non-empty: the command line was refused
};

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args);

// A port number n is COM n, /dev/ttyS(n-1); a path is taken as it is;
// "demo" and "demo:MODEL" name the simulated unit.
std::optional<Device> ResolveDevice(const std::string& text, std::string* error);
std::optional<CharFormat> ParseCharFormat(const std::string& text);

std::string UsageText();         // verdalo --help
std::string PortsUsageText();    // verdalo ports --help
std::string ConnectUsageText();  // verdalo connect --help

}  // namespace verdalo::cli
