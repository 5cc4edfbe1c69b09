#pragma once
// The POSIX line set-up of the serial port, apart so it can be checked without
// a device (a pseudo-terminal keeps 8 data bits and no parity whatever it is
// told), and the driver calls behind a USB adapter's low-latency mode, apart
// so that tests can stand in for a driver.
#include <linux/serial.h>
#include <termios.h>

#include <string>

namespace verdalo {

// Raw mode, no flow control, CLOCAL | CREAD, reads that never block
// (VMIN = VTIME = 0), and the given line settings. Data bits 5..8 (anything
// else 8), parity by letter (mark and space through CMSPAR), stop bits by
// code (one and a half becomes two). False when the baud rate is not one the
// line supports; the speed is then left as it was.
bool MakeLineSettings(termios& tio, int baud, int dataBits, const std::string& parity,
                      int stopBits);

// The serial driver as the port sees it. The system's one makes the ioctl
// calls and reads sysfs; -1 with errno set on failure, as ioctl does.
class SerialDriver {
 public:
  virtual ~SerialDriver() = default;
  virtual int GetSerial(int fd, serial_struct* info);        // TIOCGSERIAL
  virtual int SetSerial(int fd, const serial_struct* info);  // TIOCSSERIAL
  // The adapter's latency timer in ms (sysfs latency_timer of the device
  // behind `devicePath`, links followed); -1 when it has none.
  virtual int LatencyTimerMs(const std::string& devicePath);
};

// The driver every port uses from its next Open; nullptr puts the system's
// back. For tests.
void SetSerialDriver(SerialDriver* driver);
SerialDriver& CurrentSerialDriver();

// Where the driver keeps the latency timer of the device behind
// `devicePath` (/sys/class/tty/ttyUSB0/device/latency_timer).
std::string LatencyTimerPath(const std::string& devicePath);

// The page that tells how to lower a USB adapter's latency timer for good.
inline constexpr char kLatencyDocPage[] = "docs/usb-latency.md";

// The low-latency flag of one open device: whether the port set it, and the
// flags it found, put back at close.
struct LowLatencyState {
  bool set = false;
  serial_struct saved{};
};

// Sets ASYNC_LOW_LATENCY on `fd` when the driver takes it (already set:
// nothing to do). Returns "" then; else a note for the user: the mode is not
// available, and when the adapter has a latency timer, its value and how to
// lower it. Never fails the open.
std::string EnableLowLatency(SerialDriver& driver, int fd, const std::string& devicePath,
                             LowLatencyState* state);
// Puts back the flags found by EnableLowLatency, when it changed them.
void RestoreLowLatency(SerialDriver& driver, int fd, LowLatencyState* state);

}  // namespace verdalo
