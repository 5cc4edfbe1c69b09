/*
 * Runs a radio test's start, level-read and switch-off lists on the shared sequencer, acting only
 * while this run is the sequencer's owner. The first close request starts a delayed switch-off.
 * CloseWindow from the closing step sets FDone, so the next request succeeds. FAlive is reset in
 * the destructor so a pending delayed switch-off finds nothing to call.
 */
#include "monitors/RadioTests.h"

namespace verdalo::monitor {

TRadioTestRun::TRadioTestRun(TSecuencia& seq, const RadioTestKind& kind, RadioTestHooks hooks)
    : FSeq(seq),
      FKind(kind),
      FHooks(std::move(hooks)),
      FAlive(std::make_shared<TRadioTestRun*>(this)) {}

TRadioTestRun::~TRadioTestRun() {
  FAlive.reset();
  if (FSeq.Owner() != this) return;
  FSeq.SetEvents(nullptr, nullptr);
  if (FKind.StopSteps && !FSwitchedOff) {
    // Gone without its two-pass close: the switch-off order still goes out,
    // with nobody left to hear it.
    RunList(FKind.StopSteps, nullptr);
    return;
  }
  FSeq.Release(this);
}

void TRadioTestRun::RunList(const std::string& steps, IStepOwner* owner) {
  // This test's own list still running (a level read) is dropped.
  if (FSeq.Running() && FSeq.Owner() == this) FSeq.Clear();
  FSeq.Start(steps, owner);
}

void TRadioTestRun::Start() {
  // Another owner's running list blocks the start; this test's own list may be restarted.
  if (FSeq.Running() && FSeq.Owner() != this) {
    ShowStatusText("A conversation with the unit is running");
    return;
  }
  // Both end events mark the last list done, which lets PollLevel start the next read.
  auto ready = [this](TSecuencia&, const std::string&) { FReady = true; };
  FSeq.SetEvents(ready, ready);
  FReady = false;
  FClosing = false;
  ShowStatusText(FKind.StopSteps ? "Opening" : "Please Wait !!!");
  RunList(FKind.StartSteps, this);
}

void TRadioTestRun::PortData(const Bytes& reply) {
  if (FSeq.Owner() != this || FDone) return;
  FSeq.DataReceived(reply);
}

void TRadioTestRun::PortTimeout() {
  if (FSeq.Owner() != this || FDone) return;
  ShowStatusText("Error : Timeout");
  FSeq.SetIdle();
  FSeq.NextStep();
}

void TRadioTestRun::PollLevel() {
  if (!FReady || FClosing || FDone || FSeq.Owner() != this) return;
  FReady = false;
  RunList(kRxLevelSteps, this);
}

bool TRadioTestRun::CloseRequested() {
  // Tests with nothing to switch off, and runs already done, close at once.
  if (FDone || !FKind.StopSteps) {
    FDone = true;
    if (FSeq.Owner() == this) FSeq.SetEvents(nullptr, nullptr);
    return true;
  }
  if (FClosing) return false;  // the switch-off is under way
  FClosing = true;
  FSeq.Shell().ShowStatus(FKind.ClosingText);
  FSeq.SetEvents(nullptr, nullptr);
  FSeq.Clear();  // a read of the level still out ends here
  std::weak_ptr<TRadioTestRun*> alive = FAlive;
  // The 100 ms pause goes through a weak pointer, so a run destroyed meanwhile is skipped.
  FSeq.Dispatcher().PostDelayed(100, [alive] {
    if (auto self = alive.lock()) (*self)->SwitchOff();
  });
  return false;
}

void TRadioTestRun::SwitchOff() {
  // Ownership is checked again, as another owner may have taken the sequencer during the pause.
  if (FSeq.Owner() != this) return;
  FSwitchedOff = true;
  RunList(FKind.StopSteps, this);
}

void TRadioTestRun::ShowStatusText(const std::string& text) {
  if (FHooks.Label) FHooks.Label(text);
}

void TRadioTestRun::CloseWindow() {
  FDone = true;
  if (FHooks.CloseWindow) FHooks.CloseWindow();
}

void TRadioTestRun::RxLevel(int value) {
  if (FHooks.RxLevel) FHooks.RxLevel(value);
}

}  // namespace verdalo::monitor
