#pragma once
// The machinery the field-unit sequencer and the register sequencer share:
// the step list and its position, moving from step to step, the check of a
// reply, the retry of a failed exchange, the pause after a good reply, and
// the one way a conversation stops early (Abort), which always reaches the
// owner. Each sequencer adds what is its own: how it loads a list (error box
// or exception), what its steps send and do with their replies, and how it
// tells the owner that a list is over.
//
// Lifecycle: a window runs a list with Start(list, owner); Running() holds
// until the list ends ("secuenciaAcabada" through the finished event) or
// stops (the reason through the give-up event: "secuenciaTimeout" after
// repeated failures, else a text saying why). Starting a list while one runs
// is refused.
//
// Self provides:
//   void LoadSteps(const std::string&)  loads a list (through LoadEntries)
//   void RunStep(int)                   builds and sends the step, or does
//                                       its local work; may throw
//   void ProcessReply(int)              handles the good reply of the step;
//                                       may throw (the conversation stops)
//   void RaiseFinished()                calls FOnFinished("secuenciaAcabada")
#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "link/ShellHost.h"
#include "link/StepOwner.h"
#include "transport/Bytes.h"
#include "transport/Dispatcher.h"
#include "transport/Text.h"
#include "transport/UComPort.h"

namespace verdalo {

// The give-up text of a conversation that failed too often in a row.
inline constexpr char kSequenceTimeout[] = "secuenciaTimeout";
inline constexpr char kSequenceFinished[] = "secuenciaAcabada";

template <class Self, class Codec, int MaxSteps>
class TSecuenciaBase {
 public:
  static constexpr int kMaxSteps = MaxSteps;
  // Failed exchanges tried again before giving up.
  static constexpr int kDefaultRetries = 2;
  using Event = std::function<void(Self&, const std::string&)>;

  TSecuenciaBase(const TSecuenciaBase&) = delete;
  TSecuenciaBase& operator=(const TSecuenciaBase&) = delete;

  // ---- Lifecycle ----

  // The owner's end and give-up handlers (either may be empty). A window
  // installs them when it opens and clears them (Release) when it closes.
  void SetEvents(Event onFinished, Event onTimeout) {
    FOnFinished = std::move(onFinished);
    FOnTimeout = std::move(onTimeout);
  }
  void SetOnFinished(Event onFinished) { FOnFinished = std::move(onFinished); }
  void SetOnTimeout(Event onTimeout) { FOnTimeout = std::move(onTimeout); }
  bool HasOnFinished() const { return static_cast<bool>(FOnFinished); }
  bool HasOnTimeout() const { return static_cast<bool>(FOnTimeout); }
  // Makes `owner` the window the steps report to, without starting a list.
  // Refused while a list runs for another owner.
  bool Attach(IStepOwner* owner) {
    if (Running() && FOwner != owner) return false;
    FOwner = owner;
    return true;
  }
  // Runs a StepList for `owner`, as every window starts a conversation:
  // Clear, LoadSteps, SetIdle, NextStep; the values the steps need from the
  // window come with it. Refused (false, nothing changes) while another
  // list runs.
  bool Start(const std::string& stepList, IStepOwner* owner, StepValues values = {}) {
    if (Running()) return false;
    FOwner = owner;
    FValues = std::move(values);
    Clear();
    Me().LoadSteps(stepList);
    SetIdle();
    NextStep();
    return true;
  }
  // Ends the running conversation early and tells the owner why: the codec
  // is reset, the list cleared and the port closed (a pending read is
  // cancelled), then the owner's give-up handler receives `reason`; an owner
  // without one has the reason shown on the status bar. False, and nothing
  // done, when no conversation runs.
  bool Abort(const std::string& reason) {
    if (!Running() && FCom.FIdle) return false;
    ++FListGeneration;
    FCom.Reset();
    Clear();
    TComPort& port = FCom.Port();
    if (port.IsOpen()) port.Purge();
    port.Close();
    if (FOnTimeout) {
      FOnTimeout(Me(), reason);
    } else {
      FShell.ShowStatus(reason == kSequenceTimeout ? std::string("Error : Timeout")
                                                   : "Error : " + reason);
    }
    return true;
  }
  // A list is loaded and not yet over.
  bool Running() const { return FSteps[0] != 0; }
  // The window gives up the sequencer (it closes): if it is the owner, its
  // handlers are cleared and a list still running is ended without a word
  // (the port closes), since nobody is left to hear it.
  void Release(IStepOwner* owner) {
    if (FOwner != owner) return;
    FOnFinished = nullptr;
    FOnTimeout = nullptr;
    FOwner = nullptr;
    if (!Running() && FCom.FIdle) return;
    ++FListGeneration;
    FCom.Reset();
    Clear();
    TComPort& port = FCom.Port();
    if (port.IsOpen()) port.Purge();
    port.Close();
  }

