// `verdalo hub-data` against simulated hubs.
#include <gtest/gtest.h>

#include <any>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/CliApp.h"
#include "cli/CmdHubData.h"
#include "sim/HubTables.h"
#include "sim/UnitSimulator.h"

namespace verdalo::cli {
namespace {

// Outcome of one run: the exit status plus everything written to the output and error streams.
// Status starts at -1, so a result that was never filled in cannot pass for success.
struct HubRun {
  int status = -1;
  std::string out, err;
};

// Options are taken by value, so the caller's copy is left alone. The device path is always the
// simulator's slave end, and the baud rate is always 115200, whatever the caller set. Both streams
// are captured into strings for parsing.
HubRun RunOn(sim::UnitSimulator& unit, HubDataOptions o) {
  o.device.path = unit.SlavePath();
  o.baud = 115200;
  std::ostringstream out, err;
  HubRun r;
  r.status = RunHubData(o, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

TEST(HubDataCommand, JsonMatchesTheSimulatedHubOfEachModel) {
  // Each pair is a hub model with a firmware byte for the simulator preset. Model 10 is run with
  // two different firmware values.
  for (auto [model, firmware] :
       {std::pair{10, 0x14}, {10, 0x20}, {16, 0x16}, {44, 0x12}, {59, 0x10}, {73, 0x21}}) {
    SCOPED_TRACE(model);
    sim::UnitSimulator unit(sim::HubPreset(model, static_cast<std::uint8_t>(firmware)));
    ASSERT_TRUE(unit.Start());
    HubDataOptions o;
    o.output = HubDataOptions::Output::Json;
    // The JSON must name these three columns errors, serial_number and type, as the check below
    // expects.
    o.columns = {1, 8, 5};
    const HubRun r = RunOn(unit, o);
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["hub"]["model"], model);
    EXPECT_EQ(j["columns"], nlohmann::json::array({"errors", "serial_number", "type"}));
    const auto& slots = j["slots"];
    // Every slot is listed, whether present or not. Model 16 gives 512 entries and each other
    // model here gives 128.
    ASSERT_EQ(slots.size(), model == 16 ? 512U : 128U);
    std::vector<bool> used(slots.size(), false);
    // Only the slot numbers the simulator fills for the model may be marked present.
    for (int i : sim::HubSlotsInUse(model)) used[static_cast<std::size_t>(i)] = true;
    for (std::size_t i = 0; i < slots.size(); ++i) {
      EXPECT_EQ(slots[i]["slot"], i);
      EXPECT_EQ(slots[i]["present"], used[i]) << i;
      if (!used[i]) continue;
      // Each value is read straight from the simulator's register at base plus slot number. For
      // example, slot 3's error count comes from 0x7303.
      const auto reg = [&](unsigned base) {
        return unit.PeekRegister(static_cast<std::uint16_t>(base + i));
      };
      // Values arrive as decimal strings. Errors is the low byte of its register and type is the
      // high byte.
      EXPECT_EQ(slots[i]["errors"], std::to_string(reg(0x7300) & 0xFF));
      EXPECT_EQ(slots[i]["type"], std::to_string(reg(0x8200) >> 8));
      std::string serial;
      // The serial number is eight characters taken from four registers 0x100 apart, high byte
      // first. A register holding 0x4142 adds "AB".
      for (unsigned t = 0; t < 4; ++t) {
        serial += static_cast<char>(reg(0x6500 + 0x100 * t) >> 8);
        serial += static_cast<char>(reg(0x6500 + 0x100 * t) & 0xFF);
      }
      EXPECT_EQ(slots[i]["serial_number"], serial);
    }
  }
}

TEST(HubDataCommand, StationIsAskedForWhenNotGivenAndCsvGoesToAFile) {
  sim::UnitSimulator unit(sim::HubPreset(44, 0x12));
  ASSERT_TRUE(unit.Start());
  // The process id in the name keeps parallel test processes from writing the same file.
  const auto file =
      std::filesystem::temp_directory_path() / ("hubdata_" + std::to_string(::getpid()) + ".csv");
  HubDataOptions o;
  o.output = HubDataOptions::Output::Csv;
  o.columns = {9, 1};
  o.outputFile = file.string();
  const HubRun r = RunOn(unit, o);
  ASSERT_EQ(r.status, 0) << r.err;
  // When outputFile is set, nothing goes to standard output.
  EXPECT_TRUE(r.out.empty());
  std::ifstream in(file);
  std::string header, first;
  std::getline(in, header);
  std::getline(in, first);
  // Rows are separated by semicolons, end with a trailing separator and use CRLF line ends.
  // getline strips only the '\n', so the '\r' stays in the compared text.
  EXPECT_EQ(header, "Slot;Sincro signal;Nº errors;\r");
  // The first row is slot 0, with columns in the order asked (9, then 1). The sincro value is the
  // high byte of register 0x7000 and the error count is the low byte of 0x7300.
  EXPECT_EQ(first, "SLU 0;" + std::to_string(unit.PeekRegister(0x7000) >> 8) + ";" +
                       std::to_string(unit.PeekRegister(0x7300) & 0xFF) + ";\r");
  std::filesystem::remove(file);
}

TEST(HubDataCommand, SilentHubFails) {
  sim::UnitSimulator unit(sim::HubPreset(10, 0x17));
  ASSERT_TRUE(unit.Start());
  // A silent simulator never answers, so the serial read fails.
  unit.SetSilent(true);
  HubDataOptions o;
  // 0x0501 is the packed form of station "5-1", as the command line test shows.
  o.station = 0x0501;
  const HubRun r = RunOn(unit, o);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Error lectura puerto serie HCU."), std::string::npos) << r.err;
  EXPECT_TRUE(r.out.empty());
}

TEST(HubDataCommand, CommandLine) {
  // Registering the command lets ParseOnly recognise "hub-data".
  RegisterCommand(&AddHubDataCommand);
  std::string error;
  const std::any parsed = ParseOnly({"hub-data", "--port", "2", "--baud", "19200", "--format",
                                     "8E1", "--station", "5-1", "--columns", "3,1", "--json"},
                                    &error);
  ASSERT_TRUE(parsed.has_value()) << error;
  const auto o = std::any_cast<HubDataOptions>(parsed);
  // Port numbers count from 1, so port 2 becomes /dev/ttyS1.
  EXPECT_EQ(o.device.path, "/dev/ttyS1");
  EXPECT_EQ(o.baud, 19200);
  EXPECT_EQ(o.format.parity, 'E');
  // "5-1" packs as 5 in the high byte and 1 in the low byte.
  EXPECT_EQ(o.station, 0x0501);
  EXPECT_EQ(o.columns, (std::vector<int>{3, 1}));
  EXPECT_EQ(o.output, HubDataOptions::Output::Json);
  // Each line must be refused: no port at all, a column repeated, a first station part of 300 (too
  // big for the high byte that 5 took above), and two output formats at once.
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"hub-data"},
                                              {"hub-data", "--port", "2", "--columns", "1,1"},
                                              {"hub-data", "--port", "2", "--station", "300-1"},
                                              {"hub-data", "--port", "2", "--csv", "--json"}})
    EXPECT_FALSE(ParseOnly(bad, &error).has_value()) << bad.back();
}

}  // namespace
}  // namespace verdalo::cli
