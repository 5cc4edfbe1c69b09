// Where the suite finds the diagnostics program and what it starts it with.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "monitors/RssiToolLaunch.h"

using namespace verdalo;
namespace fs = std::filesystem;

namespace {

// Makes a unique folder with mkdtemp and removes it with its contents on destruction; the trailing
// slash is needed because paths below are built by plain concatenation and workingDir is compared
// with it.
struct TempDir {
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "rssi-launch-XXXXXX").string();
    path = ::mkdtemp(tmpl.data());
    path += "/";
  }
  ~TempDir() { fs::remove_all(path); }
  std::string path;
};

// Creates the parent folders, writes a one-line shell script and sets mode 0755, or 0644 when
// executable is false.
void MakeProgram(const std::string& path, bool executable = true) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << "#!/bin/sh\n";
  ::chmod(path.c_str(), executable ? 0755 : 0644);
}

// The address is printed as four uppercase hex digits, zero-padded so 5 becomes 0005; -1 leaves
// the Unidad argument out.
TEST(RssiToolLaunch, ArgumentsCarryThePortAndTheUnitAddress) {
  struct Case {
    std::string port;
    int address;
    std::vector<std::string> args;
  } cases[] = {
      {"3", 0x0C01, {"Port:3", "Unidad:0C01", "Delay:500", "AutoRSSI:"}},
      {"/dev/ttyUSB0", 5, {"Port:/dev/ttyUSB0", "Unidad:0005", "Delay:500", "AutoRSSI:"}},
      {"/dev/serial/by-id/usb-FTDI cable",
       0xFFFF,
       {"Port:/dev/serial/by-id/usb-FTDI cable", "Unidad:FFFF", "Delay:500", "AutoRSSI:"}},
      {"1", -1, {"Port:1", "Delay:500", "AutoRSSI:"}},  // address not known
  };
  for (const Case& c : cases) EXPECT_EQ(RssiToolArguments(c.port, c.address), c.args) << c.port;
}

TEST(RssiToolLaunch, FindsTheProgramInItsFolderFirstThenBesideTheSuite) {
  TempDir dir;
  const std::string inFolder = dir.path + "SLU RSSI Mon/SLU_RSSI_Monitor";
  const std::string beside = dir.path + "SLU_RSSI_Monitor";

  // Only the copy beside the suite exists, so it is chosen and runs in the suite folder.
  MakeProgram(beside);
  RssiToolLaunch l = PlanRssiToolLaunch(dir.path, "/dev/pts/7", 0x0501);
  EXPECT_EQ(l.program, beside);
  EXPECT_EQ(l.workingDir, dir.path);
  EXPECT_EQ(l.arguments.front(), "Port:/dev/pts/7");

  // Once the copy in its own folder exists it is preferred, and the working directory becomes that
  // folder.
  MakeProgram(inFolder);
  l = PlanRssiToolLaunch(dir.path, "4", 0x0501);
  EXPECT_EQ(l.program, inFolder);
  EXPECT_EQ(l.workingDir, dir.path + "SLU RSSI Mon/");
  EXPECT_TRUE(l.error.empty());
}

TEST(RssiToolLaunch, AMissingProgramIsNamedWithEveryPlaceLookedAt) {
  TempDir dir;
  // The file is there but lacks execute permission, so it is not accepted.
  MakeProgram(dir.path + "SLU RSSI Mon/SLU_RSSI_Monitor", false);  // not executable
  const RssiToolLaunch l = PlanRssiToolLaunch(dir.path, "3", 1);
  EXPECT_TRUE(l.program.empty());
  EXPECT_TRUE(l.arguments.empty());
  ASSERT_GE(l.searched.size(), 2u);
  EXPECT_NE(l.error.find("SLU_RSSI_Monitor was not found"), std::string::npos);
  // The error names each place searched, and there are at least two.
  for (const std::string& place : l.searched) EXPECT_NE(l.error.find(place), std::string::npos);
  EXPECT_NE(l.error.find(dir.path + "SLU RSSI Mon/SLU_RSSI_Monitor"), std::string::npos);
}

TEST(RssiToolLaunch, APortThatCouldSplitTheCommandLineIsRefused) {
  TempDir dir;
  MakeProgram(dir.path + "SLU_RSSI_Monitor");
  // An empty port and a port containing a newline are both refused, with an error and no program.
  for (const std::string& port : {std::string(), std::string("3\nClose:")}) {
    const RssiToolLaunch l = PlanRssiToolLaunch(dir.path, port, 1);
    EXPECT_TRUE(l.program.empty());
    EXPECT_FALSE(l.error.empty());
  }
}

}  // namespace
