/*
 * Builds the field-unit descriptor TSlu and the hub descriptor THcu from a unit's memory image,
 * reading entries not yet read as zero. There are three build paths for field units. Path A
 * matches eight board codes against the classic product table. Path B adds up board types for the
 * G5 family. Path C takes the counts the unit states for the active models. Each path first resets
 * the counts and reads the raw counts; paths A and B then clamp to them. The PathAfter functions
 * choose a path from the model code and the step whose reply filled the image, and BuildSlu
 * dispatches on that choice.
 */
#include "model/Descriptors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace verdalo {
namespace {

// One byte of the SLU image; an entry not read yet counts as 0.
int B(const UnitImage& image, int address) {
  // A negative entry means the byte was never read; any other value is masked to its low byte.
  const int v = image.At(address);
  return v < 0 ? 0 : (v & 0xFF);
}

// Reads the hub area of the image with the same rule as B.
int HubB(const UnitImage& image, int address) {
  const int v = image.Hub(address);
  return v < 0 ? 0 : (v & 0xFF);
}

// Three bytes big-endian from a.
std::int64_t Value24(const UnitImage& image, int a) {
  // Bytes 0x01, 0x02, 0x03 give 65536 + 512 + 3 = 66051.
  return std::int64_t{B(image, a)} * 65536 + B(image, a + 1) * 256 + B(image, a + 2);
}

std::int64_t HubValue24(const UnitImage& image, int a) {
  return std::int64_t{HubB(image, a)} * 65536 + HubB(image, a + 1) * 256 + HubB(image, a + 2);
}

// Frequency in units of 100 Hz from a radio register value.
std::int64_t RadioFrequency(std::int64_t value) { return std::llround(value / 0.65536); }

// Maps the radio's spacing code to a channel step in MHz; any code not listed gives 0.
double StepForSpacing(int spacing_code) {
  switch (spacing_code) {
    case 2:
      return 0.025;
    case 4:
    case 5:
    case 6:
    case 8:
    case 10:
      return 0.0125;
    default:
      return 0.0;
  }
}

// The decoded radio block into the descriptor: transmit and receive share
// the range.
void ApplyRadio(const RadioBlock& radio, TSlu& slu) {
  slu.RadioBand = radio.Band;
  slu.SpacingCode = radio.SpacingCode;
  slu.ChannelStep = radio.ChannelStep;
  slu.TxHigh = slu.RxHigh = radio.High;
  slu.TxLow = slu.RxLow = radio.Low;
}

// Pads to at least two digits, so 7 gives "07" and 123 stays "123".
std::string TwoDigits(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

// Raw counts from 524 (digital inputs low nibble, 15 meaning 16; totalizers
// and flow meters high nibble), 525 (outputs: low nibble, five bits on models
// 70 and 72) and 523 (analog inputs low nibble).
void ReadRawCounts(const UnitImage& image, TSlu& slu) {
  // The model byte at 522 only widens the output mask. Example: 524 = 0x3F gives digital 15, read
  // as 16, and totalizers 3; the flow meters repeat the totalizer count.
  const int model = B(image, 522);
  const int output_mask = (model == 70 || model == 72) ? 0x1F : 0x0F;
  int digital = B(image, 524) & 0x0F;
  if (digital == 15) digital = 16;
  const int totalizers = (B(image, 524) >> 4) & 0x0F;
  slu.RawCounts = {digital, totalizers, totalizers, B(image, 525) & output_mask,
                   B(image, 523) & 0x0F};
}

// ProductName, ModelCode, Version, AnalogResolution and RawCounts are left alone; every path sets
// or keeps them itself.
void ResetCounts(TSlu& slu) {
  slu.DigitalInputs = slu.Totalizers = slu.FlowMeters = 0;
  slu.Outputs = slu.AnalogInputs = 0;
  slu.ProbeBoards = 0;
  slu.SecondOutputs = 0;
  slu.RadioBand = slu.SpacingCode = 0;
  slu.TxHigh = slu.TxLow = slu.RxHigh = slu.RxLow = 0;
  slu.ChannelStep = 0.0;
  slu.ComPortAvailable = 0;
}

// Model 52 gets fixed input, meter and totalizer counts whatever the unit states; the totalizer
// count depends on byte 1301. Outputs and analog inputs are capped for every model.
void Clamp(const UnitImage& image, TSlu& slu) {
  if (slu.ModelCode == 52) {
    slu.DigitalInputs = 6;
    slu.FlowMeters = 6;
    slu.Totalizers = B(image, 1301) >= 19 ? 10 : 9;
  } else {
    slu.DigitalInputs = std::min(slu.DigitalInputs, slu.RawCounts[0]);
    slu.Totalizers = std::min(slu.Totalizers, slu.RawCounts[1]);
    slu.FlowMeters = std::min(slu.FlowMeters, slu.RawCounts[2]);
  }
  slu.Outputs = std::min(slu.Outputs, slu.RawCounts[3]);
  slu.AnalogInputs = std::min(slu.AnalogInputs, slu.RawCounts[4]);
  // Without analog inputs, a stated resolution means nothing.
  if (slu.AnalogInputs == 0) slu.AnalogResolution = 0;
}

// Keys of the classic product table. Each key of the unit's own table stands
// in several rows that differ only in values this lookup does not use; one
// row per key gives the same answer.
constexpr ProductRow kProducts[] = {
    {{18, 0, 0, 0, 17, 0, 0, 0}, "102", 2, 2, 1, 1},
    {{22, 0, 0, 0, 17, 0, 0, 0}, "106", 6, 6, 1, 1},
    {{18, 18, 0, 0, 17, 17, 0, 0}, "204", 4, 4, 2, 2},
    {{22, 22, 0, 0, 17, 17, 0, 0}, "212", 12, 12, 2, 2},
    {{22, 0, 0, 0, 35, 17, 0, 0}, "406", 6, 6, 4, 4},
    {{72, 72, 0, 0, 88, 0, 0, 0}, "080416", 16, 12, 8, 4},
    {{102, 72, 0, 0, 97, 88, 84, 0}, "100914", 14, 12, 10, 9},
    {{22, 22, 0, 0, 35, 17, 0, 0}, "512", 12, 12, 5, 5},
    {{22, 22, 0, 0, 35, 35, 17, 17}, "812", 12, 12, 8, 8},
    {{102, 0, 0, 0, 97, 0, 0, 0}, "010106", 6, 6, 1, 1},
    {{102, 102, 0, 0, 97, 97, 0, 0}, "020212", 12, 12, 2, 2},
    {{72, 0, 0, 0, 88, 0, 0, 0}, "080408", 8, 8, 8, 4},
    {{102, 102, 0, 0, 97, 97, 88, 0}, "100612", 12, 12, 10, 6},
    {{99, 0, 0, 0, 97, 0, 0, 0}, "010103 e-Seep", 3, 3, 1, 1},
};

}  // namespace

// Several codes share one name, for example 1 and 2, or 6 and 20.
std::string ModelName(int code) {
  switch (code) {
    case -1:
      return "ERROR -1";
    case 0:
      return "N-COM 400/RSC";
    case 1:
    case 2:
      return "N-COM 400";
    case 3:
      return "N-COM C-48";
    case 4:
      return "N-COM RSC";
    case 5:
      return "KTR - 100";
    case 6:
    case 20:
      return "Verdalo SLU";
    case 26:
      return "Verdalo SLU-btn";
    case 27:
      return "Verdalo e-Seep";
    case 29:
      return "SLU COM1";
    case 33:
      return "Verdalo Pivot";
    case 34:
      return "SLU-G5N";
    case 48:
      return "G5-LITE";
    case 52:
      return "G5 BRIX";
    case 53:
      return "ZEPH4800";
    case 58:
      return "G5 VOLNA";
    case 63:
      return "G5 ACTIVE";
    case 69:
      return "G6CMP ACT";
    case 70:
      return "G6 ACT";
    case 71:
      return "G6 CMP G4";
    case 72:
      return "G6 STD";
    default:
      return "Unknown (" + std::to_string(code) + ")";
  }
}

// Any code other than 44 or 73 gets the generic hub name.
std::string HubModelName(int code) {
  if (code == 44) return "Verdalo HCU C48";
  if (code == 73) return "Verdalo HCU C48 STD";
  return "Verdalo HCU";
}

// Linear scan: a row matches only when all eight bytes are equal; the row is returned by value.
std::optional<ProductRow> FindProduct(const std::array<Byte, 8>& key) {
  for (const ProductRow& row : kProducts) {
    if (row.Key == key) return row;
  }
  return std::nullopt;
}

// Compares the full name, so "010103 e-Seep" needs its suffix.
bool IsClassicProductName(const std::string& name) {
  for (const ProductRow& row : kProducts) {
    if (name == row.Name) return true;
  }
  return false;
}

void BuildSluPathA(const UnitImage& image, TSlu& slu) {
  ResetCounts(slu);
  slu.ProductName = "Unknown";
  ReadRawCounts(image, slu);
  slu.AnalogResolution = (B(image, 523) >> 4) & 0x0F;

  // Path A always uses a 12.5 kHz step. Example: 550 = 40 with bit 0 of 559 clear gives a span of
  // 40 × 0.0125 × 10000 = 5000, added to each low end.
  slu.ChannelStep = 0.0125;
  const int widen = (B(image, 559) & 1) ? 4 : 1;
  const double span = B(image, 550) * slu.ChannelStep * widen * 10000;
  // The 24-bit value counts steps of 125 units of 100 Hz.
  slu.TxLow = Value24(image, 544) * 125;
  slu.TxHigh = std::llround(span + static_cast<double>(slu.TxLow));
  slu.RxLow = Value24(image, 547) * 125;
  slu.RxHigh = std::llround(span + static_cast<double>(slu.RxLow));

  slu.ModelCode = static_cast<Byte>(B(image, 522));
  slu.Version = static_cast<Byte>(B(image, 520));
  // Only model 29 can report the serial port, from bit 4 of 544.
  slu.ComPortAvailable = (slu.ModelCode == 29 && (B(image, 544) & 0x10)) ? 1 : 0;

  // A board set that is not in the table keeps the unit's own counts (they
  // are the upper bound the clamping applies anyway).
  slu.DigitalInputs = slu.RawCounts[0];
  slu.Totalizers = slu.RawCounts[1];
  slu.FlowMeters = slu.RawCounts[2];
  slu.Outputs = slu.RawCounts[3];
  // The key is the eight board codes at 528..535, in address order.
  std::array<Byte, 8> key{};
  for (int i = 0; i < 8; ++i)
    key[static_cast<std::size_t>(i)] = static_cast<Byte>(B(image, 528 + i));
  if (auto row = FindProduct(key)) {
    slu.ProductName = row->Name;
    slu.DigitalInputs = row->DigitalInputs;
    // Totalizers and flow meters come from the row's totalizer count; the
    // analog resolution has nothing to do with how many meters a unit counts.
    slu.Totalizers = row->Totalizers;
    slu.FlowMeters = row->Totalizers;
    // Bit 0 of 601 chooses between the row's two output counts.
    slu.Outputs = (B(image, 601) & 1) ? row->OutputsA : row->OutputsB;
  }
  slu.AnalogInputs = 0;
  // Board bytes 536..539 carry a type in the high nibble: types 3 and 7 add their low-nibble count
  // as analog inputs, so 0x34 adds 4, and type 8 counts one probe board.
  for (int a = 536; a <= 539; ++a) {
    const int type = (B(image, a) >> 4) & 0x0F;
    if (type == 3 || type == 7) slu.AnalogInputs += B(image, a) & 0x0F;
    if (type == 8) ++slu.ProbeBoards;
  }
  // Table counts above what the unit states are cut back to its raw counts.
  Clamp(image, slu);
}

void BuildSluPathB(const UnitImage& image, TSlu& slu, const WarningSink& warn) {
  ResetCounts(slu);
  ReadRawCounts(image, slu);
  slu.ModelCode = static_cast<Byte>(B(image, 522));
  slu.Version = static_cast<Byte>(B(image, 520));
  const int model = slu.ModelCode;
  // Models 63 and up always report 12 bits.
  slu.AnalogResolution = model >= 63 ? 12 : (B(image, 523) >> 4) & 0x0F;

  // On this path the radio block is read at 640 for every model, including the active models
  // routed here after a send.
  ApplyRadio(DecodeRadioBlock(image, 640), slu);

  // The serial-port bit moves from 544 to 580 for models 63 and up.
  slu.ComPortAvailable = (B(image, model < 63 ? 544 : 580) & 0x10) ? 1 : 0;

  const bool full_outputs = (B(image, 601) & 1) != 0;
  // Without the full-outputs bit, counts of two or more are halved with integer division: 8 gives
  // 4, 3 gives 1, and 1 stays 1.
  auto halved = [full_outputs](int n) { return (!full_outputs && n >= 2) ? n / 2 : n; };
  // Model 53 uses the unit's own counts instead of its boards.
  if (model == 53) {
    slu.DigitalInputs = slu.RawCounts[0];
    slu.Totalizers = slu.RawCounts[1];
    slu.FlowMeters = slu.RawCounts[2];
    slu.Outputs = halved(slu.RawCounts[3]);
    slu.AnalogInputs = slu.RawCounts[4];
  } else {
    // All of 528..535 are read, but only the even addresses from 536 to 542.
    static constexpr int kBoards[] = {528, 529, 530, 531, 532, 533, 534, 535, 536, 538, 540, 542};
    for (int a : kBoards) {
      // Group 0 is 528..531 and group 1 is 532..535. For the group 2 boards, types 3, 6 and 8 add
      // nothing.
      const int group = a <= 531 ? 0 : (a <= 535 ? 1 : 2);
      const int type = (B(image, a) >> 4) & 0x0F;
      const int n = B(image, a) & 0x0F;
      switch (type) {
        case 0:
          break;
        case 1:
        case 7:
          slu.AnalogInputs += 1;
          break;
        case 3:
          if (group == 0) slu.DigitalInputs += n;
          if (group == 1) slu.AnalogInputs += n;
          break;
        case 4:
          slu.DigitalInputs += n;
          break;
        case 5:
          slu.Outputs += halved(n);
          break;
        case 6:
        case 8:
          if (group == 0) slu.DigitalInputs += n;
          if (group == 1) slu.Outputs += type == 8 ? halved(n) : n;
          break;
        case 9:
          slu.SecondOutputs += n;
          break;
        default:
          // The warning is raised once for each unknown board, and only when a sink was supplied.
          if (warn) warn("Unknown Card Type. Unit Resources cannot be calculated !!!!.");
          break;
      }
    }
    // Totalizers and flow meters follow the digital inputs, before clamping.
    slu.Totalizers = slu.DigitalInputs;
    slu.FlowMeters = slu.DigitalInputs;
  }
  // Built before Clamp, so the name shows the board totals. Example: 8 outputs, 12 inputs and 4
  // analog inputs give "VRG5N081204".
  slu.ProductName =
      "VRG5N" + TwoDigits(slu.Outputs) + TwoDigits(slu.DigitalInputs) + TwoDigits(slu.AnalogInputs);
  Clamp(image, slu);
}

// Path C takes the unit's stated counts directly and does not clamp them.
void BuildSluPathC(const UnitImage& image, TSlu& slu) {
  ResetCounts(slu);
  const int model = B(image, 522);
  ReadRawCounts(image, slu);
  slu.ModelCode = static_cast<Byte>(model);
  slu.Version = static_cast<Byte>(B(image, 520));
  slu.AnalogResolution = 12;

  ApplyRadio(DecodeRadioBlock(image, 704), slu);

  slu.DigitalInputs = slu.RawCounts[0];
  slu.Totalizers = slu.RawCounts[1];
  slu.FlowMeters = slu.RawCounts[2];
  // Without bit 0 of 605, the outputs are halved: 5 gives 2.
  slu.Outputs = (B(image, 605) & 1) ? slu.RawCounts[3] : slu.RawCounts[3] / 2;
  slu.AnalogInputs = slu.RawCounts[4];
  // Only models above 68 can report the serial port, from bit 7 of 523.
  slu.ComPortAvailable = (model > 68 && (B(image, 523) & 0x80)) ? 1 : 0;

  const char* prefix = nullptr;
  switch (model) {
    case 63:
      prefix = "SLUG5ACTIVE_";
      break;
    case 69:
      prefix = "SLUG6CMPACT_";
      break;
    case 70:
      prefix = "SLUG6ACT_";
      break;
    case 71:
      prefix = "SLUG6CMPG4_";
      break;
    default:
      break;  // model 72 keeps the name it had
  }
  if (prefix) {
    slu.ProductName = prefix + TwoDigits(slu.Outputs) + TwoDigits(slu.DigitalInputs) +
                      TwoDigits(slu.AnalogInputs);
  }
}

// Gives 0 for models outside the model table and for models without a radio block.
int RadioBlockAddress(int model) {
  if (IsG5(model)) return 640;
  if (IsActive(model)) return 704;
  return 0;
}

// Example: a register value of 65536 gives 65536 / 0.65536 = 100000 units of 100 Hz.
RadioBlock DecodeRadioBlock(const UnitImage& image, int first) {
  RadioBlock r;
  const int head = B(image, first);
  r.Band = (head >> 4) & 0x0F;
  r.SpacingCode = head & 0x0F;
  r.ChannelStep = StepForSpacing(r.SpacingCode);
  r.High = RadioFrequency(Value24(image, first + 2));
  r.Low = RadioFrequency(Value24(image, first + 5));
  return r;
}

void BuildHcu(const UnitImage& image, THcu& hcu) {
  const int model = HubB(image, 10);
  hcu.ModelCode = static_cast<Byte>(model);
  hcu.ModelName = HubModelName(model);
  // Model 73 stores its range in the field-unit register form at 1410 and 1413; receive mirrors
  // transmit.
  if (model == 73) {
    hcu.TxHigh = static_cast<std::int32_t>(RadioFrequency(HubValue24(image, 1410)));
    hcu.TxLow = static_cast<std::int32_t>(RadioFrequency(HubValue24(image, 1413)));
    hcu.RxHigh = hcu.TxHigh;
    hcu.RxLow = hcu.TxLow;
  } else {
    // The other hubs store step counts. Example: a value of 1000 on model 44 gives 1000 × 10000 ×
    // 0.0125 = 125000, with the fraction truncated.
    const double step = model == 44 ? 0.0125 : 0.00625;
    auto range = [&](int a) {
      return static_cast<std::int32_t>(
          std::trunc(static_cast<double>(HubValue24(image, a)) * 10000 * step));
    };
    hcu.TxHigh = range(16);
    hcu.TxLow = range(19);
    hcu.RxHigh = range(22);
    hcu.RxLow = range(25);
  }
}

// Models outside both radio families, unknown codes included, take path A.
DescriptorPath PathAfterStatus(int model) {
  if (IsG5(model)) return DescriptorPath::B;
  if (IsActive(model)) return DescriptorPath::C;
  return DescriptorPath::A;
}

// Model 53 has no radio family but still takes path B here.
DescriptorPath PathAfterOverflow(int model) {
  return ModelIn(model, {34, 48, 52, 53, 58}) ? DescriptorPath::B : DescriptorPath::A;
}

// After a send, active models 63, 69 and 70 are built by path B; 71 and 72 fall to path A.
DescriptorPath PathAfterSend(int model) {
  return ModelIn(model, {34, 48, 52, 53, 58, 63, 69, 70}) ? DescriptorPath::B : DescriptorPath::A;
}

// Only path B uses the warning sink.
void BuildSlu(DescriptorPath path, const UnitImage& image, TSlu& slu, const WarningSink& warn) {
  switch (path) {
    case DescriptorPath::A:
      BuildSluPathA(image, slu);
      break;
    case DescriptorPath::B:
      BuildSluPathB(image, slu, warn);
      break;
    case DescriptorPath::C:
      BuildSluPathC(image, slu);
      break;
  }
}

}  // namespace verdalo
