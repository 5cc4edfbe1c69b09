/*
 * Drives a firmware update as a state machine on a dispatcher without blocking. Start reads and
 * checks the file, plans the frames, writes a backup of the setup read at connection and enables
 * the owner's timer, and the next TimerTick enters loader entry. Each good, matching reply in
 * PortData advances the state: loader entry, one pass per frame, the closing order, the version
 * read and then done. Every step is queued through Later with FActionGeneration and a weak alive
 * token, so a state change, End, Cancel or destruction voids steps still queued. TDispatcherTicker
 * builds a periodic tick from PostDelayed with the same kind of guards.
 */
#include "firmware/UAutomUpdateFW.h"

#include <cstdio>
#include <ctime>
#include <exception>
#include <utility>

#include "formats/SettingsFile.h"
#include "link/StepCatalogue.h"
#include "transport/Text.h"

namespace verdalo {

namespace {

constexpr Byte kLoaderEntryOrder = 16;
constexpr Byte kClosingOrder = 17;
constexpr int kVersionAddress = 1296;
constexpr int kVersionBytes = 6;

// Low byte as two upper-case digits, e.g. 0x1A3 gives "A3".
std::string Hex2(int value) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned>(value & 0xFF));
  return buf;
}

std::tm LocalNow() {
  const std::time_t t = std::time(nullptr);
  std::tm out{};
  localtime_r(&t, &out);
  return out;
}

}  // namespace

// The version byte's two digits read as major.minor, then the two codes; e.g. (0x21, 0x05, 0xB0)
// gives "2.1   (05 B0)".
std::string FirmwareVersionText(int versionByte, int code1, int code2) {
  const std::string v = Hex2(versionByte);
  return std::string(1, v[0]) + "." + v[1] + "   (" + Hex2(code1) + " " + Hex2(code2) + ")";
}

std::string OldFirmwareVersion(const TSession& session, bool hub) {
  const UnitImage& im = session.Image;
  if (hub) return FirmwareVersionText(im.Hub(1301), im.Hub(1298), im.Hub(1299));
  return FirmwareVersionText(im.At(1301), im.At(1298), im.At(1299));
}

FirmwareTarget MakeFirmwareTarget(const std::string& fileName, const TSession& session, bool hub,
                                  const TConnectionImages* images) {
  FirmwareTarget t;
  t.FileName = fileName;
  t.Station = session.StationAddress;
  t.Hub = hub;
  t.ModelCode = hub ? session.HubModelCode() : session.ModelCode();
  t.OldVersion = OldFirmwareVersion(session, hub);
  // The connection setup is copied only when images are given and one exists for this unit;
  // otherwise the backup is skipped.
  if (images) {
    const ConnectionImage* base = hub ? images->ForHub(session) : images->ForSlu(session);
    if (base) t.Setup = *base;
  }
  return t;
}

bool WriteFirmwareBackup(const FirmwareTarget& target, const std::string& dir, std::string* text,
                         std::string* path) {
  // Returns false only when a backup was due and failed; a missing setup or folder is reported but
  // lets the update go ahead. The text is always set, and the path only on a written backup.
  if (!target.Setup) {
    *text = "No backup: no setup was read from this unit at connection.";
    return true;
  }
  if (dir.empty()) {
    *text = "No backup folder: the update goes ahead without a backup.";
    return true;
  }
  std::string error = MakeDirectories(dir);
  std::string file;
  if (error.empty()) {
    const auto serial =
        target.Hub ? HubSerialEntries(target.Setup->Image) : SluSerialEntries(target.Setup->Image);
    // The file name is chosen from the unit's serial entries and the current local time.
    file = FreeBackupPath(dir, serial, LocalNow(), target.Hub);
    error = WriteBackupProfile(file, *target.Setup, target.Hub);
  }
  if (!error.empty()) {
    *text = "Backup failed: " + error + ". Nothing was sent.";
    return false;
  }
  if (path) *path = file;
  *text = "Setup read at connection saved to " + file;
  return true;
}

// ---------------------------------------------------------------------------

