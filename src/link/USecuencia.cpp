#include "link/USecuencia.h"

#include <cctype>
#include <charconv>

namespace verdalo {

namespace {

std::string Trim(const std::string& s) {
  const auto isBlank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  size_t b = 0;
  size_t e = s.size();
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

TSecuencia::TSecuencia(TComunic& com, IDispatcher& dispatcher, IShellHost& shell)
    : FCom(com),
      FDispatcher(dispatcher),
      FShell(shell),
      FAlive(std::make_shared<TSecuencia*>(this)) {}

TSecuencia::~TSecuencia() = default;

int TSecuencia::StepAt(int index) const {
  if (index < 0 || index > kMaxSteps) return 0;
  return FSteps[static_cast<size_t>(index)];
}

void TSecuencia::Clear() {
  FIndex = 0;
  FAttempts = 0;
  FSteps.fill(0);
}

void TSecuencia::LoadSteps(const std::string& stepList) {
  ++FListGeneration;
  std::string text = stepList;
  int k = 0;
  while (!text.empty()) {
    std::string entry;
    const size_t comma = text.find(',');
    if (comma == std::string::npos) {
      entry = Trim(text);
      text.clear();
    } else {
      entry = Trim(text.substr(0, comma));
      // The rest is taken whole: cutting it short would drop steps unseen.
      text = Trim(text.substr(comma + 1));
    }
    if (k == kMaxSteps) {
      FShell.ShowErrorBox("The step list has more than " + std::to_string(kMaxSteps) + " steps: '" +
                          entry + "' and the steps after it are not run");
      break;
    }
    ++k;
    int step = 0;
    if (!ToInt(entry, step)) {
      // The failed entry still counts, but must not run a step left over
      // from an earlier list: it becomes step 0, which closes the port.
      FSteps[static_cast<size_t>(k)] = 0;
      FShell.ShowErrorBox("'" + entry + "' is not a valid integer value");
      break;
    }
    FSteps[static_cast<size_t>(k)] = step;
  }
  FSteps[0] = k;
}

void TSecuencia::NextStep() {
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
  if (FOnFinished) {
    try {
      FOnFinished(*this, "secuenciaAcabada");
    } catch (...) {
    }
  }
  // An owner that started its next list from the handler keeps it.
  if (generation != FListGeneration) return;
  FCom.Reset();
  Clear();
}

void TSecuencia::ExecuteStep(int step) {
  try {
    if (FCatalogue != nullptr) FCatalogue->ExecuteStep(*this, step);
  } catch (...) {
    FShell.ShowStatus("Could not recover from a sequence send exception = " + std::to_string(step));
  }
}

void TSecuencia::ProcessReply(int step) {
  if (FCatalogue != nullptr) FCatalogue->ProcessReply(*this, step);
}

void TSecuencia::DataReceived(const Bytes& reply) {
  if (!FCom.ReplyGood(reply)) {
    RetryStep();
    return;
  }
  FBadReplies = 0;
  FCom.FReply = reply;
  FCom.FIdle = true;
  try {
    ProcessReply(StepAt(FIndex));
  } catch (const std::exception& e) {
    // The conversation stops here, visibly, instead of the error escaping
    // into the event loop.
    FShell.ShowStatus("Could not process the reply of step " + std::to_string(StepAt(FIndex)) +
                      " : " + e.what());
    return;
  }
  ReplyDone();
}

bool TSecuencia::RetryStep() {
  ++FBadReplies;
  if (FBadReplies >= 3) {
    if (FOnTimeout) FOnTimeout(*this, "secuenciaTimeout");
    return true;
  }
  try {
    std::string list;
    for (int p = 1; p <= FSteps[0]; ++p) {
      if (StepAt(p) != FCurrentStep) continue;
      for (int q = p; q <= FSteps[0] && StepAt(q) != 0; ++q)
        list += std::to_string(StepAt(q)) + ",";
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

void TSecuencia::ReplyDone() {
  if (FSteps[0] == 0) {
    FCom.Reset();
    return;
  }
  const std::uint64_t generation = FListGeneration;
  std::weak_ptr<TSecuencia*> alive = FAlive;
  FDispatcher.PostDelayed(FStepDelay, [alive, generation]() {
    auto self = alive.lock();
    if (!self) return;
    TSecuencia& seq = **self;
    if (seq.FSteps[0] == 0) {
      seq.FCom.Reset();  // the list was emptied during the pause
      return;
    }
    if (generation != seq.FListGeneration) return;  // another list runs now
    seq.NextStep();
  });
}

void TSecuencia::SetIdle() { FCom.FIdle = true; }

std::uint16_t TSecuencia::TextCRC(const Bytes& text, int length) {
  return TComunic::CalcCRC(text, length > 0 ? static_cast<size_t>(length) : 0);
}

}  // namespace verdalo
