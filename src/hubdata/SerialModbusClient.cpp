/*
 * Runs Modbus RTU transactions over an attached THubPort. ReadBlock and WriteBlock store function,
 * address and, for reads, the count in the client. Transact then builds the request from those
 * fields and the FData register area, writes it, and polls the port until CheckModbusReply gives a
 * verdict or the wait budget runs out. Each failure records LastError and adds to the consecutive
 * failure count; a success resets the count.
 */
#include "hubdata/SerialModbusClient.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "hubdata/SerialQuilbusClient.h"

namespace verdalo::hubdata {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds until the deadline, clamped at 0 so a passed deadline reads as no time left.
int MsLeft(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Four uppercase hex digits of the low 16 bits, e.g. 0x3A gives "0x003A".
std::string Hex4(unsigned v) {
  static const char* digits = "0123456789ABCDEF";
  std::string s = "0x0000";
  for (int i = 0; i < 4; ++i) s[5 - i] = digits[(v >> (4 * i)) & 0xF];
  return s;
}

}  // namespace

THubPort* TSerialModbusClient::SetPort(THubPort* port) {
  // A second port never replaces the first; the return value shows which port is attached.
  if (FPort == nullptr) FPort = port;
  return FPort;
}

bool TSerialModbusClient::Open() {
  // Returns false when the port is already open, as well as when there is no port.
  if (FPort == nullptr || FPort->IsOpen()) return false;
  if (!FPort->Open()) {
    ReportOpenError();
    return false;
  }
  return true;
}

void TSerialModbusClient::Close() {
  if (FPort != nullptr && FPort->IsOpen()) FPort->Close();
}

bool TSerialModbusClient::ReadBlock(std::uint16_t address, std::uint16_t count,
                                    std::uint8_t function, void* dest) {
  FFunction = function;
  FCount = count;
  FAddress = address;
  if (FPort == nullptr || !FPort->IsOpen()) {
    FLastError = "Port not open";
    return false;
  }
  FData.fill(0);
  const bool ok = Transact();
  // Only a good reply fills the data area, so a failure hands over zeros.
  std::memcpy(dest, FData.data(), std::min<std::size_t>(count, FData.size()) * 2);
  return ok;
}

bool TSerialModbusClient::WriteBlock(std::uint16_t address, const void* source,
                                     std::uint8_t function) {
  FFunction = function;
  FAddress = address;
  if (FPort == nullptr || !FPort->IsOpen()) {
    FLastError = "Port not open";
    return false;
  }
  // The register count comes from SetCount rather than a parameter; the copy is capped at FData's
  // 255 registers.
  std::memcpy(FData.data(), source, std::min<std::size_t>(FCount, FData.size()) * 2);
  return Transact();
}

bool TSerialModbusClient::Transact() {
  FLastError.clear();
  FLastException = 0;
  TTramaModbus request;
  request.Slave = Slave;
  request.Func = FFunction;
  request.Address = FAddress;
  request.Quantity = FCount;
  // Registers are copied for every function; BuildRequest uses only as many as the function needs.
  std::memcpy(request.Registers.data(), FData.data(),
              std::min<std::size_t>(FCount, request.Registers.size()) * 2);
  auto fail = [this](std::string why) {
    FLastError = std::move(why);
    ++FFailures;
    return false;
  };
  if (FPort == nullptr || !FPort->IsOpen()) return fail("Port not open");
  if (!request.BuildRequest())
    return fail("Modbus request not possible (function " + std::to_string(FFunction) +
                ", quantity " + std::to_string(FCount) + ")");

  // Stale input is discarded so an earlier reply cannot be taken as the answer to this request.
  FPort->Clear();
  if (!FPort->Write(request.Raw.data(), request.RequestLength)) return fail("Write failed");
  FLastRequest = request;

  // The default budget of 40 cycles of 5 ms gives a 200 ms deadline for the whole reply.
  const auto deadline = Clock::now() + std::chrono::milliseconds(FWaitBudget * kCycleMs);
  std::vector<std::uint8_t> in;
  while (true) {
    if (Cancelled()) return fail("Cancelled");
    const int left = MsLeft(deadline);
    if (left == 0) return fail("TIMEOUT!!.");
    // Reads in slices of at most 20 ms so the stop flag is checked often; in accumulates every
    // byte received so far.
    if (FPort->Read(in, std::min(left, 20)) == 0) continue;
    const ModbusReplyCheck check = CheckModbusReply(request, in.data(), in.size());
    switch (check.state) {
      case ModbusReplyState::Incomplete:
        continue;
      case ModbusReplyState::Ok:
        break;
      case ModbusReplyState::Exception:
        FLastException = check.exceptionCode;
        return fail("Modbus exception " + std::to_string(check.exceptionCode) + " (" +
                    ModbusExceptionName(check.exceptionCode) + ") at register " + Hex4(FAddress));
      case ModbusReplyState::BadCrc:
      case ModbusReplyState::Mismatch:
      case ModbusReplyState::TooLong:
        // A bad reply goes to DrainLine, with the time left to the deadline, before failing;
        // exception replies and timeouts skip this step.
        DrainLine(*FPort, MsLeft(deadline), 20);
        return fail(check.state == ModbusReplyState::BadCrc ? "Reply with a wrong CRC"
                    : check.state == ModbusReplyState::TooLong
                        ? "Reply too long"
                        : "Reply does not match the request");
    }
    FLastReply = check.reply;
    // Only functions 3 and 4 copy registers back, so a successful function 2 read leaves FData at
    // the zeros ReadBlock set.
    if (FFunction == kModbusReadHoldingRegisters || FFunction == kModbusReadInputRegisters)
      std::memcpy(FData.data(), check.reply.Registers.data(), check.reply.Quantity * 2u);
    break;
  }
  // Any success resets the consecutive failure count.
  FFailures = 0;
  return true;
}

}  // namespace verdalo::hubdata
