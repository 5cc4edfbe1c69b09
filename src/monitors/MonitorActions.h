#pragma once
// The user's requests to a field unit while it is monitored, and how one
// polling cycle turns them into the list it sends: a poll, or one action
// (outputs, an alarm reset, the clock, an analog measurement, the supply
// voltage or a totalizer write). Only one action goes per cycle; the others
// wait for later cycles.
#include <array>
#include <cstdint>
#include <ctime>
#include <string>

#include "link/StepOwner.h"
#include "model/UnitImage.h"
#include "transport/Bytes.h"

namespace verdalo::monitor {

enum class Choice { None, On, Off };

struct MonitorRequests {
  // ON/OFF choice of each output row.
  std::array<Choice, 16> Outputs{};
  // The send mark (the send button was pressed since the last change).
  bool SendOutputs = false;
  // Alarm lamps marked for reset, by output.
  std::array<bool, 16> ResetOverflow{};
  std::array<bool, 16> ResetOverpressure{};
  bool SetTime = false;
  bool Voltage = false;
  std::array<bool, 8> AnalogRequest{};
  // Totalizer n has a new value to write.
  std::array<bool, 16> TotalizerPending{};
  std::array<std::int64_t, 16> TotalizerValue{};

  bool AnyPending() const;
};

// What a cycle sends.
struct CycleChoice {
  enum class Kind {
    Poll,
    Outputs,
    ResetOverflow,
    ResetOverpressure,
    Clock,
    Analog,
    Voltage,
    Totalizer
  };
  Kind What = Kind::Poll;
  int Index = 0;  // analog input or totalizer (1-based)
  std::string Steps;
  // The output command word (Kind::Outputs).
  int OutputWord = 0;
};

// The poll list for the model: "899, 900, 901" for 52 and 58, else "900, 901".
std::string PollSteps(int model);

// Output command word of outputs 1..outputs: bit n-1 set for ON; -1 when a
// row has no choice.
int OutputCommandWord(const MonitorRequests& requests, int outputs);

// The output send controls may be used: the unit is not locked for manual
// output control and every row 1..outputs has a choice.
bool OutputsSendable(const MonitorRequests& requests, const UnitImage& image, int outputs);

// Chooses this cycle's list. The last pending request in the order outputs,
// overflow reset, overpressure reset, clock, analog 1..8, voltage,
// totalizers 1..16 wins. A reset that is sent clears its alarm bits in the
// image (the words written are the image's); resets not sent this cycle stay
// marked. An output send the unit's manual lock forbids, or without a choice
// on every row, is dropped.
CycleChoice ChooseCycle(MonitorRequests& requests, UnitImage& image, int model, int outputs);

// The unit answered the action of this step: its request is done.
void Acknowledge(MonitorRequests& requests, int step);
void TotalizerWritten(MonitorRequests& requests, int n);

// The 8 clock bytes: the local time given, with its milliseconds.
Bytes ClockPayload(const std::tm& local, int milliseconds);
// The PC's local time plus 100 ms.
Bytes ClockPayloadNow();
// The write of totalizer n with value v.
OwnerWrite TotalizerPayload(int n, std::int64_t value, bool extended);
// Largest value a totalizer holds.
inline std::int64_t TotalizerMax(bool extended) { return extended ? 99999999 : 9999; }
// A totalizer's text as the field shows it after an entry: 8 (or 4)
// space-separated digits.
std::string SpacedDigits(std::int64_t value, bool extended);

}  // namespace verdalo::monitor
