// The port dialog's list: one entry per COM port with its ttyS device, the
// devices present marked (busy ones with their holder), the ports used last
// first; and who holds a device, from lock files and open files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "formats/TempDir.h"
#include "shell/PortChoices.h"

namespace verdalo {
namespace {

SerialPortInfo Device(const std::string& path, int portNumber = 0) {
  SerialPortInfo p;
  p.path = path;
  p.portNumber = portNumber;
  return p;
}

const PortChoice* Find(const std::vector<PortChoice>& all, const std::string& port, bool recent) {
  for (const PortChoice& c : all)
    if (c.port == port && c.recent == recent) return &c;
  return nullptr;
}

TEST(PortChoices, ComAndTtySAreOneEntryMarkedWhenPresent) {
  std::vector<SerialPortInfo> found = {Device("/dev/ttyUSB0"), Device("/dev/ttyS1", 2),
                                       Device("/dev/ttyS4", 5)};
  found[0].byId = {"/dev/serial/by-id/usb-FTDI-port0"};
  found[0].description = "FT232R USB UART";
  found[0].heldBy = "minicom (pid 812)";
  found[2].accessProblem = "no permission to open /dev/ttyS4";
  const auto all = MakePortChoices(found, {});

  // COM 1..30, the USB device and its by-id name, the demo unit: ttyS1 and
  // ttyS4 have no entry of their own.
  ASSERT_EQ(all.size(), 33u);
  EXPECT_EQ(all[0].text, "COM 1 (/dev/ttyS0)");
  EXPECT_FALSE(all[0].present);
  EXPECT_EQ(all[1].text, "COM 2 (/dev/ttyS1)  [found]");
  EXPECT_EQ(all[1].port, "2");
  EXPECT_EQ(all[4].text, "COM 5 (/dev/ttyS4)  [found]  [no permission: join the dialout group]");
  EXPECT_EQ(all[4].toolTip, "no permission to open /dev/ttyS4");
  EXPECT_EQ(all[29].text, "COM 30 (/dev/ttyS29)");
  EXPECT_EQ(all[30].text, "/dev/ttyUSB0  (FT232R USB UART)  [busy: minicom (pid 812)]");
  EXPECT_EQ(all[30].port, "/dev/ttyUSB0");
  EXPECT_EQ(all[31].port, "/dev/serial/by-id/usb-FTDI-port0");
  EXPECT_EQ(all[32].text, "Demo unit");
  EXPECT_EQ(all[32].port, kDemoPort);
  for (const PortChoice& c : all) EXPECT_EQ(c.text.find("/dev/ttyS1  "), std::string::npos);
}

TEST(PortChoices, PortsUsedLastComeFirst) {
  const std::vector<SerialPortInfo> found = {Device("/dev/ttyUSB0"), Device("/dev/ttyS2", 3)};
  const auto all =
      MakePortChoices(found, {"3", "/dev/ttyUSB0", "/dev/pts/9", kDemoPort, "7", "12", "1"});
  // Four at most; the demo unit is no port to remember; a device the scan
  // does not list is still offered, not marked as found.
  ASSERT_GE(all.size(), 4u);
  EXPECT_EQ(all[0].text, "COM 3 (/dev/ttyS2)  [found]");
  EXPECT_EQ(all[1].port, "/dev/ttyUSB0");
  EXPECT_EQ(all[2].text, "/dev/pts/9");
  EXPECT_FALSE(all[2].present);
  EXPECT_EQ(all[3].port, "7");
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(all[static_cast<std::size_t>(i)].recent);
  EXPECT_FALSE(all[4].recent);
  EXPECT_EQ(Find(all, "12", true), nullptr);
  // Each is listed again at its usual place.
  EXPECT_NE(Find(all, "3", false), nullptr);
  EXPECT_NE(Find(all, "/dev/ttyUSB0", false), nullptr);

  std::vector<std::string> recent;
  for (const char* p : {"1", "2", kDemoPort, "3", "1", "4", "5"}) recent = RememberPort(recent, p);
  EXPECT_EQ(recent, (std::vector<std::string>{"5", "4", "1", "3"}));
}

TEST(PortChoices, ReadTimeoutIsTheSixthField) {
  EXPECT_EQ(ReadTimeoutOf("3 19200 8 E 1 800", 1000), 800);
  EXPECT_EQ(ReadTimeoutOf("3 19200 8 E 1", 1000), 1000);
  EXPECT_EQ(ReadTimeoutOf("3 19200 8 E 1 fast", 1000), 1000);
  EXPECT_EQ(ReadTimeoutOf("", 1000), 1000);
}

// A process tree of its own: one process holds the device open, another
// left a lock file behind and is gone.
TEST(DeviceHolder, FromLockFilesAndOpenFiles) {
  namespace fs = std::filesystem;
  testing::TempDir dir;
  const fs::path root = dir.path();
  fs::create_directories(root / "dev");
  std::ofstream(root / "dev/ttyUSB0").put('\n');
  std::ofstream(root / "dev/ttyUSB1").put('\n');
  const std::string usb0 = (root / "dev/ttyUSB0").string();
  const std::string usb1 = (root / "dev/ttyUSB1").string();
  fs::create_directories(root / "proc/812/fd");
  std::ofstream(root / "proc/812/comm") << "minicom\n";
  fs::create_symlink(usb0, root / "proc/812/fd/3");
  fs::create_directories(root / "proc/self-info");
  fs::create_directories(root / "lock");
  std::ofstream(root / "lock/LCK..ttyUSB1") << "      999\n";  // no such process

  const std::string proc = (root / "proc").string();
  const std::vector<std::string> locks = {(root / "lock").string()};
  EXPECT_EQ(DeviceHolder(usb0, proc, locks), "minicom (pid 812)");
  EXPECT_EQ(DeviceHolder(usb1, proc, locks), "");  // a stale lock

  std::ofstream(root / "lock/LCK..ttyUSB1", std::ios::trunc) << "812\n";
  EXPECT_EQ(DeviceHolder(usb1, proc, locks), "minicom (pid 812)");
}

}  // namespace
}  // namespace verdalo
