#pragma once
// The serial devices of this machine, for `verdalo ports`.
#include <string>
#include <vector>

namespace verdalo::cli {

struct SerialPortEntry {
  std::string path;  // what --port takes
  std::string note;  // "port 1", "-> /dev/ttyUSB0", ...
};

// Scans devDir/serial/by-id, devDir/ttyUSB*, devDir/ttyACM* and devDir/ttyS*.
// A ttyS device is listed only when sysTtyDir/ttySN/type names a UART (not 0):
// the kernel makes ttyS0..31 whether or not a port is there. The roots are
// parameters so that tests can scan a folder of their own.
std::vector<SerialPortEntry> ListSerialPorts(const std::string& devDir = "/dev",
                                             const std::string& sysTtyDir = "/sys/class/tty");

}  // namespace verdalo::cli
