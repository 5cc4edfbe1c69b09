#pragma once
// TAutomUpdateFW: one firmware update of the connected field unit or hub,
// driven on the UI thread through the frame codec. It switches the unit into
// its loader, writes the image frame by frame, sends the closing order that
// makes the loader check the image and restart the unit, and reads the new
// version back. Every phase reports to the owner (the update window, the
// command line, the tests) through IFirmwareUpdateOwner.
//
// Phases (the state byte):
//   0 prepared, 1 loader entry, 2 sending frames, 3 closing, 5 version read,
//   4 done, 6 failed.
// The owner's timer ticks TimerTick(): the first tick enters the loader, and
// a tick in state 6 ends the update with the timeout message. Port events go
// to PortData and PortTimeout. Waits between sends are scheduled on the
// dispatcher, never slept.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "firmware/FirmwareFile.h"
#include "link/UComunicacion.h"
#include "transport/Bytes.h"
#include "transport/Dispatcher.h"
#include "workflows/SendCore.h"

namespace verdalo {

enum class FirmwareOutcome {
  None,       // not started or still running
  Completed,  // "UPDATE COMPLETED"
  Timeout,    // more timeouts than allowed
  Refused,    // the file or the backup: nothing was sent
  Failed,     // the port failed during the update
  Cancelled,  // closed while running
};

// What the update shows. Every method has a default that does nothing.
class IFirmwareUpdateOwner {
 public:
  virtual ~IFirmwareUpdateOwner() = default;
  // Every state change (the automaton's "on state" callback).
  virtual void StateChanged(int /*state*/) {}
  // The status line ("Sending Frame 3 of 41", "Waiting for Reset ...").
  virtual void ShowStatusText(const std::string& /*text*/) {}
  // The progress bar: its maximum, then one step per frame sent.
  virtual void ProgressRange(int /*maximum*/) {}
  virtual void ProgressStep() {}
  // Where the backup of the unit's setup went, or why there is none.
  virtual void ShowBackup(const std::string& /*text*/) {}
  // The version read back; equal when it is the version the unit had.
  virtual void ShowNewVersion(const std::string& /*text*/, bool /*equal*/) {}
  // The owner's timer (1000 ms period) on or off.
  virtual void TimerEnabled(bool /*enabled*/) {}
  // The update is over; text is what the window shows.
  virtual void UpdateEnded(FirmwareOutcome /*outcome*/, const std::string& /*text*/) {}
};

// What the caller (a configuration editor, the command line) knows of the
// unit when it opens the update: everything is taken before the caller marks
// the image unknown.
struct FirmwareTarget {
  std::string FileName;
  int Station = 0;
  bool Hub = false;
  int ModelCode = -1;
  std::string OldVersion;
  // The setup read at connection, to back up before the loader is entered;
  // none when no setup was read from this unit.
  std::optional<ConnectionImage> Setup;
};

// "1.7   (12 0A)": the version byte's two hexadecimal digits with "." between
// them, then the two firmware code bytes.
std::string FirmwareVersionText(int versionByte, int code1, int code2);
// The same from the image of the connected unit (field unit 1301, 1298,
// 1299; a hub's same addresses).
std::string OldFirmwareVersion(const TSession& session, bool hub);
// Everything the update needs from the session and the image kept at
// connection, taken now.
FirmwareTarget MakeFirmwareTarget(const std::string& fileName, const TSession& session, bool hub,
                                  const TConnectionImages* images);

// Writes the backup profile of the setup, as SEND does, into dir. Returns
// false when it could not be written; *text says where it went or why not.
bool WriteFirmwareBackup(const FirmwareTarget& target, const std::string& dir, std::string* text,
                         std::string* path = nullptr);

class TAutomUpdateFW {
 public:
  enum State : std::uint8_t {
    kPrepared = 0,
    kLoaderEntry = 1,
    kSendingFrames = 2,
    kClosing = 3,
    kDone = 4,
    kVersionRead = 5,
    kFailed = 6,
  };
  // Timeouts allowed in the whole update; the next one fails it.
  static constexpr int kMaxTimeouts = 5;
  static constexpr int kTimerPeriodMs = 1000;
  // Late replies to earlier requests skipped while waiting for one reply.
  static constexpr int kMaxStaleReplies = 3;
  static constexpr int kReopenPauseMs = 50;
  static constexpr const char* kCompletedText = "UPDATE COMPLETED";
  static constexpr const char* kTimeoutText =
      "ERROR: FIRMWARE UPDATE HAS NOT BEEN COMPLETED DUE TO TIME OUT";

