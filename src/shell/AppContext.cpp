#include "shell/AppContext.h"

#include "editors/uEnterValue.h"
#include "formats/SettingsApply.h"
#include "link/StepCatalogue.h"
#include "shell/DemoUnit.h"

namespace verdalo {

TAppContext::TAppContext(IShellHost& shell, QObject* uiContext) : FShell(shell) {
  FDispatcher = std::make_unique<QtDispatcher>(uiContext);
  try {
    // The callbacks run on the UI thread through the dispatcher.
    FPort = std::make_unique<TComPort>(
        "Port1",
        [this](TComPort&, const Bytes& data) {
          if (OnRxData) OnRxData(data);
        },
        [this](TComPort&, const Bytes& data) {
          if (OnRxShort) OnRxShort(data);
        },
        *FDispatcher);
  } catch (const std::exception&) {
    throw EContextCreate("Error : Unable to create Port Object");
  }
  try {
    FComunic = std::make_unique<TComunic>(*FPort);
    FComunic->OnTerminalLine = [this](const std::string& line) {
      if (OnTerminalLine) OnTerminalLine(line);
    };
    FSecuencia = std::make_unique<TSecuencia>(*FComunic, *FDispatcher, FShell);
    FComunicModbus = std::make_unique<TComunicModbus>(*FPort);
    FSecuenciaModbus = std::make_unique<TSecuenciaModbus>(*FComunicModbus, *FDispatcher, FShell);
    SetCatalogue(std::make_unique<TStepCatalogue>(Session()));
    // The port closed under a conversation (the port dialog, Disconnect):
    // the conversation ends and its owner hears why.
    FPort->SetOnReadAborted([this](TComPort&) {
      if (FSecuencia) FSecuencia->PortClosed();
      if (FSecuenciaModbus) FSecuenciaModbus->PortClosed();
    });
    // What the port has to say about the line (a USB adapter's latency).
    FPort->SetOnLineNote([this](TComPort&, const std::string& note) {
      if (OnTerminalLine) OnTerminalLine("Note : " + note);
    });
  } catch (const std::exception&) {
    throw EContextCreate("Error : Unable to create COMUNIC Objects");
  }
  ExeDir = ExeDirOfProcess();
  DataDir = ExeDir;
  ShareDir = SharedDataDir(ExeDir);
}

TAppContext::~TAppContext() {
  // The sequencer and codec go before the port they use; the demo unit last,
  // after the port has let go of its pseudo-terminal.
  FSecuenciaModbus.reset();
  FComunicModbus.reset();
  FSecuencia.reset();
  FCatalogue.reset();
  FComunic.reset();
  FPort.reset();
  FDemo.reset();
}

TfEnterValue& TAppContext::EnterValue() {
  if (!FEnterValue) FEnterValue = std::make_unique<TfEnterValue>();
  return *FEnterValue;
}

void TAppContext::SetCatalogue(std::unique_ptr<IStepCatalogue> catalogue) {
  FSecuencia->SetCatalogue(catalogue.get());
  FCatalogue = std::move(catalogue);
}

std::string TAppContext::SettingsPath() const { return DataDir + kSettingsRelativePath; }

std::string TAppContext::ApplyPortSettings(const std::string& line) {
  try {
    FPort->SetSettings(line);
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

std::string TAppContext::LoadSettings() {
  const SettingsLoadResult r = verdalo::LoadSettings(SettingsPath(), FSettings);
  const SettingsValues& v = r.values;
  std::string error = r.error;
  const std::string applied = ApplySettings(v, *FPort, *FComunic, *FComunicModbus, Session());
  if (!applied.empty()) error = applied;
  if (v.historyFrameSize) HistoryFrameSize = *v.historyFrameSize;
  if (v.historyLogSize) HistoryLogSize = *v.historyLogSize;
  if (v.confirmations) Confirmations = *v.confirmations;
  if (v.monitorSections) MonitorSections = MonitorSectionsFromText(*v.monitorSections);
  TerminalEnabled = v.terminalEnabled;
  FSettingsLoaded = error.empty();
  return error;
}

std::string TAppContext::SaveSettings() {
  // A file that could not be processed at start-up is left as it is for the
  // user to mend: writing it back would put the defaults in force at exit
  // (line 35 among them) over what the file holds, or turn a missing file
  // into a few lines of defaults.
  if (!FSettingsLoaded) return {};
  FSettings.SetLine(settings_line::kMonitorSections, MonitorSectionsText(MonitorSections));
  return FSettings.Save(SettingsPath());
}

std::string TAppContext::StartDemo(int modelCode) {
  if (FDemo && FDemo->ModelCode() != modelCode) StopDemo();
  if (!FDemo) FDemo = std::make_unique<TDemoUnit>(modelCode);
  std::string error = FDemo->Start();
  if (!error.empty()) {
    FDemo.reset();
    return error;
  }
  FPort->Close();
  // The user's port, line settings and timeout stay in line 1; the port only
  // takes the pseudo-terminal in place of the device.
  const std::string line = FSettings.Line(settings_line::kPort);
  const std::string timeout = SettingsField(line, 6).empty() ? "500" : SettingsField(line, 6);
  return ApplyPortSettings(FDemo->Path() + " 9600 8 N 1 " + timeout);
}

void TAppContext::StopDemo() {
  if (!FDemo) return;
  FPort->Close();
  FDemo.reset();
  const std::string line = FSettings.Line(settings_line::kPort);
  if (!line.empty()) ApplyPortSettings(line);
}

bool TAppContext::DemoRunning() const { return FDemo != nullptr; }

int TAppContext::DemoModel() const { return FDemo ? FDemo->ModelCode() : -1; }

bool TAppContext::ConversationRunning() const {
  if (WindowTalking && WindowTalking()) return true;
  const bool loaded =
      (FSecuencia && FSecuencia->Running()) || (FSecuenciaModbus && FSecuenciaModbus->Running());
  return loaded && (!WindowOpen || WindowOpen());
}

}  // namespace verdalo
