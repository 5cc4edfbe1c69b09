#pragma once
// `verdalo monitor`: the field-unit monitor's polling cycle without a window.
// The unit is read as CONNECT reads it, then polled again and again; every
// cycle prints one block (or, with --json, one JSON object a line) until
// --count cycles have been shown or Ctrl-C stops it.
#include <atomic>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "cli/CliOptions.h"
#include "model/Session.h"
#include "monitors/MonitorDisplay.h"
#include "monitors/MonitorVariants.h"

namespace CLI {
class App;
}

namespace verdalo::cli {

struct CommandContext;

struct MonitorOptions {
  ConnectOptions link;
  int intervalMs = 1000;  // pause between the end of a cycle and the next
  int count = 0;          // cycles to show; 0: until stopped
};

// Runs the monitor. stop, when given, ends it cleanly once set (Ctrl-C).
int RunMonitor(const MonitorOptions& options, const std::string& exeDir, std::ostream& out,
               std::ostream& err, const std::atomic<bool>* stop = nullptr);

// One cycle's data as an object: clock, supply, temperature, radio, inputs,
// totalizers, flow, outputs, alarms.
nlohmann::json MonitorJson(const TSession& session, const monitor::MonitorView& view, int cycle);
// The same as a block of lines.
std::string MonitorText(const TSession& session, const monitor::MonitorView& view, int cycle);

// The push-button and e-Seep units: the field-unit forms with their own
// voltage, alarm word, user totalizers or probe.
nlohmann::json SmallUnitJson(const TSession& session, const monitor::SmallUnitView& view,
                             int cycle);
std::string SmallUnitText(const TSession& session, const monitor::SmallUnitView& view, int cycle);
// The hub monitor's cycle.
nlohmann::json HubMonitorJson(const monitor::HubView& view, int cycle);
std::string HubMonitorText(const monitor::HubView& view, int cycle);

void AddMonitorCommand(CLI::App& app, CommandContext& context);

}  // namespace verdalo::cli
