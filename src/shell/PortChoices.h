#pragma once
// The entries of the port dialog's port box, worked out without widgets: the
// ports used last, COM 1 to COM 30 each with its /dev/ttyS device, the other
// serial devices of this machine with their /dev/serial/by-id names, and the
// demo unit. Devices present are marked, with who holds a busy one and why
// one cannot be opened.
#include <string>
#include <vector>

#include "shell/SerialPorts.h"

namespace verdalo {

struct PortChoice {
  std::string text;      // what the box shows
  std::string port;      // field 1 of line 1 when chosen ("3", "/dev/ttyUSB0", or kDemoPort)
  std::string toolTip;   // why the device cannot be opened, or ""
  bool recent = false;   // one of the ports used last, listed first
  bool present = false;  // the device exists on this machine
};

inline constexpr const char* kDemoPort = "demo";
inline constexpr int kComPorts = 30;
inline constexpr int kRecentPorts = 4;

// found: the machine's serial devices (ListSerialPorts); recent: the ports
// used last, newest first (field 1 values). A recent port is listed again
// among the others at its usual place.
std::vector<PortChoice> MakePortChoices(const std::vector<SerialPortInfo>& found,
                                        const std::vector<std::string>& recent);

// The recent list after `port` was used: it goes first, once, and the list
// keeps kRecentPorts entries. The demo unit is not a port to remember.
std::vector<std::string> RememberPort(std::vector<std::string> recent, const std::string& port);

// The sixth field of line 1, the read timeout in ms; `fallback` when the
// field is missing or not a number.
int ReadTimeoutOf(const std::string& line, int fallback);

}  // namespace verdalo
