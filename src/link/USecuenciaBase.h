#pragma once
// The machinery the field-unit sequencer and the register sequencer share:
// the step list and its position, moving from step to step, the check of a
// reply, the retry of a failed exchange and the pause after a good reply.
// Each sequencer adds what is its own: how it loads a list (error box or
// exception), what its steps send and do with their replies, and how it tells
// the owner that a list is over.
//
// Self provides:
//   void LoadSteps(const std::string&)  loads a list (through LoadEntries)
//   void RunStep(int)                   builds and sends the step, or does
//                                       its local work; may throw
//   void ProcessReply(int)              handles the good reply of the step
//   void RaiseFinished()                calls FOnFinished("secuenciaAcabada")
#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "link/ShellHost.h"
#include "transport/Bytes.h"
#include "transport/Dispatcher.h"
#include "transport/Text.h"

namespace verdalo {

template <class Self, class Codec, int MaxSteps>
class TSecuenciaBase {
 public:
  static constexpr int kMaxSteps = MaxSteps;
  using Event = std::function<void(Self&, const std::string&)>;

  TSecuenciaBase(const TSecuenciaBase&) = delete;
  TSecuenciaBase& operator=(const TSecuenciaBase&) = delete;

  // Empties the list and the position; FBadReplies is kept.
  void Clear() {
    FIndex = 0;
    FAttempts = 0;
    FSteps.fill(0);
  }

  // Moves to the next step (or counts a repeat while an exchange is pending)
  // and runs it; more than three repeats abort silently; past the end, tells
  // the owner "secuenciaAcabada" and resets the codec.
  void NextStep() {
    if (FCom.FIdle) {
      ++FIndex;
    } else {
      ++FAttempts;
    }
    if (FIndex <= FSteps[0]) {
      if (FAttempts > 3) {
        FCom.Reset();
        Clear();
        FCom.FIdle = false;
        return;
      }
      FCurrentStep = StepAt(FIndex);
      try {
        ExecuteStep(FCurrentStep);
      } catch (...) {
        FAttempts = 100;
      }
      return;
    }
    const std::uint64_t generation = FListGeneration;
    Me().RaiseFinished();
    // An owner that started its next list from the handler keeps it.
    if (generation != FListGeneration) return;
    FCom.Reset();
    Clear();
  }

  // Builds and sends the step's request or does its local work. Any error is
  // reported on the status bar; no exchange is then pending.
  void ExecuteStep(int step) {
    try {
      Me().RunStep(step);
    } catch (...) {
      FShell.ShowStatus("Could not recover from a sequence send exception = " +
                        std::to_string(step));
    }
  }

  // A reply of the pending exchange: checked, stored, handled, then paced.
  void DataReceived(const Bytes& reply) {
    if (!Codec::ReplyGood(reply)) {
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
      // The conversation stops here, visibly, instead of the error escaping
      // into the event loop.
      FShell.ShowStatus("Could not process the reply of step " + std::to_string(step) + " : " +
                        e.what());
      return;
    }
    ReplyDone();
  }

  // A failed exchange: the step and the rest of the list run again, ending
  // with step 0; the third failure in a row tells the owner
  // "secuenciaTimeout" and sends nothing more. True when it gave up.
  bool RetryStep() {
    ++FBadReplies;
    if (FBadReplies >= 3) {
      if (FOnTimeout) FOnTimeout(Me(), "secuenciaTimeout");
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
      NextStep();
    } catch (...) {
      FShell.ShowErrorBox("Error : Unable to execute port actions !!!");
      return true;
    }
    return false;
  }

  // After a handled reply: the step's pause, then the next step. The pause
  // is a scheduled continuation; if the list is emptied meanwhile only the
  // codec is reset, and if another list was loaded nothing is sent for this
  // one.
  void ReplyDone() {
    if (FSteps[0] == 0) {
      FCom.Reset();
      return;
    }
    const std::uint64_t generation = FListGeneration;
    std::weak_ptr<TSecuenciaBase*> alive = FAlive;
    FDispatcher.PostDelayed(FStepDelay, [alive, generation]() {
      auto self = alive.lock();
      if (!self) return;
      TSecuenciaBase& seq = **self;
      if (seq.FSteps[0] == 0) {
        seq.FCom.Reset();  // the list was emptied during the pause
        return;
      }
      if (generation != seq.FListGeneration) return;  // another list runs now
      seq.NextStep();
    });
  }

  void SetIdle() { FCom.FIdle = true; }

  Codec& Com() { return FCom; }
  IDispatcher& Dispatcher() { return FDispatcher; }
  IShellHost& Shell() { return FShell; }

  Event FOnFinished;
  Event FOnTimeout;
  // Entry 0: number of steps loaded; entries 1..kMaxSteps: the steps.
  std::array<int, MaxSteps + 1> FSteps{};
  std::int32_t FIndex = 0;
  std::int32_t FAttempts = 0;
  std::int32_t FBadReplies = 0;
  std::int32_t FCurrentStep = 0;
  std::int32_t FStepDelay = 0;

 protected:
  TSecuenciaBase(Codec& com, IDispatcher& dispatcher, IShellHost& shell)
      : FCom(com),
        FDispatcher(dispatcher),
        FShell(shell),
        FAlive(std::make_shared<TSecuenciaBase*>(this)) {}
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
    std::string text = stepList;
    int k = 0;
    LoadStop stop;
    while (!text.empty()) {
      std::string entry;
      const std::size_t comma = text.find(',');
      if (comma == std::string::npos) {
        entry = TrimBlanks(text);
        text.clear();
      } else {
        entry = TrimBlanks(text.substr(0, comma));
        text = TrimBlanks(text.substr(comma + 1));
      }
      if (k == kMaxSteps) {
        stop.message = "The step list has more than " + std::to_string(kMaxSteps) + " steps: '" +
                       entry + "' and the steps after it are not run";
        break;
      }
      int step = 0;
      if (!ParseWholeNumber(entry, step)) {
        stop.badEntry = true;
        stop.message = "'" + entry + "' is not a valid integer value";
        break;
      }
      FSteps[static_cast<std::size_t>(++k)] = step;
    }
    FSteps[0] = k;
    return stop;
  }

  int StepAt(int index) const {
    if (index < 0 || index > kMaxSteps) return 0;
    return FSteps[static_cast<std::size_t>(index)];
  }

  Codec& FCom;
  IDispatcher& FDispatcher;
  IShellHost& FShell;

 private:
  Self& Me() { return static_cast<Self&>(*this); }

  // Bumped by every list loaded: a pause that ends after a new list was
  // loaded sends nothing for the old one.
  std::uint64_t FListGeneration = 0;
  // Scheduled pauses hold a weak reference: none runs on a destroyed sequencer.
  std::shared_ptr<TSecuenciaBase*> FAlive;
};

}  // namespace verdalo
