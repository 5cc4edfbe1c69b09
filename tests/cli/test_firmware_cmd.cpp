// `verdalo firmware`: the command line it accepts, and whole updates of
// simulated units through it, with the exit status and texts a script sees.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/CliApp.h"
#include "cli/CmdFirmware.h"
#include "firmware/FirmwareFixture.h"
#include "firmware/UAutomUpdateFW.h"
#include "formats/AtomicFile.h"
#include "sim/UnitSimulator.h"

namespace verdalo::cli {
namespace {

namespace fs = std::filesystem;
using verdalo::testing::FirmwareText;
using verdalo::testing::PatternBlock;

// Parses without running anything. If the parse yields no FirmwareCommand, a default one is
// returned, so callers judge the outcome by the error text.
FirmwareCommand ParseFirmwareLine(const std::vector<std::string>& args, std::string* error) {
  const std::any parsed = ParseOnly(args, error);
  const auto* c = std::any_cast<FirmwareCommand>(&parsed);
  return c ? *c : FirmwareCommand{};
}

TEST(FirmwareCommandLine, OptionsAndRefusals) {
  std::string error;
  const FirmwareCommand c = ParseFirmwareLine(
      {"firmware", "--port", "/dev/ttyUSB0", "--hub", "--frame-size", "64", "new.txt"}, &error);
  ASSERT_EQ(error, "");
  EXPECT_EQ(c.file, "new.txt");
  EXPECT_TRUE(c.link.hub);
  EXPECT_EQ(c.frameSize, 64);
  EXPECT_EQ(c.link.device.path, "/dev/ttyUSB0");

  // Each refusal is matched only by a substring of its error text.
  struct Case {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"firmware", "--port", "1"}, "FILE is required"},
      {{"firmware", "f.txt"}, "--port is required"},
      {{"firmware", "--port", "1", "--frame-size", "100", "f.txt"}, "--frame-size"},
  };
  for (const auto& k : cases) {
    ParseFirmwareLine(k.args, &error);
    EXPECT_NE(error.find(k.error), std::string::npos) << error;
  }
}

// A settings file with no pauses, and the user's data folder in a temporary
// folder, so that backups go there.
class FirmwareCmd : public ::testing::Test {
 protected:
  FirmwareCmd() {
    dir_ = fs::path(::testing::TempDir()) / ("verdalo_firmware_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    settings_ = (dir_ / "Config.ini").string();
    std::ofstream f(settings_);
    for (int n = 0; n < 36; ++n) {
      if (n == 1)
        f << "1 9600 8 N 1 300\n";
      else if (n == 35)
        f << "11111111\n";
      else if (n % 2 == 1)
        f << "0\n";
      else
        f << "\n";
    }
    ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
  }
  // Clears the redirected data folder and deletes the whole temporary folder, backups included.
  ~FirmwareCmd() override {
    ::unsetenv("XDG_DATA_HOME");
    fs::remove_all(dir_);
  }

  // Each call writes a new file (fw1.txt, fw2.txt and so on), so files from earlier runs in the
  // same test stay readable.
  std::string File(const std::vector<FirmwareBlock>& blocks, FirmwareLayout layout) {
    const std::string path = (dir_ / ("fw" + std::to_string(++files_) + ".txt")).string();
    WriteFileReplacing(path, FirmwareText(blocks, layout));
    return path;
  }

  // Both port and device path point at the simulator. A zero step delay and a 50 ms timer period
  // keep each update short. The directory is passed with a trailing '/'.
  int Run(const sim::UnitSimulator& unit, const std::string& file, bool hub = false) {
    FirmwareCommand c;
    c.file = file;
    c.link.port = unit.SlavePath();
    c.link.device.path = unit.SlavePath();
    c.link.settingsFile = settings_;
    c.link.hub = hub;
    c.link.stepDelayMs = 0;
    c.timerPeriodMs = 50;
    std::ostringstream o, e;
    const int status = RunFirmwareCommand(c, dir_.string() + "/", o, e);
    out_ = o.str();
    err_ = e.str();
    return status;
  }

  // Counts the entries in the Backups folder under the redirected data folder. Returns 0 when no
  // backup has created that folder yet.
  std::size_t Backups() const {
    const fs::path b = dir_ / "data" / "verdalo" / "Backups";
    if (!fs::exists(b)) return 0;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(b), {}));
  }

  fs::path dir_;
  std::string settings_, out_, err_;
  int files_ = 0;
};

