#pragma once
// One SEND of the image to the connected unit, without any widget: the send
// windows show what it reports, and the command line prints it. It owns the
// sequencer while it lives, composes the list, backs up the setup read at
// connection before anything is written, guards a hub against having been
// swapped since the connection, and tells whether the read-back matched.
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "link/StepOwner.h"
#include "link/USecuencia.h"
#include "model/Session.h"
#include "workflows/SendCore.h"

namespace verdalo {

enum class SendOutcome {
  None,           // not started, or still running
  Completed,      // the whole list ran
  Timeout,        // the unit stopped answering
  Stopped,        // the conversation stopped for another reason (the text says)
  Unsupported,    // another model answered the detection
  HubChanged,     // another hub answers at the address: nothing written
  BackupFailed,   // the backup could not be written: nothing sent
  UnknownBytes,   // the image holds unknown bytes the list would write: nothing sent
  DifferentUnit,  // another field unit answers than the one read: nothing sent
};

// What a field-unit send says when another unit answers.
inline constexpr const char* kDifferentUnit =
    "A different unit is connected: read it with CONNECT first";

// What a send shows. The windows map these onto their controls.
class ISendView {
 public:
  virtual ~ISendView() = default;
  // Label1.
  virtual void ShowText(const std::string& /*text*/) {}
  // Width of the progress bar (Panel2), 1..140.
  virtual void ShowProgress(int /*width*/) {}
  // The sending panel (Panel3) becomes visible.
  virtual void ShowSending() {}
  // Where the backup went, or why there is none.
  virtual void ShowBackup(const std::string& /*text*/) {}
  // The send is over (completed or stopped).
  virtual void SendEnded(SendOutcome /*outcome*/) {}
  // The send stopped after its first write: what the user should know and do.
  virtual void ShowHalfWritten(const std::string& /*text*/) {}
};

// Writes the backup profile of the setup read at connection. Returns "" on
// success, else a text for the user.
using BackupWriter =
    std::function<std::string(const std::string& path, const ConnectionImage& image, bool hub)>;

class TSendRun : public ISendOwner {
 public:
  enum class Kind { Slu, Hub };
  static constexpr int kHubStepDelay = 1000;
  static constexpr int kSerialPollMs = 500;
  static constexpr int kAfterSerialMs = 4 * 500;

  // Becomes the sequencer's owner and installs its end and give-up events.
  // `images` may be null when no image of the connection is kept.
  TSendRun(Kind kind, TSecuencia& seq, TSession& session, const TConnectionImages* images,
           ISendView& view);
  // Stops a conversation still running (the port closes), restores the hub's
  // step pause, and leaves the sequencer without an owner.
  ~TSendRun() override;
  TSendRun(const TSendRun&) = delete;
  TSendRun& operator=(const TSendRun&) = delete;

  // Backups go to this folder (default: BackupDirectory()); "" turns them off.
  void SetBackupDirectory(std::string dir) { backup_dir_ = std::move(dir); }
  void SetBackupWriter(BackupWriter writer) { writer_ = std::move(writer); }
  void SetClock(std::function<std::tm()> clock) { clock_ = std::move(clock); }
  // The hub's step pause during the send (default kHubStepDelay).
  void SetHubStepDelay(int ms) { hub_delay_ = ms; }
  // The hub's waits around its serial number check: the polling period of
  // the wait for the number (default kSerialPollMs) and the pause after the
  // comparison (default kAfterSerialMs).
  void SetSerialWaits(int pollMs, int afterMs) {
    serial_poll_ms_ = pollMs;
    after_serial_ms_ = afterMs;
  }

