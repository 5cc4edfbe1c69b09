#include "cli/CliMonitor.h"

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <sstream>

#include "cli/CliApp.h"
#include "cli/CliLink.h"
#include "cli/JsonOutput.h"
#include "monitors/MonitorRun.h"

namespace verdalo::cli {
namespace {

using monitor::MonitorView;

int Byte(const TSession& s, int a) { return s.Image.At(a); }

std::string ClockText(const TSession& s) {
  const int sec = Byte(s, 1473), min = Byte(s, 1474), hour = Byte(s, 1475), day = Byte(s, 1476),
            month = Byte(s, 1477), year = Byte(s, 1478);
  if (sec < 0 || min < 0 || hour < 0 || day < 0 || month < 0 || year < 0) return {};
  char text[32];
  std::snprintf(text, sizeof text, "20%02d-%02d-%02d %02d:%02d:%02d", year % 100, month % 100,
                day % 100, hour % 100, min % 100, sec % 100);
  return text;
}

const char* OutputState(monitor::Colour c) {
  if (c == monitor::kLightGreen) return "on";
  if (c == monitor::kLightGrey) return "off";
  if (c == monitor::kYellow) return "changing";
  if (c == monitor::kGrey) return "invalid";
  return "unknown";
}

std::vector<int> AlarmList(const std::array<monitor::Lamp, 16>& lamps, int count) {
  std::vector<int> list;
  for (int n = 1; n <= count && n <= 16; ++n)
    if (lamps[static_cast<std::size_t>(n - 1)].Enabled) list.push_back(n);
  return list;
}

class PrintingView : public monitor::IMonitorView {
 public:
  PrintingView(const MonitorOptions& o, const TSession& s, std::ostream& out)
      : FOptions(o), FSession(s), FOut(out) {}
  void ShowView(const MonitorView& view) override {
    ++FShown;
    if (FOptions.link.json)
      FOut << MonitorJson(FSession, view, FShown)
                  .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
           << std::endl;
    else
      FOut << MonitorText(FSession, view, FShown) << std::flush;
  }
  int Shown() const { return FShown; }

