// The command line: what it accepts, what it refuses and how it names a
// device; and the serial device scan on a folder tree of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/CliApp.h"
#include "cli/CliConnect.h"
#include "cli/CliOptions.h"
#include "shell/FakeSerialTree.h"
#include "transport/UComPortPosix.h"

namespace verdalo::cli {
namespace {

// Holds whichever options type the parser produced, or no value when it refused, together with the
// refusal text.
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
  // The pointer form of any_cast gives nullptr when the parse produced another options type, so
  // the test asserts before dereferencing.
  ASSERT_NE(std::any_cast<ConnectOptions>(&r.options), nullptr);
  const ConnectOptions& o = *std::any_cast<ConnectOptions>(&r.options);
  // Port 3 names the third serial device, /dev/ttyS2.
  EXPECT_EQ(o.device.path, "/dev/ttyS2");
  EXPECT_FALSE(o.device.demo);
  EXPECT_EQ(o.baud.value_or(0), 19200);
  ASSERT_TRUE(o.format.has_value());
  EXPECT_EQ(o.format->dataBits, 7);
  EXPECT_EQ(o.format->parity, 'E');
  EXPECT_EQ(o.format->stopBits, 2);
  EXPECT_EQ(o.timeoutMs.value_or(0), 800);
  // value_or(-1) tells an explicit zero step delay apart from none given.
  EXPECT_EQ(o.stepDelayMs.value_or(-1), 0);
  EXPECT_TRUE(o.hub);
  // "3-7" is read as high byte 3 and low byte 7: 3 × 256 + 7 = 775.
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
  // Port numbers count from 1, so "0" is refused; a bare name like ttyUSB0 is refused while a full
  // path is kept as given; a demo model must be a number, and 300 is refused.
  for (const auto& c : cases) {
    std::string why;
    auto d = ResolveDevice(c.text, &why);
    ASSERT_EQ(d.has_value(), c.ok) << c.text;
    if (!d) {
      // Every refusal must come with a reason.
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
    // A refused command line leaves no options value at all.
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
    // Help returns kExitOk, puts the usage at the very start of stdout and writes nothing to
    // stderr.
    EXPECT_EQ(Main(c.args, "/nonexistent/", out, err), kExitOk) << c.args[0];
    EXPECT_EQ(out.str().rfind(c.usage, 0), 0u) << out.str();
    EXPECT_EQ(err.str(), "");
  }
}

// `verdalo ports` on a folder tree of its own: each device, its adapter and
// its by-id names; with --json, the same as one object.
TEST(Ports, TextAndJson) {
  testing::FakeSerialTree tree;
  PortsOptions o;
  o.scan = tree.Scan();
  // Pretends ttyACM0 cannot be opened for lack of permission, so that device reports an access
  // problem and every other path reports none.
  o.scan.accessError = [](const std::string& path) {
    return path.ends_with("ttyACM0") ? EACCES : 0;
  };
  const std::string dev = tree.Dev() + "/";
  std::ostringstream text;
  EXPECT_EQ(RunPorts(o, text), kExitOk);
  const std::string out = text.str();
  // The output must start with ttyUSB0 and its adapter details, its by-id name indented under it,
  // then ttyUSB2 with no details.
  EXPECT_EQ(
      out.rfind(dev + "ttyUSB0  FT232R USB UART, FTDI, USB 0403:6001, SN A9XYZ\n  " + dev +
                    "serial/by-id/usb-FTDI_FT232R_USB_UART_A9XYZ-if00-port0\n" + dev + "ttyUSB2\n",
                0),
      0u)
      << out;
  EXPECT_NE(out.find(dev + "ttyS1  port 2\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  no permission to open " + dev + "ttyACM0: add your user to the dialout"),
            std::string::npos)
      << out;

  o.json = true;
  std::ostringstream json;
  EXPECT_EQ(RunPorts(o, json), kExitOk);
  const nlohmann::json j = nlohmann::json::parse(json.str());
  const nlohmann::json& ports = j.at("ports");
  // Seven devices in the fake tree; index 3 is the one refused permission and index 5 the serial
  // port numbered 2.
  ASSERT_EQ(ports.size(), 7u);
  EXPECT_EQ(ports[0].at("path"), dev + "ttyUSB0");
  EXPECT_EQ(ports[0].at("usb_id"), "0403:6001");
  EXPECT_EQ(ports[0].at("serial_number"), "A9XYZ");
  EXPECT_EQ(ports[0].at("by_id").size(), 1u);
  EXPECT_EQ(ports[0].at("accessible"), true);
  EXPECT_EQ(ports[3].at("accessible"), false);
  EXPECT_TRUE(ports[3].contains("access_problem"));
  EXPECT_EQ(ports[5].at("port_number"), 2);
}

// An adapter with a latency timer shows it, with how to lower it when it
// holds replies back; devices without one show nothing.
TEST(Ports, LatencyTimerOfUsbAdapters) {
  // A driver stub reporting a 16 ms latency timer for ttyUSB0 and -1 for every other path, which
  // must show no timer.
  struct Timers : SerialDriver {
    int LatencyTimerMs(const std::string& path) override {
      return path.ends_with("ttyUSB0") ? 16 : -1;
    }
  } timers;
  // Installed for this test and removed at its end by passing nullptr.
  SetSerialDriver(&timers);
  testing::FakeSerialTree tree;
  PortsOptions o;
  o.scan = tree.Scan();
  std::ostringstream text;
  EXPECT_EQ(RunPorts(o, text), kExitOk);
  const std::string out = text.str();
  EXPECT_NE(out.find("  latency timer: 16 ms (replies wait up to that long; lower it to 1 ms: "
                     "docs/usb-latency.md)\n"),
            std::string::npos)
      << out;
  // The first and last match coincide, so the timer line appears only once.
  EXPECT_EQ(out.find("latency timer"), out.rfind("latency timer")) << out;
  o.json = true;
  std::ostringstream json;
  EXPECT_EQ(RunPorts(o, json), kExitOk);
  const nlohmann::json ports = nlohmann::json::parse(json.str()).at("ports");
  EXPECT_EQ(ports[0].at("latency_timer_ms"), 16);
  // A device without a timer has no latency key in JSON either.
  EXPECT_FALSE(ports[1].contains("latency_timer_ms"));
  SetSerialDriver(nullptr);
}

}  // namespace
}  // namespace verdalo::cli
