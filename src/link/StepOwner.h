#pragma once
// The window that runs a conversation is told about its progress through this
// interface, and asked for the values only it knows (the output command word
// of a monitor, a clock payload, the history frames to read). Every method has
// a default that does nothing, so that a window implements only what it uses.
#include <deque>
#include <string>

#include "transport/Bytes.h"

namespace verdalo {

// A write whose address and bytes the owner supplies (totalizer values).
struct OwnerWrite {
  int Address = 0;
  Bytes Data;  // all of it is sent
};

// One frame of a history download: where to read and how many bytes.
struct HistoryFrameRequest {
  int Address = 0;
  int Count = 0;
};

// The history window's reading position. The window fills it before it
// starts a list; the reply handlers advance it frame by frame.
struct HistoryCursor {
  // Frames still to read, first one next (the frame-list step).
  std::deque<HistoryFrameRequest> Frames;
  // Next read address and frames left (the fixed-size frame steps).
  int Address = 0;
  int Remaining = 0;
};

class IStepOwner {
 public:
  virtual ~IStepOwner() = default;
  // The owner's window name, as the shell routes port events by it.
  virtual std::string WindowName() const { return {}; }

  // ---- What the owner is told ----

  // The owner's status line (Label1 of the connection, send and test
  // windows; lblTXT of the program windows).
  virtual void ShowStatusText(const std::string& /*text*/) {}
  // Progress of a send, as the width of the progress bar in pixels.
  virtual void ShowProgress(int /*width*/) {}
  // The model code a detection step read.
  virtual void ModelDetected(int /*code*/) {}
  // The unit is not one the suite supports: the summary stays hidden.
  virtual void UnitUnsupported() {}
  // The unit has been read: show its summary.
  enum class Summary { Classic, G5, Hub };
  virtual void ShowSummary(Summary /*kind*/) {}

  // Which display a status-block poll refreshes: 1 field-unit monitor,
  // 2 program list, 3 probe monitor, 0 none.
  virtual int Tag() const { return 0; }
  // A polling cycle has stored fresh status in the image: redraw from it.
  virtual void RefreshFromImage() {}
  // The unit answered the action sent by this step: release the button that
  // asked for it (the output command, step 903/1903, also clears the
  // outputs' pending mark).
  virtual void ActionAcknowledged(int /*step*/) {}
  // Totalizer n (1..16) / user totalizer n (1..32) has been written.
  virtual void TotalizerWritten(int /*n*/) {}
  virtual void UserTotalizerWritten(int /*n*/) {}
  // The conversation is over and the window should close now.
  virtual void CloseWindow() {}
  // The hub's polling table has been read back after a framing reset.
  virtual void PollingTableReloaded() {}

  // Radio receive test: the signal level byte read.
  virtual void RxLevel(int /*value*/) {}
  // Calibration: reading 1 or 2 (two bytes), the save lamp, the saved bytes.
  virtual void CalibrationReading(int /*which*/, const Bytes& /*data*/) {}
  enum class SaveLamp { Written, Applied };  // yellow, fuchsia
  virtual void CalibrationSaveLamp(SaveLamp /*lamp*/) {}
  virtual void CalibrationSaved(const Bytes& /*data*/) {}

  // History: the six log pointer bytes (the window plans its frames), the
  // 20-byte week view, each frame read, and the end of the frames.
  virtual void HistoryPointers(const Bytes& /*data*/) {}
  virtual void HistoryWeek(const Bytes& /*data*/) {}
  virtual void HistoryFrame(int /*step*/, const Bytes& /*data*/) {}
  virtual void HistoryFinished(int /*step*/) {}
  // The first stage of a download is over: the owner starts the next list.
  virtual void HistoryNextStage() {}

  // ---- What the owner is asked ----

  // The history window's reading position; nullptr when the owner has none.
  virtual HistoryCursor* History() { return nullptr; }
  // 24-bit parameter of the output command order.
  virtual int OutputCommandWord() { return 0; }
  // Write for totalizer n (1..16) / user totalizer n (1..32).
  virtual OwnerWrite TotalizerPayload(int /*n*/) { return {}; }
  virtual OwnerWrite UserTotalizerPayload(int /*n*/) { return {}; }
  // The 8 clock bytes written at 1472.
  // An owner that does not set the clock gives nothing, and the write is
  // refused rather than sending a zero date to the unit.
  virtual Bytes ClockPayload() { return {}; }
  // The 16-bit alarm or overflow word written at `address`; -1 sends the
  // word the image holds there.
  virtual int WordToWrite(int /*address*/) { return -1; }
};

}  // namespace verdalo
