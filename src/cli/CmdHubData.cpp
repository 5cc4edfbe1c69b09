/*
 * Reads a hub's per-slot tables over a serial port and prints them as an aligned text table, as
 * CSV, or as one JSON object. AddHubDataCommand defines its own port, format, station, column and
 * output options, parsing them into a shared HubDataOptions. Its callback copies those options,
 * decides whether progress goes to standard error, and calls RunHubData. RunHubData may start a
 * simulated hub and use its slave path as the device, makes sure a QCoreApplication exists, and
 * reads the tables with ReadHubTable. It then renders them with Table and writes the result to out
 * or, through WriteFileReplacing, to a file.
 */
#include "cli/CmdHubData.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <QCoreApplication>
#include <atomic>
#include <cstdio>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/CliApp.h"
#include "cli/JsonOutput.h"
#include "formats/AtomicFile.h"
#include "hubdata/HubDataTable.h"
#include "hubdata/HubRead.h"
#include "hubdata/QtHubPort.h"
#include "sim/HubTables.h"
#include "sim/UnitSimulator.h"

namespace verdalo::cli {
namespace {

using hubdata::THubDecoded;

// Stable JSON keys of the nine kinds.
const char* const kKindKeys[] = {
    "",     "errors",   "signal_at_slu", "signal_at_hcu", "temperature",
    "type", "supply_v", "firmware",      "serial_number", "sync_signal"};

// The whole string must parse in the given base and fall in 0..0xFFFF. "12a" and "-1" are
// rejected, and so is an empty string.
std::optional<int> Whole(const std::string& t, int base) {
  if (t.empty()) return std::nullopt;
  char* end = nullptr;
  const long v = std::strtol(t.c_str(), &end, base);
  if (*end != '\0' || v < 0 || v > 0xFFFF) return std::nullopt;
  return static_cast<int>(v);
}

// Kinds are numbered from 1: the header comes from kHubKinds[k - 1], and the JSON key is
// kKindKeys[k], whose entry 0 is empty. The CSV form ends each row with a semicolon and CRLF.
std::string Table(const THubDecoded& d, const std::vector<int>& kinds, int rows,
                  HubDataOptions::Output output) {
  std::ostringstream out;
  if (output == HubDataOptions::Output::Csv) {
    out << "Slot;";
    for (int k : kinds) out << hubdata::kHubKinds[static_cast<std::size_t>(k - 1)].header << ";";
    out << "\r\n";
    for (int r = 0; r < rows; ++r) {
      out << "SLU " << r << ";";
      for (int k : kinds) out << hubdata::CellText(d, k, r) << ";";
      out << "\r\n";
    }
    return out.str();
  }
  if (output == HubDataOptions::Output::Json) {
    nlohmann::json j;
    j["hub"] = {{"serial_number", d.HubSerial}, {"model", d.ModelCode},
                {"firmware", d.FirmwareText},   {"firmware_code", d.FirmwareCode},
                {"loader", d.LoaderText},       {"loader_code", d.LoaderCode},
                {"station", d.StationText}};
    nlohmann::json columns = nlohmann::json::array();
    for (int k : kinds) columns.push_back(kKindKeys[k]);
    j["columns"] = columns;
    nlohmann::json slotList = nlohmann::json::array();
    for (int r = 0; r < rows; ++r) {
      nlohmann::json s;
      s["slot"] = r;
      // Rows at or beyond kMaxSlots are reported as not present, so the Present array is never
      // indexed past its end.
      s["present"] = r < hubdata::kMaxSlots && d.Present[r] != 0;
      for (int k : kinds) s[kKindKeys[k]] = hubdata::CellText(d, k, r);
      slotList.push_back(s);
    }
    j["slots"] = slotList;
    return JsonText(j) + "\n";
  }
  // Text: the view's drawn texts in columns, padded by characters (UTF-8).
  auto pad = [](const std::string& t, std::size_t width) {
    // Width is counted in UTF-8 characters by skipping continuation bytes (10xxxxxx). "Slot"
    // padded to 9 gets 5 spaces, and text as wide as the column or wider still gets one space.
    std::size_t chars = 0;
    for (unsigned char c : t) chars += (c & 0xC0) != 0x80;
    return t + std::string(width > chars ? width - chars : 1, ' ');
  };
  auto trimmed = [](std::string line) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    // Removes the padding after the last column.
    return line + "\n";
  };
  std::string line = pad("Slot", 9);
  for (int k : kinds) line += pad(hubdata::kHubKinds[static_cast<std::size_t>(k - 1)].header, 18);
  out << trimmed(line);
  for (int r = 0; r < rows; ++r) {
    line = pad("SLU " + std::to_string(r), 9);
    const bool present = r < hubdata::kMaxSlots && d.Present[r] != 0;
    // Whether the slot is present decides the drawn text, for example "---" for an empty slot.
    for (int k : kinds) line += pad(hubdata::DrawnText(k, hubdata::CellText(d, k, r), present), 18);
    out << trimmed(line);
  }
  return out.str();
}

}  // namespace

