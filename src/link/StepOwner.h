#pragma once
// The window that runs a conversation is told about its progress through the
// role interfaces it takes on (connection, send, monitor, ...). The values
// only it knows (the output command word of a monitor, a clock payload, the
// history frames to read) it hands over with the list when it starts it
// (StepValues), with the window the replies report as.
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

// The window that runs a list. It takes on one or more of the roles below,
// each a small interface whose handlers are all required: a window that
// declares a role and forgets one of its handlers does not compile. The
// catalogue reports each event to the role it belongs to (OwnerRole); an
// owner that does not take that role does not hear it.
class IStepOwner {
 public:
  virtual ~IStepOwner() = default;
  // The owner's window name, as the shell routes port events by it.
  virtual std::string WindowName() const { return {}; }

  // What a connection's summary shows, and the lamp of a calibration save.
  enum class Summary { Classic, G5, Hub };
  enum class SaveLamp { Written, Applied };  // yellow, fuchsia
};

// The role `Role` of the owner, or null when the owner (or no owner) does not
// take it.
template <class Role>
Role* OwnerRole(IStepOwner* owner) {
  return dynamic_cast<Role*>(owner);
}

// ---- Parts several roles share ----

// A status line: Label1 of the connection, send and test windows, lblTXT of
// the program windows.
class IStatusLineOwner : public virtual IStepOwner {
 public:
  virtual void ShowStatusText(const std::string& text) = 0;
};

// A window the conversation closes when it is over (the closing steps).
class IClosingOwner : public virtual IStepOwner {
 public:
  virtual void CloseWindow() = 0;
};

// A window drawn from the image after a status poll.
class IImageViewOwner : public virtual IStepOwner {
 public:
  // Which display a status-block poll refreshes: 1 field-unit monitor,
  // 2 program list, 3 probe monitor, 0 none.
  virtual int Tag() const = 0;
  // A polling cycle has stored fresh status in the image: redraw from it.
  virtual void RefreshFromImage() = 0;
};

// A window whose action the unit acknowledges (both sequencers).
class IActionOwner : public virtual IStepOwner {
 public:
  // The unit answered the action sent by this step: release the button that
  // asked for it (the output command, step 903/1903, also clears the
  // outputs' pending mark).
  virtual void ActionAcknowledged(int step) = 0;
};

// A window that detects the unit and must hear when it is not one the suite
// supports (connection and send).
class IDetectionOwner : public virtual IStatusLineOwner {
 public:
  virtual void UnitUnsupported() = 0;
};

// ---- The roles ----

// Connecting to a unit: the model read and the summary to show.
class IConnectionOwner : public virtual IDetectionOwner {
 public:
  // The model code a detection step read.
  virtual void ModelDetected(int code) = 0;
  // The unit has been read: show its summary.
  virtual void ShowSummary(Summary kind) = 0;
};

// Sending to a unit: progress as the width of the progress bar in pixels.
class ISendOwner : public virtual IDetectionOwner {
 public:
  virtual void ShowProgress(int width) = 0;
};

// A monitor: its status poll, its actions and its totalizer writes.
class IMonitorOwner : public virtual IImageViewOwner, public virtual IActionOwner {
 public:
  // Totalizer n (1..16) / user totalizer n (1..32) has been written.
  virtual void TotalizerWritten(int n) = 0;
  virtual void UserTotalizerWritten(int n) = 0;
};

// A radio transmit or receive test.
class IRadioTestOwner : public virtual IStatusLineOwner, public virtual IClosingOwner {
 public:
  // Radio receive test: the signal level byte read.
  virtual void RxLevel(int value) = 0;
};

// Calibration of the analog inputs: reading 1 or 2 (two bytes), the save
// lamp, the saved bytes.
class ICalibrationOwner : public virtual IStepOwner {
 public:
  virtual void CalibrationReading(int which, const Bytes& data) = 0;
  virtual void CalibrationSaveLamp(SaveLamp lamp) = 0;
  virtual void CalibrationSaved(const Bytes& data) = 0;
};

// A settings editor that resets the hub's framing: the polling table has
// been read back.
class IHubEditorOwner : public virtual IStepOwner {
 public:
  virtual void PollingTableReloaded() = 0;
};