TAutomUpdateFW::TAutomUpdateFW(TComunic& com, IDispatcher& dispatcher, IFirmwareUpdateOwner& owner)
    : FCom(com),
      FDispatcher(dispatcher),
      FOwner(owner),
      FBackupDir(BackupDirectory()),
      FAlive(std::make_shared<TAutomUpdateFW*>(this)) {}

TAutomUpdateFW::~TAutomUpdateFW() {
  // Expiring the token makes any queued callback return without touching this object.
  FAlive.reset();
  FState = kDone;
}

// FStarted never clears, so each object runs at most one update, and a second Start returns false.
bool TAutomUpdateFW::Running() const { return FStarted && FOutcome == FirmwareOutcome::None; }

// fn runs only if the object lives, no state change, End or Cancel came since queuing, and the
// update still runs; a retry of the same state drops the earlier queued step.
void TAutomUpdateFW::Later(int ms, std::function<void()> fn) {
  std::weak_ptr<TAutomUpdateFW*> alive = FAlive;
  const std::uint64_t generation = FActionGeneration;
  FDispatcher.PostDelayed(ms, [this, alive, generation, fn = std::move(fn)] {
    if (!alive.lock() || generation != FActionGeneration || !Running()) return;
    fn();
  });
}

bool TAutomUpdateFW::Start(const FirmwareTarget& target, int frameSize) {
  if (FStarted) return false;
  FStarted = true;
  FTarget = target;
  FLayout = FirmwareLayoutFor(target.Hub, target.ModelCode);
  const FirmwareReadResult file = ReadFirmwareFile(target.FileName, FLayout);
  if (!file.Image) {
    End(FirmwareOutcome::Refused, file.Error);
    return false;
  }
  // The station must fit 16 bits, 0 to 0xFFFF.
  if (target.Station < 0 || target.Station > 0xFFFF) {
    End(FirmwareOutcome::Refused, "ERROR: the unit's station address is not known.");
    return false;
  }
  FFrames = PlanFrames(*file.Image, frameSize);
  FV1 = file.Image->V1;
  FV2 = file.Image->V2;
  std::string text;
  // The backup is written before anything is sent; its text is shown either way, and a failed
  // backup refuses the update.
  const bool backedUp = WriteFirmwareBackup(FTarget, FBackupDir, &text, &FBackupPath);
  FOwner.ShowBackup(text);
  if (!backedUp) {
    End(FirmwareOutcome::Refused, text);
    return false;
  }
  FTimeouts = 0;
  // Enter does nothing for kPrepared; the first TimerTick moves to loader entry.
  SetState(kPrepared);
  FOwner.TimerEnabled(true);
  return true;
}

void TAutomUpdateFW::SetState(std::uint8_t state) {
  FState = state;
  FOwner.StateChanged(state);
  Enter();
}

// FAwaiting marks a reply as due only after a successful send. Any exception from the port, the
// build or the send closes the port and ends the update as failed.
void TAutomUpdateFW::Send(const std::function<void()>& build) {
  try {
    // A late reply to an earlier request must not pass for this one's.
    FCom.PreparePort();
    build();
    FCom.SendFrame();
    FAwaiting = true;
    FStaleReplies = 0;
  } catch (const std::exception& e) {
    FAwaiting = false;
    ClosePort();
    End(FirmwareOutcome::Failed,
        std::string("ERROR: FIRMWARE UPDATE HAS NOT BEEN COMPLETED: ") + e.what());
    return;
  }
  FDelay = FCom.FStepDelay;
}