// "A-B" takes two decimal bytes and gives A × 256 + B, so "1-2" is 258. A "0x" or "0X" prefix
// reads hexadecimal, so "0x1F" is 31; anything else reads as decimal, and all forms are limited to
// 0..65535.
std::optional<int> ParseStation(const std::string& text) {
  const auto dash = text.find('-');
  if (dash != std::string::npos) {
    const auto hi = Whole(text.substr(0, dash), 10), lo = Whole(text.substr(dash + 1), 10);
    if (!hi || !lo || *hi > 255 || *lo > 255) return std::nullopt;
    return *hi * 256 + *lo;
  }
  if (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0) return Whole(text.substr(2), 16);
  return Whole(text, 10);
}

int RunHubData(const HubDataOptions& o, std::ostream& out, std::ostream& err) {
  // A simulated hub for demo[:MODEL] (model 10 unless a hub model is named).
  std::unique_ptr<sim::UnitSimulator> demo;
  std::string device = o.device.path;
  if (o.device.demo) {
    // A demo model is used only when HubSlotCount gives it slots; otherwise the simulated hub is
    // model 10. The simulator lives in demo until the function returns, so its slave path stays
    // usable for the whole read.
    const int model = sim::HubSlotCount(o.device.demoModel) > 0 ? o.device.demoModel : 10;
    demo = std::make_unique<sim::UnitSimulator>(sim::HubPreset(model, 0x17));
    std::string why;
    if (!demo->Start(&why)) {
      err << "verdalo hub-data: the simulated hub could not start: " << why << "\n";
      return kExitFailed;
    }
    device = demo->SlavePath();
  }
  hubdata::THubPortSettings settings;
  settings.device = device;
  settings.baud = o.baud;
  settings.dataBits = o.format.dataBits;
  settings.parity = o.format.parity;
  settings.stopBits = o.format.stopBits;
  // Qt SerialPort wants an application object on the thread that uses it.
  std::unique_ptr<QCoreApplication> app;
  // An application object is made only when none exists. argc and argv are static because
  // QCoreApplication keeps referring to them for as long as it lives.
  if (QCoreApplication::instance() == nullptr) {
    static int argc = 1;
    static char name[] = "verdalo";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QCoreApplication>(argc, argv);
  }
  hubdata::TQtHubPort port(settings);
  std::atomic<bool> stop{false};
  auto progress = [&](int done, int total) {
    if (o.progress) err << "\rTables read: " << done << " of " << total << std::flush;
  };
  const hubdata::THubReadResult r = hubdata::ReadHubTable(
      port, static_cast<std::uint16_t>(o.station.value_or(0)), stop, progress);
  if (o.progress) err << "\n";
  if (!r.ok) {
    err << "verdalo hub-data: " << r.error;
    // The port's own error text is added only when the port could not be opened.
    if (r.error == hubdata::kCannotOpenPort && !port.ErrorText().empty())
      err << " (" << device << ": " << port.ErrorText() << ")";
    err << "\n";
    return kExitFailed;
  }
  const std::string text = Table(*r.data, o.columns, r.rows, o.output);
  if (o.outputFile.empty()) {
    out << text;
    return kExitOk;
  }
  // WriteFileReplacing returns an error text, which is empty on success.
  const std::string why = WriteFileReplacing(o.outputFile, text);
  if (!why.empty()) {
    err << "verdalo hub-data: " << why << "\n";
    return kExitFailed;
  }
  return kExitOk;
}

