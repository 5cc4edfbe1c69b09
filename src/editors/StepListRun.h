#pragma once
// The link as the editors' windows use it: a StepList started on the shared
// sequencer with this object as its owner, replies and timeouts handed on,
// and the step events the editors care about (status line, calibration, the
// hub editor's polling table) turned into callbacks. Destroying the object gives the sequencer
// up (a list still running ends and the port closes).
#include <functional>
#include <string>

#include "link/USecuencia.h"

namespace verdalo::editors {

class TStepListRun : public IStatusLineOwner, public ICalibrationOwner, public IHubEditorOwner {
 public:
  TStepListRun(TSecuencia& seq, std::string windowName);
  ~TStepListRun() override;
  TStepListRun(const TStepListRun&) = delete;
  TStepListRun& operator=(const TStepListRun&) = delete;

  // Becomes the owner, installs end and give-up handlers that touch nothing
  // of the window, and runs `steps` from its first step. False when another
  // window's conversation runs (nothing is sent).
  bool Start(const std::string& steps);
  bool Owns() const { return FSeq.Owner() == this; }
  // A reply for the running step.
  void PortData(const Bytes& reply);
  // The running step is skipped: the list goes on with the next one.
  void SkipStep();
  // The list is dropped and the port closed (list "0").
  void Abandon();

  std::function<void(int which, const Bytes& data)> OnReading;  // steps 1701 (1), 1702 (2)
  std::function<void(SaveLamp lamp)> OnSaveLamp;                // steps 1703, 1704
  std::function<void(const Bytes& data)> OnSaved;               // step 1705
  std::function<void()> OnPollingReloaded;                      // step 1222
  std::function<void(const std::string&)> OnStatus;

  std::string WindowName() const override { return FWindowName; }
  void ShowStatusText(const std::string& text) override;
  void CalibrationReading(int which, const Bytes& data) override;
  void CalibrationSaveLamp(SaveLamp lamp) override;
  void CalibrationSaved(const Bytes& data) override;
  void PollingTableReloaded() override;

 private:
  TSecuencia& FSeq;
  std::string FWindowName;
};

}  // namespace verdalo::editors
