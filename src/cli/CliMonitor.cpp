/*
 * Runs the monitor command: RunMonitor opens a CliLink, lets the Connection Manager read the unit,
 * then releases it and routes the port's replies to a monitor run chosen by the hub flag or the
 * model code. Each polled cycle reaches a view (PrintingView or HubPrinter), which counts it and
 * turns it into a text block or one JSON line through the formatters below. RunLoop keeps the
 * event loop turning until that count reaches --count or the stop flag set by the SIGINT handler
 * is seen, and the port routes are cleared before the run goes out of scope. The formatters read
 * raw bytes of the session image as well as the view's texts.
 */
#include "cli/CliMonitor.h"

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <sstream>

#include "cli/CliApp.h"
#include "cli/CliLink.h"
#include "cli/JsonOutput.h"
#include "link/UComunicacionModbus.h"
#include "link/USecuenciaModbus.h"
#include "monitors/MonitorRun.h"
#include "monitors/MonitorVariantRuns.h"

namespace verdalo::cli {
namespace {

using monitor::MonitorView;

// Reads one byte of the session image; every caller here takes a negative result as not read and
// turns it into null or an empty text.
int Byte(const TSession& s, int a) { return s.Image.At(a); }

// Builds the unit clock from six image bytes, or an empty text if any of them is unread. Each
// field is reduced mod 100 so it prints as two digits, and the year gets a leading 20, so a year
// byte of 107 prints like one of 7.
std::string ClockText(const TSession& s) {
  const int sec = Byte(s, 1473), min = Byte(s, 1474), hour = Byte(s, 1475), day = Byte(s, 1476),
            month = Byte(s, 1477), year = Byte(s, 1478);
  if (sec < 0 || min < 0 || hour < 0 || day < 0 || month < 0 || year < 0) return {};
  char text[32];
  std::snprintf(text, sizeof text, "20%02d-%02d-%02d %02d:%02d:%02d", year % 100, month % 100,
                day % 100, hour % 100, min % 100, sec % 100);
  return text;
}

// Maps an output lamp colour to a word; any colour not listed, red included, gives unknown.
const char* OutputState(monitor::Colour c) {
  if (c == monitor::kLightGreen) return "on";
  if (c == monitor::kLightGrey) return "off";
  if (c == monitor::kYellow) return "changing";
  if (c == monitor::kGrey) return "invalid";
  return "unknown";
}

// Numbers, from 1, of the enabled lamps among the first count lamps, never past 16: count 4 with
// lamps 2 and 4 enabled gives [2, 4], and a count of 0 or less gives an empty list.
std::vector<int> AlarmList(const std::array<monitor::Lamp, 16>& lamps, int count) {
  std::vector<int> list;
  for (int n = 1; n <= count && n <= 16; ++n)
    if (lamps[static_cast<std::size_t>(n - 1)].Enabled) list.push_back(n);
  return list;
}

// One compact JSON line per object; the replace handler writes invalid UTF-8 in texts as
// replacement characters instead of throwing, and endl flushes so a reader on a pipe sees each
// cycle at once.
void PrintJson(std::ostream& out, const nlohmann::json& j) {
  out << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
}

// Prints field-unit and small-unit cycles; FShown is both the cycle number printed and the count
// RunMonitor compares with --count.
class PrintingView : public monitor::ISmallUnitView {
 public:
  PrintingView(const MonitorOptions& o, const TSession& s, std::ostream& out)
      : FOptions(o), FSession(s), FOut(out) {}
  void ShowView(const MonitorView& view) override {
    const int model = FSession.ModelCode();
    // For these two model codes this form is skipped, so those units print and count only through
    // ShowSmallUnit.
    if (model == monitor::kButtonModel || model == monitor::kProbeModel) return;  // below
    ++FShown;
    if (FOptions.link.json)
      PrintJson(FOut, MonitorJson(FSession, view, FShown));
    else
      FOut << MonitorText(FSession, view, FShown) << std::flush;
  }
  void ShowSmallUnit(const monitor::SmallUnitView& view) override {
    ++FShown;
    if (FOptions.link.json)
      PrintJson(FOut, SmallUnitJson(FSession, view, FShown));
    else
      FOut << SmallUnitText(FSession, view, FShown) << std::flush;
  }
  int Shown() const { return FShown; }