void TAutomUpdateFW::Enter() {
  // The generation bump voids steps queued for the previous state; replies before the new request
  // is sent are ignored.
  ++FActionGeneration;
  FAwaiting = false;
  const int station = FTarget.Station;
  switch (FState) {
    case kLoaderEntry:
      // The loader entry sequence is close, pause kReopenPauseMs, reopen, wait FDelay, then order
      // 16 with three confirmation bytes.
      if (FCom.Port().IsOpen()) FCom.Port().Close();
      Later(kReopenPauseMs, [this, station] {
        try {
          FCom.PreparePort();
        } catch (const std::exception&) {
          // Send reports a port that will not open.
        }
        Later(FDelay, [this, station] {
          Send([this, station] {
            FCom.BuildOrder(station, kLoaderEntryOrder, Bytes(3, kOrderConfirmation));
          });
        });
      });
      break;
    case kSendingFrames: {
      const int n = FrameCount();
      // The index is zero-based: with 5 frames the status runs from "0 of 4" to "4 of 4".
      FOwner.ShowStatusText("Sending Frame " + std::to_string(FFrameIndex) + " of " +
                            std::to_string(n - 1));
      Later(FDelay, [this, station] {
        const FirmwareFrame& f = FFrames[static_cast<std::size_t>(FFrameIndex)];
        Send([this, station, &f] {
          const int count = static_cast<int>(f.Data.size());
          if (FLayout == FirmwareLayout::Addr24)
            FCom.BuildLongWrite(station, f.Address, f.Data, count);
          else
            FCom.BuildWrite(station, f.Address, f.Data, count);
        });
        // Progress counts only a frame actually sent; a failed send has already ended the update.
        if (FAwaiting) FOwner.ProgressStep();
      });
      break;
    }
    case kClosing:
      Later(FDelay, [this, station] {
        FOwner.ShowStatusText("Waiting for Reset ...");
        Send([this, station] {
          // The closing order carries the closing byte and the file's trailer bytes V1 and V2.
          FCom.BuildOrder(station, kClosingOrder, Bytes{kLoaderClosingByte, FV1, FV2});
        });
      });
      break;
    case kVersionRead:
      Later(FDelay, [this, station] {
        FOwner.ShowStatusText("Reading New Firmware version ...");
        Send([this, station] { FCom.BuildRead(station, kVersionAddress, kVersionBytes); });
      });
      break;
    case kDone:
      // kDone stops the timer; kFailed falls through and waits for TimerTick to end the update.
      FOwner.TimerEnabled(false);
      break;
    default:
      break;
  }
}

bool TAutomUpdateFW::EchoMatches(const Bytes& reply) const {
  // The reply repeats the request's address and byte count: a reply that
  // does not is one to another request.
  const Bytes& frame = FCom.Frame();
  if (frame.size() < 3) return false;
  // Compares bytes 3 to 6 for a long write and bytes 3 to 5 otherwise; the reply must be at least
  // two bytes longer than that header.
  const std::size_t header = frame[2] == TComunic::kLongWrite ? 7 : 6;
  if (frame.size() < header || reply.size() < header + 2) return false;
  for (std::size_t k = 3; k < header; ++k) {
    if (reply[k] != frame[k]) return false;
  }
  return true;
}

void TAutomUpdateFW::PortData(const Bytes& reply) {
  // Replies outside an awaited step are ignored.
  if (!Running() || !FAwaiting) return;
  if (FState != kLoaderEntry && FState != kSendingFrames && FState != kClosing &&
      FState != kVersionRead)
    return;
  // A reply that fails the link checksum is discarded and counts like a
  // timeout, so that the update never waits for ever.
  if (!TComunic::ReplyGood(reply)) {
    PortTimeout();
    return;
  }
  // A good reply to an earlier request (one that came after its timeout) is
  // dropped, and the reply to this one is waited for again, a few times.
  if (!EchoMatches(reply)) {
    // Up to kMaxStaleReplies times, it listens again for a reply of the same length without
    // resending; past that, or if listening fails, it counts as a timeout.
    if (FStaleReplies < kMaxStaleReplies) {
      ++FStaleReplies;
      try {
        FCom.Port().StartReceive(FCom.ReplyLength());
        return;
      } catch (const std::exception&) {
      }
    }
    PortTimeout();
    return;
  }
  FAwaiting = false;
  FLastReply = reply;
  FCom.AcceptReply(reply);
  FCom.LogRx(reply);
  switch (FState) {
    case kLoaderEntry:
      FFrameIndex = 0;
      FOwner.ProgressRange(FrameCount());
      SetState(kSendingFrames);
      break;
    case kSendingFrames:
      ++FFrameIndex;
      // With 3 frames, the replies to frames 0, 1 and 2 raise the index to 3 and move on to
      // closing.
      SetState(FFrameIndex >= FrameCount() ? kClosing : kSendingFrames);
      break;
    case kClosing:
      SetState(kVersionRead);
      break;
    case kVersionRead: {
      // The payload starts at unit address 1296.
      const auto b = [&reply](int k) {
        // Offset k is unit address 1296 + k, so b(5), b(2) and b(3) are addresses 1301, 1298 and
        // 1299, the same bytes OldFirmwareVersion reads.
        return static_cast<int>(reply[static_cast<std::size_t>(6 + k)]);
      };
      FNewVersion = FirmwareVersionText(b(5), b(2), b(3));
      // The flag is true when the new version text, blanks trimmed, equals the old one.
      FOwner.ShowNewVersion(FNewVersion, TrimBlanks(FNewVersion) == TrimBlanks(FTarget.OldVersion));
      SetState(kDone);
      ClosePort();
      End(FirmwareOutcome::Completed, kCompletedText);
      break;
    }
    default:
      break;
  }
}