 private:
  const MonitorOptions& FOptions;
  const TSession& FSession;
  std::ostream& FOut;
  int FShown = 0;
};

std::atomic<bool> gInterrupted{false};
extern "C" void OnInterrupt(int) { gInterrupted = true; }

}  // namespace

nlohmann::json MonitorJson(const TSession& s, const MonitorView& v, int cycle) {
  const TSlu& slu = s.Slu;
  const int model = s.ModelCode();
  nlohmann::json j;
  j["cycle"] = cycle;
  j["clock"] = ClockText(s);
  const int battery = Byte(s, 1310), supply = Byte(s, 1311), temp = Byte(s, 1309);
  j["supply"] = {
      {"battery_v",
       battery < 0 ? nlohmann::json() : nlohmann::json(battery < 127 ? 0.0 : battery * 8.0 / 255)},
      {"supply_12v",
       supply < 0 ? nlohmann::json() : nlohmann::json(supply < 95 ? 0.0 : supply * 16.0 / 255)}};
  j["temperature_c"] = temp < 0 ? nlohmann::json() : nlohmann::json(temp - 30);
  nlohmann::json radio;
  radio["rssi_dbm"] = v.RssiSample < 0 ? nlohmann::json(v.RssiSample) : nlohmann::json();
  radio["sync"] = v.SyncText;
  radio["margin"] = Byte(s, 1353) < 0 ? nlohmann::json() : nlohmann::json(Byte(s, 1353));
  radio["no_rx"] = Byte(s, 1355) < 0 ? nlohmann::json() : nlohmann::json(Byte(s, 1355));
  j["radio"] = radio;
  nlohmann::json inputs = nlohmann::json::array();
  for (int k = 0; k < slu.DigitalInputs && k < 16; ++k)
    inputs.push_back(v.DigitalText[static_cast<std::size_t>(k)] == "ON");
  j["inputs"] = inputs;
  nlohmann::json totals = nlohmann::json::array();
  for (int n = 1; n <= slu.Totalizers && n <= 16; ++n) {
    const auto value = monitor::TotalizerValue(s.Image, model, n);
    totals.push_back(value < 0 ? nlohmann::json() : nlohmann::json(value));
  }
  j["totalizers"] = totals;
  nlohmann::json flow = nlohmann::json::array();
  for (int n = 1; n <= slu.FlowMeters && n <= 16; ++n)
    flow.push_back(v.Flow[static_cast<std::size_t>(n - 1)]);
  j["flow"] = flow;
  nlohmann::json outputs = nlohmann::json::array();
  for (int n = 1; n <= slu.Outputs && n <= 16; ++n)
    outputs.push_back(OutputState(v.OutputLamp[static_cast<std::size_t>(n - 1)]));
  j["outputs"] = outputs;
  j["alarms"] = {{"overflow", AlarmList(v.Overflow, slu.Outputs)},
                 {"overpressure", AlarmList(v.Overpressure, slu.Outputs)}};
  return j;
}

std::string MonitorText(const TSession& s, const MonitorView& v, int cycle) {
  const TSlu& slu = s.Slu;
  std::ostringstream o;
  o << "Cycle " << cycle << "  " << v.Time << "  " << v.Date << "\n";
  o << "Supply: " << v.Volt12 << "  Battery: " << v.Battery << "  Temperature: " << v.Temperature
    << "\n";
  o << "Radio: Last RSSI " << v.Rssi << "  " << v.SyncText << "  margin " << v.Margin << "  no-rx "
    << v.NoRx << "\n";
  o << "Inputs:";
  for (int k = 0; k < slu.DigitalInputs && k < 16; ++k)
    o << " " << k + 1 << ":" << v.DigitalText[static_cast<std::size_t>(k)];
  o << "\nTotalizers:";
  for (int n = 0; n < slu.Totalizers && n < 16; ++n)
    o << "  " << n + 1 << ": " << v.Totalizer[static_cast<std::size_t>(n)];
  o << "\nFlow:";
  for (int n = 0; n < slu.FlowMeters && n < 16; ++n)
    o << "  " << n + 1 << ": " << v.Flow[static_cast<std::size_t>(n)];
  o << "\nOutputs:";
  for (int n = 0; n < slu.Outputs && n < 16; ++n)
    o << " " << n + 1 << ":" << OutputState(v.OutputLamp[static_cast<std::size_t>(n)]);
  o << "\nAlarms: overflow";
  const auto overflow = AlarmList(v.Overflow, slu.Outputs);
  const auto pressure = AlarmList(v.Overpressure, slu.Outputs);
  if (overflow.empty()) o << " none";
  for (int n : overflow) o << " " << n;
  o << "; overpressure";
  if (pressure.empty()) o << " none";
  for (int n : pressure) o << " " << n;
  o << "\n\n";
  return o.str();
}

int RunMonitor(const MonitorOptions& o, const std::string& exeDir, std::ostream& out,
               std::ostream& err, const std::atomic<bool>* stop) {
  if (o.link.hub) {
    err << "verdalo: monitor is for field units; --hub is not supported\n";
    return kExitUsage;
  }
  CliLink link(o.link, err);
  if (const int status = link.Open(exeDir); status != kExitOk) return status;
  if (!link.Connect()) {
    err << link.FailureText() << "\n";
    return kExitFailed;
  }
  link.ReleaseManager();
  const int model = link.Session().ModelCode();
  if (model == 26 || model == 27) {
    err << "verdalo: model " << model << " has a monitor of its own, not supported here\n";
    return kExitFailed;
  }
  PrintingView view(o, link.Session(), out);
  monitor::TMonitorRun run(link.Sequencer(), link.Session(), view);
  run.Poller().SetCyclePause(o.intervalMs);
  link.Route([&run](const Bytes& r) { run.PortData(r); }, [&run] { run.PortTimeout(); });
  run.Start();
  // The loop wakes at least every 100 ms to see a stop request.
  bool ticking = true;
  std::function<void()> tick = [&] {
    if (ticking) link.Sequencer().Dispatcher().PostDelayed(100, tick);
  };
  tick();
  const auto stopped = [&] {
    return (stop && stop->load()) || (o.count > 0 && view.Shown() >= o.count);
  };
  link.RunUntil(stopped, std::chrono::hours(24 * 365));
  ticking = false;
  run.Stop();
  link.Route(nullptr, nullptr);
  return kExitOk;
}

void AddMonitorCommand(CLI::App& app, CommandContext& context) {
  CLI::App* cmd =
      app.add_subcommand("monitor", "watch a field unit live: one block (or JSON line) a cycle");
  auto options = std::make_shared<MonitorOptions>();
  AddLinkOptions(*cmd, options->link);
  AddJsonOption(*cmd, options->link.json);
  cmd->add_option("--interval", options->intervalMs, "pause between cycles in ms (default 1000)")
      ->check(CLI::Range(0, 3600000));
  cmd->add_option("--count", options->count, "cycles to show, then stop (default: until Ctrl-C)")
      ->check(CLI::Range(0, 100000000));
  SetHelpLayout(*cmd, "Usage: verdalo monitor --port DEV [OPTIONS]",
                "Reads the field unit on DEV as CONNECT does, then runs the monitor's\n"
                "polling cycle and prints each cycle: clock, supply, temperature, radio,\n"
                "inputs, totalizers, flow, outputs and alarms (with --json: one object a\n"
                "line). Stops after --count cycles or on Ctrl-C; the port is closed.\n"
                "Exit status 0 when it stopped as asked, 1 when the unit could not be\n"
                "read, 2 on a bad command line.");
  cmd->callback([options, &context] {
    context.Run<MonitorOptions>(*options, [&context](const MonitorOptions& o) {
      gInterrupted = false;
      struct sigaction action {};
      struct sigaction previous {};
      action.sa_handler = OnInterrupt;
      sigemptyset(&action.sa_mask);
      sigaction(SIGINT, &action, &previous);
      const int status = RunMonitor(o, context.exeDir, context.out, context.err, &gInterrupted);
      sigaction(SIGINT, &previous, nullptr);
      return status;
    });
  });
}

}  // namespace verdalo::cli