 private:
  const MonitorOptions& FOptions;
  const TSession& FSession;
  std::ostream& FOut;
  int FShown = 0;
};

// The hub's counterpart of PrintingView, with its own cycle count for --count.
class HubPrinter : public monitor::IHubMonitorView {
 public:
  HubPrinter(const MonitorOptions& o, std::ostream& out) : FOptions(o), FOut(out) {}
  void ShowHub(const monitor::HubView& view) override {
    ++FShown;
    if (FOptions.link.json)
      PrintJson(FOut, HubMonitorJson(view, FShown));
    else
      FOut << HubMonitorText(view, FShown) << std::flush;
  }
  int Shown() const { return FShown; }

 private:
  const MonitorOptions& FOptions;
  std::ostream& FOut;
  int FShown = 0;
};

// Names a status lamp colour for the hub output; any colour not listed, light grey included, gives
// none.
const char* LampName(monitor::Colour c) {
  if (c == monitor::kLightGreen) return "green";
  if (c == monitor::kYellow) return "yellow";
  if (c == monitor::kRed) return "red";
  if (c == monitor::kGrey) return "grey";
  return "none";
}

// An empty text becomes JSON null, so a field the view left blank reads as missing rather than as
// an empty string.
nlohmann::json TextOrNull(const std::string& text) {
  return text.empty() ? nlohmann::json() : nlohmann::json(text);
}

// Set only by the SIGINT handler and cleared before each monitor run; RunMonitor reads it through
// its stop pointer.
std::atomic<bool> gInterrupted{false};
extern "C" void OnInterrupt(int) { gInterrupted = true; }

}  // namespace

// Field-unit cycle object: the clock, supply, temperature, radio margin and no-rx come straight
// from image bytes, the rest from the view's texts and lamps; unread bytes become null.
nlohmann::json MonitorJson(const TSession& s, const MonitorView& v, int cycle) {
  const TSlu& slu = s.Slu;
  const int model = s.ModelCode();
  nlohmann::json j;
  j["cycle"] = cycle;
  j["clock"] = ClockText(s);
  const int battery = Byte(s, 1310), supply = Byte(s, 1311), temp = Byte(s, 1309);
  // Scaled from raw bytes, with readings below a floor shown as 0: a battery byte of 200 gives
  // 200*8/255, about 6.27, and below 127 gives 0.0; a supply byte of 200 gives 200*16/255, about
  // 12.55, and below 95 gives 0.0.
  j["supply"] = {
      {"battery_v",
       battery < 0 ? nlohmann::json() : nlohmann::json(battery < 127 ? 0.0 : battery * 8.0 / 255)},
      {"supply_12v",
       supply < 0 ? nlohmann::json() : nlohmann::json(supply < 95 ? 0.0 : supply * 16.0 / 255)}};
  // Degrees are the byte minus 30, so a byte of 55 gives 25.
  j["temperature_c"] = temp < 0 ? nlohmann::json() : nlohmann::json(temp - 30);
  nlohmann::json radio;
  // Only a negative sample is kept as dBm; zero or above is written as null.
  radio["rssi_dbm"] = v.RssiSample < 0 ? nlohmann::json(v.RssiSample) : nlohmann::json();
  radio["sync"] = v.SyncText;
  radio["margin"] = Byte(s, 1353) < 0 ? nlohmann::json() : nlohmann::json(Byte(s, 1353));
  radio["no_rx"] = Byte(s, 1355) < 0 ? nlohmann::json() : nlohmann::json(Byte(s, 1355));
  j["radio"] = radio;
  nlohmann::json inputs = nlohmann::json::array();
  // Counts come from the session's SLU description, capped at 16 to stay within the view's arrays;
  // an input is true only when its text is exactly ON.
  for (int k = 0; k < slu.DigitalInputs && k < 16; ++k)
    inputs.push_back(v.DigitalText[static_cast<std::size_t>(k)] == "ON");
  j["inputs"] = inputs;
  nlohmann::json totals = nlohmann::json::array();
  for (int n = 1; n <= slu.Totalizers && n <= 16; ++n) {
    // Totalizers are read from the image by model, not taken from the view's text; a negative
    // value means unreadable and becomes null.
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
  // Both alarm lists are bounded by the output count, not by the number of lamps.
  j["alarms"] = {{"overflow", AlarmList(v.Overflow, slu.Outputs)},
                 {"overpressure", AlarmList(v.Overpressure, slu.Outputs)}};
  return j;
}

nlohmann::json SmallUnitJson(const TSession& s, const monitor::SmallUnitView& v, int cycle) {
  // Starts from the field-unit object and overwrites supply and alarms, plus totalizers for the
  // e-Seep unit; the other keys stay as MonitorJson made them.
  nlohmann::json j = MonitorJson(s, v.Base, cycle);
  j["supply"] = {{"voltage", TextOrNull(v.Voltage)}};
  std::vector<int> overflow;
  // These units have twelve overflow flags, independent of the output count.
  for (int n = 1; n <= 12; ++n)
    if (v.OverflowShown[static_cast<std::size_t>(n - 1)]) overflow.push_back(n);
  j["alarms"] = {{"overflow", overflow}};
  if (s.ModelCode() == monitor::kButtonModel) {
    nlohmann::json users = nlohmann::json::array();
    for (const std::string& t : v.UserTotalizer) users.push_back(TextOrNull(t));
    j["user_totalizers"] = users;
  } else {
    nlohmann::json totals = nlohmann::json::array();
    for (int n = 1; n <= s.Slu.Totalizers && n <= 16; ++n) {
      // One word per totalizer on this unit.
      const int w = monitor::WordAt(s.Image, 1360 + 2 * (n - 1));
      // Word n sits at 1360 + 2(n-1), so totalizer 3 is read at 1364; a word that is unread or
      // outside 0..9999 becomes null.
      totals.push_back(w < 0 || w > 9999 ? nlohmann::json() : nlohmann::json(w));
    }
    j["totalizers"] = totals;
    nlohmann::json probe = nlohmann::json::array();
    // Four probe sensors at the depths in kSensorDepths; a red bar marks a sensor as disconnected.
    for (std::size_t n = 0; n < 4; ++n)
      probe.push_back({{"depth", monitor::kSensorDepths[n]},
                       {"value", TextOrNull(v.Sensors[n].Text)},
                       {"disconnected", v.Sensors[n].Bar == monitor::kRed}});
    j["probe"] = probe;
    j["programs"] = TextOrNull(v.Programs);
  }
  return j;
}

std::string SmallUnitText(const TSession& s, const monitor::SmallUnitView& v, int cycle) {
  // The lines built in o are appended after the base block's alarm tail and supply fields are cut
  // out.
  std::string text = MonitorText(s, v.Base, cycle);
  // The unit's one voltage field and its overflow word replace the field
  // unit's supply and alarm lines.
  std::ostringstream o;
  o << "Voltage: " << v.Voltage << "\n";
  o << "Alarms: overflow";
  bool any = false;
  for (int n = 1; n <= 12; ++n)
    if (v.OverflowShown[static_cast<std::size_t>(n - 1)]) {
      o << " " << n;
      any = true;
    }
  if (!any) o << " none";
  o << "\n";
  if (s.ModelCode() == monitor::kButtonModel) {
    o << "User totalizers:";
    // The 32 user totalizers are printed four to a line, each group starting on a new indented
    // line.
    for (int n = 0; n < 32; ++n) {
      if (n % 4 == 0) o << "\n ";
      o << " " << n + 1 << ": " << v.UserTotalizer[static_cast<std::size_t>(n)] << ";";
    }
    o << "\n";
  } else {
    o << "e-Seep probe:";
    for (std::size_t n = 0; n < 4; ++n)
      o << "  " << monitor::kSensorDepths[n] << ": " << v.Sensors[n].Text;
    o << "\nAutonomous programs: " << v.Programs << "\n";
  }
  // Everything from Alarms: to the end is cut, which also drops the base block's blank closing
  // line; the newline added on return puts it back.
  const std::size_t alarms = text.find("Alarms:");
  if (alarms != std::string::npos) text.erase(alarms);
  const std::size_t supply = text.find("Supply:");
  if (supply != std::string::npos) {
    // Cuts the supply and battery fields but keeps Temperature on that line; without Temperature:
    // end would be npos and the erase would run to the end of the text.
    const std::size_t end = text.find("Temperature:", supply);
    text.erase(supply, end - supply);
  }
  return text + o.str() + "\n";
}

// Hub cycle object: every field is a view text, null when empty, with lamp colours named by
// LampName.
nlohmann::json HubMonitorJson(const monitor::HubView& v, int cycle) {
  nlohmann::json j;
  j["cycle"] = cycle;
  j["address"] = v.Address;
  j["time"] = TextOrNull(v.Time);
  j["date"] = TextOrNull(v.Date);
  j["temperature"] = TextOrNull(v.Temperature);
  j["voltage"] = TextOrNull(v.Voltage);
  j["rssi"] = {{"continuous", TextOrNull(v.Rssi)},
               {"continuous_lamp", LampName(v.RssiColour)},
               {"last", TextOrNull(v.LastRssi)},
               {"last_lamp", LampName(v.LastRssiColour)}};
  j["power"] = {{"measured", TextOrNull(v.Power)},
                {"nominal", TextOrNull(v.Nominal)},
                {"lamp", LampName(v.PowerColour)}};
  return j;
}

// The same hub fields as one block, ending with a blank line.
std::string HubMonitorText(const monitor::HubView& v, int cycle) {
  std::ostringstream o;
  o << "Cycle " << cycle << "  hub " << v.Address << "  " << v.Time << "  " << v.Date << "\n";
  o << "Voltage: " << v.Voltage << "  Temperature: " << v.Temperature << "\n";
  o << "Radio: Cont RSSI " << v.Rssi << " (" << LampName(v.RssiColour) << ")  Last RSSI "
    << v.LastRssi << " (" << LampName(v.LastRssiColour) << ")\n";
  o << "Tx power: " << v.Power << " of " << v.Nominal << " (" << LampName(v.PowerColour) << ")\n\n";
  return o.str();
}

// Field-unit block built only from view texts and lamps, with the same SLU counts and cap of 16 as
// MonitorJson; an empty alarm list prints none.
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

namespace {

// Runs the loop until stopped (Ctrl-C or enough cycles shown); it wakes at
// least every 100 ms to see a stop request.
void RunLoop(CliLink& link, const std::function<bool()>& done) {
  // tick re-posts itself every 100 ms while ticking holds, so RunUntil has an event to wake on and
  // re-checks done even when the port is quiet; clearing ticking afterwards stops the chain from
  // posting again.
  bool ticking = true;
  std::function<void()> tick = [&] {
    if (ticking) link.Sequencer().Dispatcher().PostDelayed(100, tick);
  };
  tick();
  // The one-year limit only bounds the wait; done is what ends a normal run.
  link.RunUntil(done, std::chrono::hours(24 * 365));
  ticking = false;
}

int RunHubMonitor(const MonitorOptions& o, CliLink& link, std::ostream& out,
                  const std::atomic<bool>* stop) {
  // A Modbus codec and sequencer on the same port, sharing the link's dispatcher and shell; the
  // step delay is copied from the link's codec so --step-delay also applies to the hub polling.
  TComunicModbus modbus(link.Port());
  modbus.FStepDelay = link.Sequencer().Com().FStepDelay;
  TSecuenciaModbus seq(modbus, link.Sequencer().Dispatcher(), link.Shell());
  HubPrinter view(o, out);
  monitor::THubMonitorRun run(link.Sequencer(), seq, link.Session(), view);
  run.Poller().SetCyclePause(o.intervalMs);
  // Set before Start so the shell names the hub monitor as the active window for the whole run.
  link.Shell().FActive = monitor::THubMonitorRun::kWindowName;
  // Port replies and timeouts now reach this run; the routes are cleared after Stop because run is
  // a local that ends with this function.
  link.Route([&run](const Bytes& r) { run.PortData(r); }, [&run] { run.PortTimeout(); });
  run.Start();
  RunLoop(link, [&] { return (stop && stop->load()) || (o.count > 0 && view.Shown() >= o.count); });
  run.Stop();
  link.Route(nullptr, nullptr);
  return kExitOk;
}

}  // namespace

// A failing Open's status is returned as it is; a failed read prints FailureText and gives
// kExitFailed. The manager is released before routing so later port events go to the monitor run.
int RunMonitor(const MonitorOptions& o, const std::string& exeDir, std::ostream& out,
               std::ostream& err, const std::atomic<bool>* stop) {
  CliLink link(o.link, err);
  if (const int status = link.Open(exeDir); status != kExitOk) return status;
  if (!link.Connect()) {
    err << link.FailureText() << "\n";
    return kExitFailed;
  }
  link.ReleaseManager();
  if (o.link.hub) return RunHubMonitor(o, link, out, stop);
  const int model = link.Session().ModelCode();
  PrintingView view(o, link.Session(), out);
  std::unique_ptr<monitor::TMonitorRun> run;
  // The push-button and e-Seep model codes take the small-unit run, which reports through
  // ShowSmallUnit; every other model takes the field-unit run.
  if (model == monitor::kButtonModel || model == monitor::kProbeModel)
    run = std::make_unique<monitor::TSmallUnitRun>(link.Sequencer(), link.Session(), view);
  else
    run = std::make_unique<monitor::TMonitorRun>(link.Sequencer(), link.Session(), view);
  link.Shell().FActive = run->Profile().WindowName;
  run->Poller().SetCyclePause(o.intervalMs);
  link.Route([&run](const Bytes& r) { run->PortData(r); }, [&run] { run->PortTimeout(); });
  run->Start();
  // With a count of 0 the second test never holds, so only the stop flag ends the run.
  RunLoop(link, [&] { return (stop && stop->load()) || (o.count > 0 && view.Shown() >= o.count); });
  run->Stop();
  link.Route(nullptr, nullptr);
  return kExitOk;
}

void AddMonitorCommand(CLI::App& app, CommandContext& context) {
  CLI::App* cmd =
      app.add_subcommand("monitor", "watch a unit live: one block (or JSON line) a cycle");
  // Shared so the options outlive this function; CLI11 fills them before the callback reads them.
  auto options = std::make_shared<MonitorOptions>();
  AddLinkOptions(*cmd, options->link);
  AddJsonOption(*cmd, options->link.json);
  // CLI11 checks both ranges before the callback runs: the interval from 0 to 3600000 ms, the
  // count from 0 to 100000000.
  cmd->add_option("--interval", options->intervalMs, "pause between cycles in ms (default 1000)")
      ->check(CLI::Range(0, 3600000));
  cmd->add_option("--count", options->count, "cycles to show, then stop (default: until Ctrl-C)")
      ->check(CLI::Range(0, 100000000));
  SetHelpLayout(*cmd, "Usage: verdalo monitor --port DEV [--hub] [OPTIONS]",
                "Reads the unit on DEV as CONNECT does, then runs the monitor's\n"
                "polling cycle and prints each cycle: clock, supply, temperature, radio,\n"
                "inputs, totalizers, flow, outputs and alarms; the push-button unit adds\n"
                "its user totalizers, the e-Seep unit its probe; with --hub the hub's\n"
                "clock, radio and transmit power (with --json: one object a line). Stops after "
                "--count cycles or on Ctrl-C; the port is closed.\n"
                "Exit status 0 when it stopped as asked, 1 when the unit could not be\n"
                "read, 2 on a bad command line.");
  cmd->callback([options, &context] {
    context.Run<MonitorOptions>(*options, [&context](const MonitorOptions& o) {
      // Cleared first so a Ctrl-C from an earlier run does not stop this one at once. The handler
      // is installed only around RunMonitor and the previous one is restored afterwards, so Ctrl-C
      // outside the monitor keeps its old effect.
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