  // A port timeout (or a short reply) the owner hands on: a read or write
  // is tried again like a bad reply, after the line has fallen quiet; an
  // order is never sent twice, so its timeout gives up at once.
  void ReplyTimedOut() {
    if (!Running()) return;
    if (!FCom.Retryable()) {
      Abort(kSequenceTimeout);
      return;
    }
    RetryStep();
  }
  // The port was closed while this conversation waited for a reply.
  void PortClosed() {
    if (Running()) Abort("The port was closed during the exchange");
  }

  // ---- Settings ----

  // Failed exchanges in a row tried again (default 2) before giving up.
  void SetRetries(int retries) { FRetries = retries < 0 ? 0 : retries; }
  int Retries() const { return FRetries; }

  // ---- State, read only ----

  IStepOwner* Owner() const { return FOwner; }
  // What the window that started the list handed over with it.
  const StepValues& Values() const { return FValues; }
  int StepCount() const { return FSteps[0]; }
  int StepAt(int index) const {
    if (index < 0 || index > kMaxSteps) return 0;
    return FSteps[static_cast<std::size_t>(index)];
  }
  std::int32_t Index() const { return FIndex; }
  std::int32_t CurrentStep() const { return FCurrentStep; }
  std::int32_t BadReplies() const { return FBadReplies; }
  std::int32_t StepDelay() const { return FStepDelay; }

  // ---- What the steps use ----

  // The pause after this step's good reply.
  void SetStepDelay(int ms) { FStepDelay = ms; }
  // A reply handler that wants the same step again (frame after frame).
  void RepeatStep() { --FIndex; }
  // A step that sends later (after a wait of its own) is pending already:
  // asking for the next step meanwhile counts as a repeat.
  void SetBusy() { FCom.FIdle = false; }

  // Empties the list and the position; FBadReplies is kept.
  void Clear() {
    FIndex = 0;
    FAttempts = 0;
    FSteps.fill(0);
  }

  // Moves to the next step (or counts a repeat while an exchange is pending)
  // and runs it; more than three repeats stop the conversation; past the
  // end, tells the owner "secuenciaAcabada".
  void NextStep() {
    if (FCom.FIdle) {
      ++FIndex;
    } else {
      ++FAttempts;
    }
    if (FIndex <= FSteps[0]) {
      if (FAttempts > 3) {
        Abort("Step " + std::to_string(FCurrentStep) + " was asked again while its reply was due");
        return;
      }
      FCurrentStep = StepAt(FIndex);
      ExecuteStep(FCurrentStep);
      return;
    }
    // Over: the list is unloaded before the owner hears it, so that it may
    // start its next list from the handler.
    FCom.Reset();
    Clear();
    Me().RaiseFinished();
  }

  // Builds and sends the step's request or does its local work. An error is
  // reported on the status bar and stops the conversation with its reason.
  // A request built while a pause runs goes out when the pause is over.
  void ExecuteStep(int step) {
    const bool outer = FInStep;
    FInStep = true;
    try {
      Me().RunStep(step);
    } catch (const std::exception& e) {
      StepFailed(step, e.what());
    } catch (...) {
      StepFailed(step, "unknown error");
    }
    FInStep = outer;
  }

