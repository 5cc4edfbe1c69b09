#pragma once
// The window that runs a conversation is told about its progress through this
// interface. The values only it knows (the output command word of a monitor,
// a clock payload, the history frames to read) it hands over with the list
// when it starts it (StepValues), with the window the replies report as.
#include <deque>
#include <map>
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

// Which window runs a list, for the replies that report differently in the
// connection, send and program windows. Set by the window that starts it.
enum class ListWindow { Other, Connection, Send, ProgramFec, ProgramG6Std };

// What a list's steps take from the window that starts it, handed over with
// the list and kept until the next list starts.
struct StepValues {
  ListWindow Window = ListWindow::Other;
  // 24-bit parameter of the output command order.
  int OutputCommandWord = 0;
  // Writes for totalizer n (1..16) and user totalizer n (1..32); a step
  // whose write is missing here stops the list.
  std::map<int, OwnerWrite> Totalizers;
  std::map<int, OwnerWrite> UserTotalizers;
  // The 8 clock bytes; empty when the window does not set the clock, and
  // then a clock write stops the list rather than send a zero date.
  Bytes Clock;
  // 16-bit alarm or overflow words by address; an address not here sends the
  // word the image holds.
  std::map<int, int> Words;
  // The history window's reading position (advanced by the replies).
  HistoryCursor* History = nullptr;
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
};

}  // namespace verdalo
