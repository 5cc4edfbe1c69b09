#include "cli/CmdProfile.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <set>

#include "cli/CliConnect.h"
#include "link/StepCatalogue.h"
#include "link/UComunicacion.h"
#include "link/USecuencia.h"
#include "model/Session.h"
#include "shell/ProfileFiles.h"
#include "shell/SettingsFile.h"
#include "sim/UnitSimulator.h"
#include "transport/Dispatchers.h"
#include "transport/UComPort.h"
#include "workflows/ConnectionManager.h"
#include "workflows/SendCore.h"
#include "workflows/SendRun.h"

namespace verdalo::cli {
namespace {

constexpr int kDemoFieldModel = 72;
constexpr int kDemoHubModel = 10;

std::string Name(const ProfileCommand& c) {
  if (c.programs) return c.save ? "program save" : "program load";
  return c.save ? "profile save" : "profile apply";
}

// The status bar and error boxes of the suite, for a terminal.
class Shell : public IShellHost {
 public:
  explicit Shell(std::ostream& err) : FErr(err) {}
  void ShowStatus(const std::string& text) override {
    FStatus = text;
    // A step that could not be sent stops the conversation without a word
    // to the window.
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

class ConnectView : public workflows::IConnectionView {
 public:
  void SetStatusLabel(const std::string& text) override { FLabel = text; }
  void SetSummaryVisible(bool) override {}
  void ShowSummary(const workflows::ConnectionSummary&) override {}
  std::string FLabel;
};

// The send window's texts, one a line as they change.
class SendView : public ISendView {
 public:
  explicit SendView(std::ostream& out) : FOut(out) {}
  void ShowText(const std::string& text) override {
    FLabel = text;
    if (!text.empty() && text != FLast) FOut << text << "\n";
    FLast = text;
  }
  void ShowBackup(const std::string& text) override { FOut << text << "\n"; }
  std::string FLabel;

 private:
  std::ostream& FOut;
  std::string FLast;
};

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

bool IsHelpArg(const std::string& a) { return a == "--help" || a == "-h"; }

}  // namespace

ProfileCommand ParseProfileCommand(const std::vector<std::string>& args) {
  ProfileCommand c;
  c.programs = !args.empty() && args[0] == "program";
  const std::string what = c.programs ? "program" : "profile";
  if (args.size() < 2 || IsHelpArg(args[1])) {
    c.help = args.size() >= 2;
    if (!c.help) c.error = what + ": say " + (c.programs ? "save or load" : "save or apply");
    return c;
  }
  const std::string& action = args[1];
  if (action == "save") {
    c.save = true;
  } else if (action != (c.programs ? "load" : "apply")) {
    c.error = what + ": unknown action \"" + action + "\"";
    return c;
  }
  // The link options are those of `connect`; the one argument that is not an
  // option or an option's value is the file.
  static const std::set<std::string> kWithValue = {
      "--port", "--baud", "--format", "--timeout", "--remote", "--settings", "--step-delay"};
  std::vector<std::string> link = {"connect"};
  std::vector<std::string> files;
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (IsHelpArg(a)) {
      c.help = true;
      return c;
    }
    if (a.rfind("--", 0) == 0) {
      link.push_back(a);
      if (a.find('=') == std::string::npos && kWithValue.count(a) && i + 1 < args.size())
        link.push_back(args[++i]);
    } else {
      files.push_back(a);
    }
  }
  const std::string name = Name(c);
  ParsedCommandLine parsed = ParseCommandLine(link);
  if (!parsed.error.empty()) {
    std::string e = parsed.error;
    if (e.rfind("connect:", 0) == 0) e = name + ":" + e.substr(8);
    c.error = e;
    return c;
  }
  if (files.size() != 1) {
    c.error = name + ": give exactly one FILE";
    return c;
  }
  c.link = parsed.connect;
  c.file = files.front();
  return c;
}

std::string ProfileUsageText() {
  return "Usage: verdalo profile save  --port DEV [--hub] [OPTIONS] FILE\n"
         "       verdalo profile apply --port DEV [--hub] [OPTIONS] FILE\n"
         "\n"
         "save   connects and writes the unit's profile to exactly FILE.\n"
         "apply  connects, merges FILE into the setup read (the same checks as the\n"
         "       suite's Merge Profile), sends it with the unit's SEND list and\n"
         "       compares what the unit reads back with what was sent. Before\n"
         "       anything is written, the setup read is backed up as a profile\n"
         "       under the Backups folder of the user's data folder.\n"
         "\n"
         "Exit status 0 when the file was written, or the send completed and the\n"
         "read-back matched; 1 when the unit failed or the file was refused (the\n"
         "unit is then untouched); 2 on a bad command line.\n"
         "The link options are those of 'verdalo connect --help'.\n";
}

std::string ProgramUsageText() {
  return "Usage: verdalo program save --port DEV [--hub] [OPTIONS] FILE\n"
         "       verdalo program load --port DEV [--hub] [OPTIONS] FILE\n"
         "\n"
         "As 'verdalo profile', for program files: save writes the unit's program\n"
         "table (a hub's polling table) to exactly FILE; load copies FILE into the\n"
         "setup read and sends it, with a backup first and the read-back checked.\n"
         "The link options are those of 'verdalo connect --help'.\n";
}

int RunProfileCommand(const ProfileCommand& c, const std::string& exeDir, std::ostream& out,
                      std::ostream& err) {
  const ConnectOptions& o = c.link;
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
  Shell shell(err);
  ConnectView connectView;
  std::unique_ptr<workflows::TConnectionManager> manager;
  std::unique_ptr<TSendRun> sender;
  auto trace = [&](const std::string& line) {
    if (o.trace) err << line << "\n";
  };
  TComunic* codec = nullptr;
  TComPort port(
      "verdalo",
      [&](TComPort&, const Bytes& data) {
        if (codec) codec->LogRx(data);
        if (sender)
          sender->PortData(data);
        else if (manager)
          manager->PortData(data);
      },
      [&](TComPort&, const Bytes&) {
        trace("Timeout!!!");
        if (sender)
          sender->PortTimeout();
        else if (manager)
          manager->PortTimeout();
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
  port.Open();
  if (!port.IsOpen()) {
    err << "verdalo: cannot open " << (o.device.demo ? device : o.port) << ": "
        << port.LastOpenError() << "\n";
    return kExitFailed;
  }

  TSession session;
  if (sv.stationAddress) session.StationAddress = *sv.stationAddress;
  session.RemoteConnection = o.remoteAddress.has_value();
  session.RemoteAddress = o.remoteAddress.value_or(-1);
  TSecuencia seq(com, loop, shell);
  TStepCatalogue catalogue(session);
  seq.SetCatalogue(&catalogue);

  // Connect and read the unit, as `verdalo connect` does.
  if (o.hub) {
    auto hub = std::make_unique<workflows::THubConnection>(seq, session, shell, connectView);
    shell.FActive = hub->WindowName();
    hub->Start(o.remoteAddress.value_or(-1));
    manager = std::move(hub);
  } else {
    auto field = std::make_unique<workflows::TFieldConnection>(seq, session, shell, connectView);
    shell.FActive = field->WindowName();
    field->Start();
    manager = std::move(field);
  }
  using State = workflows::TConnectionManager::State;
  auto connected = [&] {
    if (shell.FStalled) return true;
    const State s = manager->GetState();
    if (s == State::TimedOut || s == State::Unsupported) return true;
    return s == State::Online && seq.FSteps[0] == 0;
  };
  const long long perStep = 3LL * port.Timeout() + com.FStepDelay + com.FOrderDelay;
  const bool read = loop.RunUntil(connected, std::chrono::milliseconds(15 * perStep + 10000));
  if (!read || manager->GetState() != State::Online || shell.FStalled) {
    std::string text = connectView.FLabel;
    if (shell.FStalled) text = shell.FStatus;
    if (!read) text = workflows::kTimeoutText;
    err << text << "\n";
    manager.reset();
    port.Close();
    return kExitFailed;
  }
  manager.reset();
  TConnectionImages images;
  images.Take(session);

  if (c.save) {
    const std::string error = c.programs ? WriteProgramsTo(c.file, session, o.hub)
                                         : WriteProfileTo(c.file, session, o.hub);
    port.Close();
    if (!error.empty()) {
      err << error << "\n";
      return kExitFailed;
    }
    out << kSaveCompleted << " " << c.file << "\n";
    return kExitOk;
  }

  // Every check of the file before the first image entry changes.
  FileResult merged;
  if (c.programs)
    merged = o.hub ? LoadHcuPrograms(c.file, session) : LoadSluPrograms(c.file, session);
  else
    merged = o.hub ? MergeHcuProfile(c.file, session) : MergeSluProfile(c.file, session);
  if (!merged.ok) {
    err << merged.message << "\n";
    port.Close();
    return kExitFailed;
  }
  out << merged.message << "\n";

  SendView sendView(out);
  sender = std::make_unique<TSendRun>(o.hub ? TSendRun::Kind::Hub : TSendRun::Kind::Slu, seq,
                                      session, &images, sendView);
  shell.FActive = sender->WindowName();
  // A pause asked for on the command line holds for the hub's send as well.
  if (o.stepDelayMs) sender->SetHubStepDelay(*o.stepDelayMs);
  out << sender->PendingChangesText() << "\n";
  sender->Start();
  const long long hubWaits =
      o.hub ? 25LL * o.stepDelayMs.value_or(TSendRun::kHubStepDelay) + 10000 : 0;
  const bool ended = loop.RunUntil([&] { return !sender->Running() || shell.FStalled; },
                                   std::chrono::milliseconds(25 * perStep + hubWaits + 10000));
  int status = kExitFailed;
  if (!ended || shell.FStalled) {
    err << (shell.FStalled ? shell.FStatus : std::string(workflows::kTimeoutText)) << "\n";
  } else if (sender->Outcome() != SendOutcome::Completed) {
    if (sender->Outcome() == SendOutcome::BackupFailed)
      err << "Nothing was sent: the backup could not be written.\n";
    else
      err << sendView.FLabel << "\n";
  } else if (!sender->Mismatches().empty()) {
    const ReadBackMismatch& m = sender->Mismatches().front();
    err << "Read-back differs from the image sent at " << sender->Mismatches().size()
        << " byte(s); first at address " << m.Address << ": sent " << m.Sent << ", read "
        << m.ReadBack << "\n";
  } else {
    status = kExitOk;
  }
  sender.reset();
  port.Close();
  return status;
}

int ProfileMain(const std::vector<std::string>& args, const std::string& exeDir, std::ostream& out,
                std::ostream& err) {
  const ProfileCommand c = ParseProfileCommand(args);
  const bool programs = !args.empty() && args[0] == "program";
  if (c.help) {
    out << (programs ? ProgramUsageText() : ProfileUsageText());
    return kExitOk;
  }
  if (!c.error.empty()) {
    err << "verdalo: " << c.error << "\n";
    err << "Run 'verdalo " << (programs ? "program" : "profile") << " --help' for the options.\n";
    return kExitUsage;
  }
  return RunProfileCommand(c, exeDir, out, err);
}

}  // namespace verdalo::cli
