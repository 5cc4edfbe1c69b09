/*
 * Runs one SEND for a field unit or a hub through the sequencer, as a small state machine. For a
 * field unit it keeps the user's image, runs the connect list to read the unit that answers now,
 * puts the edits back, checks that the unit is the same one, backs it up and only then runs the
 * send list. For a hub it sets a slower step delay, then either sends directly over a remote
 * connection or first reads the hub's serial number, polls for it and compares it with the image.
 * The sequencer's end and give-up events come back to Finished and GaveUp, which act on the
 * current state. Delayed callbacks hold only a weak pointer, so a destroyed run ignores them.
 */
#include "workflows/SendRun.h"

#include <algorithm>
#include <utility>

#include "formats/SettingsFile.h"
#include "model/SluSettings.h"
#include "workflows/SendLists.h"
#include "workflows/StepLists.h"

namespace verdalo {

namespace {

// Compared with the status text to tell whether the list already showed completion.
constexpr const char* kCompleted = "Send Operation Completed";

std::tm LocalNow() {
  const std::time_t t = std::time(nullptr);
  std::tm out{};
  // localtime_r fills the caller's own struct with local time instead of a shared static one.
  localtime_r(&t, &out);
  return out;
}

}  // namespace

TSendRun::TSendRun(Kind kind, TSecuencia& seq, TSession& session, const TConnectionImages* images,
                   ISendView& view)
    : kind_(kind),
      seq_(seq),
      session_(session),
      images_(images),
      view_(view),
      backup_dir_(BackupDirectory()),
      writer_(WriteBackupProfile),
      clock_(LocalNow),
      alive_(std::make_shared<TSendRun*>(this)) {
  seq_.Attach(this);
  // The list's normal end goes to Finished and a stop or failure goes to GaveUp; both read state_
  // to decide what it means.
  seq_.SetEvents([this](TSecuencia&, const std::string&) { Finished(); },
                 [this](TSecuencia&, const std::string& why) { GaveUp(why); });
}

TSendRun::~TSendRun() {
  // Reset first, so any callback already posted through Later finds the pointer expired and does
  // nothing.
  alive_.reset();
  // Without this, a run destroyed mid-read would leave the unit's image in the session instead of
  // the user's edits.
  if (state_ == State::ReadingUnit) RestoreEdited();
  // Leave no exchange pending for a window that is gone: a list still
  // running ends and the port closes.
  state_ = State::Ended;
  seq_.Release(this);
  RestoreStepDelay();
}

const ConnectionImage* TSendRun::Baseline() const {
  if (!images_) return nullptr;
  // Null when no images are kept or when the session no longer holds the unit read at connection.
  return kind_ == Kind::Hub ? images_->ForHub(session_) : images_->ForSlu(session_);
}

int TSendRun::Model() const {
  return kind_ == Kind::Hub ? session_.HubModelCode() : session_.ModelCode();
}

std::string TSendRun::CurrentSteps() const {
  if (kind_ == Kind::Slu) return SluSendSteps(Model());
  return session_.RemoteConnection ? kHcuRemoteSendSteps : kHcuSendSteps;
}

int TSendRun::PendingChanges() const {
  const ConnectionImage* base = Baseline();
  // -1 means no baseline, which PendingChangesText reports apart from zero changes.
  if (!base) return -1;
  return CountChanges(CurrentSteps(), Model(), base->Image, session_.Image);
}

std::vector<ImageSpan> TSendRun::PendingChangeSpans() const {
  const ConnectionImage* base = Baseline();
  if (!base) return {};
  return ChangedWrites(CurrentSteps(), Model(), base->Image, session_.Image);
}

bool TSendRun::WritingBegan() const {
  // Latched by GaveUp, or worked out live while sending from the sequencer's current step.
  return writing_began_ || (state_ == State::Sending && ReachedWrite());
}

std::string TSendRun::PendingChangesText() const {
  const int n = PendingChanges();
  if (n < 0) return "No image read at connection to compare with.";
  if (n == 0) return "This send changes no byte of the setup read at connection.";
  if (n == 1) return "This send changes 1 byte of the setup read at connection.";
  return "This send changes " + std::to_string(n) + " bytes of the setup read at connection.";
}

std::vector<std::string> TSendRun::PendingSettingChanges() const {
  const ConnectionImage* base = Baseline();
  if (!base || kind_ == Kind::Hub) return {};
  std::vector<SettingSpan> spans;
  for (const ImageSpan& w : ListWrites(CurrentSteps(), Model())) {
    if (w.Area == ImageArea::Hub || w.Count <= 0) continue;
    // Image spans count bytes while setting spans give an inclusive end: {Slu,592,47} becomes
    // 592..638.
    spans.push_back({w.Area == ImageArea::Overflow ? SettingArea::Overflow : SettingArea::Slu,
                     w.First, w.First + w.Count - 1});
  }
  std::vector<std::string> lines;
  for (const SettingChange& c : ChangedSettings(SluSettings(SettingsContext::From(session_)),
                                                base->Image, session_.Image, spans))
    lines.push_back(c.Text());
  return lines;
}

std::string TSendRun::PendingChangesReport() const {
  std::string text = PendingChangesText();
  for (const std::string& line : PendingSettingChanges()) text += "\n" + line;
  return text;
}

void TSendRun::ShowStatusText(const std::string& text) {
  // Reading the unit before the send is not the end of a send, whatever a
  // reply handler of the connection list says.
  if (state_ == State::ReadingUnit && text == kCompleted) return;
  last_text_ = text;
  view_.ShowText(text);
}

void TSendRun::ShowProgress(int width) {
  if (state_ == State::ReadingUnit) return;
  view_.ShowProgress(width);
}

void TSendRun::UnitUnsupported() {
  // The detection step has shown its error and cleared the list.
  if (state_ == State::ReadingUnit) RestoreEdited();
  if (Running()) End(SendOutcome::Unsupported);
}

std::string TSendRun::MismatchText() const {
  if (mismatches_.empty()) return {};
  const ReadBackMismatch& m = mismatches_.front();
  return "Read-back differs from the image sent at " + std::to_string(mismatches_.size()) +
         " byte(s); first at address " + std::to_string(m.Address) + ": sent " +
         std::to_string(m.Sent) + ", read " + std::to_string(m.ReadBack);
}

std::string TSendRun::HalfWrittenText() const {
  std::string text =
      "The send stopped after writing began: the unit may be half-written and may not work "
      "as before.";
  if (backup_path_.empty()) return text + " No backup was taken.";
  return text + " Its setup before the send is saved in " + backup_path_ +
         "; to restore it, apply that profile (Merge Profile, then SEND).";
}

void TSendRun::Later(int ms, std::function<void()> fn) {
  // The callback captures only a weak copy, so if the run has been destroyed before the delay
  // passes, lock fails and fn is never called.
  std::weak_ptr<TSendRun*> alive = alive_;
  seq_.Dispatcher().PostDelayed(ms, [alive, fn = std::move(fn)] {
    if (alive.lock()) fn();
  });
}

bool TSendRun::WriteBackup() {
  const ConnectionImage* base = Baseline();
  if (!base) {
    view_.ShowBackup("No backup: no setup was read from this unit at connection.");
    // No baseline does not stop the send: the message is shown and true lets it go ahead.
    return true;
  }
  return WriteBackupOf(*base, "Setup read at connection");
}

bool TSendRun::WriteBackupOf(const ConnectionImage& setup, const std::string& what) {
  const ConnectionImage* base = &setup;
  const bool hub = kind_ == Kind::Hub;
  // A missing folder or writer also lets the send go ahead; false comes only from a failed folder
  // creation or a failed write.
  if (backup_dir_.empty() || !writer_) {
    view_.ShowBackup("No backup folder: the send goes ahead without a backup.");
    return true;
  }
  std::string error = MakeDirectories(backup_dir_);
  std::string path;
  if (error.empty()) {
    const auto serial = hub ? HubSerialEntries(base->Image) : SluSerialEntries(base->Image);
    // The serial comes from the setup being saved, and FreeBackupPath keeps any earlier backup
    // from being overwritten.
    path = FreeBackupPath(backup_dir_, serial, clock_(), hub);
    error = writer_(path, *base, hub);
  }
  if (!error.empty()) {
    view_.ShowBackup("Backup failed: " + error + ". Nothing was sent.");
    return false;
  }
  backup_path_ = path;
  view_.ShowBackup(what + " saved to " + path);
  return true;
}

bool TSendRun::RefuseUnknownBytes() {
  // Checked against the edited image before anything starts; true means the run has already ended.
  const auto unknown = UnknownWrites(CurrentSteps(), Model(), session_.Image);
  if (unknown.empty()) return false;
  view_.ShowSending();
  ShowStatusText("Nothing was sent: the image holds unknown bytes in the " +
                 DescribeSpan(unknown.front()) + ". Read the unit with CONNECT first.");
  End(SendOutcome::UnknownBytes);
  return true;
}

void TSendRun::RestoreEdited() {
  session_.Image = edited_;
  session_.Slu = edited_slu_;
}

void TSendRun::UnitRead() {
  // The session now holds the unit as it is; the user's image goes back.
  const ConnectionImage unit{session_.Image, session_.Slu, session_.Hcu};
  RestoreEdited();
  // Same unit means the same model entry 522 and the same serial entries 512..519 as the user's
  // image.
  if (unit.Image.At(522) != session_.Image.At(522) ||
      SluSerialEntries(unit.Image) != SluSerialEntries(session_.Image)) {
    ShowStatusText(kDifferentUnit);
    seq_.Shell().ShowStatus(kDifferentUnit);
    End(SendOutcome::DifferentUnit);
    return;
  }
  // This backup holds what the unit holds now, not the baseline taken at connection.
  if (!WriteBackupOf(unit, "Setup read from the unit")) {
    End(SendOutcome::BackupFailed);
    return;
  }
  StartSendList();
}

bool TSendRun::ReachedWrite() const {
  const auto steps = ParseSteps(steps_);
  std::size_t first = steps.size();
  std::size_t current = steps.size();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    // Both indexes are first occurrences. Example: in "800,801,820,..." the first step that
    // changes the unit is 820 at index 2, so a current step 801 (index 1) has not reached writing
    // yet.
    if (first == steps.size() && StepChangesUnit(steps[i])) first = i;
    if (current == steps.size() && steps[i] == seq_.CurrentStep()) current = i;
  }
  return first < steps.size() && current < steps.size() && current >= first;
}

