#pragma once
// TMainForm: the suite's MDI frame. It owns the start-up and shut-down of the
// link objects (through TAppContext), routes every port event to the child
// window that is talking to a unit, offers the two unit families' buttons,
// carries the menus and the status bar, and opens at most one child window
// at a time.
//
// Child windows are made by factories registered under their class name
// ("TfEstablecerConexion", "TfConfigSlu", ...). The program registers the
// windows it has; a button whose window has no factory says so and opens
// nothing.
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/ProfileFiles.h"
#include "link/ShellHost.h"
#include "transport/Bytes.h"

class QAction;
class QFrame;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPushButton;

namespace verdalo {

class TAppContext;
class TMainForm;
class TfTerminal;
class TfPort;
class TfAbout;
class TRSSIgraph;

// Makes a child window; its objectName is its window name ("fMonitor"), by
// which port events reach it. The main window puts it in an MDI sub-window
// and frees it when it closes.
using TChildFactory = std::function<QWidget*(TAppContext&, TMainForm&)>;

class TMainForm : public QMainWindow, public IShellHost {
  Q_OBJECT

 public:
  // demoModel >= 0 starts the demo unit of that model code at start-up.
  // dataDir is the folder holding Data/Config.ini; empty: the executable's
  // folder, or the user's data folder when that one cannot be written.
  explicit TMainForm(int demoModel = -1, const std::string& dataDir = {},
                     QWidget* parent = nullptr);
  ~TMainForm() override;

  TAppContext& Context() { return *FContext; }
  // Errors met at start-up (port, codecs, settings file), to show once the
  // window is up.
  QStringList StartupMessages() const { return FStartupMessages; }

  // ---- Child windows ----
  void RegisterWindow(const QString& className, TChildFactory factory);
  bool HasWindow(const QString& className) const { return FFactories.contains(className); }
  // Opens the window without the main window's checks (the windows that ask
  // for one, e.g. the calibration from the configuration editor, use this).
  // Returns the child, or nullptr when its window is not available.
  QWidget* OpenChild(const QString& className);
  int ChildCount() const;
  bool ChildOpen() const { return ChildCount() > 0; }
  // The open child window (the active one when there are several).
  QWidget* ActiveChild() const;
  QMdiArea* MdiArea() const { return FMdiArea; }

  // ---- Menu items of other windows ----
  // "New Profile" runs what is registered here under its component name.
  void SetMenuHandler(const QString& itemName, std::function<void()> handler);

  // ---- The File menu's file dialogs ----
  // What a profile or program dialog is asked for: save or open, the folder
  // it starts in, its filter and default extension.
  struct FileDialogRequest {
    bool save = false;
    QString folder;
    QString filter;
    QString defaultSuffix;
  };
  // Shows the dialog and calls done with the chosen file, or with an empty
  // text when the user cancelled. The standard one is a window-modal
  // QFileDialog; tests put their own in its place.
  using FileDialog =
      std::function<void(const FileDialogRequest&, std::function<void(const QString&)> done)>;
  void SetFileDialog(FileDialog dialog) { FFileDialog = std::move(dialog); }
  // The folder every profile and program dialog starts in.
  QString ProfilesFolder() const;

  // ---- Port events (the port's two callbacks, on the UI thread) ----
  void PortRxData(const Bytes& bytes);
  void PortRxTimeout(const Bytes& bytes);

  // ---- IShellHost ----
  void ShowStatus(const std::string& text) override;
  void ShowConnection(const std::string& text) override;
  void ShowErrorBox(const std::string& text) override;
  std::string ActiveWindowName() const override;

  // The receive test of a hub (same checks as the hub buttons) and the
  // calibration window (no checks), opened on other windows' request.
  void OpenRxTestHCU();
  void OpenCalibAna();
  // Starts the radio diagnostics tool on the current port.
  void StartRssiMonitor();
  // The field unit's transmit test (same checks as its button), opened by
  // the monitor once it is gone.
  void OpenTxTest();
  // The hub's transmit test (same checks as its button), opened by the hub
  // monitor once it is gone.
  void OpenTxTestHCU();
  // The RSSI graph, kept for the whole run and only shown and hidden.
  TRSSIgraph* RssiGraph();

  TfTerminal* Terminal() const { return FTerminal; }
  TfPort* PortDialog() const { return FPortDialog; }

  // The window caption at start-up.
  QString InitialCaption() const { return FCaption; }

