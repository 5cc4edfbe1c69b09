#pragma once
// The suite's single instances, created with the main window and kept for
// the whole run: the dispatcher onto the UI thread, the serial port, the
// codec, the step sequencer and its catalogue, the session (unit image and
// descriptors), the settings file, the value-entry dialog, the shell state
// other windows read (family, offline flag, monitor sections), and the demo
// unit when one runs.
//
// Every window reaches it through the reference its factory is given; the
// session and the setup read at connection are the context's own, so
// nothing of it is process-wide.
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "formats/SettingsFile.h"
#include "link/ShellHost.h"
#include "link/UComunicacion.h"
#include "link/UComunicacionModbus.h"
#include "link/USecuencia.h"
#include "link/USecuenciaModbus.h"
#include "model/Session.h"
#include "transport/Bytes.h"
#include "transport/QtDispatcher.h"
#include "transport/UComPort.h"
#include "workflows/SendCore.h"

namespace verdalo {

class TfEnterValue;
class TDemoUnit;

// A link object could not be made; what() is the text to show.
class EContextCreate : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TAppContext {
 public:
  // Creates the port, the codec and the sequencer on the calling (UI) thread.
  // uiContext is the object whose thread runs the port's callbacks and the
  // pauses (the main window). Throws EContextCreate with the text to show.
  TAppContext(IShellHost& shell, QObject* uiContext);
  ~TAppContext();
  TAppContext(const TAppContext&) = delete;
  TAppContext& operator=(const TAppContext&) = delete;

  IShellHost& Shell() { return FShell; }
  IDispatcher& Dispatcher() { return *FDispatcher; }
  TComPort& Port() { return *FPort; }
  TComunic& Comunic() { return *FComunic; }
  TSecuencia& Secuencia() { return *FSecuencia; }
  // The register-protocol codec and its sequencer (the hub monitor's link).
  TComunicModbus& ComunicModbus() { return *FComunicModbus; }
  TSecuenciaModbus& SecuenciaModbus() { return *FSecuenciaModbus; }
  TSession& Session() { return FSession; }
  // The setup read at connection (SEND's backup and comparison).
  TConnectionImages& ConnectionImages() { return FConnectionImages; }
  SettingsFile& Settings() { return FSettings; }
  // The value-entry dialog, made on first use and kept.
  TfEnterValue& EnterValue();

  // The sequencer's step catalogue (the suite's own one from the start; tests
  // may put another in its place). The context keeps it.
  void SetCatalogue(std::unique_ptr<IStepCatalogue> catalogue);
  IStepCatalogue* Catalogue() { return FCatalogue.get(); }

  // Where the port's events go (set by the main window). They run on the UI
  // thread, one exchange at a time.
  std::function<void(const Bytes&)> OnRxData;
  std::function<void(const Bytes&)> OnRxShort;
  // Each "Tx : " / "Rx : " line of the codec, for the terminal window.
  std::function<void(const std::string&)> OnTerminalLine;

  // Loads the settings file into Settings() and applies it in start-up order
  // (port, station address, codec pauses, history, confirmations, monitor
  // sections, terminal). Returns "" or the error text to show; values read
  // before a failure stay in force.
  std::string LoadSettings();
  // Writes MonitorSections into line 35 and saves the file. "" or the error.
  // Nothing is written when loading the file failed.
  std::string SaveSettings();
  // The settings file's path: DataDir + "Data/Config.ini".
  std::string SettingsPath() const;

  // Applies a port settings line (line 1 or a demo line). Returns "" or why
  // the port refused it.
  std::string ApplyPortSettings(const std::string& line);

  // Demo unit: a simulated unit of the given model code on a pseudo-terminal,
  // with the port pointed at it (the user's line 1 stays in the settings).
  // Returns "" or why it could not start.
  std::string StartDemo(int modelCode);
  void StopDemo();
  bool DemoRunning() const;
  int DemoModel() const;

  // True while a conversation with a unit runs: a window is open and a
  // StepList is loaded in either sequencer, or the open window says it is in
  // the middle of one (a send between its lists). Actions that change the
  // image or close the port are refused meanwhile. A list left loaded with
  // no window open (one that gave up) blocks nothing.
  bool ConversationRunning() const;
  // Set by the main window: whether a child window is open, and whether one
  // says it is talking.
  std::function<bool()> WindowOpen;
  std::function<bool()> WindowTalking;

  // Shell state read by other windows.
  std::string ExeDir;          // folder of the executable, with a trailing "/"
  std::string ShareDir;        // the shipped files (help pages), with a trailing "/"
  std::string DataDir;         // folder holding Data/ and Profiles/, with a trailing "/"
  std::string SelectedFamily;  // "SLU", "HCU" or "" before the choice
  bool WorkOffline = false;
  MonitorSectionFlags MonitorSections{true, true, true, true, true, true, true, true};
  bool Confirmations = false;    // line 33 is "Y"
  bool TerminalEnabled = false;  // line 37 is "S"
  int HistoryFrameSize = 0;      // line 29, 0 when not set
  int HistoryLogSize = 0;        // line 31

 private:
  IShellHost& FShell;
  TSession FSession;
  TConnectionImages FConnectionImages;
  std::unique_ptr<QtDispatcher> FDispatcher;
  std::unique_ptr<TComPort> FPort;
  std::unique_ptr<TComunic> FComunic;
  std::unique_ptr<TSecuencia> FSecuencia;
  std::unique_ptr<TComunicModbus> FComunicModbus;
  std::unique_ptr<TSecuenciaModbus> FSecuenciaModbus;
  std::unique_ptr<IStepCatalogue> FCatalogue;
  SettingsFile FSettings;
  bool FSettingsLoaded = false;  // the file was read and applied without error
  std::unique_ptr<TfEnterValue> FEnterValue;
  std::unique_ptr<TDemoUnit> FDemo;
};

}  // namespace verdalo