void TSendRun::BeginSending() {
  seq_.Shell().ShowStatus("Sending Configuration");
  ShowStatusText("");
  view_.ShowProgress(1);
  view_.ShowSending();
  seq_.Clear();
}

void TSendRun::RunList(const std::string& steps) {
  StepValues values;
  values.Window = kind_ == Kind::Slu ? ListWindow::Send : ListWindow::Other;
  // A refused start, for example while another conversation owns the sequencer, ends the run like
  // any other stop.
  if (!seq_.Start(steps, this, std::move(values))) {
    GaveUp("another conversation with the unit is still running");
  }
}

void TSendRun::Start() {
  // A second Start while running is ignored; the lines after it reset the results of any earlier
  // send.
  if (Running()) return;
  outcome_ = SendOutcome::None;
  mismatches_.clear();
  backup_path_.clear();
  steps_.clear();
  serial_list_done_ = false;
  writing_began_ = false;
  if (RefuseUnknownBytes()) return;
  if (kind_ == Kind::Slu) {
    // Read the unit that answers now: it must be the unit of the image, and
    // its backup is taken of what it holds now.
    edited_ = session_.Image;
    edited_slu_ = session_.Slu;
    BeginSending();
    state_ = State::ReadingUnit;
    RunList(workflows::kFieldConnectSteps);
    return;
  }
  // Hub: every conversation of this window paces its steps by one second.
  if (!delay_saved_) {
    saved_delay_ = seq_.Com().FStepDelay;
    delay_saved_ = true;
  }
  seq_.Com().FStepDelay = hub_delay_;
  BeginSending();
  if (session_.RemoteConnection) {
    // A remote hub is addressed directly and its serial number is not checked.
    session_.StationAddress = session_.RemoteAddress;
    if (!WriteBackup()) {
      End(SendOutcome::BackupFailed);
      return;
    }
    StartSendList();
    return;
  }
  // Ask the hub at the address for its serial number first.
  state_ = State::ReadingSerial;
  RunList(kHcuSerialSteps);
  // The serial store is cleared and marked invalid after the list starts, so the poll waits for
  // the reply of this list.
  session_.Image.StoreHubSerial(Bytes(8, 0));
  session_.Image.SetHubSerialValid(false);
  WaitForSerial();
}