  // A reply of the pending exchange: checked, stored, handled, then paced.
  void DataReceived(const Bytes& reply) {
    if (!Running()) return;  // nobody waits for it
    if (!FCom.ReplyAccepted(reply)) {
      RetryStep();
      return;
    }
    FBadReplies = 0;
    FCom.FReply = reply;
    FCom.FIdle = true;
    const int step = StepAt(FIndex);
    try {
      Me().ProcessReply(step);
    } catch (const std::exception& e) {
      ReplyFailed(step, e.what());
      return;
    } catch (...) {
      ReplyFailed(step, "unknown error");
      return;
    }
    FReplied = true;
    ReplyDone();
  }

  // A failed exchange: the step and the rest of the list run again, ending
  // with step 0, once the line has fallen quiet; after the last retry the
  // owner hears "secuenciaTimeout" and nothing more is sent. True when it
  // gave up.
  bool RetryStep() {
    ++FBadReplies;
    if (FBadReplies > FRetries) {
      Abort(kSequenceTimeout);
      return true;
    }
    try {
      std::string list;
      for (int p = 1; p <= FSteps[0]; ++p) {
        if (StepAt(p) != FCurrentStep) continue;
        for (int q = p; q <= FSteps[0] && StepAt(q) != 0; ++q) {
          list += std::to_string(StepAt(q)) + ",";
        }
        break;
      }
      list += "0";
      Clear();
      SetIdle();
      Me().LoadSteps(list);
      FCurrentStep = StepAt(1);
    } catch (...) {
      FShell.ShowErrorBox("Error : Unable to execute port actions !!!");
      Abort("Error : Unable to execute port actions !!!");
      return true;
    }
    AfterQuiet([this]() { NextStep(); });
    return false;
  }

  // After a handled reply (or a step that sends nothing): the next step, at
  // once. The step's pause separates two frames, not two steps: it starts
  // now and a request built before it is over is held until then (see
  // HoldSend), so a skip, a local step or the closing step 0 waits for
  // nothing while the time between two requests on the wire stays at least
  // the pause. The next step is a scheduled continuation; if the list is
  // emptied meanwhile only the codec is reset, and if another list was
  // loaded nothing is run for this one.
  void ReplyDone() {
    if (FSteps[0] == 0) {
      FCom.Reset();
      return;
    }
    const std::uint64_t generation = FListGeneration;
    std::weak_ptr<TSecuenciaBase*> alive = FAlive;
    // Only a step that had an exchange has a frame to separate.
    const bool replied = FReplied;
    FReplied = false;
    if (replied && FStepDelay > 0) {
      ++FPausesRunning;
      FDispatcher.PostDelayed(FStepDelay, [alive]() {
        auto self = alive.lock();
        if (!self) return;
        TSecuenciaBase& seq = **self;
        if (--seq.FPausesRunning == 0) seq.ReleaseHeldSend();
      });
    }
    FDispatcher.Post([alive, generation]() {
      auto self = alive.lock();
      if (!self) return;
      TSecuenciaBase& seq = **self;
      if (seq.FSteps[0] == 0) {
        seq.FCom.Reset();  // the list was emptied meanwhile
        return;
      }
      if (generation != seq.FListGeneration) return;  // another list runs now
      seq.NextStep();
    });
  }

  // Whether a pause is still running: a request now would be held.
  bool Pausing() const { return FPausesRunning > 0; }

  void SetIdle() { FCom.FIdle = true; }

  Codec& Com() { return FCom; }
  IDispatcher& Dispatcher() { return FDispatcher; }
  IShellHost& Shell() { return FShell; }

 protected:
  TSecuenciaBase(Codec& com, IDispatcher& dispatcher, IShellHost& shell)
      : FCom(com),
        FDispatcher(dispatcher),
        FShell(shell),
        FAlive(std::make_shared<TSecuenciaBase*>(this)) {
    std::weak_ptr<TSecuenciaBase*> alive = FAlive;
    FCom.FHoldSend = [alive](std::function<void()> send) {
      auto self = alive.lock();
      return self && (*self)->HoldSend(std::move(send));
    };
  }
  ~TSecuenciaBase() = default;

  // How a list stopped loading early: "" when every entry was loaded.
  struct LoadStop {
    bool badEntry = false;  // an entry that is not a whole number
    std::string message;    // names the entry
  };

