#pragma once
// The step sequencer: runs a StepList ("2,3,700,0") one step at a time. For
// each step the catalogue builds and sends a request; the reply comes back
// through DataReceived, is checked, handed to the step's reply handler, and
// after the step's pause the next step goes out. At the end of the list the
// owner hears "secuenciaAcabada", after repeated failures "secuenciaTimeout".
#include <cstdint>
#include <string>

#include "link/ShellHost.h"
#include "link/StepOwner.h"
#include "link/UComunicacion.h"
#include "link/USecuenciaBase.h"
#include "transport/Bytes.h"
#include "transport/Dispatcher.h"

namespace verdalo {

class TSecuencia;

// What every step number sends and what its reply does.
class IStepCatalogue {
 public:
  virtual ~IStepCatalogue() = default;
  virtual void ExecuteStep(TSecuencia& seq, int step) = 0;
  virtual void ProcessReply(TSecuencia& seq, int step) = 0;
};

class TSecuencia : public TSecuenciaBase<TSecuencia, TComunic, 50> {
 public:
  TSecuencia(TComunic& com, IDispatcher& dispatcher, IShellHost& shell);

  // Without a catalogue every step does nothing.
  void SetCatalogue(IStepCatalogue* catalogue) { FCatalogue = catalogue; }
  IStepCatalogue* Catalogue() const { return FCatalogue; }

  // Loads a comma-separated list of step numbers. A bad entry shows an error
  // box naming it and ends the loading (it still counts, as step 0); more
  // than 50 steps are refused beyond the 50th with an error box.
  void LoadSteps(const std::string& stepList);
  // Hands the good reply of the step to its handler.
  void ProcessReply(int step);
  std::uint16_t TextCRC(const Bytes& text, int length);

  // Start, Abort, Running, Clear, NextStep, ExecuteStep, DataReceived,
  // RetryStep, ReplyDone and SetIdle come from TSecuenciaBase.

 private:
  friend class TSecuenciaBase<TSecuencia, TComunic, 50>;
  void RunStep(int step);
  // Errors of the owner's handler are swallowed.
  void RaiseFinished();

  IStepCatalogue* FCatalogue = nullptr;
};

}  // namespace verdalo