void TSendRun::StartSendList() {
  steps_ = CurrentSteps();
  // The read-back overwrites the session image, so this copy is what CompareReadBack later checks
  // against.
  sent_ = session_.Image;
  state_ = State::Sending;
  RunList(steps_);
}

void TSendRun::WaitForSerial() {
  Later(serial_poll_ms_, [this] {
    // A poll scheduled before the run ended or moved on does nothing.
    if (state_ != State::ReadingSerial) return;
    const auto& serial = session_.Image.HubSerial();
    const bool nonZero = std::any_of(serial.begin(), serial.end(), [](Byte b) { return b != 0; });
    // A hub whose serial number is all zero bytes would keep the wait going
    // for ever; the end of the list ends it too.
    if (session_.Image.HubSerialValid() && (nonZero || serial_list_done_)) {
      state_ = State::CheckingSerial;
      CheckSerial();
    } else {
      WaitForSerial();
    }
  });
}

void TSendRun::CheckSerial() {
  // Hub entries 0..7 of the image are compared with the serial just read; the verdict waits
  // after_serial_ms_ before acting on it.
  const auto& serial = session_.Image.HubSerial();
  bool same = true;
  for (int a = 0; a < 8; ++a)
    if (session_.Image.Hub(a) != serial[static_cast<std::size_t>(a)]) same = false;
  Later(after_serial_ms_, [this, same] {
    if (state_ != State::CheckingSerial) return;
    if (!same) {
      ShowStatusText("HCU cambiada.\nNo se permite grabar.");
      End(SendOutcome::HubChanged);
      return;
    }
    if (!WriteBackup()) {
      End(SendOutcome::BackupFailed);
      return;
    }
    StartSendList();
  });
}

