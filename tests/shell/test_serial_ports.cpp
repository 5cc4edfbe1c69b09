// The serial device scan on a folder tree of its own: devices in order, by-id
// names beside the device they lead to, the USB adapter's details, and a
// device this user may not open named with the fix.
#include <gtest/gtest.h>

#include <cerrno>

#include "shell/FakeSerialTree.h"
#include "shell/SerialPorts.h"

namespace verdalo {
namespace {

using testing::FakeSerialTree;

TEST(SerialPorts, DevicesWithTheirByIdNamesAndAdapters) {
  FakeSerialTree tree;
  const std::string dev = tree.Dev() + "/";
  const auto ports = ListSerialPorts(tree.Scan());
  std::vector<std::string> seen;
  for (const auto& p : ports) seen.push_back(p.path.substr(dev.size()));
  // ttyS0 has no UART; ttyUSBx and tty0 are no serial devices; ttyXR0 is
  // known only through its by-id link.
  EXPECT_EQ(seen, (std::vector<std::string>{"ttyUSB0", "ttyUSB2", "ttyUSB10", "ttyACM0", "ttyXR0",
                                            "ttyS1", "ttyS12"}));

  const SerialPortInfo& ftdi = ports[0];
  EXPECT_EQ(ftdi.byId, std::vector<std::string>{
                           dev + "serial/by-id/usb-FTDI_FT232R_USB_UART_A9XYZ-if00-port0"});
  EXPECT_EQ(ftdi.description, "FT232R USB UART");
  EXPECT_EQ(ftdi.UsbId(), "0403:6001");
  EXPECT_EQ(ftdi.serialNumber, "A9XYZ");  // the control character the adapter sent is dropped
  EXPECT_EQ(ftdi.Details(), "FT232R USB UART, FTDI, USB 0403:6001, SN A9XYZ");

  const SerialPortInfo& acm = ports[3];
  EXPECT_EQ(acm.byId, std::vector<std::string>{dev + "serial/by-id/usb-Arduino_Uno_7573-if00"});
  EXPECT_EQ(acm.UsbId(), "2341:0043");
  EXPECT_EQ(acm.serialNumber, "7573");

  EXPECT_TRUE(ports[1].byId.empty());
  EXPECT_EQ(ports[1].Details(), "");  // no adapter details known
  EXPECT_EQ(ports[4].byId.size(), 1u);
  EXPECT_EQ(ports[5].portNumber, 2);
  EXPECT_EQ(ports[5].Details(), "port 2");
  EXPECT_EQ(ports[6].portNumber, 13);
  for (const auto& p : ports) EXPECT_EQ(p.accessProblem, "") << p.path;
}

TEST(SerialPorts, ADeviceThisUserMayNotOpenNamesTheFix) {
  FakeSerialTree tree;
  SerialPortScan scan = tree.Scan();
  scan.accessError = [](const std::string& path) {
    if (path.ends_with("/ttyUSB0")) return EACCES;
    if (path.ends_with("/ttyUSB2")) return EBUSY;
    return 0;
  };
  const auto ports = ListSerialPorts(scan);
  ASSERT_GE(ports.size(), 2u);
  EXPECT_NE(ports[0].accessProblem.find("no permission to open " + ports[0].path),
            std::string::npos);
  EXPECT_NE(ports[0].accessProblem.find("sudo usermod -aG dialout $USER"), std::string::npos)
      << ports[0].accessProblem;
  EXPECT_EQ(ports[1].accessProblem.find("dialout"), std::string::npos) << ports[1].accessProblem;
  EXPECT_NE(ports[1].accessProblem.find("cannot open"), std::string::npos);

  // A device of a group of its own is opened through that group.
  EXPECT_NE(AccessProblemText("/dev/ttyUSB0", EACCES, "uucp").find("the uucp group"),
            std::string::npos);
}

TEST(SerialPorts, NothingToScan) {
  SerialPortScan scan;
  scan.devDir = "/nonexistent/dev";
  scan.sysTtyDir = "/nonexistent/sys";
  EXPECT_TRUE(ListSerialPorts(scan).empty());
}

}  // namespace
}  // namespace verdalo
