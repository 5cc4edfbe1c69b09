#include "monitors/RadioTests.h"

namespace verdalo::monitor {

TRadioTestRun::TRadioTestRun(TSecuencia& seq, const RadioTestKind& kind, RadioTestHooks hooks)
    : FSeq(seq),
      FKind(kind),
      FHooks(std::move(hooks)),
      FAlive(std::make_shared<TRadioTestRun*>(this)) {}

TRadioTestRun::~TRadioTestRun() {
  FAlive.reset();
  if (FSeq.FOwner != this) return;
  FSeq.FOnFinished = nullptr;
  FSeq.FOnTimeout = nullptr;
  FSeq.FOwner = nullptr;
  if (FKind.StopSteps && !FSwitchedOff) {
    // Gone without its two-pass close: the switch-off order still goes out.
    RunList(FKind.StopSteps);
  }
}

void TRadioTestRun::RunList(const std::string& steps) {
  FSeq.Clear();
  FSeq.LoadSteps(steps);
  FSeq.SetIdle();
  FSeq.NextStep();
}

void TRadioTestRun::Start() {
  FSeq.FOwner = this;
  auto ready = [this](TSecuencia&, const std::string&) { FReady = true; };
  FSeq.FOnFinished = ready;
  FSeq.FOnTimeout = ready;
  FReady = false;
  FClosing = false;
  ShowStatusText(FKind.StopSteps ? "Opening" : "Please Wait !!!");
  RunList(FKind.StartSteps);
}

void TRadioTestRun::PortData(const Bytes& reply) {
  if (FSeq.FOwner != this || FDone) return;
  FSeq.DataReceived(reply);
}

void TRadioTestRun::PortTimeout() {
  if (FSeq.FOwner != this || FDone) return;
  ShowStatusText("Error : Timeout");
  FSeq.SetIdle();
  FSeq.NextStep();
}

void TRadioTestRun::PollLevel() {
  if (!FReady || FClosing || FDone || FSeq.FOwner != this) return;
  FReady = false;
  RunList(kRxLevelSteps);
}

bool TRadioTestRun::CloseRequested() {
  if (FDone || !FKind.StopSteps) {
    FDone = true;
    if (FSeq.FOwner == this) {
      FSeq.FOnFinished = nullptr;
      FSeq.FOnTimeout = nullptr;
    }
    return true;
  }
  if (FClosing) return false;  // the switch-off is under way
  FClosing = true;
  FSeq.Shell().ShowStatus(FKind.ClosingText);
  FSeq.FOnFinished = nullptr;
  FSeq.FOnTimeout = nullptr;
  FSeq.Clear();  // a read of the level still out ends here
  std::weak_ptr<TRadioTestRun*> alive = FAlive;
  FSeq.Dispatcher().PostDelayed(100, [alive] {
    if (auto self = alive.lock()) (*self)->SwitchOff();
  });
  return false;
}

void TRadioTestRun::SwitchOff() {
  if (FSeq.FOwner != this) return;
  FSwitchedOff = true;
  RunList(FKind.StopSteps);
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
