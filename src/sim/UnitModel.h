#pragma once
// The unit itself, without a line: its memory and registers, what it
// answers to a request, the orders it carries out, its firmware loader and
// the values it keeps moving (clock, uptime, status block). Not thread-safe:
// UnitSimulator holds it under its lock.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "sim/FrameReader.h"
#include "sim/Presets.h"
#include "sim/UnitMemory.h"
#include "transport/Bytes.h"

namespace verdalo::sim {

// Values the units' firmware expects in the guarded operations: the
// confirmation parameter (the same byte in all three parameter bytes of a
// restart order) and the byte written at a page-marker address.
inline constexpr std::uint8_t kConfirmationByte = 0xA5;
inline constexpr std::uint8_t kPageMarkerByte = 0x5A;
// First parameter byte of the order 17 that closes a firmware transfer in
// the loader (the other two are the firmware file's trailer values).
inline constexpr std::uint8_t kLoaderClosingByte = 0xC3;

inline constexpr std::uint32_t kOrderAddress = 0x0500;

// An order the unit carried out (a 4-byte write at 0x0500).
struct OrderRecord {
  std::uint8_t code = 0;
  std::uint32_t parameter = 0;  // 24 bits
};

// Visible state that is not memory.
struct UnitStatus {
  bool txTest = false;      // field-unit transmit test (orders 1 / 0)
  bool rxTest = false;      // field-unit receive test (order 2; ended by a reset)
  bool hubTxTest = false;   // hub transmit test (order 15)
  bool hubRxTest = false;   // hub receive test (order 18)
  int restarts = 0;         // orders 14 and confirmed 17
  int resets = 0;           // field-unit order 19 (also counted in restarts)
  int ramClears = 0;        // order 16
  int historyClears = 0;    // order 24
  int pollingResets = 0;    // order 22
  int pageMarks = 0;        // page-marker writes
  int refusedRestarts = 0;  // order 17 without the confirmation parameter
  bool loader = false;      // in the firmware loader (order 16, confirmed)
  int loaderEntries = 0;    // times the loader was (re)entered
  int firmwareUpdates = 0;  // closing orders that found a good image
  int refusedImages = 0;    // closing orders that found a bad one (no reply)
};

class UnitModel {
 public:
  explicit UnitModel(UnitSetup setup);

  // Whether the unit answers `frame`: a quilbus frame to its station or to
  // station 0, a Modbus frame to a hub's slave address (its station's high
  // byte).
  bool Addressed(const RequestFrame& frame) const;
  // Carries out `frame` and gives the reply, checksum included; nothing
  // when the unit keeps quiet (a firmware image it refuses).
  std::optional<Bytes> Answer(const RequestFrame& frame);

  UnitKind Kind() const { return setup_.kind; }
  int Model() const;
  std::uint16_t Station() const;
  void SetStation(std::uint16_t station);

  UnitMemory& Memory() { return setup_.memory; }
  const UnitMemory& Memory() const { return setup_.memory; }
  std::map<std::uint16_t, std::uint16_t>& Registers() { return setup_.registers; }
  const std::map<std::uint16_t, std::uint16_t>& Registers() const { return setup_.registers; }

  const std::vector<OrderRecord>& Orders() const { return orders_; }
  const UnitStatus& Status() const { return status_; }
  const UnitMemory& FirmwareImage() const { return firmware_; }
  const Bytes& FirmwarePageMap() const { return firmwareMap_; }
  void SetNextFirmwareVersion(std::uint8_t version) { nextVersion_ = version; }
  void SetAnalog1Reading(int microAmps);
  void SetFaultyCalibrationStore(bool faulty) { faultyCalibration_ = faulty; }
  void SetLiveStatus(bool live);
  bool RaiseAlarm(int output, bool overpressure);
  // The unit was switched on now (its uptime counts from here).
  void PowerOn() { upSince_ = Clock::now(); }

 private:
  using Clock = std::chrono::steady_clock;

  bool RegistersHeld(std::uint32_t first, std::size_t count) const;
  Bytes ReadRegisters(const RequestFrame& frame);   // without the checksum
  Bytes WriteRegisters(const RequestFrame& frame);  // without the checksum
  void RefreshLive(std::uint32_t address, std::size_t count);
  void AfterWrite(std::uint32_t address, const Bytes& data);
  void Order(std::uint8_t code, std::uint32_t parameter);
  // Calibration of analog input 1: the measurement of order 5 and the
  // store at 560..571.
  bool MeasureAnalog1(std::uint32_t parameter);
  void CalibrationWritten(std::uint32_t address, std::size_t count);
  void Restart();
  void LoaderWrite(std::uint32_t address, const Bytes& data);
  bool CloseLoader(std::uint8_t v1, std::uint8_t v2);
  void SetClockFrom(std::uint32_t address);
  void SetHubClock(const Bytes& eight);

  UnitSetup setup_;
  std::vector<OrderRecord> orders_;
  UnitStatus status_;
  std::mt19937 rng_{1};                // measurement noise, radio readings
  std::int64_t fieldClockOffset_ = 0;  // seconds between the unit's clock and the host's
  std::int64_t hubClockOffset_ = 0;
  Clock::time_point upSince_ = Clock::now();
  bool hubConfigPending_ = false;
  // The firmware loader: the frames written since it was entered, the image
  // and map last accepted, the version to come, and a reply held back.
  std::vector<std::pair<std::uint32_t, Bytes>> loaderWrites_;
  UnitMemory firmware_;
  Bytes firmwareMap_;
  int nextVersion_ = -1;
  int analog1_ = -1;
  bool faultyCalibration_ = false;
  bool withholdReply_ = false;
  // The status block moving with time (off: it keeps its values).
  bool live_ = false;
  Clock::time_point liveSince_ = Clock::now();
  std::int64_t liveTicksDone_ = 0;
};

}  // namespace verdalo::sim
