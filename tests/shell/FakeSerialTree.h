#pragma once
// A /dev and /sys/class/tty of a machine with two USB adapters, a device only
// a by-id link names, and on-board UARTs, in a temporary folder: the serial
// device scan reads it as it reads the real ones.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "shell/SerialPorts.h"

namespace verdalo::testing {

class FakeSerialTree {
 public:
  FakeSerialTree() {
    namespace fs = std::filesystem;
    root_ = fs::temp_directory_path() / ("verdalo_serial_tree_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "dev/serial/by-id");
    for (const char* name : {"ttyUSB0", "ttyUSB10", "ttyUSB2", "ttyACM0", "ttyS0", "ttyS1",
                             "ttyS12", "ttyUSBx", "tty0", "ttyXR0"})
      std::ofstream(root_ / "dev" / name).put('\n');
    fs::create_symlink("../../ttyUSB0",
                       root_ / "dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A9XYZ-if00-port0");
    fs::create_symlink("../../ttyACM0", root_ / "dev/serial/by-id/usb-Arduino_Uno_7573-if00");
    fs::create_symlink("../../ttyXR0", root_ / "dev/serial/by-id/usb-Exar_XR21V1410-if00");
    // The FTDI adapter: ttyUSB0 below its interface, below the USB device.
    UsbDevice("1-1", "0403", "6001", "FT232R USB UART", "FTDI", "A9XYZ\x01");
    Tty("ttyUSB0", "../../../devices/pci0/usb1/1-1/1-1:1.0/ttyUSB0");
    // A CDC modem: the tty's device is the interface itself.
    UsbDevice("1-2", "2341", "0043", "Arduino Uno", "Arduino (www.arduino.cc)", "7573");
    Tty("ttyACM0", "../../../devices/pci0/usb1/1-2/1-2:1.0");
    Uart("ttyS0", "0");  // no UART behind it
    Uart("ttyS1", "4");
    Uart("ttyS12", "4");
  }
  ~FakeSerialTree() { std::filesystem::remove_all(root_); }

  std::string Dev() const { return (root_ / "dev").string(); }
  SerialPortScan Scan() const {
    SerialPortScan scan;
    scan.devDir = Dev();
    scan.sysTtyDir = (root_ / "sys/class/tty").string();
    scan.accessError = [](const std::string&) { return 0; };
    scan.holder = [](const std::string&) { return std::string(); };
    return scan;
  }

 private:
  void UsbDevice(const std::string& name, const char* vendor, const char* product,
                 const char* description, const char* maker, const char* serial) {
    const auto dir = root_ / "sys/devices/pci0/usb1" / name;
    std::filesystem::create_directories(dir / (name + ":1.0"));
    std::ofstream(dir / "idVendor") << vendor << "\n";
    std::ofstream(dir / "idProduct") << product << "\n";
    std::ofstream(dir / "product") << description << "\n";
    std::ofstream(dir / "manufacturer") << maker << "\n";
    std::ofstream(dir / "serial") << serial << "\n";
  }
  void Tty(const std::string& name, const std::string& device) {
    const auto dir = root_ / "sys/class/tty" / name;
    std::filesystem::create_directories(dir);
    std::filesystem::create_directories((dir / device).lexically_normal());
    std::filesystem::create_symlink(device, dir / "device");
  }
  void Uart(const std::string& name, const char* type) {
    const auto dir = root_ / "sys/class/tty" / name;
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "type") << type << "\n";
  }

  std::filesystem::path root_;
};

}  // namespace verdalo::testing
