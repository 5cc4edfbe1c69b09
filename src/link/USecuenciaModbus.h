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
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "link/ShellHost.h"
#include "link/StepOwner.h"
#include "link/UComunicacionModbus.h"
#include "transport/Bytes.h"
#include "transport/Dispatcher.h"

namespace verdalo {

class TSecuenciaModbus;

using TSecuenciaModbusEvent = std::function<void(TSecuenciaModbus&, const std::string&)>;

class TSecuenciaModbus {
 public:
  static constexpr int kMaxSteps = 20;
  static constexpr int kStatusRegister = 0x2000;
  static constexpr int kStatusRegisters = 31;
  static constexpr int kClockRegister = 0x3008;
  static constexpr int kClockRegisters = 4;

  TSecuenciaModbus(TComunicModbus& com, IDispatcher& dispatcher, IShellHost& shell);
  ~TSecuenciaModbus();
  TSecuenciaModbus(const TSecuenciaModbus&) = delete;
  TSecuenciaModbus& operator=(const TSecuenciaModbus&) = delete;

  // Empties the list and the position; FBadReplies is kept.
  void Clear();
  // Loads a comma-separated list of step numbers. A bad entry, or a 21st
  // step, throws std::invalid_argument naming it; the entries before it stay
  // loaded.
  void LoadSteps(const std::string& stepList);
  // Moves to the next step (or counts a repeat while an exchange is pending)
  // and runs it; past the end, tells the owner "secuenciaAcabada".
  void NextStep();
  // Builds and sends the step's request or does its local work; an error is
  // reported on the status bar and no exchange is then pending.
  void ExecuteStep(int step);
  // Handles the good reply of the step.
  void ProcessReply(int step);
  // A reply of the pending exchange: checked, stored, handled, then paced.
  void DataReceived(const Bytes& reply);
  // A failed exchange: the step and the rest of the list run again, ending
  // with step 0; the third failure in a row tells the owner
  // "secuenciaTimeout". True when it gave up.
  bool RetryStep();
  // After a handled reply: the step's pause, then the next step.
  void ReplyDone();
  void SetIdle() { FCom.FIdle = true; }

  TComunicModbus& Com() { return FCom; }

  TSecuenciaModbusEvent FOnFinished;
  TSecuenciaModbusEvent FOnTimeout;
  // Entry 0: number of steps loaded; entries 1..20: the steps.
  std::array<int, kMaxSteps + 1> FSteps{};
  std::int32_t FIndex = 0;
  std::int32_t FAttempts = 0;
  std::int32_t FBadReplies = 0;
  std::int32_t FCurrentStep = 0;
  std::int32_t FStepDelay = 0;
  // Slave address of the hub: the high byte of the station address, set by
  // the hub monitor when it opens.
  std::int32_t FSlave = 0;
  // The window the steps report to, and the one step 132 closes (the owner
  // itself when not set).
  IStepOwner* FOwner = nullptr;
  IStepOwner* FCloseOwner = nullptr;

 private:
  int StepAt(int index) const;
  void ClosePort();

  TComunicModbus& FCom;
  IDispatcher& FDispatcher;
  IShellHost& FShell;
  // Bumped by every LoadSteps: a pause that ends after a new list was loaded
  // sends nothing for the old one.
  std::uint64_t FListGeneration = 0;
  // Scheduled pauses hold a weak reference: none runs on a destroyed sequencer.
  std::shared_ptr<TSecuenciaModbus*> FAlive;
};

}  // namespace verdalo
