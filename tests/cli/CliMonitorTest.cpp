// `verdalo monitor` against the simulated unit, run as a script runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Exit status, -1 until set, and the stdout of one shell command.
struct Output {
  int status = -1;
  std::string out;
};

Output Shell(const std::string& command) {
  Output o;
  // The appended redirections drop stderr and give stdin /dev/null, so only stdout is captured.
  FILE* pipe = ::popen((command + " 2>/dev/null </dev/null").c_str(), "r");
  if (!pipe) return o;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) o.out.append(buf, n);
  const int raw = ::pclose(pipe);
  // -1 when the shell did not exit normally.
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return o;
}

// Splits on newlines and drops empty lines, so a trailing newline adds no entry.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

TEST(MonitorCommand, ThreeJsonLinesWithACountingTotalizer) {
  const Output p = Shell(std::string("'") + VERDALO_CLI_PATH +
                         "' monitor --port demo:72 --count 3 --interval 300 --json");
  ASSERT_EQ(p.status, 0) << p.out;
  const auto lines = Lines(p.out);
  ASSERT_EQ(lines.size(), 3u) << p.out;
  std::vector<long long> first;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const nlohmann::json j = nlohmann::json::parse(lines[i]);
    EXPECT_EQ(j.at("cycle"), static_cast<int>(i) + 1);
    for (const char* key : {"clock", "supply", "temperature_c", "radio", "inputs", "totalizers",
                            "flow", "outputs", "alarms"})
      EXPECT_TRUE(j.contains(key)) << key;
    // Keeps the first totalizer of each cycle; the third must exceed the first, proving the demo
    // totalizer counts up across the cycles.
    first.push_back(j.at("totalizers").at(0).get<long long>());
  }
  EXPECT_GT(first[2], first[0]);
}

TEST(MonitorCommand, CtrlCStopsCleanly) {
  // The shell starts the monitor in the background, sends SIGINT after 1.5 seconds and waits for
  // it, so the status is the monitor's own exit status after Ctrl-C; at 200 ms intervals the first
  // cycle has printed by then.
  const Output p = Shell(std::string("'") + VERDALO_CLI_PATH +
                         "' monitor --port demo:20 --interval 200 & pid=$!; sleep 1.5; "
                         "kill -INT $pid; wait $pid");
  EXPECT_EQ(p.status, 0);
  EXPECT_NE(p.out.find("Cycle 1 "), std::string::npos) << p.out;
  EXPECT_NE(p.out.find("Totalizers:"), std::string::npos);
}

TEST(MonitorCommand, HubGivesTwoJsonLines) {
  const Output p = Shell(std::string("'") + VERDALO_CLI_PATH +
                         "' monitor --port demo:44 --hub --count 2 --interval 200 --json");
  ASSERT_EQ(p.status, 0) << p.out;
  const auto lines = Lines(p.out);
  ASSERT_EQ(lines.size(), 2u) << p.out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const nlohmann::json j = nlohmann::json::parse(lines[i]);
    EXPECT_EQ(j.at("cycle"), static_cast<int>(i) + 1);
    // The demo hub's power figures are fixed, so every cycle must report the same two texts.
    EXPECT_EQ(j.at("power").at("measured"), "992 mW");
    EXPECT_EQ(j.at("power").at("nominal"), "1000 mW");
    for (const char* key : {"time", "date", "temperature", "voltage", "rssi"})
      EXPECT_TRUE(j.contains(key)) << key;
  }
}

TEST(MonitorCommand, ButtonAndProbeUnitsShowTheirOwnSections) {
  const Output button =
      Shell(std::string("'") + VERDALO_CLI_PATH + "' monitor --port demo:26 --count 1");
  ASSERT_EQ(button.status, 0);
  EXPECT_NE(button.out.find("User totalizers:"), std::string::npos) << button.out;
  EXPECT_NE(button.out.find("Voltage: 12.61 V"), std::string::npos) << button.out;
  const Output probe =
      Shell(std::string("'") + VERDALO_CLI_PATH + "' monitor --port demo:27 --count 1 --json");
  ASSERT_EQ(probe.status, 0);
  const nlohmann::json j = nlohmann::json::parse(Lines(probe.out).at(0));
  EXPECT_EQ(j.at("probe").size(), 4u);
  EXPECT_EQ(j.at("probe").at(3).at("depth"), "50 cm");
  // Integer division accepts any first totalizer from 1200 to 1299.
  EXPECT_EQ(j.at("totalizers").at(0).get<int>() / 100, 12);
}

TEST(MonitorCommand, RefusesBadOptions) {
  // A negative count is refused with status 2, the status of a refused command line.
  EXPECT_EQ(
      Shell(std::string("'") + VERDALO_CLI_PATH + "' monitor --port demo:72 --count -1").status, 2);
}

}  // namespace