  // Components.
  QFrame* Panel1 = nullptr;
  QFrame* Panel2 = nullptr;
  QFrame* Panel3 = nullptr;
  QLabel* Image1 = nullptr;
  QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr, *Button4 = nullptr,
              *Button5 = nullptr, *Button6 = nullptr, *Button7 = nullptr, *Button8 = nullptr,
              *Button9 = nullptr, *Button10 = nullptr, *Button11 = nullptr, *Button12 = nullptr,
              *Button14 = nullptr, *Button15 = nullptr, *Button16 = nullptr, *Button19 = nullptr,
              *Button20 = nullptr, *BVarHCU = nullptr;
  QLabel* StatusPanel0 = nullptr;
  QLabel* StatusPanel1 = nullptr;
  // The port in use, or "Demo unit" on its own colour when the demo answers.
  QLabel* StatusPort = nullptr;
  // F5: CONNECT of the family shown.
  QAction* ConnectKey = nullptr;
  QAction *NewProfile1 = nullptr, *LoadFile1 = nullptr, *SaveFile1 = nullptr,
          *LoadProgram1 = nullptr, *SaveProgram1 = nullptr, *CloseAll1 = nullptr, *Exit1 = nullptr,
          *PortSettings1 = nullptr, *ViewTerminal1 = nullptr, *GoOffline1 = nullptr,
          *RemoteConnection1 = nullptr, *WorkOffline1 = nullptr, *About1 = nullptr;
  QMenu* Monitor1 = nullptr;  // "Launch"

  // Rounds of 50 ms the shut-down waits for a child to close.
  static constexpr int kCloseRounds = 100;
  static constexpr int kCloseRoundMs = 50;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildPanels();
  void BuildMenus();
  void BuildStatusBar();
  QPushButton* AddButton(QFrame* panel, const char* name, const char* caption);
  void CentreImage();
  void ShowPanel(QFrame* panel);

  // Family choice.
  void Button19Click();
  void Button20Click();
  // Field-unit buttons.
  void Button5Click();   // CONNECT
  void Button4Click();   // SEND
  void Button3Click();   // CONFIG
  void Button2Click();   // PROGRAM
  void Button6Click();   // HISTORY
  void Button1Click();   // MONITOR
  void Button7Click();   // Tx
  void Button10Click();  // CR
  // Hub buttons.
  void Button11Click();  // CONNECT
  void Button12Click();  // SEND
  void Button8Click();   // CONFIG
  void Button9Click();   // MONITOR
  void BVarHCUClick();   // SLU DATA
  void Button14Click();  // Tx
  void DisconnectClick();
  // Menus.
  void CloseAll1Click();
  void GoOffline1Click();
  void PortSettings1Click();
  void ViewTerminal1Click();
  void About1Click();
  void MenuItemClick(const QString& itemName);
  // Profiles and program files.
  enum class FileOperation { SaveProfile, MergeProfile, SaveProgram, LoadProgram };
  void SaveFile1Click();     // "Save Profile"
  void LoadFile1Click();     // "Merge Profile"
  void SaveProgram1Click();  // "Save Program"
  void LoadProgram1Click();  // "Load Program"
  void FileMenuClick(FileOperation operation);
  // Runs the operation for kinds[index] (dialog, file, message box), then for
  // the kinds after it.
  void RunFileOperation(FileOperation operation, std::vector<UnitKind> kinds, std::size_t index);
  void ShowFileDialog(const FileDialogRequest& request, std::function<void(const QString&)> done);

  // A field-unit or hub action: nothing while a child is open or without the
  // family's image; clears status panel 0, then opens the window.
  void SluAction(const QString& className);
  void HubAction(const QString& className);
  void MarkAllUnknown();
  // While a conversation runs: says so (status panel 0, and a box when asked)
  // and returns true; the caller then does nothing.
  bool RefusedWhileTalking(bool box);
  void OpenHubConnection();
  void AfterConnect();
  // Runs next once no child window is left.
  void WhenNoChild(std::function<void()> next);
  void ChildGone();
  void NotAvailable(const QString& className);

  // Shut-down.
  void CloseNextChild();
  void CloseRound(int countBefore, int round);
  void FinishShutdown();
  void SaveAtExit();
  // The window's size, position and family, kept in the desktop's settings
  // store between runs.
  void RestoreWindowState();
  void SaveWindowState();

 public:
  // The status bar's port panel follows the port and the demo unit.
  void UpdatePortStatus();

 private:
  std::unique_ptr<TAppContext> FContext;
  QStringList FStartupMessages;
  QString FCaption;
  QMdiArea* FMdiArea = nullptr;
  QHash<QString, TChildFactory> FFactories;
  QHash<QString, std::function<void()>> FMenuHandlers;
  FileDialog FFileDialog;
  QList<QPointer<QMdiSubWindow>> FChildren;
  std::function<void()> FWhenNoChild;
  TfTerminal* FTerminal = nullptr;
  TfPort* FPortDialog = nullptr;
  TfAbout* FAbout = nullptr;
  TRSSIgraph* FRssiGraph = nullptr;
  bool FShuttingDown = false;
  bool FReadyToClose = false;
  bool FQuitConfirmed = false;  // a child that held the quit was answered yes
  bool FStopConfirmed = false;  // the user agreed to stop a running send at exit
};

}  // namespace verdalo
