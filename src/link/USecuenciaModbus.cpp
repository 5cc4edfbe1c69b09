#include "link/USecuenciaModbus.h"

#include <stdexcept>

namespace verdalo {

TSecuenciaModbus::TSecuenciaModbus(TComunicModbus& com, IDispatcher& dispatcher, IShellHost& shell)
    : TSecuenciaBase(com, dispatcher, shell) {}

void TSecuenciaModbus::LoadSteps(const std::string& stepList) {
  const LoadStop stop = LoadEntries(stepList);
  if (!stop.message.empty()) throw std::invalid_argument(stop.message);
}

void TSecuenciaModbus::RaiseFinished() {
  if (FOnFinished) FOnFinished(*this, kSequenceFinished);
}

void TSecuenciaModbus::ClosePort() {
  Clear();
  TComPort& port = FCom.Port();
  if (port.IsOpen()) port.Purge();
  port.Close();
}

void TSecuenciaModbus::RunStep(int step) {
  switch (step) {
    case 0:
      // The list ends here: with the list cleared, the next turn finds
      // nothing left and tells the owner the sequence is over.
      ClosePort();
      SetIdle();
      NextStep();
      break;
    case 131:
      FStepDelay = FCom.FStepDelay;
      FCom.BuildReadRegisters(FSlave, kStatusRegister, kStatusRegisters);
      FCom.SendFrame();
      break;
    case 132: {
      ClosePort();
      IStepOwner* window = FCloseOwner != nullptr ? FCloseOwner : FOwner;
      OwnerEvents(window).CloseWindow();
      break;
    }
    case 138:
    case 139:
      OwnerEvents(FOwner).ActionAcknowledged(step);
      SetIdle();
      ReplyDone();
      break;
    case 150: {
      FStepDelay = FCom.FStepDelay;
      const Bytes& clock = FValues.Clock;
      if (clock.size() < 2 * kClockRegisters) {
        throw std::invalid_argument("No date and time to write to the hub");
      }
      FCom.BuildWriteRegisters(FSlave, kClockRegister, clock, kClockRegisters);
      FCom.SendFrame();
      break;
    }
    default:
      break;
  }
}

void TSecuenciaModbus::ProcessReply(int step) {
  // Step 131's registers stay in the codec's FReply for the owner to read.
  if (step == 150) OwnerEvents(FOwner).ActionAcknowledged(step);
}

}  // namespace verdalo
