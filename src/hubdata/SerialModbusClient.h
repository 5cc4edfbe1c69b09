#pragma once
// The Modbus RTU client: reads and writes the hub's 16-bit registers, one
// request/reply transaction at a time, on the port it is given.
#include <array>
#include <cstdint>
#include <string>

#include "hubdata/ModbusTypes.h"
#include "hubdata/SerialProtocol.h"

namespace verdalo::hubdata {

class TSerialModbusClient : public TSerialProtocol {
 public:
  // Milliseconds of one cycle of the wait budget.
  static constexpr int kCycleMs = 5;

  void GetVersion(std::string& version) const override { version = "1.0"; }
  void SetOption(std::int32_t) override {}
  THubPort* GetPort() const override { return FPort; }
  // Attaches the port only if none is attached yet.
  THubPort* SetPort(THubPort* port) override;
  // False when the port is already open; otherwise opens it.
  bool Open() override;
  void Close() override;
  // Reads count registers (function 3 or 4) into dest (uint16_t[count]);
  // after a failure dest receives zeros and the result is false.
  bool ReadBlock(std::uint16_t address, std::uint16_t count, std::uint8_t function,
                 void* dest) override;
  // Writes the SetCount registers of source (uint16_t[]) with function 5, 6 or 16.
  bool WriteBlock(std::uint16_t address, const void* source, std::uint8_t function) override;

  void SetCount(std::uint16_t n) { FCount = n; }
  void SetFunction(std::uint8_t code) { FFunction = code; }
  void SetAddress(std::uint16_t address) { FAddress = address; }
  // One request/reply exchange. A reply with a wrong CRC, another slave or
  // function, or an exception reply fails it; LastError names the cause.
  bool Transact();
  // The exception code of the last transaction's exception reply, else 0.
  std::uint8_t LastException() const { return FLastException; }

  void SetWaitBudget(int cycles) { FWaitBudget = cycles; }
  int WaitBudget() const { return FWaitBudget; }
  const TTramaModbus& LastRequest() const { return FLastRequest; }
  const TTramaModbus& LastReply() const { return FLastReply; }

  // Slave address of the hub; the owner sets it before each transaction.
  std::uint8_t Slave = 1;

 private:
  std::uint16_t FCount = 0;
  std::uint8_t FFunction = 0;
  std::uint16_t FAddress = 0;
  THubPort* FPort = nullptr;
  std::array<std::uint16_t, 255> FData{};
  int FWaitBudget = 40;
  std::uint8_t FLastException = 0;
  TTramaModbus FLastRequest;
  TTramaModbus FLastReply;
};

}  // namespace verdalo::hubdata
