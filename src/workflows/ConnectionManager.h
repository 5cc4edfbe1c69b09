#pragma once
// What the two Connection Manager windows do, without the widgets: start the
// conversation, stop it when the unit stops answering, and show the summary
// when the step replies say the unit has been read. The windows, the command
// line and the tests drive these through the same calls.
#include <optional>
#include <string>
#include <utility>

#include "link/ShellHost.h"
#include "link/StepOwner.h"
#include "link/USecuencia.h"
#include "model/Session.h"
#include "transport/Bytes.h"
#include "workflows/ConnectionSummary.h"
#include "workflows/SendCore.h"

namespace verdalo::workflows {

// The widgets a connection manager writes to.
class IConnectionView {
 public:
  virtual ~IConnectionView() = default;
  // Label1, the window's status line.
  virtual void SetStatusLabel(const std::string& text) = 0;
  // Panel2, the summary panel.
  virtual void SetSummaryVisible(bool visible) = 0;
  // Fill the summary panel's fields.
  virtual void ShowSummary(const ConnectionSummary& summary) = 0;
  // The progress bar under the status line: `done` of `total` steps of the
  // list read; total 0 hides it.
  virtual void SetProgress(int /*done*/, int /*total*/) {}
  // The "Cancel" button can stop the conversation (true while it runs).
  virtual void SetCancelEnabled(bool /*enabled*/) {}
};

inline constexpr char kOfflineLabel[] = "... offline ...";
inline constexpr char kTimeoutText[] = "Error : Timeout";
inline constexpr char kNoUnitText[] = "No unit answered: nothing was read. Close this window.";
inline constexpr char kOfflineReadText[] =
    "Unit read. Close this window to open the Connection Manager.";
inline constexpr char kCancelledText[] = "Cancelled: the port is closed";
// The progress line under the status: "Reading 5 of 11".
std::string ProgressText(int done, int total);

class TConnectionManager : public IConnectionOwner {
 public:
  enum class State {
    Offline,   // not started
    Reading,   // the conversation runs
    Online,    // the summary is shown
    TimedOut,  // the unit stopped answering
    Stopped,   // the conversation stopped for another reason (StatusText says)
    Unsupported,
  };

  TConnectionManager(TSecuencia& seq, TSession& session, IShellHost& shell, IConnectionView& view);
  // Stops a conversation still running (its replies must not reach a window
  // that is gone) and gives up the sequencer.
  ~TConnectionManager() override;
  TConnectionManager(const TConnectionManager&) = delete;
  TConnectionManager& operator=(const TConnectionManager&) = delete;

  // Where the setup read at connection goes (SEND's backup); none by default.
  void SetConnectionImages(TConnectionImages* images) { FImages = images; }

  // A reply routed to the window.
  void PortData(const Bytes& reply);
  // The port read timed out: a read is asked again, up to the sequencer's
  // retries; then the port closes and the window shows the timeout.
  void PortTimeout();
  // "Cancel": the conversation stops, the window's closing step runs (the
  // port closes) and the status says so. False when nothing ran.
  bool Cancel();
  // Steps of the running list done and in all, without the closing step;
  // {0, 0} when no list of this window runs.
  std::pair<int, int> Progress() const;

  State GetState() const { return FState; }
  int DetectedModel() const { return FDetectedModel; }
  // The summary last shown, if any.
  const std::optional<ConnectionSummary>& Summary() const { return FSummary; }
  // The status line as it stands.
  const std::string& StatusText() const { return FStatusText; }

  // Step replies.
  void ShowStatusText(const std::string& text) override;
  void ModelDetected(int code) override;
  void UnitUnsupported() override;
  void ShowSummary(IStepOwner::Summary kind) override;

 protected:
  // Opening: the window becomes the owner, shows itself offline and runs
  // the list. remoteStation >= 0 is the station to talk to instead of
  // detecting it.
  void Begin(const std::string& steps, int remoteStation);
  // Runs a list on the sequencer as every window starts a conversation;
  // false when another list still runs.
  bool Run(const std::string& steps);
  void SetStatus(const std::string& text);
  virtual ConnectionSummary MakeSummary(IStepOwner::Summary kind) const = 0;
  // What the window and the status bar say when the unit stops answering.
  virtual std::string TimeoutText() const { return kTimeoutText; }
  void SetState(State state) { FState = state; }
  // Added after "Error : Unsupported Device (m)" when the model code belongs
  // to the other family: which family answered and what to choose.
  virtual std::string OtherFamilyHint(int model) const = 0;
  void UpdateProgress();
  // The window the step replies report as.
  virtual ListWindow ListAs() const { return ListWindow::Other; }

  TSecuencia& FSeq;
  TSession& FSession;
  TConnectionImages* FImages = nullptr;
  IShellHost& FShell;
  IConnectionView& FView;

 private:
  // The conversation ended early: why is "secuenciaTimeout" or a reason.
  void GiveUp(const std::string& why);

  State FState = State::Offline;
  int FDetectedModel = -1;
  std::string FStatusText;
  std::optional<ConnectionSummary> FSummary;
};

// The field-unit Connection Manager (window fEstablecerConexion).
class TFieldConnection : public TConnectionManager {
 public:
  using TConnectionManager::TConnectionManager;
  std::string WindowName() const override { return "fEstablecerConexion"; }

  void Start();
  // "M": order a supply measurement and read the status block again. Refused
  // (false) while a conversation runs.
  bool MeasureSupply();
  // "?": the help page of the unit read, when its product name makes a safe
  // file name.
  std::optional<std::string> HelpPage(const std::string& exeDir) const;

 protected:
  ConnectionSummary MakeSummary(IStepOwner::Summary kind) const override;
  std::string OtherFamilyHint(int model) const override;
  ListWindow ListAs() const override { return ListWindow::Connection; }
};

// The hub Connection Manager (window fHcuEstablecerConexion).
class THubConnection : public TConnectionManager {
 public:
  using TConnectionManager::TConnectionManager;
  std::string WindowName() const override { return "fHcuEstablecerConexion"; }

  // remoteAddress >= 0: the hub is asked at that address, no detection.
  void Start(int remoteAddress = -1);

 protected:
  ConnectionSummary MakeSummary(IStepOwner::Summary kind) const override;
  std::string OtherFamilyHint(int model) const override;
};

// The offline window's reading (window fCreaPerfil): the field unit on the
// line, if one answers, is read into the image; the main window opens the
// Connection Manager on it once the window is closed. Without a unit the
// window ends saying so.
class TOfflineConnection : public TConnectionManager {
 public:
  using TConnectionManager::TConnectionManager;
  ~TOfflineConnection() override;
  std::string WindowName() const override { return "fCreaPerfil"; }

  void Start();

 protected:
  ConnectionSummary MakeSummary(IStepOwner::Summary kind) const override;
  std::string TimeoutText() const override { return kNoUnitText; }
  std::string OtherFamilyHint(int model) const override;

 private:
  void Finished();
};

}  // namespace verdalo::workflows