  // Number of image bytes the send will change compared to the image read at
  // connection; -1 when there is none to compare with.
  int PendingChanges() const;
  // Those bytes as spans of consecutive addresses.
  std::vector<ImageSpan> PendingChangeSpans() const;
  // The same as a sentence for the window.
  std::string PendingChangesText() const;
  // What those bytes are: for a field unit, the settings the send will
  // change, "Caption: old → new" each, and every other changed byte it
  // writes as "Address N: old → new". Empty for a hub or without an image
  // to compare with.
  std::vector<std::string> PendingSettingChanges() const;
  // PendingChangesText() followed by those lines, one a line.
  std::string PendingChangesReport() const;

  // The "SEND" button.
  void Start();
  // Port events routed to the window. A timeout of a read or write is
  // retried by the sequencer; then, or at once for an order, the send ends.
  void PortData(const Bytes& reply);
  void PortTimeout();
  // The "Close" button: the hub's step pause goes back to what it was.
  void Close();
  // "Stop": the running list ends through the sequencer (the port closes)
  // and the send ends as stopped, saying whether writing had begun. False
  // when nothing runs.
  bool Stop();
  // Steps of the running list done and in all, without the closing step;
  // {0, 0} when no list runs.
  std::pair<int, int> StepProgress() const;

  bool Running() const { return state_ != State::Idle && state_ != State::Ended; }
  SendOutcome Outcome() const { return outcome_; }
  // The list sent (empty before the send starts).
  const std::string& Steps() const { return steps_; }
  // Bytes sent and read back with another value; filled when completed.
  const std::vector<ReadBackMismatch>& Mismatches() const { return mismatches_; }
  // Path of the backup written, "" if none.
  const std::string& BackupPath() const { return backup_path_; }
  // The send stopped at or after the first step that writes to the unit.
  bool WritingBegan() const;
  // The first read-back mismatch for the user; "" when there is none.
  std::string MismatchText() const;
  // What a send that stopped after writing began tells the user.
  std::string HalfWrittenText() const;

  // ISendOwner.
  std::string WindowName() const override { return kind_ == Kind::Hub ? "fSendHcu" : "fSend"; }
  void ShowStatusText(const std::string& text) override;
  void ShowProgress(int width) override;
  void UnitUnsupported() override;

 private:
  enum class State { Idle, ReadingUnit, Sending, ReadingSerial, CheckingSerial, Ended };

  const ConnectionImage* Baseline() const;
  std::string CurrentSteps() const;
  int Model() const;
  bool WriteBackup();
  bool WriteBackupOf(const ConnectionImage& setup, const std::string& what);
  bool RefuseUnknownBytes();
  void UnitRead();
  void RestoreEdited();
  bool ReachedWrite() const;
  void BeginSending();
  void RunList(const std::string& steps);
  void StartSendList();
  void WaitForSerial();
  void CheckSerial();
  void Finished();
  void GaveUp(const std::string& why);
  void End(SendOutcome outcome);
  void RestoreStepDelay();
  void Later(int ms, std::function<void()> fn);

  Kind kind_;
  TSecuencia& seq_;
  TSession& session_;
  const TConnectionImages* images_;
  ISendView& view_;
  std::string backup_dir_;
  BackupWriter writer_;
  std::function<std::tm()> clock_;

  State state_ = State::Idle;
  SendOutcome outcome_ = SendOutcome::None;
  std::string steps_;
  std::string last_text_;
  UnitImage sent_;
  // The image and descriptor as the user left them, while the connected
  // unit is read into the session before a field-unit send.
  UnitImage edited_;
  TSlu edited_slu_;
  bool writing_began_ = false;
  std::vector<ReadBackMismatch> mismatches_;
  std::string backup_path_;
  bool serial_list_done_ = false;
  bool delay_saved_ = false;
  int saved_delay_ = 0;
  int hub_delay_ = kHubStepDelay;
  int serial_poll_ms_ = kSerialPollMs;
  int after_serial_ms_ = kAfterSerialMs;
  // Scheduled continuations hold a weak reference: none runs after the end.
  std::shared_ptr<TSendRun*> alive_;
};

}  // namespace verdalo