void AddHubDataCommand(CLI::App& app, CommandContext& context) {
  CLI::App* cmd =
      app.add_subcommand("hub-data", "read a hub's per-field-unit tables over its data cable");
  auto o = std::make_shared<HubDataOptions>();
  cmd->add_option_function<std::string>(
         "--port",
         [o](const std::string& v) {
           std::string why;
           o->port = v;
           // The validator below runs first, so a value that reaches here resolves.
           o->device = ResolveDevice(v, &why).value_or(Device{});
         },
         "a port number (1 is /dev/ttyS0), a device path, or demo[:MODEL] for a simulated "
         "hub of model 10, 16, 44, 59 or 73")
      ->required()
      ->type_name("DEV")
      ->check(CLI::Validator(
          [](std::string& v) {
            std::string why;
            return ResolveDevice(v, &why) ? std::string() : why;
          },
          ""));
  cmd->add_option("--baud", o->baud, "baud rate (default 9600)")
      ->type_name("N")
      ->check(CLI::Range(50, 4000000));
  // The validator rejects what ParseCharFormat cannot parse before this function runs, so value()
  // finds a result.
  cmd->add_option_function<std::string>(
         "--format", [o](const std::string& v) { o->format = ParseCharFormat(v).value(); },
         "data bits (7, 8), parity (N, E, O, M, S), stop bits (1, 2); default 8N1")
      ->type_name("8N1")
      ->check(CLI::Validator(
          [](std::string& v) {
            return ParseCharFormat(v)
                       ? std::string()
                       : "wants data bits, parity and stop bits, as in 8N1, not " + v;
          },
          ""));
  cmd->add_option_function<std::string>(
         "--station", [o](const std::string& v) { o->station = ParseStation(v); },
         "the hub's station address (decimal, 0x hexadecimal or A-B); read from the hub "
         "when not given")
      ->type_name("A")
      ->check(CLI::Validator(
          [](std::string& v) {
            return ParseStation(v) ? std::string()
                                   : "wants an address 0..65535, 0x0000..0xFFFF or A-B, not " + v;
          },
          ""));
  cmd->add_option_function<std::string>(
         "--columns",
         [o](const std::string& v) {
           std::string why;
           // The parse result is not checked here, because the validator has already accepted the
           // list.
           hubdata::ParseKindList(v, &o->columns, &why);
         },
         "the columns, in order: 1 errors, 2 signal at the SLU, 3 signal at the HCU, "
         "4 temperature, 5 type, 6 supply, 7 firmware, 8 serial number, 9 sync signal "
         "(default 1,2,3,4,5,6,7,8,9)")
      ->type_name("1,2,..")
      ->check(CLI::Validator(
          [](std::string& v) {
            std::vector<int> kinds;
            std::string why;
            return hubdata::ParseKindList(v, &kinds, &why) ? std::string() : why;
          },
          ""));
  auto* csv = cmd->add_flag_callback(
      "--csv", [o] { o->output = HubDataOptions::Output::Csv; },
      "print the table as semicolon-separated values");
  auto* json = cmd->add_flag_callback(
      "--json", [o] { o->output = HubDataOptions::Output::Json; },
      "print one JSON object: the hub and one entry per slot");
  // --csv and --json cannot be given together; with neither, the text table is printed.
  csv->excludes(json);
  cmd->add_option("--output", o->outputFile, "write the table to FILE instead of standard output")
      ->type_name("FILE");
  SetHelpLayout(*cmd, "Usage: verdalo hub-data --port DEV [OPTIONS]",
                "Reads every field-unit slot of the hub on DEV (128, or 512 on the\n"
                "512-slot hub) as the suite's \"HCU data\" window does and prints one\n"
                "row per slot with the chosen columns; an empty slot shows \"---\".\n"
                "Progress goes to standard error when it is a terminal.\n"
                "Exit status 0 when every table was read, 1 on a failure, 2 on a bad\n"
                "command line.");
  cmd->callback([o, &context] {
    HubDataOptions options = *o;
    // Progress goes to err only when standard error is a terminal and err is std::cerr.
    options.progress = ::isatty(STDERR_FILENO) != 0 && &context.err == &std::cerr;
    context.Run<HubDataOptions>(options, [&context](const HubDataOptions& opts) {
      return RunHubData(opts, context.out, context.err);
    });
  });
}

}  // namespace verdalo::cli