  // Loads the StepList's entries (decimal numbers separated by commas,
  // blanks around them allowed) into FSteps, up to the first entry that is
  // not a whole number or would be step kMaxSteps + 1. FSteps[0] counts the
  // entries stored. The text is read whole: cutting it short would drop
  // steps unseen.
  LoadStop LoadEntries(const std::string& stepList) {
    ++FListGeneration;
    LoadStop stop;
    const StepListEntries entries = SplitStepList(stepList, kMaxSteps);
    int k = 0;
    for (int step : entries.Steps) FSteps[static_cast<std::size_t>(++k)] = step;
    FSteps[0] = k;
    stop.badEntry = entries.BadEntry;
    stop.message = entries.Message;
    return stop;
  }

  Codec& FCom;
  IDispatcher& FDispatcher;
  IShellHost& FShell;

  Event FOnFinished;
  Event FOnTimeout;
  // Entry 0: number of steps loaded; entries 1..kMaxSteps: the steps.
  std::array<int, MaxSteps + 1> FSteps{};
  std::int32_t FIndex = 0;
  std::int32_t FAttempts = 0;
  std::int32_t FBadReplies = 0;
  std::int32_t FCurrentStep = 0;
  std::int32_t FStepDelay = 0;
  IStepOwner* FOwner = nullptr;
  StepValues FValues;

 private:
  Self& Me() { return static_cast<Self&>(*this); }

  void ReplyFailed(int step, const std::string& why) {
    const std::string text =
        "Could not process the reply of step " + std::to_string(step) + " : " + why;
    FShell.ShowStatus(text);
    Abort(text);
  }

  void StepFailed(int step, const std::string& why) {
    FShell.ShowStatus("Could not recover from a sequence send exception = " + std::to_string(step));
    Abort(why);
  }

  // Runs fn once the line has been quiet for a few character times (at
  // most the read timeout); pending input is discarded first. Nothing runs
  // if the list was stopped or replaced meanwhile.
  void AfterQuiet(std::function<void()> fn) {
    TComPort& port = FCom.Port();
    const std::uint64_t generation = FListGeneration;
    std::weak_ptr<TSecuenciaBase*> alive = FAlive;
    auto guarded = [alive, generation, fn = std::move(fn)]() {
      auto self = alive.lock();
      if (!self || (*self)->FListGeneration != generation) return;
      fn();
    };
    if (!port.IsOpen()) {
      guarded();
      return;
    }
    const int quiet = 4 * CharTimeMs(port.BaudRate());
    port.WaitQuiet(quiet < 5 ? 5 : quiet, port.Timeout(), std::move(guarded));
  }

  // A step's send while a pause runs: kept for the end of the pauses.
  // Sends from outside a step (an exchange driven without the sequencer)
  // are never held.
  bool HoldSend(std::function<void()> send) {
    if (!FInStep || FPausesRunning == 0) return false;
    FHeldSend = std::move(send);
    FHeldGeneration = FListGeneration;
    return true;
  }
  // The pauses are over: the held request goes out, unless its list was
  // stopped or replaced meanwhile.
  void ReleaseHeldSend() {
    if (!FHeldSend) return;
    std::function<void()> send = std::move(FHeldSend);
    FHeldSend = nullptr;
    if (FHeldGeneration != FListGeneration || !Running() || FCom.FIdle) return;
    try {
      send();
    } catch (const std::exception& e) {
      StepFailed(FCurrentStep, e.what());
    } catch (...) {
      StepFailed(FCurrentStep, "unknown error");
    }
  }

  int FRetries = kDefaultRetries;
  bool FInStep = false;
  bool FReplied = false;  // ReplyDone follows a good reply
  int FPausesRunning = 0;
  std::function<void()> FHeldSend;
  std::uint64_t FHeldGeneration = 0;
  // Bumped by every list loaded or stopped: a pause that ends after that
  // sends nothing for the old list.
  std::uint64_t FListGeneration = 0;
  // Scheduled pauses hold a weak reference: none runs on a destroyed sequencer.
  std::shared_ptr<TSecuenciaBase*> FAlive;
};

}  // namespace verdalo
