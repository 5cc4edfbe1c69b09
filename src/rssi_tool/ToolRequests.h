#pragma once
// The requests of the diagnostics program, one pending at a time, built as
// quilbus frames (station high byte first, function, address, length, data,
// CRC-16/MODBUS low byte first):
//
//   kind 1  block write  function 14 at the base, the table's bytes   reply 8 bytes
//   kind 2  block read   function 3 at the base, the byte count       reply n + 8 bytes
//   kind 3  order write  function 14 at the order register, 4 bytes:
//                        order number, value (24 bits, high first)    reply 8 bytes
#include <cstdint>
#include <optional>
#include <string>

#include "transport/Bytes.h"

namespace verdalo::rssi {

class TMemoryTable;

enum RequestKind { kNone = 0, kBlockWrite = 1, kBlockRead = 2, kOrderWrite = 3 };

struct ToolRequest {
  int kind = kNone;
  Bytes bytes;
  int orderRow = -1;
  std::size_t expected = 0;  // bytes of the reply
};

// The most data bytes one frame carries.
std::size_t MaxBlockBytes();

// nullopt with the reason when a field cannot be read, the table is too big
// for one frame, or (write) a row has no decimal value.
std::optional<ToolRequest> BlockReadRequest(const TMemoryTable& table, std::string* error);
std::optional<ToolRequest> BlockWriteRequest(const TMemoryTable& table, std::string* error);
// Order `number` with the low 24 bits of value, to the order register (hex).
std::optional<ToolRequest> OrderRequest(const std::string& unit, const std::string& orderRegister,
                                        int number, std::uint32_t value, std::string* error);

// The checksum over the whole reply, its own two bytes included, comes to 0.
bool ReplyChecksumOk(const Bytes& reply);
// The data bytes of a block-read reply: from the seventh byte, count many
// (never the checksum: fewer when the reply is shorter).
Bytes ReplyData(const Bytes& reply, std::size_t count);

// How long a request is re-sent after checksum errors: from the first bad
// reply, while less than ten reply time-outs have passed.
class TResendBound {
 public:
  static constexpr int kTimeouts = 10;
  // A bad reply at nowMs; true while resending may go on.
  bool BadReply(std::int64_t nowMs, int timeoutMs);
  // A good reply or a new request.
  void Reset() { FActive = false; }
  // A bad reply came and no good one since.
  bool Active() const { return FActive; }

 private:
  bool FActive = false;
  std::int64_t FSince = 0;
};

}  // namespace verdalo::rssi