// A history download: the six log pointer bytes (the window plans its
// frames), the 20-byte week view, each frame read, the end of the frames,
// and the end of the first stage (the owner starts the next list).
class IHistoryOwner : public virtual IStepOwner {
 public:
  virtual void HistoryPointers(const Bytes& data) = 0;
  virtual void HistoryWeek(const Bytes& data) = 0;
  virtual void HistoryFrame(int step, const Bytes& data) = 0;
  virtual void HistoryFinished(int step) = 0;
  virtual void HistoryNextStage() = 0;
};

// The program windows: their status line (lblTXT), the program list drawn
// after a status poll (Tag 2), and the close once the programs are read.
class IProgramOwner : public virtual IStatusLineOwner,
                      public virtual IImageViewOwner,
                      public virtual IClosingOwner {};

// The events of a conversation as the sequencers and the catalogue send them:
// each goes to the role it belongs to, and an owner that does not take that
// role (or no owner at all) does not hear it.
class OwnerEvents {
 public:
  explicit OwnerEvents(IStepOwner* owner) : FOwner(owner) {}

  void ShowStatusText(const std::string& text) const {
    if (auto* o = OwnerRole<IStatusLineOwner>(FOwner)) o->ShowStatusText(text);
  }
  void CloseWindow() const {
    if (auto* o = OwnerRole<IClosingOwner>(FOwner)) o->CloseWindow();
  }
  int Tag() const {
    auto* o = OwnerRole<IImageViewOwner>(FOwner);
    return o != nullptr ? o->Tag() : 0;
  }
  void RefreshFromImage() const {
    if (auto* o = OwnerRole<IImageViewOwner>(FOwner)) o->RefreshFromImage();
  }
  void ActionAcknowledged(int step) const {
    if (auto* o = OwnerRole<IActionOwner>(FOwner)) o->ActionAcknowledged(step);
  }
  void UnitUnsupported() const {
    if (auto* o = OwnerRole<IDetectionOwner>(FOwner)) o->UnitUnsupported();
  }
  void ModelDetected(int code) const {
    if (auto* o = OwnerRole<IConnectionOwner>(FOwner)) o->ModelDetected(code);
  }
  void ShowSummary(IStepOwner::Summary kind) const {
    if (auto* o = OwnerRole<IConnectionOwner>(FOwner)) o->ShowSummary(kind);
  }
  void ShowProgress(int width) const {
    if (auto* o = OwnerRole<ISendOwner>(FOwner)) o->ShowProgress(width);
  }
  void TotalizerWritten(int n) const {
    if (auto* o = OwnerRole<IMonitorOwner>(FOwner)) o->TotalizerWritten(n);
  }
  void UserTotalizerWritten(int n) const {
    if (auto* o = OwnerRole<IMonitorOwner>(FOwner)) o->UserTotalizerWritten(n);
  }
  void RxLevel(int value) const {
    if (auto* o = OwnerRole<IRadioTestOwner>(FOwner)) o->RxLevel(value);
  }
  void CalibrationReading(int which, const Bytes& data) const {
    if (auto* o = OwnerRole<ICalibrationOwner>(FOwner)) o->CalibrationReading(which, data);
  }
  void CalibrationSaveLamp(IStepOwner::SaveLamp lamp) const {
    if (auto* o = OwnerRole<ICalibrationOwner>(FOwner)) o->CalibrationSaveLamp(lamp);
  }
  void CalibrationSaved(const Bytes& data) const {
    if (auto* o = OwnerRole<ICalibrationOwner>(FOwner)) o->CalibrationSaved(data);
  }
  void PollingTableReloaded() const {
    if (auto* o = OwnerRole<IHubEditorOwner>(FOwner)) o->PollingTableReloaded();
  }
  void HistoryPointers(const Bytes& data) const {
    if (auto* o = OwnerRole<IHistoryOwner>(FOwner)) o->HistoryPointers(data);
  }
  void HistoryWeek(const Bytes& data) const {
    if (auto* o = OwnerRole<IHistoryOwner>(FOwner)) o->HistoryWeek(data);
  }
  void HistoryFrame(int step, const Bytes& data) const {
    if (auto* o = OwnerRole<IHistoryOwner>(FOwner)) o->HistoryFrame(step, data);
  }
  void HistoryFinished(int step) const {
    if (auto* o = OwnerRole<IHistoryOwner>(FOwner)) o->HistoryFinished(step);
  }
  void HistoryNextStage() const {
    if (auto* o = OwnerRole<IHistoryOwner>(FOwner)) o->HistoryNextStage();
  }

 private:
  IStepOwner* FOwner;
};

}  // namespace verdalo
