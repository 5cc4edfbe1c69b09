#include "link/USecuencia.h"

namespace verdalo {

TSecuencia::TSecuencia(TComunic& com, IDispatcher& dispatcher, IShellHost& shell)
    : TSecuenciaBase(com, dispatcher, shell) {}

void TSecuencia::LoadSteps(const std::string& stepList) {
  const LoadStop stop = LoadEntries(stepList);
  if (stop.message.empty()) return;
  if (stop.badEntry) {
    // The failed entry still counts, but must not run a step left over
    // from an earlier list: it becomes step 0, which closes the port.
    FSteps[static_cast<std::size_t>(++FSteps[0])] = 0;
  }
  FShell.ShowErrorBox(stop.message);
}

void TSecuencia::RunStep(int step) {
  if (FCatalogue != nullptr) FCatalogue->ExecuteStep(*this, step);
}

void TSecuencia::ProcessReply(int step) {
  if (FCatalogue != nullptr) FCatalogue->ProcessReply(*this, step);
}

void TSecuencia::RaiseFinished() {
  if (!FOnFinished) return;
  try {
    FOnFinished(*this, kSequenceFinished);
  } catch (...) {
  }
}

std::uint16_t TSecuencia::TextCRC(const Bytes& text, int length) {
  return TComunic::CalcCRC(text, length > 0 ? static_cast<size_t>(length) : 0);
}

}  // namespace verdalo
