#include "editors/StepListRun.h"

namespace verdalo::editors {

TStepListRun::TStepListRun(TSecuencia& seq, std::string windowName)
    : FSeq(seq), FWindowName(std::move(windowName)) {}

TStepListRun::~TStepListRun() {
  if (FSeq.FOwner == this) FSeq.FOwner = nullptr;
}

void TStepListRun::Start(const std::string& steps) {
  FSeq.FOwner = this;
  // The window's end and give-up events change nothing it shows; they
  // capture nothing, so they stay harmless after the window is gone.
  FSeq.FOnFinished = [](TSecuencia&, const std::string&) {};
  FSeq.FOnTimeout = [](TSecuencia&, const std::string&) {};
  FSeq.Clear();
  FSeq.LoadSteps(steps);
  FSeq.SetIdle();
  FSeq.NextStep();
}

void TStepListRun::PortData(const Bytes& reply) {
  if (Owns()) FSeq.DataReceived(reply);
}

void TStepListRun::SkipStep() {
  if (!Owns()) return;
  FSeq.SetIdle();
  FSeq.NextStep();
}

void TStepListRun::Abandon() {
  if (!Owns()) return;
  FSeq.Clear();
  FSeq.LoadSteps("0");
  FSeq.SetIdle();
  FSeq.NextStep();
}

void TStepListRun::ShowStatusText(const std::string& text) {
  if (OnStatus) OnStatus(text);
}
void TStepListRun::CalibrationReading(int which, const Bytes& data) {
  if (OnReading) OnReading(which, data);
}
void TStepListRun::CalibrationSaveLamp(SaveLamp lamp) {
  if (OnSaveLamp) OnSaveLamp(lamp);
}
void TStepListRun::CalibrationSaved(const Bytes& data) {
  if (OnSaved) OnSaved(data);
}
void TStepListRun::PollingTableReloaded() {
  if (OnPollingReloaded) OnPollingReloaded();
}

}  // namespace verdalo::editors