void TAutomUpdateFW::PortTimeout() {
  if (!Running() || !FAwaiting) return;
  if (FState != kLoaderEntry && FState != kSendingFrames && FState != kClosing &&
      FState != kVersionRead)
    return;
  FAwaiting = false;
  // A good reply never resets FTimeouts, so the limit counts retries over the whole update; End
  // follows on the next TimerTick.
  if (FTimeouts >= kMaxTimeouts) {
    FTimeouts = 0;
    SetState(kFailed);
    return;
  }
  ++FTimeouts;
  // The same frame, the same order, again.
  SetState(FState);
}

void TAutomUpdateFW::TimerTick() {
  if (!Running()) return;
  if (FState == kPrepared) {
    SetState(kLoaderEntry);
  } else if (FState == kFailed) {
    FOwner.TimerEnabled(false);
    ClosePort();
    End(FirmwareOutcome::Timeout, kTimeoutText);
  }
}

void TAutomUpdateFW::ClosePort() {
  try {
    // Purge errors are swallowed so that the close and reset always run.
    if (FCom.Port().IsOpen()) FCom.Port().Purge();
  } catch (...) {
  }
  FCom.Port().Close();
  FCom.Reset();
}

void TAutomUpdateFW::Cancel() {
  if (!Running()) return;
  // Steps still queued are voided before the port is closed.
  ++FActionGeneration;
  FAwaiting = false;
  FOwner.TimerEnabled(false);
  ClosePort();
  End(FirmwareOutcome::Cancelled, "Firmware update cancelled.");
}

// Once FOutcome is set, Running is false, so ticks and queued steps do nothing.
void TAutomUpdateFW::End(FirmwareOutcome outcome, const std::string& text) {
  FOutcome = outcome;
  ++FActionGeneration;
  FOwner.ShowStatusText(text);
  FOwner.UpdateEnded(outcome, text);
}

// ---------------------------------------------------------------------------

TDispatcherTicker::TDispatcherTicker(IDispatcher& dispatcher, std::function<void()> tick,
                                     int periodMs)
    : FDispatcher(dispatcher),
      FTick(std::move(tick)),
      FPeriod(periodMs),
      FAlive(std::make_shared<TDispatcherTicker*>(this)) {}

// Expiring the token makes a pending tick return without touching this object.
TDispatcherTicker::~TDispatcherTicker() { FAlive.reset(); }

void TDispatcherTicker::SetEnabled(bool enabled) {
  // Repeating the same value changes nothing; a change bumps the generation, so a disable and
  // re-enable leaves only the new chain.
  if (enabled == FEnabled) return;
  FEnabled = enabled;
  ++FGeneration;
  if (enabled) Arm();
}

void TDispatcherTicker::Arm() {
  std::weak_ptr<TDispatcherTicker*> alive = FAlive;
  const std::uint64_t generation = FGeneration;
  FDispatcher.PostDelayed(FPeriod, [this, alive, generation] {
    if (!alive.lock() || generation != FGeneration || !FEnabled) return;
    // It re-arms before ticking, so a tick that disables the ticker also voids the callback just
    // posted.
    Arm();
    if (FTick) FTick();
  });
}

}  // namespace verdalo
