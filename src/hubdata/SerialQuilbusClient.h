#pragma once
// The quilbus client: reads and writes the hub's byte-addressed memory, one
// request/reply transaction at a time, on the port it is given.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hubdata/QuilbusTypes.h"
#include "hubdata/SerialProtocol.h"

namespace verdalo::hubdata {

class TSerialQuilbusClient : public TSerialProtocol {
 public:
  // Milliseconds of one cycle of the wait budget.
  static constexpr int kCycleMs = 30;

  void GetVersion(std::string& version) const override { version = "1.0"; }
  void SetOption(std::int32_t) override {}
  THubPort* GetPort() const override { return FPort; }
  // Replaces the port unless one is attached and open; returns the port kept.
  THubPort* SetPort(THubPort* port) override;
  // Opens the port if it is closed; true when it is open now.
  bool Open() override;
  void Close() override;
  // Reads count bytes (at most 119) at address into dest; false at once when
  // the port is closed. dest is left alone after a failure.
  bool ReadBlock(std::uint16_t address, std::uint16_t count, std::uint8_t function,
                 void* dest) override;
  // Writes the SetCount bytes of source at address.
  bool WriteBlock(std::uint16_t address, const void* source, std::uint8_t function) override;

  void SetCount(std::uint16_t n) { FCount = n; }
  void SetFunction(std::uint8_t code) { FFunction = code; }
  void SetAddress(std::uint16_t address) { FAddress = address; }
  // One request/reply exchange with the current function, count and address.
  bool Transact();

  void SetWaitBudget(int cycles) { FWaitBudget = cycles; }
  int WaitBudget() const { return FWaitBudget; }
  const TTramaQuilbus& LastRequest() const { return FLastRequest; }
  const TTramaQuilbus& LastReply() const { return FLastReply; }

  // Station address of the hub; the owner sets it before each transaction.
  std::uint16_t Station = 1;

 private:
  std::uint16_t FCount = 0;
  std::uint8_t FFunction = 0;
  std::uint16_t FAddress = 0;
  THubPort* FPort = nullptr;
  std::array<std::uint8_t, 256> FData{};
  int FWaitBudget = 40;
  TTramaQuilbus FLastRequest;
  TTramaQuilbus FLastReply;
};

// Waits up to `ms` for the line to stay quiet for `quietMs`, discarding what
// comes: the tail of a spoilt reply must not open the next one.
void DrainLine(THubPort& port, int ms, int quietMs);

}  // namespace verdalo::hubdata
