#pragma once
// The options of `verdalo` commands and what they mean. The link options
// (where and how to reach a unit) are defined once, by AddLinkOptions, for
// every command that talks to a unit.
#include <optional>
#include <string>

namespace CLI {
class App;
}

namespace verdalo::cli {

// Where a command talks to: a serial device, or the built-in simulated unit.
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
  std::optional<std::string> traceFile;  // every frame, time-stamped, to this file
  std::optional<std::string> settingsFile;
  bool json = false;  // commands that print a summary: print it as one JSON object
};

// Adds --port (required), --baud, --format, --timeout, --step-delay, --hub,
// --remote, --trace, --trace-file and --settings to cmd, each checked as it is parsed:
// once cmd has parsed, o holds a resolved device and valid values.
void AddLinkOptions(CLI::App& cmd, ConnectOptions& o);

// --json, for every command that prints a table or a summary.
void AddJsonOption(CLI::App& cmd, bool& json);

// A port number n is COM n, /dev/ttyS(n-1); a path is taken as it is;
// "demo" and "demo:MODEL" name the simulated unit.
std::optional<Device> ResolveDevice(const std::string& text, std::string* error);
std::optional<CharFormat> ParseCharFormat(const std::string& text);

}  // namespace verdalo::cli