  TAutomUpdateFW(TComunic& com, IDispatcher& dispatcher, IFirmwareUpdateOwner& owner);
  // Sets state 4; nothing scheduled runs afterwards. The owner is not called.
  ~TAutomUpdateFW();
  TAutomUpdateFW(const TAutomUpdateFW&) = delete;
  TAutomUpdateFW& operator=(const TAutomUpdateFW&) = delete;

  // Backups go to this folder (default: BackupDirectory()); "" turns them
  // off, with a note.
  void SetBackupDirectory(std::string dir) { FBackupDir = std::move(dir); }

  // The "Start" button: reads and checks the file for the target's model,
  // plans the frames (page map last), writes the backup, then starts the
  // timer in state 0. False, with UpdateEnded(Refused, why), when the file
  // or the backup fails: nothing has been sent then.
  bool Start(const FirmwareTarget& target, int frameSize);

  // The owner's timer.
  void TimerTick();
  // Port events while the update's window is the one talking.
  void PortData(const Bytes& reply);
  void PortTimeout();
  // Ends a running update (the window closes): nothing more is sent, the
  // port is closed, the codec is ready for a new conversation.
  void Cancel();

  int State() const { return FState; }
  bool Running() const;
  FirmwareOutcome Outcome() const { return FOutcome; }
  int FrameCount() const { return static_cast<int>(FFrames.size()); }
  int FrameIndex() const { return FFrameIndex; }
  int Timeouts() const { return FTimeouts; }
  int Delay() const { return FDelay; }
  const Bytes& LastReply() const { return FLastReply; }
  const std::string& NewVersion() const { return FNewVersion; }
  const std::string& BackupPath() const { return FBackupPath; }
  const std::vector<FirmwareFrame>& Frames() const { return FFrames; }

 private:
  void SetState(std::uint8_t state);
  void Enter();
  void Later(int ms, std::function<void()> fn);
  void Send(const std::function<void()>& build);
  void Failure();
  void End(FirmwareOutcome outcome, const std::string& text);
  bool EchoMatches(const Bytes& reply) const;
  void ClosePort();

  TComunic& FCom;
  IDispatcher& FDispatcher;
  IFirmwareUpdateOwner& FOwner;
  std::string FBackupDir;

  std::uint8_t FState = kPrepared;
  FirmwareOutcome FOutcome = FirmwareOutcome::None;
  FirmwareTarget FTarget;
  FirmwareLayout FLayout = FirmwareLayout::Addr16;
  std::vector<FirmwareFrame> FFrames;
  Byte FV1 = 0, FV2 = 0;
  Bytes FLastReply;
  int FFrameIndex = 0;
  int FDelay = 1;
  int FTimeouts = 0;
  int FStaleReplies = 0;
  bool FStarted = false;
  bool FAwaiting = false;  // a request is out and its reply not yet handled
  std::string FNewVersion;
  std::string FBackupPath;
  // Scheduled sends check it: none runs after a newer action or the end.
  std::uint64_t FActionGeneration = 0;
  std::shared_ptr<TAutomUpdateFW*> FAlive;
};

// A periodic timer on a dispatcher, for owners without a timer widget (the
// command line, the tests): Tick runs every period while enabled.
class TDispatcherTicker {
 public:
  TDispatcherTicker(IDispatcher& dispatcher, std::function<void()> tick, int periodMs = 1000);
  ~TDispatcherTicker();
  TDispatcherTicker(const TDispatcherTicker&) = delete;
  TDispatcherTicker& operator=(const TDispatcherTicker&) = delete;
  void SetEnabled(bool enabled);
  bool Enabled() const { return FEnabled; }

 private:
  void Arm();
  IDispatcher& FDispatcher;
  std::function<void()> FTick;
  int FPeriod;
  bool FEnabled = false;
  std::uint64_t FGeneration = 0;
  std::shared_ptr<TDispatcherTicker*> FAlive;
};

}  // namespace verdalo
