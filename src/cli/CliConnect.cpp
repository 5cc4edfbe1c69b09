#include "cli/CliConnect.h"

#include <unistd.h>

#include <chrono>
#include <memory>

#include "cli/CmdProfile.h"
#include "cli/SerialPorts.h"
#include "link/StepCatalogue.h"
#include "link/UComunicacion.h"
#include "link/USecuencia.h"
#include "model/Session.h"
#include "shell/SettingsFile.h"
#include "sim/UnitSimulator.h"
#include "transport/Dispatchers.h"
#include "transport/UComPort.h"
#include "workflows/ConnectionManager.h"

namespace verdalo::cli {
namespace {

// Model codes of the simulated unit when demo names none (as the suite's
// demo mode).
constexpr int kDemoFieldModel = 72;
constexpr int kDemoHubModel = 10;

// Control characters a unit might have put into a serial number must not
// reach the terminal as such.
std::string Printable(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

// The status bar and the error boxes of the suite, for a terminal.
class CliShell : public IShellHost {
 public:
  explicit CliShell(std::ostream& err) : FErr(err) {}
  void ShowStatus(const std::string& text) override {
    FStatus = text;
    // The sequencer reports a step it could not send, or a reply it could not
    // handle, here; the conversation stops at that point.
    if (text.rfind("Could not ", 0) == 0) FStalled = true;
  }
  void ShowConnection(const std::string& text) override { FConnection = text; }
  void ShowErrorBox(const std::string& text) override { FErr << "verdalo: " << text << "\n"; }
  std::string ActiveWindowName() const override { return FActive; }

  std::string FStatus, FConnection, FActive;
  bool FStalled = false;

 private:
  std::ostream& FErr;
};

class CliView : public workflows::IConnectionView {
 public:
  void SetStatusLabel(const std::string& text) override { FLabel = text; }
  void SetSummaryVisible(bool) override {}
  void ShowSummary(const workflows::ConnectionSummary&) override {}
  std::string FLabel;
};

// The port line: line 1 of the settings with the options laid over it.
std::string PortLine(const std::string& fromSettings, const ConnectOptions& o,
                     const std::string& device) {
  auto field = [&](int k, const std::string& fallback) {
    std::string f = SettingsField(fromSettings, k);
    return f.empty() ? fallback : f;
  };
  std::string baud = o.baud ? std::to_string(*o.baud) : field(2, "9600");
  std::string data = field(3, "8"), parity = field(4, "N"), stop = field(5, "1");
  if (o.format) {
    data = std::to_string(o.format->dataBits);
    parity = std::string(1, o.format->parity);
    stop = std::to_string(o.format->stopBits);
  }
  std::string timeout = o.timeoutMs ? std::to_string(*o.timeoutMs) : field(6, "1000");
  return device + " " + baud + " " + data + " " + parity + " " + stop + " " + timeout;
}

}  // namespace

std::string DefaultSettingsPath(const std::string& exeDir) {
  const std::string local = exeDir + kSettingsRelativePath;
  if (::access((exeDir + "Data").c_str(), W_OK) == 0) return local;
  const std::string user = UserDataDir(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  if (!user.empty() && ::access((user + kSettingsRelativePath).c_str(), R_OK) == 0)
    return user + kSettingsRelativePath;
  return local;
}

int RunConnect(const ConnectOptions& o, const std::string& exeDir, std::ostream& out,
               std::ostream& err) {
  // Settings: the suite's file unless an option says otherwise.
  const std::string settingsPath = o.settingsFile.value_or(DefaultSettingsPath(exeDir));
  SettingsFile file;
  SettingsLoadResult settings = LoadSettings(settingsPath, file);
  if (!settings.error.empty()) {
    if (o.settingsFile && file.Count() == 0) {
      err << "verdalo: cannot read the settings file " << settingsPath << "\n";
      return kExitUsage;
    }
    if (file.Count() == 0)
      err << "verdalo: no settings file at " << settingsPath << ", using the defaults\n";
    else
      err << "verdalo: " << settings.error << " (" << settingsPath << ", line "
          << settings.failedLine << "); the lines before it are used\n";
  }
  const SettingsValues& sv = settings.values;

  // A simulated unit, when asked for.
  std::unique_ptr<sim::UnitSimulator> demo;
  std::string device = o.device.path;
  if (o.device.demo) {
    const int model =
        o.device.demoModel >= 0 ? o.device.demoModel : (o.hub ? kDemoHubModel : kDemoFieldModel);
    demo = std::make_unique<sim::UnitSimulator>(model);
    std::string why;
    if (!demo->Start(&why)) {
      err << "verdalo: the simulated unit could not start: " << why << "\n";
      return kExitFailed;
    }
    device = demo->SlavePath();
  }

  LoopDispatcher loop;
  CliShell shell(err);
  CliView view;
  std::unique_ptr<workflows::TConnectionManager> manager;
  auto trace = [&](const std::string& line) {
    if (o.trace) err << line << "\n";
  };
  TComunic* codec = nullptr;
  TComPort port(
      "verdalo",
      [&](TComPort&, const Bytes& data) {
        if (codec) codec->LogRx(data);
        if (manager) manager->PortData(data);
      },
      [&](TComPort&, const Bytes&) {
        trace("Timeout!!!");
        if (manager) manager->PortTimeout();
      },
      loop);
  TComunic com(port);
  codec = &com;
  com.OnTerminalLine = trace;

  try {
    port.SetSettings(PortLine(sv.portSettings.value_or(""), o, device));
  } catch (const std::exception& e) {
    err << "verdalo: bad port settings: " << e.what() << "\n";
    return kExitUsage;
  }
  if (sv.overhead) com.FOverhead = *sv.overhead;
  if (sv.perUnit) com.FPerUnit = *sv.perUnit;
  com.FStepDelay = o.stepDelayMs.value_or(sv.stepDelay.value_or(50));
  com.FOrderDelay = sv.orderDelay.value_or(500);
  com.FHubOrderDelay = sv.hubOrderDelay.value_or(2000);

  // A device that is missing, busy or not a serial line is told now, by
  // name, rather than as a step that could not be sent.
  port.Open();
  if (!port.IsOpen()) {
    err << "verdalo: cannot open " << (o.device.demo ? device : o.port) << ": "
        << port.LastOpenError() << "\n";
    return kExitFailed;
  }

  TSession session;
  if (sv.stationAddress) session.StationAddress = *sv.stationAddress;
  TSecuencia seq(com, loop, shell);
  TStepCatalogue catalogue(session);
  seq.SetCatalogue(&catalogue);

  if (o.hub) {
    auto hub = std::make_unique<workflows::THubConnection>(seq, session, shell, view);
    shell.FActive = hub->WindowName();
    hub->Start(o.remoteAddress.value_or(-1));
    manager = std::move(hub);
  } else {
    auto field = std::make_unique<workflows::TFieldConnection>(seq, session, shell, view);
    shell.FActive = field->WindowName();
    field->Start();
    manager = std::move(field);
  }

  using State = workflows::TConnectionManager::State;
  auto finished = [&] {
    if (shell.FStalled) return true;
    const State s = manager->GetState();
    if (s == State::TimedOut || s == State::Unsupported) return true;
    // Online: wait for the rest of the list (the port is closed by its last
    // step).
    return s == State::Online && seq.FSteps[0] == 0;
  };
  // Every step waits at most the read timeout, three times over with the
  // retries, plus its pause; the supply measurement and the orders wait
  // longer. This bound only guards against a conversation that stalls
  // without a word; the port's own timeout ends a silent unit long before.
  const int steps = o.hub ? 10 : 15;
  const auto guard = std::chrono::milliseconds(
      static_cast<long long>(steps) * (3LL * port.Timeout() + com.FStepDelay + com.FOrderDelay) +
      10000);
  const bool done = loop.RunUntil(finished, guard);

  int status = kExitOk;
  if (manager->GetState() == State::Online) {
    for (const auto& line : manager->Summary()->Lines()) out << Printable(line) << "\n";
    out << "Status: " << Printable(shell.FConnection) << "\n";
  } else {
    std::string text = view.FLabel;
    if (shell.FStalled) text = shell.FStatus;
    if (!done) text = workflows::kTimeoutText;
    err << Printable(text) << "\n";
    if (shell.FStalled && !port.LastOpenError().empty())
      err << "verdalo: " << port.LastOpenError() << "\n";
    status = kExitFailed;
  }
  manager.reset();
  port.Close();
  return status;
}

int RunPorts(std::ostream& out) {
  const auto ports = ListSerialPorts();
  if (ports.empty()) out << "No serial devices found.\n";
  for (const auto& p : ports) {
    out << p.path;
    if (!p.note.empty()) out << "  " << p.note;
    out << "\n";
  }
  return kExitOk;
}

int Main(const std::vector<std::string>& args, const std::string& exeDir, std::ostream& out,
         std::ostream& err) {
  if (!args.empty() && (args[0] == "profile" || args[0] == "program"))
    return ProfileMain(args, exeDir, out, err);
  const ParsedCommandLine cl = ParseCommandLine(args);
  if (!cl.error.empty()) {
    err << "verdalo: " << cl.error << "\n";
    err << "Run 'verdalo --help' for the commands and their options.\n";
    return kExitUsage;
  }
  switch (cl.command) {
    case Command::Help:
      out << UsageText();
      return kExitOk;
    case Command::Ports:
      if (cl.help) {
        out << PortsUsageText();
        return kExitOk;
      }
      return RunPorts(out);
    case Command::Connect:
      if (cl.help) {
        out << ConnectUsageText();
        return kExitOk;
      }
      return RunConnect(cl.connect, exeDir, out, err);
    case Command::None:
      break;
  }
  out << UsageText();
  return kExitUsage;
}

}  // namespace verdalo::cli
