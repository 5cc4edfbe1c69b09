#pragma once
// The register-protocol sequencer: runs short StepLists ("150") over the
// Modbus codec for the hub monitor, the same way the field-unit sequencer
// runs its lists. Its few steps are its own:
//   0    close (clear, purge, close the port); the list ends
//   131  read 31 registers at 0x2000; the reply stays in the codec
//   132  close, then close the owner window
//   138, 139  no exchange: clear a pending mark of the owner, go on
//   150  write the owner's 8 clock bytes as 4 registers at 0x3008; the
//        reply releases the owner's set-time button
#include <cstdint>
#include <string>

#include "link/ShellHost.h"
#include "link/StepOwner.h"
#include "link/UComunicacionModbus.h"
#include "link/USecuenciaBase.h"
#include "transport/Bytes.h"
#include "transport/Dispatcher.h"

namespace verdalo {

class TSecuenciaModbus : public TSecuenciaBase<TSecuenciaModbus, TComunicModbus, 20> {
 public:
  static constexpr int kStatusRegister = 0x2000;
  static constexpr int kStatusRegisters = 31;
  static constexpr int kClockRegister = 0x3008;
  static constexpr int kClockRegisters = 4;

  TSecuenciaModbus(TComunicModbus& com, IDispatcher& dispatcher, IShellHost& shell);

  // Loads a comma-separated list of step numbers. A bad entry, or a 21st
  // step, throws std::invalid_argument naming it; the entries before it stay
  // loaded.
  void LoadSteps(const std::string& stepList);
  // Handles the good reply of the step.
  void ProcessReply(int step);

  // Start, Abort, Running, Clear, NextStep, ExecuteStep, DataReceived,
  // RetryStep, ReplyDone and SetIdle come from TSecuenciaBase.

  // Slave address of the hub: the high byte of the station address, set by
  // the hub monitor when it opens.
  std::int32_t FSlave = 0;
  // The window step 132 closes (the owner itself when not set).
  IStepOwner* FCloseOwner = nullptr;

 private:
  friend class TSecuenciaBase<TSecuenciaModbus, TComunicModbus, 20>;
  void RunStep(int step);
  // The owner always installs the handler; its errors reach the caller.
  void RaiseFinished();
  void ClosePort();
};

}  // namespace verdalo
