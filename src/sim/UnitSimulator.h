#pragma once
// A simulated field unit or hub on a pseudo-terminal.
//
// The simulator opens a pty (PtyServer), puts its slave side in raw mode and
// answers on the master side, on a thread of its own, what a unit (UnitModel)
// answers on its serial line: quilbus read (0x03), write (0x0E) and long
// write (0x0C), the orders written at 0x0500, and for hubs Modbus RTU
// functions 3 and 16. Faults on the line come from a FaultInjector. The suite
// opens SlavePath() like any serial device.
//
//   verdalo::sim::UnitSimulator unit(72);   // preset for model 72
//   unit.Start();                           // pty open, thread running
//   port.Open(unit.SlavePath());
//   ...
//   unit.FailExchange(3, verdalo::sim::FaultKind::Drop);
//   auto frames = unit.Requests();
//
// Every public member is thread-safe. The serving thread never outlives the
// object: Stop() (also run by the destructor) wakes it and joins it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/Faults.h"
#include "sim/Presets.h"
#include "sim/UnitMemory.h"
#include "sim/UnitModel.h"
#include "transport/Bytes.h"

namespace verdalo::sim {

// Time on the wire of `bytes` bytes at `baud`, each byte taking bitsPerByte
// bits (start + data + parity + stop), rounded up to whole milliseconds;
// 0 when baud is 0.
int WireTimeMs(std::size_t bytes, int baud, int bitsPerByte);
// The same in microseconds, rounded up.
std::int64_t WireTimeUs(std::size_t bytes, int baud, int bitsPerByte);

// What went over the line since Start (or ClearStats): request frames the
// unit heard (whoever they were for) and the replies it sent, their bytes,
// and their time on the wire at the rate of SetBaud (0 without one).
struct LineStats {
  int requests = 0;
  int replies = 0;
  std::size_t requestBytes = 0;
  std::size_t replyBytes = 0;
  std::int64_t wireUs = 0;
  int baud = 0;
};

class UnitSimulator {
 public:
  explicit UnitSimulator(int modelCode);  // Preset(modelCode)
  explicit UnitSimulator(UnitSetup setup);
  ~UnitSimulator();
  UnitSimulator(const UnitSimulator&) = delete;
  UnitSimulator& operator=(const UnitSimulator&) = delete;

  // Opens the pty and starts serving. False with a reason if the pty cannot
  // be made. Starting a running simulator does nothing and returns true.
  bool Start(std::string* error = nullptr);
  // Stops serving, joins the thread and closes the pty. Safe to repeat.
  void Stop();
  bool Running() const;
  // What the unit answers to `heard`, without the pty: the bytes are cut into
  // frames and handled as the serving thread handles them, then the line
  // falls quiet. The replies come back in order instead of being sent;
  // faults apply, delays on the wire do not.
  std::vector<Bytes> Respond(const Bytes& heard);
  // Path of the pty slave the suite opens ("/dev/pts/N"); empty before Start.
  std::string SlavePath() const;

  UnitKind Kind() const;
  int ModelCode() const;
  std::uint16_t StationAddress() const;  // memory 0x0050-0x0051
  void SetStationAddress(std::uint16_t station);

  // Memory access while the unit runs.
  std::uint8_t Peek(std::uint32_t address) const;
  Bytes PeekBlock(std::uint32_t address, std::size_t count) const;
  void Poke(std::uint32_t address, std::uint8_t value);
  void PokeBlock(std::uint32_t address, const Bytes& data);
  UnitMemory Snapshot() const;
  std::uint16_t PeekRegister(std::uint16_t reg) const;
  void PokeRegister(std::uint16_t reg, std::uint16_t value);

  // Every request frame with a good checksum, in arrival order, whoever it
  // was addressed to; and the orders carried out.
  std::vector<Bytes> Requests() const;
  void ClearRequests();
  std::vector<OrderRecord> Orders() const;
  UnitStatus Status() const;
  // Number of exchanges so far: requests addressed to this unit (the ones it
  // would answer), counted from 1.
  int ExchangeCount() const;

  // Faults. FailNext spoils the reply to the next answered request;
  // FailExchange(n, kind) the reply to exchange number n (1-based, see
  // ExchangeCount). Rates apply to every other reply, drawn from a
  // generator seeded with `seed`.
  void FailNext(FaultKind kind);
  void FailExchange(int exchange, FaultKind kind);
  void SetFaultRates(const FaultRates& rates, std::uint32_t seed = 1);
  void ClearFaults();
  void SetLateDelay(int ms);  // delay of a Late reply; default 1000 ms

  // Line realism, off by default. SetBaud(0) answers at once; otherwise each
  // request is heard and each reply sent only after its time on the wire:
  // (1 start + dataBits + parity + stop) bits per byte, and requests that
  // follow each other queue on the line. SetTurnaround adds the unit's
  // reaction time before each reply.
  void SetBaud(int baud, int dataBits = 8, bool parity = false, int stopBits = 1);
  void SetTurnaround(int ms);

  // The firmware loader. Order 16 with the confirmation parameter enters it
  // (again from the start when already in it); there the unit takes writes
  // as frames of a new image and still answers reads from its memory. The
  // closing order 17 (closing byte, V1, V2) checks the image: the page map,
  // written last at 0xFC00 (128 pages) or at 0 (297 pages, units with 24-bit
  // addresses), must mark exactly the 512-byte pages the frames before it
  // wrote. A good image is kept, the firmware code (1298, 1299) becomes
  // V1 V2, the version byte (1301) the next version, and the unit restarts;
  // a bad one gets no reply and the unit stays in its loader.
  // The image last accepted, and the page map it came with.
  UnitMemory FirmwareImage() const;
  Bytes FirmwarePageMap() const;
  // The version byte after the next update; by default the current one + 1.
  void SetNextFirmwareVersion(std::uint8_t version);

  // Analog input 1 calibration. A reading set here (in µA, 0..65535) is
  // what order 5 with parameter 1 measures into 1318..1319; -1 (the
  // default) keeps the unit's own noisy measurement. A unit with a faulty
  // calibration store changes a byte of every write into 560..571, so that
  // its read-back differs from what was written.
  void SetAnalog1Reading(int microAmps);
  void SetFaultyCalibrationStore(bool faulty);
  // A field unit's status block moves with time: totalizers count while
  // their meter has flow, the radio readings wander (off by default: the
  // block keeps its values).
  void SetLiveStatus(bool live);
  // Raises the overflow (or overpressure) alarm of output 1..16; false when
  // the unit has no such alarm. The monitor's reset writes clear it.
  bool RaiseAlarm(int output, bool overpressure = false);

  LineStats Stats() const;
  void ClearStats();

  // A silent unit reads every request and answers none.
  void SetSilent(bool silent);

  // Transcript: one line per request and reply, "HH:MM:SS.mmm Rx : 00 00 03 ..."
  // (Rx = received by the unit, Tx = sent by it). Called on the serving thread.
  using TranscriptSink = std::function<void(const std::string& line)>;
  void SetTranscript(TranscriptSink sink);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace verdalo::sim
