#include "workflows/ConnectionManager.h"

#include <algorithm>

#include "link/StepCatalogue.h"
#include "model/Descriptors.h"
#include "workflows/HelpPage.h"
#include "workflows/SendCore.h"
#include "workflows/StepLists.h"

namespace verdalo::workflows {

namespace {
// The reason a user's "Cancel" gives the sequencer.
constexpr char kCancelReason[] = "cancelled by the user";
}  // namespace

std::string ProgressText(int done, int total) {
  return "Reading " + std::to_string(done) + " of " + std::to_string(total);
}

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
  if (FImages) FImages->Forget();
  FSession.StationAddress = remoteStation >= 0 ? remoteStation : -1;
  FDetectedModel = -1;
  FState = State::Reading;
  if (!Run(steps)) {
    GiveUp("another conversation with the unit is still running");
    return;
  }
  FView.SetCancelEnabled(true);
  UpdateProgress();
}

void TConnectionManager::PortData(const Bytes& reply) {
  FSeq.DataReceived(reply);
  UpdateProgress();
}

std::pair<int, int> TConnectionManager::Progress() const {
  if (FSeq.Owner() != this || !FSeq.Running()) return {0, 0};
  // The last entry is the closing step "0": it is not counted.
  int total = FSeq.StepCount();
  if (total > 0 && FSeq.StepAt(total) == 0) --total;
  // Steps answered: the one at Index is still waiting for its reply while
  // an exchange is pending.
  const int answered = FSeq.Index() - (FSeq.Com().Idle() ? 0 : 1);
  return {std::clamp(answered, 0, total), total};
}

void TConnectionManager::UpdateProgress() {
  if (FState != State::Reading) return;
  const auto [done, total] = Progress();
  if (total > 0) FView.SetProgress(done, total);
}

bool TConnectionManager::Cancel() {
  if (FState != State::Reading || FSeq.Owner() != this || !FSeq.Running()) return false;
  return FSeq.Abort(kCancelReason);
}

// A read or write is asked again (twice by default) before the sequencer
// gives up; an order's timeout gives up at once.
void TConnectionManager::PortTimeout() { FSeq.ReplyTimedOut(); }

void TConnectionManager::GiveUp(const std::string& why) {
  // The sequencer has closed the port already; step 0 is the window's own
  // closing step, as on every other way out.
  Run(kCloseSteps);
  const bool timeout = why == kSequenceTimeout;
  const bool cancelled = why == kCancelReason;
  const std::string text = timeout     ? TimeoutText()
                           : cancelled ? std::string(kCancelledText)
                                       : "Error : " + why;
  SetStatus(text);
  FShell.ShowStatus(text);
  FShell.ShowConnection("Offline");
  FView.SetSummaryVisible(false);
  FView.SetCancelEnabled(false);
  FView.SetProgress(0, 0);
  FState = timeout ? State::TimedOut : State::Stopped;
}

void TConnectionManager::ShowStatusText(const std::string& text) { SetStatus(text); }

void TConnectionManager::ModelDetected(int code) { FDetectedModel = code; }

void TConnectionManager::UnitUnsupported() {
  FView.SetSummaryVisible(false);
  FView.SetCancelEnabled(false);
  FView.SetProgress(0, 0);
  FState = State::Unsupported;
  const std::string hint = OtherFamilyHint(FDetectedModel);
  if (!hint.empty()) SetStatus(FStatusText + "\n" + hint);
}

void TConnectionManager::ShowSummary(IStepOwner::Summary kind) {
  ConnectionSummary summary = MakeSummary(kind);
  FView.ShowSummary(summary);
  FShell.ShowStatus(summary.OnlineText());
  FShell.ShowConnection(summary.ConnectionText());
  SetStatus(summary.OnlineText());
  FView.SetSummaryVisible(true);
  FView.SetCancelEnabled(false);
  FView.SetProgress(0, 0);
  FSummary = std::move(summary);
  FState = State::Online;
  // The setup as read, before any edit: SEND backs it up and compares with it.
  if (FImages) FImages->Take(FSession);
}

void TFieldConnection::Start() { Begin(kFieldConnectSteps, -1); }

bool TFieldConnection::MeasureSupply() { return Run(kSupplyMeasurementSteps); }

std::optional<std::string> TFieldConnection::HelpPage(const std::string& exeDir) const {
  return HelpPagePath(exeDir, ShownProductName(FSession), FSession.Slu.Outputs);
}

ConnectionSummary TFieldConnection::MakeSummary(IStepOwner::Summary kind) const {
  return FieldUnitSummary(
      FSession, kind == IStepOwner::Summary::Classic ? FieldLayout::Classic : FieldLayout::G5);
}

std::string TFieldConnection::OtherFamilyHint(int model) const {
  if (model < 0 || !TStepCatalogue::SupportedHub(model)) return {};
  return "A hub (" + HubModelName(model) + ") answered: choose HCU and CONNECT again.";
}

std::string THubConnection::OtherFamilyHint(int model) const {
  if (model < 0 || !TStepCatalogue::SupportedSlu(model)) return {};
  return "A field unit (" + ModelName(model) + ") answered: choose SLU and CONNECT again.";
}

std::string TOfflineConnection::OtherFamilyHint(int model) const {
  if (model < 0 || !TStepCatalogue::SupportedHub(model)) return {};
  return "A hub (" + HubModelName(model) + ") answered: this window reads field units only.";
}

void THubConnection::Start(int remoteAddress) {
  Begin(HubConnectSteps(remoteAddress >= 0), remoteAddress);
}

ConnectionSummary THubConnection::MakeSummary(IStepOwner::Summary) const {
  return HubSummary(FSession, DetectedModel());
}

TOfflineConnection::~TOfflineConnection() {
  if (FSeq.Owner() == this) FSeq.SetOnFinished(nullptr);
}

void TOfflineConnection::Start() {
  FSeq.SetOnFinished([this](TSecuencia&, const std::string&) { Finished(); });
  Begin(kOfflineReadSteps, -1);
}

void TOfflineConnection::Finished() {
  if (FSeq.Owner() != this || GetState() != State::Reading) return;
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