void TSendRun::Finished() {
  if (state_ == State::ReadingUnit) {
    UnitRead();
    return;
  }
  if (state_ == State::ReadingSerial) {
    // Only flagged here; the next serial poll sees it and stops waiting.
    serial_list_done_ = true;
    return;
  }
  if (state_ != State::Sending) return;
  if (last_text_ != kCompleted) {
    // Not every model's last read-back step says so itself.
    ShowStatusText(kCompleted);
    view_.ShowProgress(140);
  }
  // Mismatches are shown, but the outcome is still Completed.
  mismatches_ = CompareReadBack(steps_, Model(), sent_, session_.Image);
  if (!mismatches_.empty()) ShowStatusText(MismatchText());
  End(SendOutcome::Completed);
}

// A read or write is asked again before the sequencer gives up; an order
// (RAM clear, restart) is never sent twice.
void TSendRun::PortTimeout() { seq_.ReplyTimedOut(); }

void TSendRun::GaveUp(const std::string& why) {
  // The sequencer has stopped the list and closed the port.
  const bool wasRunning = Running();
  if (state_ == State::ReadingUnit) RestoreEdited();
  // Worked out before the state changes, since ReachedWrite only applies while sending.
  writing_began_ = state_ == State::Sending && ReachedWrite();
  state_ = State::Ended;
  const bool timeout = why == kSequenceTimeout;
  const std::string text = timeout ? std::string("Error : Timeout") : "Error : " + why;
  view_.ShowSending();
  ShowStatusText(text);
  seq_.Shell().ShowStatus(text);
  seq_.Shell().ShowConnection("Offline");
  if (writing_began_) view_.ShowHalfWritten(HalfWrittenText());
  if (wasRunning) End(timeout ? SendOutcome::Timeout : SendOutcome::Stopped);
}

void TSendRun::PortData(const Bytes& reply) { seq_.DataReceived(reply); }

void TSendRun::End(SendOutcome outcome) {
  state_ = State::Ended;
  outcome_ = outcome;
  view_.SendEnded(outcome);
}

void TSendRun::Close() { RestoreStepDelay(); }

bool TSendRun::Stop() {
  // Only a run that owns the running sequencer can stop it; the result is whatever Abort returns.
  if (!Running() || seq_.Owner() != this || !seq_.Running()) return false;
  return seq_.Abort("stopped by the user");
}

std::pair<int, int> TSendRun::StepProgress() const {
  if (!Running() || seq_.Owner() != this || !seq_.Running()) return {0, 0};
  int total = seq_.StepCount();
  // A closing 0 entry at position total is not counted as a step.
  if (total > 0 && seq_.StepAt(total) == 0) --total;
  // A step still waiting for its reply is not answered yet: Index 5 with the port busy gives 4,
  // clamped to 0..total.
  const int answered = seq_.Index() - (seq_.Com().Idle() ? 0 : 1);
  return {std::clamp(answered, 0, total), total};
}

void TSendRun::RestoreStepDelay() {
  // Restores only what Start saved and clears the flag, so Close followed by the destructor writes
  // the delay once.
  if (!delay_saved_) return;
  seq_.Com().FStepDelay = saved_delay_;
  delay_saved_ = false;
}

}  // namespace verdalo
