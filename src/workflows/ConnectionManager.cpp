#include "workflows/ConnectionManager.h"

#include "workflows/HelpPage.h"
#include "workflows/SendCore.h"
#include "workflows/StepLists.h"

namespace verdalo::workflows {

TConnectionManager::TConnectionManager(TSecuencia& seq, TSession& session, IShellHost& shell,
                                       IConnectionView& view)
    : FSeq(seq), FSession(session), FShell(shell), FView(view) {}

TConnectionManager::~TConnectionManager() {
  // A list still running ends now and the port closes (step 0), rather than
  // let the rest of the list report into a window that no longer exists.
  const bool running = FSeq.Owner() == this && FSeq.Running();
  FSeq.Release(this);
  if (running) FSeq.Start(kCloseSteps, nullptr);
}

void TConnectionManager::SetStatus(const std::string& text) {
  FStatusText = text;
  FView.SetStatusLabel(text);
}

bool TConnectionManager::Run(const std::string& steps) {
  StepValues values;
  values.Window = ListAs();
  return FSeq.Start(steps, this, std::move(values));
}

void TConnectionManager::Begin(const std::string& steps, int remoteStation) {
  // Every early end of the conversation (repeated failures, a port that
  // would not open, a step that could not be sent) arrives here with its
  // reason: the port is closed and the window says why, instead of stalling
  // on its last progress text.
  FSeq.SetEvents(nullptr, [this](TSecuencia&, const std::string& why) { GiveUp(why); });
  SetStatus(kOfflineLabel);
  FShell.ShowStatus(kOfflineLabel);
  FShell.ShowConnection("Offline");
  FView.SetSummaryVisible(false);
  FSummary.reset();
  ConnectionImages().Forget();
  FSession.StationAddress = remoteStation >= 0 ? remoteStation : -1;
  FDetectedModel = -1;
  FState = State::Reading;
  if (!Run(steps)) GiveUp("another conversation with the unit is still running");
}

void TConnectionManager::PortData(const Bytes& reply) { FSeq.DataReceived(reply); }

// A read or write is asked again (twice by default) before the sequencer
// gives up; an order's timeout gives up at once.
void TConnectionManager::PortTimeout() { FSeq.ReplyTimedOut(); }

void TConnectionManager::GiveUp(const std::string& why) {
  // The sequencer has closed the port already; step 0 is the window's own
  // closing step, as on every other way out.
  Run(kCloseSteps);
  const bool timeout = why == kSequenceTimeout;
  const std::string text = timeout ? std::string(kTimeoutText) : "Error : " + why;
  SetStatus(text);
  FShell.ShowStatus(text);
  FShell.ShowConnection("Offline");
  FView.SetSummaryVisible(false);
  FState = timeout ? State::TimedOut : State::Stopped;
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

bool TFieldConnection::MeasureSupply() { return Run(kSupplyMeasurementSteps); }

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

}  // namespace verdalo::workflows
