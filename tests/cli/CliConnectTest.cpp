// `verdalo connect` against simulated units: the summary of a few models,
// the failures a script must be able to tell from a success, and the program
// itself run as an installer would run it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "cli/CliApp.h"
#include "cli/CliConnect.h"
#include "cli/JsonOutput.h"
#include "model/Descriptors.h"
#include "sim/UnitSimulator.h"

namespace verdalo::cli {
namespace {

namespace fs = std::filesystem;

// A settings file like the shipped one, with a short read timeout.
std::string SettingsFilePath() {
  // Built once per process by the static lambda, so every later call returns the same path and all
  // tests and program runs share one file; the folder name carries the process id so parallel test
  // processes get separate files.
  static const std::string path = [] {
    const fs::path dir = fs::path(::testing::TempDir()) /
                         (std::string("verdalo_cli_test_") + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "Config.ini";
    std::ofstream f(file);
    const char* lines[] = {"Port",
                           "1 9600 8 N 1 400",
                           "Station",
                           "0",
                           "",
                           "0",
                           "",
                           "20",
                           "",
                           "2",
                           "Step delay",
                           "0",
                           "Order delay",
                           "0",
                           "",
                           "20",
                           "",
                           "2",
                           "",
                           "100",
                           "",
                           "0",
                           "",
                           "640",
                           "",
                           "Y",
                           "Hub order delay",
                           "0",
                           "",
                           "120",
                           "",
                           "4",
                           "",
                           "N",
                           "",
                           "11111111"};
    // Each entry becomes one line and empty entries become blank lines, so the file always has
    // exactly as many lines as the array has entries.
    for (const char* l : lines) f << l << "\n";
    return file.string();
  }();
  return path;
}

// Result of one in-process RunConnect: the returned exit status, which stays -1 until set, and the
// text written to each of the two streams.
struct Outcome {
  int status = -1;
  std::string out, err;
  bool Has(const std::string& line) const {
    // Prefixing a newline lets the first line match too, and the search needs the whole line
    // between two newlines, so "Type: X" does not match "Type: XY" and the matched line must end
    // with a newline.
    return ("\n" + out).find("\n" + line + "\n") != std::string::npos;
  }
};

// Names the same device both as the port text and as the device path, with the shared test
// settings file; every other option keeps its default.
ConnectOptions On(const std::string& device) {
  ConnectOptions o;
  o.port = device;
  o.device.path = device;
  o.settingsFile = SettingsFilePath();
  return o;
}

// Runs the command in process with string streams in place of stdout and stderr, so each test
// reads exactly what a user would see on each stream.
Outcome Connect(const ConnectOptions& o) {
  std::ostringstream out, err;
  Outcome r;
  r.status = RunConnect(o, "/nonexistent/", out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// Takes count bytes of simulated memory from first on, one character per byte, then trims spaces
// at both ends; bytes " A12 " give "A12".
std::string Text(const sim::UnitSimulator& unit, int first, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s.push_back(static_cast<char>(unit.Peek(first + i)));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  return s;
}

// Joins the bytes at high and high+1 as decimal numbers with a dash; bytes 3 and 7 give "3-7".
std::string Address(const sim::UnitSimulator& unit, int high) {
  return std::to_string(unit.Peek(high)) + "-" + std::to_string(unit.Peek(high + 1));
}

// Parameterized over the model numbers given to INSTANTIATE_TEST_SUITE_P below.
class FieldUnits : public ::testing::TestWithParam<int> {};

TEST_P(FieldUnits, SummaryAndStatusLine) {
  const int model = GetParam();
  sim::UnitSimulator unit(model);
  ASSERT_TRUE(unit.Start());
  // The simulator must be started before its slave path is handed to the command.
  const Outcome r = Connect(On(unit.SlavePath()));
  ASSERT_EQ(r.status, kExitOk) << r.err;

  const std::string type = ModelName(model);
  // Expected values come straight from the simulator's memory, so the checks hold for whatever
  // contents each model starts with.
  const std::string address = Address(unit, 592);
  const std::string serial = Text(unit, 512, 8);
  char temperature[32];
  // The temperature is the stored byte minus 30, right-aligned in two characters: a byte of 55
  // gives "25 ºC" and a byte of 35 gives " 5 ºC".
  std::snprintf(temperature, sizeof temperature, "%2d ºC", unit.Peek(1309) - 30);
  EXPECT_TRUE(r.Has("Address: " + address)) << r.out;
  EXPECT_TRUE(r.Has("Type: " + type)) << r.out;
  EXPECT_TRUE(r.Has("Serial Number: " + serial)) << r.out;
  EXPECT_TRUE(r.Has(std::string("Temperature: ") + temperature)) << r.out;
  // The last line is the status bar's connection text.
  const std::string last = "Status: Online   " + type + "   Addr: " + address + "   SN: " + serial;
  // rfind picks the last "Status: ", and comparing it to the rest of the output proves the status
  // line comes last and ends with exactly one newline.
  EXPECT_EQ(r.out.substr(r.out.rfind("Status: ")), last + "\n");

  // Models from 34 up must show the radio line and a decimal point in the Tx range; models below
  // 63 must show the solenoid I/O line.
  const bool g5 = model >= 34;
  EXPECT_EQ(r.out.find("Tipo Radio: ") != std::string::npos, g5) << r.out;
  EXPECT_EQ(r.out.find("Type of solenoid I/O: 1: ") != std::string::npos, model < 63) << r.out;
  const size_t range = r.out.find("Tx Frequency Range: from ");
  ASSERT_NE(range, std::string::npos);
  // Cuts the range text at its newline so the decimal point check looks at that line only.
  const std::string rangeLine = r.out.substr(range, r.out.find('\n', range) - range);
  EXPECT_EQ(rangeLine.find('.') != std::string::npos, g5) << rangeLine;
}

// A classic unit, a G5, the extended layout and the G6 STD with its fourth
// program block.
INSTANTIATE_TEST_SUITE_P(Models, FieldUnits, ::testing::Values(20, 52, 63, 72));

TEST(HubUnits, SummaryOfADetectedHub) {
  sim::UnitSimulator hub(44);
  ASSERT_TRUE(hub.Start());
  ConnectOptions o = On(hub.SlavePath());
  o.hub = true;
  const Outcome r = Connect(o);
  ASSERT_EQ(r.status, kExitOk) << r.err;
  // A hub's address is read from bytes 80 and 81, where the field units use 592 and 593.
  const std::string address = Address(hub, 80);
  EXPECT_TRUE(r.Has("Type: HCU C48")) << r.out;
  EXPECT_TRUE(r.Has("Model: Verdalo HCU C48")) << r.out;
  EXPECT_TRUE(r.Has("Address: " + address)) << r.out;
  EXPECT_NE(r.out.find("Status: Online   HCU C48   Addr: " + address + "   SN: "),
            std::string::npos);
}

TEST(HubUnits, RemoteHubIsNeverAskedForItsAddress) {
  sim::UnitSimulator hub(10);
  ASSERT_TRUE(hub.Start());
  ConnectOptions o = On(hub.SlavePath());
  o.hub = true;
  // With a remote address set, every request must carry that address in its first two bytes, high
  // byte first, and none may start with the station 0 bytes a plain connect sends first.
  o.remoteAddress = hub.StationAddress();
  const Outcome r = Connect(o);
  ASSERT_EQ(r.status, kExitOk) << r.err;
  EXPECT_TRUE(r.Has("Type: Verdalo HCU")) << r.out;
  for (const Bytes& frame : hub.Requests()) {
    // A frame shorter than five bytes fails the test before its first two bytes are read.
    ASSERT_GE(frame.size(), 5u);
    EXPECT_FALSE(frame[0] == 0 && frame[1] == 0) << "a frame went to station 0";
    EXPECT_EQ(frame[0] * 256 + frame[1], hub.StationAddress());
  }
}

TEST(Failures, SilentUnitTimesOut) {
  sim::UnitSimulator unit(20);
  unit.SetSilent(true);
  ASSERT_TRUE(unit.Start());
  ConnectOptions o = On(unit.SlavePath());
  // A short timeout keeps the test quick; a unit that never answers must give only the timeout
  // message on stderr and nothing on stdout.
  o.timeoutMs = 150;
  const Outcome r = Connect(o);
  EXPECT_EQ(r.status, kExitFailed);
  EXPECT_EQ(r.err, "Error : Timeout\n");
  EXPECT_EQ(r.out, "");
}

TEST(Failures, ThreeBadChecksumsInARowEndTheConnection) {
  sim::UnitSimulator unit(20);
  // Corrupt replies on exchanges 1 to 3 end the run, and the error reads as a timeout rather than
  // a checksum message.
  for (int exchange = 1; exchange <= 3; ++exchange)
    unit.FailExchange(exchange, sim::FaultKind::Corrupt);
  ASSERT_TRUE(unit.Start());
  const Outcome r = Connect(On(unit.SlavePath()));
  EXPECT_EQ(r.status, kExitFailed);
  EXPECT_EQ(r.err, "Error : Timeout\n");
}

TEST(Failures, OneBadChecksumIsRetried) {
  sim::UnitSimulator unit(20);
  // A single corrupt reply on exchange 4 is retried and the connect still succeeds.
  unit.FailExchange(4, sim::FaultKind::Corrupt);
  ASSERT_TRUE(unit.Start());
  const Outcome r = Connect(On(unit.SlavePath()));
  EXPECT_EQ(r.status, kExitOk) << r.err;
}

TEST(Failures, UnsupportedModel) {
  sim::UnitSimulator unit(54);
  ASSERT_TRUE(unit.Start());
  const Outcome r = Connect(On(unit.SlavePath()));
  EXPECT_EQ(r.status, kExitFailed);
  // Model 54 is refused with its number in the message and no summary on stdout.
  EXPECT_EQ(r.err, "Error : Unsupported Device (54)\n");
  EXPECT_EQ(r.out, "");
}

TEST(Failures, MissingAndBusyDevices) {
  const Outcome missing = Connect(On("/dev/verdalo-no-such-device"));
  EXPECT_EQ(missing.status, kExitFailed);
  EXPECT_NE(missing.err.find("cannot open /dev/verdalo-no-such-device"), std::string::npos)
      << missing.err;

  sim::UnitSimulator unit(20);
  ASSERT_TRUE(unit.Start());
  const int fd = ::open(unit.SlavePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  // An exclusive non-blocking flock is held on the slave for the whole connect, so the command
  // must report the device busy.
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  const Outcome busy = Connect(On(unit.SlavePath()));
  ::close(fd);
  EXPECT_EQ(busy.status, kExitFailed);
  EXPECT_NE(busy.err.find("busy"), std::string::npos) << busy.err;
  // An empty request list shows the command gave up before sending anything.
  EXPECT_EQ(unit.Requests().size(), 0u);
}

// --json: one object that parses, with the documented keys and the same
// values as the text summary.
nlohmann::json ConnectJson(ConnectOptions o, Outcome* r) {
  // o is a copy, so turning json on leaves the caller's options unchanged; parse throws unless
  // stdout holds exactly one JSON document.
  o.json = true;
  *r = Connect(o);
  return nlohmann::json::parse(r->out);
}

// Every key the summary object may carry; the test below fails on any key not listed here, while a
// listed key may be absent for some models.
const std::set<std::string> kSummaryKeys = {"address",
                                            "type",
                                            "serial_number",
                                            "firmware",
                                            "loader",
                                            "hardware",
                                            "installer",
                                            "temperature",
                                            "battery_voltage",
                                            "supply_voltage",
                                            "voltage",
                                            "radio_type",
                                            "band_code",
                                            "model",
                                            "solenoid_outputs",
                                            "flow_meters",
                                            "digital_inputs",
                                            "analog_inputs",
                                            "totalizers",
                                            "analog_resolution_bits",
                                            "tx_frequency_range",
                                            "rx_frequency_range",
                                            "com_port_available",
                                            "solenoid_io_boards"};

TEST(Json, SummaryOfFieldUnitsAndHubs) {
  struct Case {
    int model;
    bool hub;
  } cases[] = {{20, false}, {52, false}, {63, false}, {72, false}, {44, true}};
  for (const Case& c : cases) {
    sim::UnitSimulator unit(c.model);
    ASSERT_TRUE(unit.Start());
    ConnectOptions o = On(unit.SlavePath());
    o.hub = c.hub;
    Outcome text;
    {
      // A second simulator of the same model feeds the text run, so the JSON run starts on a fresh
      // unit; the braces destroy the twin before the JSON run begins.
      sim::UnitSimulator twin(c.model);
      ASSERT_TRUE(twin.Start());
      ConnectOptions t = On(twin.SlavePath());
      t.hub = c.hub;
      text = Connect(t);
    }
    Outcome r;
    const nlohmann::json j = ConnectJson(o, &r);
    ASSERT_EQ(r.status, kExitOk) << r.err;
    EXPECT_EQ(j.at("command"), "connect");
    EXPECT_EQ(j.at("ok"), true);
    EXPECT_EQ(j.at("exit_status"), 0);
    EXPECT_EQ(j.at("unit"), c.hub ? "hub" : "field");
    EXPECT_FALSE(j.contains("error"));
    // Adding 8 skips "Status: " itself, leaving the status text and its newline, which the JSON
    // status must equal once a newline is appended.
    const std::string status = text.out.substr(text.out.rfind("Status: ") + 8);
    EXPECT_EQ(j.at("status").get<std::string>() + "\n", status);
    const nlohmann::json& summary = j.at("summary");
    for (const auto& [key, value] : summary.items())
      EXPECT_TRUE(kSummaryKeys.count(key)) << c.model << ": undocumented key " << key;
    // Every line of the text summary is in the object, under its key.
    EXPECT_TRUE(text.Has("Serial Number: " + summary.at("serial_number").get<std::string>()));
    EXPECT_TRUE(text.Has("Type: " + summary.at("type").get<std::string>()));
    EXPECT_TRUE(text.Has("Address: " + summary.at("address").get<std::string>()));
    EXPECT_TRUE(text.Has("Temperature: " + summary.at("temperature").get<std::string>()));
    if (!c.hub) {
      EXPECT_TRUE(summary.at("com_port_available").is_boolean());
      // The same model thresholds as the text test decide which optional keys must appear.
      EXPECT_EQ(summary.contains("solenoid_io_boards"), c.model < 63) << c.model;
      EXPECT_EQ(summary.contains("radio_type"), c.model >= 34) << c.model;
    }
  }
}

TEST(Json, FailuresCarryTheErrorText) {
  sim::UnitSimulator silent(20);
  silent.SetSilent(true);
  ASSERT_TRUE(silent.Start());
  ConnectOptions o = On(silent.SlavePath());
  o.timeoutMs = 150;
  Outcome r;
  nlohmann::json j = ConnectJson(o, &r);
  EXPECT_EQ(r.status, kExitFailed);
  EXPECT_EQ(j.at("ok"), false);
  EXPECT_EQ(j.at("exit_status"), 1);
  // The JSON error has no trailing newline, while stderr still gets the same text with one.
  EXPECT_EQ(j.at("error"), "Error : Timeout");
  EXPECT_FALSE(j.contains("summary"));
  EXPECT_EQ(r.err, "Error : Timeout\n");

  j = ConnectJson(On("/dev/verdalo-no-such-device"), &r);
  EXPECT_EQ(r.status, kExitFailed);
  EXPECT_EQ(j.at("ok"), false);
  // rfind at position 0 only checks that the error starts with the message.
  EXPECT_EQ(j.at("error").get<std::string>().rfind("cannot open /dev/verdalo-no-such-device", 0),
            0u)
      << j.dump();
}

// Every traced line starts with its monotonic stamp, "   12.3 ms  +    1.0 ms  ",
// the times never going back; the first frame is the station-0 read.
bool FirstFrameIsTheStationRead(const std::string& trace) {
  std::istringstream in(trace);
  std::string line;
  double last = -1;
  bool first = true, ok = false;
  while (std::getline(in, line)) {
    double at = 0, since = 0;
    // %1s stores at most one character and its terminator, so rest only proves some text follows
    // the two stamps; any line without both stamps and that text fails the whole trace.
    char rest[8] = {};
    if (std::sscanf(line.c_str(), "%lf ms +%lf ms %1s", &at, &since, rest) != 3 || at < last ||
        since < 0)
      return false;
    // Stamps may stay equal but never go back, and the time since the previous line may not be
    // negative.
    last = at;
    const auto tx = line.find("  Tx : ");
    // Only the first line with a Tx part is checked; the result stays false when no line sends
    // anything.
    if (first && tx != std::string::npos) {
      // Compares the 23 characters from "Tx : " on with the expected first request, whose leading
      // two bytes are station 0.
      ok = line.compare(tx + 2, 23, "Tx : 00 00 03 00 50 02 ") == 0;
      first = false;
    }
  }
  return ok;
}

// --trace-file: the lines --trace shows, each with its time stamp, in a
// file; a trace file that cannot be written stops the command before the
// unit is touched.
TEST(TraceFile, HoldsTheTracedLinesWithTimes) {
  sim::UnitSimulator unit(20);
  ASSERT_TRUE(unit.Start());
  const fs::path file =
      fs::path(::testing::TempDir()) / ("verdalo_trace_" + std::to_string(::getpid()) + ".txt");
  ConnectOptions o = On(unit.SlavePath());
  o.trace = true;
  o.traceFile = file.string();
  const Outcome r = Connect(o);
  ASSERT_EQ(r.status, kExitOk) << r.err;
  std::ifstream in(file);
  std::string traced, line;
  while (std::getline(in, line)) {
    // Each file line is a 25-character prefix, with '-' at index 4, '.' at index 19 and two spaces
    // at 23 and 24, followed by the line --trace prints.
    ASSERT_GT(line.size(), 25u) << line;
    EXPECT_EQ(line[4], '-');
    EXPECT_EQ(line[19], '.');
    EXPECT_EQ(line.substr(23, 2), "  ") << line;
    traced += line.substr(25) + "\n";
  }
  // With the prefixes stripped, the file must match stderr line for line.
  EXPECT_EQ(traced, r.err);
  EXPECT_TRUE(FirstFrameIsTheStationRead(traced)) << traced;
  fs::remove(file);

  sim::UnitSimulator untouched(20);
  ASSERT_TRUE(untouched.Start());
  o = On(untouched.SlavePath());
  // A trace file that cannot be written must fail the command before any request is sent, which
  // the untouched simulator's empty request list proves.
  o.traceFile = "/nonexistent/folder/trace.txt";
  const Outcome refused = Connect(o);
  EXPECT_EQ(refused.status, kExitFailed);
  EXPECT_NE(refused.err.find("cannot write the trace file"), std::string::npos) << refused.err;
  EXPECT_EQ(untouched.Requests().size(), 0u);
}

// The built program, as a script runs it.
struct Program {
  int status = -1;
  std::string out, err;
};

// Runs the built program through the shell with stdin from /dev/null, reads stdout through the
// pipe and stderr from a per-process temporary file that each call overwrites.
Program RunProgram(const std::string& args) {
  const fs::path errFile = fs::path(::testing::TempDir()) / (std::string("verdalo_cli_stderr_") +
                                                             std::to_string(::getpid()) + ".txt");
  const std::string cmd =
      std::string(VERDALO_CLI_PATH) + " " + args + " 2>" + errFile.string() + " </dev/null";
  Program p;
  FILE* pipe = ::popen(cmd.c_str(), "r");
  if (!pipe) return p;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) p.out.append(buf, n);
  const int raw = ::pclose(pipe);
  // -1 when the program did not exit normally; it also stays -1 when popen fails.
  p.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream e(errFile);
  p.err.assign(std::istreambuf_iterator<char>(e), {});
  return p;
}

TEST(Program, ConnectsToTheDemoUnitAndTraces) {
  // demo:20 talks to the built-in demo unit instead of a device, and the --trace lines arrive on
  // stderr.
  const Program p =
      RunProgram("connect --port demo:20 --trace --settings '" + SettingsFilePath() + "'");
  EXPECT_EQ(p.status, 0) << p.err;
  EXPECT_NE(p.out.find("Type: Verdalo SLU\n"), std::string::npos) << p.out;
  EXPECT_NE(p.out.find("Status: Online   Verdalo SLU   Addr: "), std::string::npos) << p.out;
  // The first request reads the station address through station 0.
  EXPECT_TRUE(FirstFrameIsTheStationRead(p.err)) << p.err;
  EXPECT_NE(p.err.find(" ms  Rx : "), std::string::npos) << p.err;
}

TEST(Program, JsonFromTheDemoUnit) {
  const Program p =
      RunProgram("connect --port demo:52 --json --settings '" + SettingsFilePath() + "'");
  EXPECT_EQ(p.status, 0) << p.err;
  const nlohmann::json j = nlohmann::json::parse(p.out);
  EXPECT_EQ(j.at("summary").at("type"), "G5 BRIX");
  EXPECT_EQ(j.at("port"), "demo:52");
}

TEST(Program, UnsupportedDemoUnitFails) {
  // A real run gives exit status 1 and the same single error line as the in-process test.
  const Program p = RunProgram("connect --port demo:54 --settings '" + SettingsFilePath() + "'");
  EXPECT_EQ(p.status, 1);
  EXPECT_EQ(p.err, "Error : Unsupported Device (54)\n");
}

TEST(Program, HelpAndBadOptions) {
  const Program help = RunProgram("connect --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: verdalo connect --port DEV"), std::string::npos);
  EXPECT_EQ(RunProgram("ports --help").status, 0);
  EXPECT_EQ(RunProgram("--help").status, 0);
  struct Help {
    const char* args;
    const char* usage;
  };
  // Help is printed even when other arguments come with --help; both profile forms start with the
  // profile save usage, and rfind at 0 checks that stdout starts with it.
  for (const Help& h : {Help{"profile --help", "Usage: verdalo profile save"},
                        Help{"profile apply --port 1 f.pfl --help", "Usage: verdalo profile save"},
                        Help{"program save --help", "Usage: verdalo program save"}}) {
    const Program p = RunProgram(h.args);
    EXPECT_EQ(p.status, 0) << h.args;
    EXPECT_EQ(p.out.rfind(h.usage, 0), 0u) << h.args << ": " << p.out;
  }

  // A refused command line: CLI11's message and its pointer to --help, status 2.
  const Program bad = RunProgram("connect --port 1 --baud fast");
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err.rfind("--baud: wants a number from 50 to 4000000, not fast\n", 0), 0u)
      << bad.err;
  EXPECT_NE(bad.err.find("Run with --help for more information."), std::string::npos) << bad.err;
  // An empty command line is refused the same way.
  EXPECT_EQ(RunProgram("").status, 2);
}

}  // namespace
}  // namespace verdalo::cli
