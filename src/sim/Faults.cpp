/*
 * Keeps one table, kFaults, that pairs each FaultKind with its text name and a pointer to its
 * member of FaultRates. Naming, parsing and the random draw all walk that table in the same order.
 * FaultInjector picks a fault for each exchange by priority: first one pinned to that exchange
 * number, then a queued one, then a draw against rates_. Spoil then reshapes the reply bytes for
 * the chosen fault, and refits the checksum where the spoiled reply should still look well formed.
 */
#include "sim/Faults.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "sim/Crc16.h"

namespace verdalo::sim {

namespace {

// Every fault with its name and, except None, its rate among FaultRates.
struct FaultEntry {
  FaultKind kind;
  const char* name;
  double FaultRates::*rate;
};
// The order here is the order in which Choose subtracts the rates. None has no rate pointer, so
// ParseFaultRates refuses it and the draw skips it.
constexpr FaultEntry kFaults[] = {
    {FaultKind::None, "none", nullptr},
    {FaultKind::Drop, "drop", &FaultRates::drop},
    {FaultKind::Corrupt, "corrupt", &FaultRates::corrupt},
    {FaultKind::Truncate, "truncate", &FaultRates::truncate},
    {FaultKind::Garbage, "garbage", &FaultRates::garbage},
    {FaultKind::Late, "late", &FaultRates::late},
    {FaultKind::WrongStation, "wrongstation", &FaultRates::wrongStation},
    {FaultKind::WrongAddress, "wrongaddress", &FaultRates::wrongAddress},
};

const FaultEntry* FaultNamed(const std::string& name) {
  for (const FaultEntry& f : kFaults) {
    if (name == f.name) return &f;
  }
  return nullptr;
}

}  // namespace

// A kind missing from the table falls back to "none".
const char* FaultName(FaultKind kind) {
  for (const FaultEntry& f : kFaults) {
    if (f.kind == kind) return f.name;
  }
  return "none";
}

bool ParseFaultName(const std::string& name, FaultKind* kind) {
  const FaultEntry* f = FaultNamed(name);
  if (f) *kind = f->kind;
  return f != nullptr;
}

// Parses into a fresh FaultRates and copies it to *rates only after every entry passes, so a bad
// entry leaves *rates untouched. Faults that are not named stay at 0, and a repeated name keeps
// its last value. Empty items, as from ",," or a trailing comma, are skipped, and error may be
// null.
bool ParseFaultRates(const std::string& text, FaultRates* rates, std::string* error) {
  FaultRates out;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    if (item.empty()) continue;
    const auto eq = item.find('=');
    // An item without '=' finds no entry, and so does an empty name.
    const FaultEntry* fault = eq == std::string::npos ? nullptr : FaultNamed(item.substr(0, eq));
    if (!fault || !fault->rate) {
      if (error) *error = "unknown fault \"" + item + "\"";
      return false;
    }
    char* endp = nullptr;
    const std::string number = item.substr(eq + 1);
    const double rate = std::strtod(number.c_str(), &endp);
    // strtod must use up the whole number text, so "drop=0.5x" fails while "drop=1" passes. The
    // negated range test also refuses NaN.
    if (number.empty() || *endp != '\0' || !(rate >= 0.0 && rate <= 1.0)) {
      if (error) *error = "fault rate must be a number from 0 to 1: \"" + item + "\"";
      return false;
    }
    out.*fault->rate = rate;
  }
  *rates = out;
  return true;
}

// Reseeding restarts the sequence, so the same seed and rates repeat the same draws.
void FaultInjector::SetRates(const FaultRates& rates, std::uint32_t seed) {
  rates_ = rates;
  rng_.seed(seed);
}

// rng_ and lateMs_ are kept as they are.
void FaultInjector::Clear() {
  next_.clear();
  at_.clear();
  rates_ = FaultRates{};
}

void FaultInjector::SetLateDelay(int ms) { lateMs_ = std::max(0, ms); }

// Each pinned entry is used once and then erased. Worked draw with drop=0.1, corrupt=0.2 and
// x=0.25: x is not below 0.1, so x becomes 0.15, which is below 0.2, giving Corrupt. An x at or
// above the sum of all rates gives None.
FaultKind FaultInjector::Choose(int exchange) {
  if (auto it = at_.find(exchange); it != at_.end()) {
    const FaultKind k = it->second;
    at_.erase(it);
    return k;
  }
  if (!next_.empty()) {
    const FaultKind k = next_.front();
    next_.pop_front();
    return k;
  }
  std::uniform_real_distribution<double> roll(0.0, 1.0);
  double x = roll(rng_);
  for (const FaultEntry& f : kFaults) {
    if (!f.rate) continue;
    if (x < rates_.*f.rate) return f.kind;
    x -= rates_.*f.rate;
  }
  return FaultKind::None;
}

// Corrupt XORs one random byte with 1..255, so that byte always changes. Truncate keeps 1 to
// size-1 bytes. Garbage puts 1 to 8 random bytes in front. The two Wrong cases strip the old
// checksum, change one byte and append a new checksum.
Bytes FaultInjector::Spoil(Bytes reply, FaultKind kind, bool modbus) {
  switch (kind) {
    case FaultKind::Corrupt: {
      std::uniform_int_distribution<std::size_t> at(0, reply.size() - 1);
      std::uniform_int_distribution<int> flip(1, 255);
      reply[at(rng_)] ^= static_cast<std::uint8_t>(flip(rng_));
      break;
    }
    case FaultKind::Truncate: {
      std::uniform_int_distribution<std::size_t> keep(1, reply.size() - 1);
      reply.resize(keep(rng_));
      break;
    }
    case FaultKind::Garbage: {
      std::uniform_int_distribution<int> count(1, 8), byte(0, 255);
      Bytes out(static_cast<std::size_t>(count(rng_)));
      for (auto& b : out) b = static_cast<std::uint8_t>(byte(rng_));
      out.insert(out.end(), reply.begin(), reply.end());
      reply = std::move(out);
      break;
    }
    case FaultKind::WrongStation: {
      reply.resize(reply.size() - 2);
      if (modbus)
        reply[0] = static_cast<std::uint8_t>(reply[0] + 1);
      else
        reply[1] = static_cast<std::uint8_t>(reply[1] + 1);
      AppendCrc(reply);
      break;
    }
    case FaultKind::WrongAddress: {
      // Modbus replies name no address; a quilbus reply names its memory
      // address at bytes 3 and 4.
      if (modbus || reply.size() < 8) break;
      reply.resize(reply.size() - 2);
      // Only the low address byte changes, wrapping 0xFF to 0x00 without carrying into byte 3.
      // Replies shorter than 8 bytes are returned unchanged.
      reply[4] = static_cast<std::uint8_t>(reply[4] + 1);
      AppendCrc(reply);
      break;
    }
    default:
      break;
  }
  return reply;
}

}  // namespace verdalo::sim
