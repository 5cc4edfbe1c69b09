#pragma once
// Fault injection: what can go wrong with a unit's reply on the line, chosen
// for one exchange, for the next replies or at random rates, and applied to
// the reply's bytes.
#include <cstdint>
#include <deque>
#include <map>
#include <random>
#include <string>

#include "transport/Bytes.h"

namespace verdalo::sim {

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

// The faults waiting to happen. Not thread-safe: UnitSimulator holds it
// under its lock.
class FaultInjector {
 public:
  void FailNext(FaultKind kind) { next_.push_back(kind); }
  void FailExchange(int exchange, FaultKind kind) { at_[exchange] = kind; }
  // Rates apply to every reply no other fault was asked for, drawn from a
  // generator seeded with `seed`.
  void SetRates(const FaultRates& rates, std::uint32_t seed);
  void Clear();
  void SetLateDelay(int ms);
  int LateDelay() const { return lateMs_; }

  // The fault for exchange number `exchange` (1-based): the one asked for
  // that exchange, else the next one asked for, else a draw at the rates.
  FaultKind Choose(int exchange);
  // `reply` as it reaches the master with `kind`; Drop and Late leave the
  // bytes alone (the line decides about them).
  Bytes Spoil(Bytes reply, FaultKind kind, bool modbus);

 private:
  std::deque<FaultKind> next_;
  std::map<int, FaultKind> at_;
  FaultRates rates_;
  std::mt19937 rng_{1};
  int lateMs_ = 1000;
};

}  // namespace verdalo::sim
