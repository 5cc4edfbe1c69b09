#pragma once
// The serial devices of this machine, as `verdalo ports` and the port dialog
// list them: each device with the stable /dev/serial/by-id names that lead to
// it, what its USB adapter says of itself, and whether this user may open it.
#include <functional>
#include <string>
#include <vector>

namespace verdalo {

struct SerialPortInfo {
  std::string path;               // /dev/ttyUSB0: what a port field takes
  std::vector<std::string> byId;  // /dev/serial/by-id/... links to path, sorted
  int portNumber = 0;             // ttyS devices: n for /dev/ttyS(n-1); else 0
  // The USB adapter behind the device ("" for a device that is not on USB).
  std::string description;  // the adapter's product string ("FT232R USB UART")
  std::string manufacturer;
  std::string vendorId, productId;  // four hexadecimal digits each ("0403", "6001")
  std::string serialNumber;
  // "" when this user may open the device for reading and writing; else why
  // not and, for a permission problem, the fix.
  std::string accessProblem;
  // "" when no other program is seen holding the device; else who does, as
  // far as the system tells ("minicom (pid 812)", "pid 812" from a lock file).
  std::string heldBy;

  // "0403:6001", or "" when unknown.
  std::string UsbId() const;
  // The adapter in one line: "FT232R USB UART, FTDI, USB 0403:6001, SN A9XYZ"
  // (the parts known), or "port 2" for a ttyS device.
  std::string Details() const;
};

struct SerialPortScan {
  std::string devDir = "/dev";
  std::string sysTtyDir = "/sys/class/tty";
  // errno of opening path for reading and writing, 0 when allowed. The default
  // asks the system (access(2)).
  std::function<int(const std::string& path)> accessError;
  // Who holds path open, "" for nobody seen. The default looks at the UUCP
  // lock files in /var/lock and /run/lock and at the open files of the
  // processes /proc lets this user see, this process excepted.
  std::function<std::string(const std::string& path)> holder;
};

// The default holder lookup, over the given folders.
std::string DeviceHolder(const std::string& path, const std::string& procDir = "/proc",
                         const std::vector<std::string>& lockDirs = {"/var/lock", "/run/lock"});

// Scans devDir/ttyUSB*, ttyACM*, ttyS* and the links in devDir/serial/by-id.
// A ttyS device is listed only when sysTtyDir/ttySN/type names a UART (not 0):
// the kernel makes ttyS0..31 whether or not a port is there. USB details come
// from the USB device above sysTtyDir/NAME/device. Order: ttyUSB, ttyACM, any
// other device a by-id link leads to, ttyS; numbers in natural order.
std::vector<SerialPortInfo> ListSerialPorts(const SerialPortScan& scan = {});

// The text for a device this user may not open: the reason and, for a
// permission problem, the fix (membership of the device's group, dialout).
std::string AccessProblemText(const std::string& path, int error, const std::string& group);

}  // namespace verdalo
