// The command line: what it accepts, what it refuses and how it names a
// device; and the serial device scan on a folder tree of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/CliApp.h"
#include "cli/CliConnect.h"
#include "cli/CliOptions.h"
#include "cli/SerialPorts.h"

namespace verdalo::cli {
namespace {

struct Parsed {
  std::any options;
  std::string error;
};

Parsed Parse(std::vector<std::string> args) {
  Parsed r;
  r.options = ParseOnly(args, &r.error);
  return r;
}

TEST(CommandLine, ConnectOptions) {
  auto r = Parse({"connect", "--port", "3", "--baud", "19200", "--format", "7e2", "--timeout",
                  "800", "--step-delay=0", "--hub", "--remote", "3-7", "--trace"});
  ASSERT_EQ(r.error, "");
  ASSERT_NE(std::any_cast<ConnectOptions>(&r.options), nullptr);
  const ConnectOptions& o = *std::any_cast<ConnectOptions>(&r.options);
  EXPECT_EQ(o.device.path, "/dev/ttyS2");
  EXPECT_FALSE(o.device.demo);
  EXPECT_EQ(o.baud.value_or(0), 19200);
  ASSERT_TRUE(o.format.has_value());
  EXPECT_EQ(o.format->dataBits, 7);
  EXPECT_EQ(o.format->parity, 'E');
  EXPECT_EQ(o.format->stopBits, 2);
  EXPECT_EQ(o.timeoutMs.value_or(0), 800);
  EXPECT_EQ(o.stepDelayMs.value_or(-1), 0);
  EXPECT_TRUE(o.hub);
  EXPECT_EQ(o.remoteAddress.value_or(-1), 775);
  EXPECT_TRUE(o.trace);
}

TEST(CommandLine, Devices) {
  struct Case {
    const char* text;
    bool ok, demo;
    const char* path;
    int model;
  } cases[] = {
      {"1", true, false, "/dev/ttyS0", -1},
      {"/dev/serial/by-id/usb-FTDI-if00", true, false, "/dev/serial/by-id/usb-FTDI-if00", -1},
      {"demo", true, true, "", -1},
      {"demo:52", true, true, "", 52},
      {"0", false, false, "", -1},
      {"demo:", false, false, "", -1},
      {"demo:G5", false, false, "", -1},
      {"demo:300", false, false, "", -1},
      {"ttyUSB0", false, false, "", -1},
  };
  for (const auto& c : cases) {
    std::string why;
    auto d = ResolveDevice(c.text, &why);
    ASSERT_EQ(d.has_value(), c.ok) << c.text;
    if (!d) {
      EXPECT_FALSE(why.empty()) << c.text;
      continue;
    }
    EXPECT_EQ(d->demo, c.demo) << c.text;
    EXPECT_EQ(d->path, c.path) << c.text;
    EXPECT_EQ(d->demoModel, c.model) << c.text;
  }
}

// Refused command lines name the option at fault, in CLI11's words.
TEST(CommandLine, RefusedWithAReason) {
  struct Case {
    std::vector<std::string> args;
    const char* mentions;
  } cases[] = {
      {{}, "A subcommand is required"},
      {{"frobnicate"}, "unknown command \"frobnicate\""},
      {{"connect"}, "--port is required"},
      {{"connect", "--port"}, "--port: 1 required DEV missing"},
      {{"connect", "--port", "--trace"}, "--port: \"--trace\" is not a port number"},
      {{"connect", "--port", "1", "--baud", "fast"}, "--baud: wants a number from 50"},
      {{"connect", "--port", "1", "--baud", "0x100"}, "--baud: wants a number"},
      {{"connect", "--port", "1", "--format", "9X1"}, "--format: wants data bits"},
      {{"connect", "--port", "1", "--timeout", "0"}, "--timeout: wants a number from 1"},
      {{"connect", "--port", "1", "--remote", "3-300", "--hub"}, "--remote: wants an address"},
      {{"connect", "--port", "1", "--remote", "3-1"}, "--remote requires --hub"},
      {{"connect", "--port", "1", "--trace=yes"}, "disallowed flag override"},
      {{"connect", "--port", "1", "--bogus"}, "--bogus"},
      {{"connect", "--port", "COM1"}, "not a port number"},
      {{"ports", "--all"}, "--all"},
  };
  for (const auto& c : cases) {
    auto r = Parse(c.args);
    EXPECT_FALSE(r.options.has_value()) << (c.args.empty() ? "" : c.args[0]);
    EXPECT_NE(r.error.find(c.mentions), std::string::npos)
        << (c.args.empty() ? "" : c.args[0]) << ": " << r.error;
  }
}

// --help needs no other option; it and `help` print the generated help.
TEST(CommandLine, HelpOnEveryCommand) {
  struct Case {
    std::vector<std::string> args;
    const char* usage;
  } cases[] = {
      {{"--help"}, "Usage: verdalo COMMAND"},
      {{"help"}, "Usage: verdalo COMMAND"},
      {{"ports", "--help"}, "Usage: verdalo ports"},
      {{"connect", "--help"}, "Usage: verdalo connect --port DEV"},
  };
  for (const auto& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(Main(c.args, "/nonexistent/", out, err), kExitOk) << c.args[0];
    EXPECT_EQ(out.str().rfind(c.usage, 0), 0u) << out.str();
    EXPECT_EQ(err.str(), "");
  }
}

TEST(SerialPorts, ListsRealDevicesOnly) {
  namespace fs = std::filesystem;
  const fs::path root =
      fs::path(::testing::TempDir()) / ("verdalo_ports_scan_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "dev/serial/by-id");
  for (const char* name :
       {"ttyUSB0", "ttyUSB10", "ttyUSB2", "ttyACM0", "ttyS0", "ttyS1", "ttyS12", "ttyUSBx", "tty0"})
    std::ofstream(root / "dev" / name).put('\n');
  fs::create_symlink("../../ttyUSB0", root / "dev/serial/by-id/usb-FTDI_FT232R-if00-port0");
  auto uart = [&](const char* name, const char* type) {
    fs::create_directories(root / "sys" / name);
    std::ofstream(root / "sys" / name / "type") << type << "\n";
  };
  uart("ttyS0", "0");  // no UART behind it
  uart("ttyS1", "4");
  uart("ttyS12", "4");

  const auto ports = ListSerialPorts((root / "dev").string(), (root / "sys").string());
  std::vector<std::string> seen;
  for (const auto& p : ports) seen.push_back(p.path.substr((root / "dev").string().size() + 1));
  EXPECT_EQ(seen, (std::vector<std::string>{"serial/by-id/usb-FTDI_FT232R-if00-port0", "ttyUSB0",
                                            "ttyUSB2", "ttyUSB10", "ttyACM0", "ttyS1", "ttyS12"}));
  EXPECT_EQ(ports[0].note, "-> " + (root / "dev/ttyUSB0").string());
  EXPECT_EQ(ports[5].note, "port 2");
  EXPECT_EQ(ports[6].note, "port 13");
  fs::remove_all(root);
}

}  // namespace
}  // namespace verdalo::cli
