#pragma once
// What the suite knows about the connected unit beyond its raw memory: the
// field-unit descriptor TSlu, the hub descriptor THcu, and the model and
// product tables they are built from.
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

#include "model/UnitImage.h"

namespace verdalo {

// Field-unit descriptor, computed after a unit has been read.
struct TSlu {
  std::string ProductName = "Unknown";
  std::int32_t DigitalInputs = 0;
  std::int32_t Totalizers = 0;
  std::int32_t FlowMeters = 0;
  std::int32_t Outputs = 0;
  std::int32_t AnalogInputs = 0;
  std::int32_t AnalogResolution = 0;  // bits
  std::int32_t ProbeBoards = 0;
  std::int32_t RadioBand = 0;
  std::int32_t SpacingCode = 0;
  // Frequency ranges in units of 100 Hz.
  std::int64_t TxHigh = 0;
  std::int64_t TxLow = 0;
  std::int64_t RxHigh = 0;
  std::int64_t RxLow = 0;
  double ChannelStep = 0.0;  // MHz
  // Digital inputs, totalizers, flow meters, outputs, analog inputs as the
  // unit states them, before clamping.
  std::array<std::int32_t, 5> RawCounts{};
  Byte ModelCode = 0;
  Byte Version = 0;
  Byte ComPortAvailable = 0;
  // Outputs of a second kind (board type 9), counted by the G5 path only.
  std::int32_t SecondOutputs = 0;
};

// Hub descriptor.
struct THcu {
  std::string ModelName = "Verdalo HCU";
  // Ranges in units of 100 Hz.
  std::int32_t TxHigh = 0;
  std::int32_t TxLow = 0;
  std::int32_t RxHigh = 0;
  std::int32_t RxLow = 0;
  Byte ModelCode = 0;
};

// True when the model code is one of `codes`: model families are lists of
// codes, not ranges.
inline bool ModelIn(int model, std::initializer_list<int> codes) {
  return std::find(codes.begin(), codes.end(), model) != codes.end();
}

// The field-unit models the suite talks to, one row each: where its radio
// block lives (the G5 family at 640, the active and G6 STD family at 704),
// the layout of its program blocks, and whether it has the over-pressure
// control. Every question about a model family reads this table.
enum class RadioFamily { None, G5, Active };
enum class ProgramLayout { G5Brix, Active, G6Std, Other };
struct SluModel {
  int Code;
  RadioFamily Radio;
  ProgramLayout Programs;
  bool OverPressure;
};
// clang-format off
inline constexpr SluModel kSluModels[] = {
    {6,  RadioFamily::None,   ProgramLayout::Other,  false},
    {20, RadioFamily::None,   ProgramLayout::Other,  false},
    {26, RadioFamily::None,   ProgramLayout::Other,  false},
    {27, RadioFamily::None,   ProgramLayout::Other,  false},
    {29, RadioFamily::None,   ProgramLayout::Other,  false},
    {33, RadioFamily::None,   ProgramLayout::Other,  false},
    {34, RadioFamily::G5,     ProgramLayout::Other,  true},
    {48, RadioFamily::G5,     ProgramLayout::Other,  true},
    {52, RadioFamily::G5,     ProgramLayout::G5Brix, true},
    {53, RadioFamily::None,   ProgramLayout::Other,  true},
    {58, RadioFamily::G5,     ProgramLayout::G5Brix, true},
    {63, RadioFamily::Active, ProgramLayout::Active, true},
    {69, RadioFamily::Active, ProgramLayout::Active, true},
    {70, RadioFamily::Active, ProgramLayout::Active, true},
    {71, RadioFamily::Active, ProgramLayout::Other,  false},
    {72, RadioFamily::Active, ProgramLayout::G6Std,  true},
};
// clang-format on
// The row of a model code; null for a model the suite does not talk to.
constexpr const SluModel* FindSluModel(int model) {
  for (const SluModel& m : kSluModels)
    if (m.Code == model) return &m;
  return nullptr;
}
constexpr RadioFamily RadioFamilyOf(int model) {
  const SluModel* m = FindSluModel(model);
  return m != nullptr ? m->Radio : RadioFamily::None;
}
constexpr ProgramLayout ProgramLayoutOf(int model) {
  const SluModel* m = FindSluModel(model);
  return m != nullptr ? m->Programs : ProgramLayout::Other;
}

// The G5 models, with their radio at 640, and the active and G6 STD models,
// with theirs at 704.
inline bool IsG5(int model) { return RadioFamilyOf(model) == RadioFamily::G5; }
inline bool IsActive(int model) { return RadioFamilyOf(model) == RadioFamily::Active; }

// The radio block of a field unit, 11 bytes: band (high nibble) and channel
// spacing code (low nibble) in its first byte, the high and low ends of the
// frequency range as 24-bit register values at +2 and +5. The G5 models keep
// it at 640, the active and G6 STD models at 704, the others have none.
inline constexpr int kRadioBlockBytes = 11;
int RadioBlockAddress(int model);  // 640, 704 or 0
struct RadioBlock {
  std::int32_t Band = 0;
  std::int32_t SpacingCode = 0;
  double ChannelStep = 0.0;  // MHz; 0 for a spacing code without a step
  // Ends of the range in units of 100 Hz.
  std::int64_t High = 0;
  std::int64_t Low = 0;
};
// The block at `first` (unknown bytes read as 0).
RadioBlock DecodeRadioBlock(const UnitImage& image, int first);

// The name the suite shows for a field-unit model code ("ERROR -1" for -1,
// "Unknown (" code ")" for codes it does not know).
std::string ModelName(int code);
// The hub's model name for its model code.
std::string HubModelName(int code);

// One row of the product table of classic units, keyed by the eight board
// codes at 528..535.
struct ProductRow {
  std::array<Byte, 8> Key;
  const char* Name;
  int DigitalInputs;
  int Totalizers;
  int OutputsA;  // when bit 0 of 601 is set
  int OutputsB;  // otherwise
};
// First row whose key matches, or nothing.
std::optional<ProductRow> FindProduct(const std::array<Byte, 8>& key);
// True when a row of the product table carries this name.
bool IsClassicProductName(const std::string& name);

// Shows "Unknown Card Type. ..." to the user; the core has no windows.
using WarningSink = std::function<void(const std::string&)>;

// The three ways a field-unit descriptor is built from the image:
// A for classic units, B for the G5 family (and the active models after a
// send), C for the G5/G6 active models and G6 STD at connection.
void BuildSluPathA(const UnitImage& image, TSlu& slu);
void BuildSluPathB(const UnitImage& image, TSlu& slu, const WarningSink& warn = {});
void BuildSluPathC(const UnitImage& image, TSlu& slu);
// The hub descriptor, from the hub areas of the image.
void BuildHcu(const UnitImage& image, THcu& hcu);

// Which path a step's reply builds the descriptor with.
enum class DescriptorPath { A, B, C };
DescriptorPath PathAfterStatus(int model);    // status block 2 at connection
DescriptorPath PathAfterOverflow(int model);  // overflow at connection (models below 63)
DescriptorPath PathAfterSend(int model);      // overflow read back after a send
void BuildSlu(DescriptorPath path, const UnitImage& image, TSlu& slu, const WarningSink& warn = {});

}  // namespace verdalo
