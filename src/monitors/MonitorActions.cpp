/*
 * Turns the user's monitor requests into the one list a polling cycle sends, and builds the
 * payloads that list needs. ChooseCycle starts from the model's poll list and lets each pending
 * request in turn overwrite the choice, so the last one checked wins. When it picks an alarm
 * reset, it clears the marked bits in the image's alarm word. Acknowledge and TotalizerWritten
 * clear a request once the unit has answered its step. Reset marks are cleared only by
 * ChooseCycle.
 */
#include "monitors/MonitorActions.h"

#include <chrono>
#include <cstdio>

#include "monitors/MonitorDisplay.h"

namespace verdalo::monitor {

bool MonitorRequests::AnyPending() const {
  auto any = [](const auto& a) {
    for (bool b : a)
      if (b) return true;
    return false;
  };
  // Output choices alone do not count as pending; only the send mark does.
  return SendOutputs || any(ResetOverflow) || any(ResetOverpressure) || SetTime || Voltage ||
         any(AnalogRequest) || any(TotalizerPending);
}

std::string PollSteps(int model) {
  return model == 52 || model == 58 ? "899, 900, 901" : "900, 901";
}

int OutputCommandWord(const MonitorRequests& requests, int outputs) {
  int word = 0;
  // Rows are read up to the smaller of outputs and 16; outputs 0 gives word 0. Example: three
  // outputs On, Off, On give 0b101 = 5.
  for (int n = 1; n <= outputs && n <= 16; ++n) {
    const Choice c = requests.Outputs[static_cast<std::size_t>(n - 1)];
    if (c == Choice::None) return -1;
    if (c == Choice::On) word |= 1 << (n - 1);
  }
  return word;
}

bool OutputsSendable(const MonitorRequests& requests, const UnitImage& image, int outputs) {
  // Byte 1352 must be exactly 0. Both -1 (unknown) and any nonzero lock value refuse the send.
  if (image.At(1352) != 0) return false;  // locked, or not read yet
  return OutputCommandWord(requests, outputs) >= 0;
}

namespace {

// Clears the marked alarm bits in the image word at address; bit of alarm n
// is n - 1 + shift.
void ClearMarked(UnitImage& image, int address, std::array<bool, 16>& marks, int count, int shift) {
  // Bit k of the two-byte word is set when alarm k+1-shift is active. With shift 10, alarm 2 is
  // bit 11.
  int word = WordAt(image, address);
  for (int n = 1; n <= count; ++n) {
    bool& mark = marks[static_cast<std::size_t>(n - 1)];
    if (!mark) continue;
    mark = false;
    // Marks are cleared even when the word is unknown; in that case the image is left untouched.
    if (word >= 0) word &= ~(1 << (n - 1 + shift));
  }
  if (word >= 0) {
    // The word is written back high byte first, matching how WordAt reads it.
    image.Set(address, (word >> 8) & 0xFF);
    image.Set(address + 1, word & 0xFF);
  }
}

bool AnyOf(const std::array<bool, 16>& a, int count) {
  // Only the first count marks are looked at, so a 10-output model ignores overflow marks 11..16.
  for (int n = 0; n < count; ++n)
    if (a[static_cast<std::size_t>(n)]) return true;
  return false;
}

}  // namespace

CycleChoice ChooseCycle(MonitorRequests& r, UnitImage& image, int model, int outputs) {
  CycleChoice c;
  c.Steps = PollSteps(model);
  const bool sixteen = SixteenOutputAlarms(model);
  // Models below 70 keep overflow (bits 0..9) and overpressure (bits 10..15) in the single word at
  // 1486. That is why the overpressure reset below uses shift 10 there.
  const int overflowCount = sixteen ? 16 : 10;
  const int pressureCount = sixteen ? 16 : 6;
  auto take = [&c](CycleChoice::Kind kind, const std::string& steps, int index = 0) {
    c.What = kind;
    c.Steps = steps;
    c.Index = index;
  };
  // An output send that may not go is dropped for good by clearing its mark, and no output list is
  // chosen.
  if (r.SendOutputs) {
    if (OutputsSendable(r, image, outputs)) {
      c.OutputWord = OutputCommandWord(r, outputs);
      take(CycleChoice::Kind::Outputs, "903");
    } else {
      r.SendOutputs = false;
    }
  }
  if (AnyOf(r.ResetOverflow, overflowCount)) take(CycleChoice::Kind::ResetOverflow, "928,929");
  if (AnyOf(r.ResetOverpressure, pressureCount)) take(CycleChoice::Kind::ResetOverpressure, "933");
  if (r.SetTime) take(CycleChoice::Kind::Clock, "930");
  // Analog input n polls step 903+n, giving 904..911, the range Acknowledge maps back to the
  // input.
  for (int n = 1; n <= 8; ++n)
    if (r.AnalogRequest[static_cast<std::size_t>(n - 1)])
      take(CycleChoice::Kind::Analog, std::to_string(903 + n), n);
  if (r.Voltage) take(CycleChoice::Kind::Voltage, "931");
  // Totalizer n uses step 911+n (912..927); its flag is cleared by TotalizerWritten, not by
  // Acknowledge.
  for (int n = 1; n <= 16; ++n)
    if (r.TotalizerPending[static_cast<std::size_t>(n - 1)])
      take(CycleChoice::Kind::Totalizer, std::to_string(911 + n), n);

  // Only the reset that goes out now takes its alarms out of the image.
  if (c.What == CycleChoice::Kind::ResetOverflow)
    ClearMarked(image, sixteen ? 1510 : 1486, r.ResetOverflow, overflowCount, 0);
  if (c.What == CycleChoice::Kind::ResetOverpressure)
    ClearMarked(image, sixteen ? 1512 : 1486, r.ResetOverpressure, pressureCount, sixteen ? 0 : 10);
  return c;
}

void Acknowledge(MonitorRequests& r, int step) {
  if (step == 903) r.SendOutputs = false;
  // Step 904 is analog input 1, so index step-904 is the zero-based input.
  if (step >= 904 && step <= 911) r.AnalogRequest[static_cast<std::size_t>(step - 904)] = false;
  if (step == 930) r.SetTime = false;
  if (step == 931) r.Voltage = false;
}

void TotalizerWritten(MonitorRequests& r, int n) {
  if (n >= 1 && n <= 16) r.TotalizerPending[static_cast<std::size_t>(n - 1)] = false;
}

Bytes ClockPayload(const std::tm& t, int ms) {
  const int weekday = t.tm_wday == 0 ? 7 : t.tm_wday;  // 1 = Monday .. 7 = Sunday
  // Milliseconds are scaled to a byte: 500 ms gives 127. The year is reduced to its last two
  // digits, and tm_mon counts from 0, hence +1.
  return {static_cast<Byte>(ms * 255 / 1000), static_cast<Byte>(t.tm_sec),
          static_cast<Byte>(t.tm_min),        static_cast<Byte>(t.tm_hour),
          static_cast<Byte>(t.tm_mday),       static_cast<Byte>(t.tm_mon + 1),
          static_cast<Byte>(t.tm_year % 100), static_cast<Byte>(weekday)};
}

Bytes ClockPayloadNow() {
  using namespace std::chrono;
  // The 100 ms lead is added before the split, so the seconds and the milliseconds come from the
  // same instant.
  const auto now = system_clock::now() + milliseconds(100);
  const std::time_t seconds = system_clock::to_time_t(now);
  const int ms =
      static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm local{};
  // localtime_r is the POSIX thread-safe form of localtime.
  localtime_r(&seconds, &local);
  return ClockPayload(local, ms);
}

OwnerWrite TotalizerPayload(int n, std::int64_t value, bool extended) {
  // A value outside 0..TotalizerMax is sent as 0.
  if (value < 0 || value > TotalizerMax(extended)) value = 0;
  OwnerWrite w;
  if (extended) {
    // The extended value is split into two base-10000 words: 12345678 gives high 1234 (0x04D2) and
    // low 5678 (0x162E), sent as 04 D2 16 2E.
    const int high = static_cast<int>(value / 10000);
    const int low = static_cast<int>(value % 10000);
    // Extended totalizers take four bytes each: totalizer 3 is written at 1368.
    w.Address = 1360 + 4 * (n - 1);
    w.Data = {static_cast<Byte>(high >> 8), static_cast<Byte>(high & 0xFF),
              static_cast<Byte>(low >> 8), static_cast<Byte>(low & 0xFF)};
  } else {
    const int v = static_cast<int>(value);
    w.Address = 1360 + 2 * (n - 1);
    w.Data = {static_cast<Byte>(v >> 8), static_cast<Byte>(v & 0xFF)};
  }
  return w;
}

std::string SpacedDigits(std::int64_t value, bool extended) {
  char digits[16];
  // Zero-padded to 8 or 4 digits, then one space between digits: 42 with four digits gives "0 0 4
  // 2".
  std::snprintf(digits, sizeof digits, extended ? "%08lld" : "%04lld",
                static_cast<long long>(value));
  std::string text;
  for (const char* p = digits; *p; ++p) {
    if (!text.empty()) text += ' ';
    text += *p;
  }
  return text;
}

}  // namespace verdalo::monitor
