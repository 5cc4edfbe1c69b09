#include "cli/CliLink.h"

#include "cli/CliConnect.h"
#include "formats/SettingsApply.h"
#include "formats/SettingsFile.h"
#include "shell/TrafficLog.h"

namespace verdalo::cli {
namespace {

// Model codes of the simulated unit when demo names none (as the suite's
// demo mode).
constexpr int kDemoFieldModel = 72;
constexpr int kDemoHubModel = 10;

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

void CliShell::ShowStatus(const std::string& text) {
  FStatus = text;
  if (text.rfind("Could not ", 0) == 0) FStalled = true;
}

// The window's status line is all a terminal needs of the summary panel: the
// summary itself is taken from the manager once the list has ended.
class CliLink::View : public workflows::IConnectionView {
 public:
  void SetStatusLabel(const std::string& text) override { FLabel = text; }
  void SetSummaryVisible(bool) override {}
  void ShowSummary(const workflows::ConnectionSummary&) override {}
  std::string FLabel;
};

CliLink::CliLink(const ConnectOptions& options, std::ostream& err)
    : FOptions(options),
      FErr(err),
      FShell(err),
      FView(std::make_unique<View>()),
      FPort(
          "verdalo",
          [this](TComPort&, const Bytes& data) {
            FCom.LogRx(data);
            if (FManager)
              FManager->PortData(data);
            else if (FOnData)
              FOnData(data);
          },
          [this](TComPort&, const Bytes&) {
            Trace("Timeout!!!");
            if (FManager)
              FManager->PortTimeout();
            else if (FOnTimeout)
              FOnTimeout();
          },
          FLoop),
      FCom(FPort),
      FSeq(FCom, FLoop, FShell),
      FCatalogue(FSession) {
  FCom.OnTerminalLine = [this](const std::string& line) { Trace(line); };
  FSeq.SetCatalogue(&FCatalogue);
  FPort.SetOnReadAborted([this](TComPort&) { FSeq.PortClosed(); });
  FPort.SetOnLineNote([this](TComPort&, const std::string& note) { Trace("Note : " + note); });
}

CliLink::~CliLink() {
  // The manager leaves the sequencer before the port closes.
  FManager.reset();
  FPort.Close();
}

void CliLink::Trace(const std::string& line) {
  if (!FOptions.trace && !FTraceFile) return;
  const std::string stamped = FStamps.Next() + line;
  if (FOptions.trace) FErr << stamped << "\n";
  // Line by line, so that the file holds everything up to a failure.
  if (FTraceFile) *FTraceFile << TimeStampedLine(TrafficClock::now(), stamped) << std::endl;
}

int CliLink::Open(const std::string& exeDir) {
  const ConnectOptions& o = FOptions;
  if (o.traceFile) {
    FTraceFile = std::make_unique<std::ofstream>(*o.traceFile, std::ios::trunc);
    if (!*FTraceFile) {
      FErr << "verdalo: cannot write the trace file " << *o.traceFile << "\n";
      FTraceFile.reset();
      return kExitFailed;
    }
  }
  // Settings: the suite's file unless an option says otherwise.
  const std::string settingsPath = o.settingsFile.value_or(DefaultSettingsPath(exeDir));
  SettingsFile file;
  const SettingsLoadResult settings = LoadSettings(settingsPath, file);
  if (!settings.error.empty()) {
    if (o.settingsFile && file.Count() == 0) {
      FErr << "verdalo: cannot read the settings file " << settingsPath << "\n";
      return kExitUsage;
    }
    if (file.Count() == 0)
      FErr << "verdalo: no settings file at " << settingsPath << ", using the defaults\n";
    else
      FErr << "verdalo: " << settings.error << " (" << settingsPath << ", line "
           << settings.failedLine << "); the lines before it are used\n";
  }
  const SettingsValues& sv = settings.values;

  // A simulated unit, when asked for.
  std::string device = o.device.path;
  if (o.device.demo) {
    const int model =
        o.device.demoModel >= 0 ? o.device.demoModel : (o.hub ? kDemoHubModel : kDemoFieldModel);
    FDemo = std::make_unique<sim::UnitSimulator>(model);
    FDemo->SetLiveStatus(true);  // a monitor sees it at work
    std::string why;
    if (!FDemo->Start(&why)) {
      FErr << "verdalo: the simulated unit could not start: " << why << "\n";
      return kExitFailed;
    }
    device = FDemo->SlavePath();
  }

  try {
    FPort.SetSettings(PortLine(sv.portSettings.value_or(""), o, device));
  } catch (const std::exception& e) {
    FErr << "verdalo: bad port settings: " << e.what() << "\n";
    return kExitUsage;
  }
  // The rest of the file goes in as the suite applies it; a pause line
  // missing from it gives the link's default.
  ApplyLinkSettings(sv, FCom, FSession, UnreadLines::Defaults);
  if (o.stepDelayMs) FCom.FStepDelay = *o.stepDelayMs;

  // A device that is missing, busy or not a serial line is told now, by
  // name, rather than as a step that could not be sent.
  FPort.Open();
  if (!FPort.IsOpen()) {
    // The port's reason already names the device path; say the name the
    // user gave only when it is not that path ("3" is /dev/ttyS2).
    const std::string name = o.device.demo ? device : o.port;
    const std::string why = FPort.LastOpenError();
    FErr << "verdalo: cannot open " << (why.rfind(name + ": ", 0) == 0 ? why : name + ": " + why)
         << "\n";
    return kExitFailed;
  }

  FSession.RemoteConnection = o.remoteAddress.has_value();
  FSession.RemoteAddress = o.remoteAddress.value_or(-1);
  return kExitOk;
}

bool CliLink::Connect() {
  if (FOptions.hub) {
    auto hub = std::make_unique<workflows::THubConnection>(FSeq, FSession, FShell, *FView);
    FShell.FActive = hub->WindowName();
    FManager = std::move(hub);
    static_cast<workflows::THubConnection&>(*FManager).Start(FOptions.remoteAddress.value_or(-1));
  } else {
    auto field = std::make_unique<workflows::TFieldConnection>(FSeq, FSession, FShell, *FView);
    FShell.FActive = field->WindowName();
    FManager = std::move(field);
    static_cast<workflows::TFieldConnection&>(*FManager).Start();
  }

  using State = workflows::TConnectionManager::State;
  auto finished = [&] {
    if (FShell.FStalled) return true;
    const State s = FManager->GetState();
    if (s == State::TimedOut || s == State::Stopped || s == State::Unsupported) return true;
    // Online: wait for the rest of the list (the port is closed by its last
    // step).
    return s == State::Online && !FSeq.Running();
  };
  // This bound only guards against a conversation that stalls without a
  // word; the port's own timeout ends a silent unit long before.
  const int steps = FOptions.hub ? 10 : 15;
  const bool done = RunUntil(finished, std::chrono::milliseconds(steps * PerStepMs() + 10000));
  // Stalled without a word: shown as the window shows a silent unit.
  if (!done) FView->SetStatusLabel(workflows::kTimeoutText);
  return done && !FShell.FStalled && FManager->GetState() == State::Online;
}

std::string CliLink::FailureText() const {
  return FShell.FStalled ? FShell.FStatus : FView->FLabel;
}

std::string CliLink::StallCause() const {
  return FShell.FStalled ? FPort.LastOpenError() : std::string();
}

void CliLink::Route(std::function<void(const Bytes&)> data, std::function<void()> timeout) {
  FOnData = std::move(data);
  FOnTimeout = std::move(timeout);
}

bool CliLink::RunUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
  return FLoop.RunUntil(pred, timeout);
}

long long CliLink::PerStepMs() const {
  return 3LL * FPort.Timeout() + FCom.FStepDelay + FCom.FOrderDelay;
}

}  // namespace verdalo::cli
