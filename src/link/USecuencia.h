#pragma once
// The step sequencer: runs a StepList ("2,3,700,0") one step at a time. For
// each step the catalogue builds and sends a request; the reply comes back
// through DataReceived, is checked, handed to the step's reply handler, and
// after the step's pause the next step goes out. At the end of the list the
// owner hears "secuenciaAcabada", after repeated failures "secuenciaTimeout".
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "link/ShellHost.h"
#include "link/StepOwner.h"
#include "link/UComunicacion.h"
#include "transport/Bytes.h"
#include "transport/Dispatcher.h"

namespace verdalo {

class TSecuencia;

using TSecuenciaEvent = std::function<void(TSecuencia&, const std::string&)>;

// What every step number sends and what its reply does.
class IStepCatalogue {
 public:
  virtual ~IStepCatalogue() = default;
  virtual void ExecuteStep(TSecuencia& seq, int step) = 0;
  virtual void ProcessReply(TSecuencia& seq, int step) = 0;
};

class TSecuencia {
 public:
  static constexpr int kMaxSteps = 50;

  TSecuencia(TComunic& com, IDispatcher& dispatcher, IShellHost& shell);
  ~TSecuencia();
  TSecuencia(const TSecuencia&) = delete;
  TSecuencia& operator=(const TSecuencia&) = delete;

  // Without a catalogue every step does nothing.
  void SetCatalogue(IStepCatalogue* catalogue) { FCatalogue = catalogue; }
  IStepCatalogue* Catalogue() const { return FCatalogue; }

  // Empties the list and the position; FBadReplies is kept.
  void Clear();
  // Loads a comma-separated list of step numbers. A bad entry shows an error
  // box naming it and ends the loading; more than 50 steps are refused beyond
  // the 50th with an error box.
  void LoadSteps(const std::string& stepList);
  // Moves to the next step (or counts a repeat while an exchange is pending)
  // and runs it; past the end, tells the owner "secuenciaAcabada".
  void NextStep();
  // Builds and sends the step's request or does its local work. Any error is
  // reported on the status bar; no exchange is then pending.
  void ExecuteStep(int step);
  // Hands the good reply of the step to its handler.
  void ProcessReply(int step);
  // A reply of the pending exchange: checked, stored, handled, then paced.
  void DataReceived(const Bytes& reply);
  // A failed exchange: the step and the rest of the list run again, ending
  // with step 0; the third failure in a row tells the owner
  // "secuenciaTimeout". True when it gave up.
  bool RetryStep();
  // After a handled reply: the step's pause, then the next step.
  void ReplyDone();
  void SetIdle();
  std::uint16_t TextCRC(const Bytes& text, int length);

  TComunic& Com() { return FCom; }
  IDispatcher& Dispatcher() { return FDispatcher; }
  IShellHost& Shell() { return FShell; }

  TSecuenciaEvent FOnFinished;
  TSecuenciaEvent FOnTimeout;
  // Entry 0: number of steps loaded; entries 1..50: the steps.
  std::array<int, kMaxSteps + 1> FSteps{};
  std::int32_t FIndex = 0;
  std::int32_t FAttempts = 0;
  std::int32_t FBadReplies = 0;
  std::int32_t FCurrentStep = 0;
  std::int32_t FStepDelay = 0;
  IStepOwner* FOwner = nullptr;

 private:
  int StepAt(int index) const;

  TComunic& FCom;
  IDispatcher& FDispatcher;
  IShellHost& FShell;
  IStepCatalogue* FCatalogue = nullptr;
  // Bumped by every LoadSteps: a pause that ends after a new list was loaded
  // sends nothing for the old one.
  std::uint64_t FListGeneration = 0;
  // Scheduled pauses hold a weak reference: none runs on a destroyed sequencer.
  std::shared_ptr<TSecuencia*> FAlive;
};

}  // namespace verdalo
