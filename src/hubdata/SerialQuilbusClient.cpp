/*
 * Runs quilbus request/reply exchanges over a THubPort. ReadBlock and WriteBlock store the
 * function, address and count in the client's fields, then Transact builds a TTramaQuilbus from
 * them. Transact clears the port, writes the request and gathers reply bytes until the expected
 * length arrives or the wait budget runs out. Data passes through FData in both directions, and
 * WriteBlock's byte count comes from an earlier SetCount call. DrainLine throws away what is still
 * on the line after a rejected reply.
 */
#include "hubdata/SerialQuilbusClient.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace verdalo::hubdata {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds until the deadline, clamped at 0 so a deadline that has passed reads as used up
// rather than negative.
int MsLeft(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

void DrainLine(THubPort& port, int ms, int quietMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  std::vector<std::uint8_t> junk;
  while (MsLeft(deadline) > 0) {
    junk.clear();
    // Each read waits at most quietMs or what remains, and a read that brings nothing ends the
    // drain early. For example, with ms 500 and quietMs 20 it stops at the first 20 ms of silence
    // or at 500 ms.
    if (port.Read(junk, std::min(quietMs, MsLeft(deadline))) == 0) break;
  }
  port.Clear();
}

THubPort* TSerialQuilbusClient::SetPort(THubPort* port) {
  // An open port is never swapped out under a running exchange; the return value tells the caller
  // which port was kept.
  if (FPort == nullptr || !FPort->IsOpen()) FPort = port;
  return FPort;
}

bool TSerialQuilbusClient::Open() {
  if (FPort == nullptr) return false;
  if (!FPort->IsOpen() && !FPort->Open()) {
    ReportOpenError();
    return false;
  }
  return FPort->IsOpen();
}

void TSerialQuilbusClient::Close() {
  if (FPort != nullptr && FPort->IsOpen()) FPort->Close();
}

bool TSerialQuilbusClient::ReadBlock(std::uint16_t address, std::uint16_t count,
                                     std::uint8_t function, void* dest) {
  FFunction = function;
  FCount = count;
  FAddress = address;
  if (FPort == nullptr || !FPort->IsOpen()) {
    FLastError = "Port not open";
    return false;
  }
  // Zeroed first, so a reply shorter than count leaves zeros in the copied range rather than an
  // earlier read's bytes.
  FData.fill(0);
  if (!Transact()) return false;
  // At most kQuilbusMaxData bytes are copied even when count is larger; the rest of dest is not
  // touched.
  std::memcpy(dest, FData.data(), std::min<std::size_t>(count, kQuilbusMaxData));
  return true;
}

bool TSerialQuilbusClient::WriteBlock(std::uint16_t address, const void* source,
                                      std::uint8_t function) {
  FFunction = function;
  FAddress = address;
  if (FPort == nullptr || !FPort->IsOpen()) {
    FLastError = "Port not open";
    return false;
  }
  std::memcpy(FData.data(), source, std::min<std::size_t>(FCount, FData.size()));
  return Transact();
}

bool TSerialQuilbusClient::Transact() {
  FLastError.clear();
  TTramaQuilbus request;
  request.Station = Station;
  request.Func = FFunction;
  request.Address = FAddress;
  // The frame's length byte holds at most kQuilbusMaxData, so a larger FCount is cut down to it.
  request.Length = static_cast<std::uint8_t>(std::min<std::uint16_t>(FCount, kQuilbusMaxData));
  if (FFunction == kQuilbusWrite) std::memcpy(request.Data.data(), FData.data(), request.Length);
  auto fail = [this](std::string why) {
    FLastError = std::move(why);
    ++FFailures;
    return false;
  };
  if (FPort == nullptr || !FPort->IsOpen()) return fail("Port not open");
  if (!request.BuildRequest()) return fail("Unknown quilbus function " + std::to_string(FFunction));

  // A reply still on its way to an earlier request must not be taken for
  // this one's: both buffers are cleared before the request goes out.
  FPort->Clear();
  if (!FPort->Write(request.Raw.data(), request.RequestLength)) return fail("Write failed");
  FLastRequest = request;

  TTramaQuilbus reply;
  reply.ReplyLength = request.ReplyLength;
  // With the default budget of 40 cycles of 30 ms, the reply has 1200 ms to arrive.
  const int budgetMs = FWaitBudget * kCycleMs;
  const auto deadline = Clock::now() + std::chrono::milliseconds(budgetMs);
  std::vector<std::uint8_t> in;
  while (true) {
    if (Cancelled()) return fail("Cancelled");
    const int left = MsLeft(deadline);
    if (left == 0) return fail("TIMEOUT!!.");
    in.clear();
    // Reads in slices of up to 20 ms, so Cancelled and the deadline are checked between them.
    if (FPort->Read(in, std::min(left, 20)) == 0) continue;
    reply.Append(in.data(), in.size());
    // Keeps reading until the reply holds as many bytes as the ReplyLength copied from the
    // request.
    if (reply.RequestLength < reply.ReplyLength) continue;
    if (!reply.ParseReply()) {
      // Too many bytes, or the right number with a wrong CRC: never taken.
      DrainLine(*FPort, MsLeft(deadline), 20);
      return fail(reply.RequestLength > reply.ReplyLength ? "Reply too long"
                                                          : "Reply with a wrong CRC");
    }
    break;
  }
  if (request.Func == kQuilbusRead) {
    if (reply.Func != kQuilbusReadReply) return fail("Read reply without data");
    std::memcpy(FData.data(), reply.Data.data(), reply.Length);
  }
  FLastReply = reply;
  // A success resets the run of consecutive failures that fail counts up.
  FFailures = 0;
  return true;
}

}  // namespace verdalo::hubdata
