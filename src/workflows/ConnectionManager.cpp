#include "workflows/ConnectionManager.h"

#include "workflows/HelpPage.h"
#include "workflows/SendCore.h"
#include "workflows/StepLists.h"

namespace verdalo::workflows {

TConnectionManager::TConnectionManager(TSecuencia& seq, TSession& session, IShellHost& shell,
                                       IConnectionView& view)
    : FSeq(seq), FSession(session), FShell(shell), FView(view) {}

TConnectionManager::~TConnectionManager() {
  if (FSeq.FOwner != this) return;
  FSeq.FOnTimeout = nullptr;
  if (FSeq.FSteps[0] != 0) {
    // Close the port now rather than let the rest of the list report into a
    // window that no longer exists.
    FSeq.FOwner = nullptr;
    Run(kCloseSteps);
  }
  FSeq.FOwner = nullptr;
}

void TConnectionManager::SetStatus(const std::string& text) {
  FStatusText = text;
  FView.SetStatusLabel(text);
}

void TConnectionManager::Run(const std::string& steps) {
  FSeq.Clear();
  FSeq.LoadSteps(steps);
  FSeq.SetIdle();
  FSeq.NextStep();
}

void TConnectionManager::Begin(const std::string& steps, int remoteStation) {
  FSeq.FOwner = this;
  // Three bad replies in a row end the conversation like a timeout: the port
  // is closed and the window says so, instead of stalling on its last
  // progress text with the port left open.
  FSeq.FOnTimeout = [this](TSecuencia&, const std::string&) { GiveUp(); };
  SetStatus(kOfflineLabel);
  FShell.ShowStatus(kOfflineLabel);
  FShell.ShowConnection("Offline");
  FView.SetSummaryVisible(false);
  FSummary.reset();
  ConnectionImages().Forget();
  FSession.StationAddress = remoteStation >= 0 ? remoteStation : -1;
  FDetectedModel = -1;
  FState = State::Reading;
  Run(steps);
}

void TConnectionManager::PortData(const Bytes& reply) { FSeq.DataReceived(reply); }

void TConnectionManager::PortTimeout() { GiveUp(); }

void TConnectionManager::GiveUp() {
  Run(kCloseSteps);
  SetStatus(TimeoutText());
  FShell.ShowStatus(TimeoutText());
  FShell.ShowConnection("Offline");
  FView.SetSummaryVisible(false);
  FState = State::TimedOut;
}

void TConnectionManager::ShowStatusText(const std::string& text) { SetStatus(text); }

void TConnectionManager::ModelDetected(int code) { FDetectedModel = code; }

void TConnectionManager::UnitUnsupported() {
  FView.SetSummaryVisible(false);
  FState = State::Unsupported;
}

void TConnectionManager::ShowSummary(IStepOwner::Summary kind) {
  ConnectionSummary summary = MakeSummary(kind);
  FView.ShowSummary(summary);
  FShell.ShowStatus(summary.OnlineText());
  FShell.ShowConnection(summary.ConnectionText());
  SetStatus(summary.OnlineText());
  FView.SetSummaryVisible(true);
  FSummary = std::move(summary);
  FState = State::Online;
  // The setup as read, before any edit: SEND backs it up and compares with it.
  ConnectionImages().Take(FSession);
}

void TFieldConnection::Start() { Begin(kFieldConnectSteps, -1); }

bool TFieldConnection::MeasureSupply() {
  if (FSeq.FSteps[0] != 0) return false;
  FSeq.FOwner = this;
  Run(kSupplyMeasurementSteps);
  return true;
}

std::optional<std::string> TFieldConnection::HelpPage(const std::string& exeDir) const {
  return HelpPagePath(exeDir, FSession.Slu.ProductName, FSession.Slu.Outputs);
}

ConnectionSummary TFieldConnection::MakeSummary(IStepOwner::Summary kind) const {
  return FieldUnitSummary(
      FSession, kind == IStepOwner::Summary::Classic ? FieldLayout::Classic : FieldLayout::G5);
}

void THubConnection::Start(int remoteAddress) {
  Begin(HubConnectSteps(remoteAddress >= 0), remoteAddress);
}

ConnectionSummary THubConnection::MakeSummary(IStepOwner::Summary) const {
  return HubSummary(FSession, DetectedModel());
}

TOfflineConnection::~TOfflineConnection() {
  if (FSeq.FOwner == this) FSeq.FOnFinished = nullptr;
}

void TOfflineConnection::Start() {
  FSeq.FOnFinished = [this](TSecuencia&, const std::string&) { Finished(); };
  Begin(kOfflineReadSteps, -1);
}

void TOfflineConnection::Finished() {
  if (FSeq.FOwner != this || GetState() != State::Reading) return;
  // The list is over without a summary: the unit was read only if its
  // configuration is in the image.
  if (FSession.Image.SluPresent()) {
    SetStatus(kOfflineReadText);
    SetState(State::Online);
    return;
  }
  SetStatus(kNoUnitText);
  FShell.ShowStatus(kNoUnitText);
  SetState(State::TimedOut);
}

ConnectionSummary TOfflineConnection::MakeSummary(IStepOwner::Summary kind) const {
  return FieldUnitSummary(
      FSession, kind == IStepOwner::Summary::Classic ? FieldLayout::Classic : FieldLayout::G5);
}

}  // namespace verdalo::workflows