TEST_F(FirmwareCmd, UpdatesAFieldUnitAndAHub) {
  struct Case {
    int model;
    bool hub;
    FirmwareLayout layout;
  } cases[] = {{72, false, FirmwareLayout::Addr24}, {44, true, FirmwareLayout::Addr16}};
  for (const auto& k : cases) {
    sim::UnitSimulator unit(k.model);
    ASSERT_TRUE(unit.Start());
    const std::vector<FirmwareBlock> blocks = {PatternBlock(0x0200, 500)};
    // The version cell is read before the update. The expected message is built from that value
    // plus one.
    const int version = unit.Peek(1301);
    ASSERT_EQ(Run(unit, File(blocks, k.layout), k.hub), 0) << err_ << out_;
    EXPECT_EQ(unit.FirmwareImage().PeekBlock(0x0200, 500), blocks[0].Data);
    EXPECT_NE(out_.find("New firmware: " + FirmwareVersionText(version + 1, 0x12, 0x34)),
              std::string::npos)
        << out_;
    EXPECT_NE(out_.find("Setup read at connection saved to "), std::string::npos) << out_;
    // The output must end with the 17 characters "UPDATE COMPLETED\n".
    EXPECT_EQ(out_.substr(out_.size() - 17), "UPDATE COMPLETED\n");
    EXPECT_EQ(err_, "");
  }
  // Each of the two updates leaves one backup of the setup read at connection.
  EXPECT_EQ(Backups(), 2u);
}

TEST_F(FirmwareCmd, FailuresExitOneWithTheirText) {
  sim::UnitSimulator unit(34);
  ASSERT_TRUE(unit.Start());
  // A file for 24-bit units: refused before anything is sent to the loader.
  const int before = unit.ExchangeCount();
  EXPECT_EQ(Run(unit, File({PatternBlock(0, 20)}, FirmwareLayout::Addr24)), 1);
  EXPECT_NE(err_.find("laid out for 24-bit addresses"), std::string::npos) << err_;
  EXPECT_EQ(unit.Status().loaderEntries, 0);
  // The refused file reached no loader, so this difference counts only the exchanges of
  // connecting.
  const int connecting = unit.ExchangeCount() - before;

  // A wrong checksum: nothing is even connected.
  const std::string bad = File({PatternBlock(0, 20)}, FirmwareLayout::Addr16);
  std::string text;
  ReadWholeFile(bad, &text);
  // Prepending a character breaks the file's checksum. The error must come before any request is
  // made.
  text.insert(0, "0");
  WriteFileReplacing(bad, text);
  // Clearing the requests means the emptiness check covers only this run.
  unit.ClearRequests();
  EXPECT_EQ(Run(unit, bad), 1);
  EXPECT_EQ(err_, "ERROR: WRONG CRC IN FILE: " + bad + "\n");
  EXPECT_TRUE(unit.Requests().empty());

  // The unit enters its loader, then stops answering.
  const std::string good = File({PatternBlock(0, 20)}, FirmwareLayout::Addr16);
  // The first exchange after connecting is taken as loader entry, and the six exchanges after it
  // are dropped. For example, a count of 40 with 10 for connecting gives entry 51 and drops 52 to
  // 57.
  const int entry = unit.ExchangeCount() + connecting + 1;
  for (int k = 1; k <= 6; ++k) unit.FailExchange(entry + k, sim::FaultKind::Drop);
  EXPECT_EQ(Run(unit, good), 1);
  EXPECT_EQ(err_, "ERROR: FIRMWARE UPDATE HAS NOT BEEN COMPLETED DUE TO TIME OUT\n") << out_;
  EXPECT_TRUE(unit.Status().loader);
  // Run again: the update from the start completes.
  EXPECT_EQ(Run(unit, good), 0) << err_;
  EXPECT_FALSE(unit.Status().loader);
}

}  // namespace
}  // namespace verdalo::cli
