#include "editors/StepListRun.h"

namespace verdalo::editors {

TStepListRun::TStepListRun(TSecuencia& seq, std::string windowName)
    : FSeq(seq), FWindowName(std::move(windowName)) {}

TStepListRun::~TStepListRun() {
  // A list still running ends with the window (the port closes).
  FSeq.Release(this);
}

bool TStepListRun::Start(const std::string& steps) {
  // This window's own list still running is replaced.
  if (FSeq.Running() && Owns()) FSeq.Clear();
  // The window's end and give-up events change nothing it shows; they
  // capture nothing, so they stay harmless after the window is gone.
  auto ignore = [](TSecuencia&, const std::string&) {};
  if (FSeq.Running()) {
    if (OnStatus) OnStatus("A conversation with the unit is running");
    return false;
  }
  FSeq.SetEvents(ignore, ignore);
  return FSeq.Start(steps, this);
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
  FSeq.Start("0", this);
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
