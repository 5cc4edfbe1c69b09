#include "link/USecuenciaModbus.h"

#include <cctype>
#include <charconv>
#include <stdexcept>

namespace verdalo {

namespace {

std::string Trim(const std::string& s) {
  const auto isBlank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool ToInt(const std::string& text, int& value) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') ++first;
  const auto [ptr, ec] = std::from_chars(first, last, value);
  return !text.empty() && ec == std::errc() && ptr == last;
}

}  // namespace

TSecuenciaModbus::TSecuenciaModbus(TComunicModbus& com, IDispatcher& dispatcher, IShellHost& shell)
    : FCom(com),
      FDispatcher(dispatcher),
      FShell(shell),
      FAlive(std::make_shared<TSecuenciaModbus*>(this)) {}

TSecuenciaModbus::~TSecuenciaModbus() = default;

int TSecuenciaModbus::StepAt(int index) const {
  if (index < 0 || index > kMaxSteps) return 0;
  return FSteps[static_cast<std::size_t>(index)];
}

void TSecuenciaModbus::Clear() {
  FIndex = 0;
  FAttempts = 0;
  FSteps.fill(0);
}

void TSecuenciaModbus::LoadSteps(const std::string& stepList) {
  ++FListGeneration;
  std::string text = stepList;
  int k = 0;
  while (!text.empty()) {
    std::string entry;
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) {
      entry = Trim(text);
      text.clear();
    } else {
      entry = Trim(text.substr(0, comma));
      text = Trim(text.substr(comma + 1, 200));
    }
    int step = 0;
    if (k == kMaxSteps || !ToInt(entry, step)) {
      FSteps[0] = k;
      if (k == kMaxSteps) {
        throw std::invalid_argument("The step list has more than " + std::to_string(kMaxSteps) +
                                    " steps: '" + entry + "' and the steps after it are not run");
      }
      throw std::invalid_argument("'" + entry + "' is not a valid integer value");
    }
    ++k;
    FSteps[static_cast<std::size_t>(k)] = step;
  }
  FSteps[0] = k;
}

void TSecuenciaModbus::NextStep() {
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
  if (FOnFinished) FOnFinished(*this, "secuenciaAcabada");
  // An owner that started its next list from the handler keeps it.
  if (generation != FListGeneration) return;
  FCom.Reset();
  Clear();
}

void TSecuenciaModbus::ClosePort() {
  Clear();
  TComPort& port = FCom.Port();
  if (port.IsOpen()) port.Purge();
  port.Close();
}

void TSecuenciaModbus::ExecuteStep(int step) {
  try {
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
        if (window != nullptr) window->CloseWindow();
        break;
      }
      case 138:
      case 139:
        if (FOwner != nullptr) FOwner->ActionAcknowledged(step);
        SetIdle();
        ReplyDone();
        break;
      case 150: {
        FStepDelay = FCom.FStepDelay;
        const Bytes clock = FOwner != nullptr ? FOwner->ClockPayload() : Bytes(8, 0);
        FCom.BuildWriteRegisters(FSlave, kClockRegister, clock, kClockRegisters);
        FCom.SendFrame();
        break;
      }
      default:
        break;
    }
  } catch (...) {
    FShell.ShowStatus("Could not recover from a sequence send exception = " + std::to_string(step));
  }
}

void TSecuenciaModbus::ProcessReply(int step) {
  // Step 131's registers stay in the codec's FReply for the owner to read.
  if (step == 150 && FOwner != nullptr) FOwner->ActionAcknowledged(step);
}

void TSecuenciaModbus::DataReceived(const Bytes& reply) {
  if (!FCom.ReplyGood(reply)) {
    RetryStep();
    return;
  }
  FBadReplies = 0;
  FCom.FReply = reply;
  FCom.FIdle = true;
  ProcessReply(StepAt(FIndex));
  ReplyDone();
}

bool TSecuenciaModbus::RetryStep() {
  ++FBadReplies;
  if (FBadReplies >= 3) {
    if (FOnTimeout) FOnTimeout(*this, "secuenciaTimeout");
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
    LoadSteps(list);
    FCurrentStep = StepAt(1);
    NextStep();
  } catch (...) {
    FShell.ShowErrorBox("Error : Unable to execute port actions !!!");
    return true;
  }
  return false;
}

void TSecuenciaModbus::ReplyDone() {
  if (FSteps[0] == 0) {
    FCom.Reset();
    return;
  }
  const std::uint64_t generation = FListGeneration;
  std::weak_ptr<TSecuenciaModbus*> alive = FAlive;
  FDispatcher.PostDelayed(FStepDelay, [alive, generation]() {
    auto self = alive.lock();
    if (!self) return;
    TSecuenciaModbus& seq = **self;
    if (seq.FSteps[0] == 0) {
      seq.FCom.Reset();  // the list was emptied during the pause
      return;
    }
    if (generation != seq.FListGeneration) return;  // another list runs now
    seq.NextStep();
  });
}

}  // namespace verdalo
