#pragma once
// A simulated field unit or hub on a pseudo-terminal.
//
// The simulator opens a pty, puts its slave side in raw mode and answers on
// the master side, on a thread of its own, what a unit answers on its serial
// line: quilbus read (0x03), write (0x0E) and long write (0x0C), the orders
// written at 0x0500, and for hubs Modbus RTU functions 3 and 16. The suite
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

#include "sim/Presets.h"
#include "sim/UnitMemory.h"
#include "transport/Bytes.h"

namespace verdalo::sim {

// Values the units' firmware expects in the guarded operations: the
// confirmation parameter (the same byte in all three parameter bytes of a
// restart order) and the byte written at a page-marker address.
inline constexpr std::uint8_t kConfirmationByte = 0xA5;
inline constexpr std::uint8_t kPageMarkerByte = 0x5A;

inline constexpr std::uint32_t kOrderAddress = 0x0500;

// What can go wrong with one reply.
enum class FaultKind {
  None,
  Drop,          // no reply at all
  Corrupt,       // one byte of the reply changed
  Truncate,      // the reply cut short
  Garbage,       // a few random bytes sent before the reply
  Late,          // the reply sent after LateDelay (past the master's timeout)
  WrongStation,  // the reply carries another station address (checksum fixed up)
  WrongAddress,  // the reply names another memory address (checksum fixed up)
};

// Time on the wire of `bytes` bytes at `baud`, each byte taking bitsPerByte
// bits (start + data + parity + stop), rounded up to whole milliseconds;
// 0 when baud is 0.
int WireTimeMs(std::size_t bytes, int baud, int bitsPerByte);

const char* FaultName(FaultKind kind);
// "drop", "corrupt", "truncate", "garbage", "late", "wrongstation",
// "wrongaddress".
bool ParseFaultName(const std::string& name, FaultKind* kind);

struct FaultRates {
  double drop = 0, corrupt = 0, truncate = 0, garbage = 0, late = 0, wrongStation = 0,
         wrongAddress = 0;
};
// Parses "drop=0.05,corrupt=0.05,..."; false with a reason on a bad entry.
bool ParseFaultRates(const std::string& text, FaultRates* rates, std::string* error);

// An order the unit carried out (a 4-byte write at 0x0500).
struct OrderRecord {
  std::uint8_t code = 0;
  std::uint32_t parameter = 0;  // 24 bits
};

// Visible state that is not memory.
struct UnitStatus {
  bool txTest = false;      // field-unit transmit test (orders 1 / 0)
  bool hubTxTest = false;   // hub transmit test (order 15)
  bool hubRxTest = false;   // hub receive test (order 18)
  int restarts = 0;         // orders 14 and confirmed 17
  int ramClears = 0;        // order 16
  int historyClears = 0;    // order 24
  int pollingResets = 0;    // order 22
  int pageMarks = 0;        // page-marker writes
  int refusedRestarts = 0;  // order 17 without the confirmation parameter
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

  // Line realism, off by default. SetBaud(0) sends at once; otherwise each
  // reply waits its time on the wire: (1 start + dataBits + parity + stop)
  // bits per byte. SetTurnaround adds the unit's reaction time.
  void SetBaud(int baud, int dataBits = 8, bool parity = false, int stopBits = 1);
  void SetTurnaround(int ms);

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
