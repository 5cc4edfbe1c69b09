/*
 * Turns the memory table's fields and order values into quilbus request frames with the reply
 * length to await, and reads replies back. Hex text fields become 16-bit addresses through
 * Address16; BlockFields checks unit, base and the table's row count together before Read or Write
 * builds the frame. ReplyChecksumOk and ReplyData take a reply apart, and TResendBound times how
 * long checksum failures may be retried.
 */
#include "rssi_tool/ToolRequests.h"

#include "link/QuilbusFrame.h"
#include "rssi_tool/ToolTables.h"

namespace verdalo::rssi {

namespace {

bool Address16(const std::string& text, const char* what, std::uint16_t* out, std::string* error) {
  std::uint32_t v = 0;
  // Text must be hex and at most FFFF: "1F40" gives 0x1F40, "10000" is refused.
  if (!ParseHex(text, &v) || v > 0xFFFF) {
    if (error) *error = std::string("The ") + what + " \"" + text + "\" is not valid.";
    return false;
  }
  *out = static_cast<std::uint16_t>(v);
  return true;
}

// A read asks for count bytes (the reply carries them); a write carries them
// and its reply has none.
ToolRequest Read(int kind, std::uint16_t unit, std::uint16_t address, std::size_t count) {
  ToolRequest r;
  r.kind = kind;
  r.bytes = quilbus::Request(unit, quilbus::kRead, address, static_cast<std::uint8_t>(count));
  // The awaited length is the data plus the frame overhead, so a 4-byte read awaits 4 +
  // quilbus::kOverhead bytes.
  r.expected = count + quilbus::kOverhead;
  return r;
}

ToolRequest Write(int kind, std::uint16_t unit, std::uint16_t address, const Byte* data,
                  std::size_t count) {
  ToolRequest r;
  r.kind = kind;
  r.bytes =
      quilbus::Request(unit, quilbus::kWrite, address, static_cast<std::uint8_t>(count), data);
  r.expected = quilbus::kOverhead;
  return r;
}

bool BlockFields(const TMemoryTable& table, std::uint16_t* unit, std::uint16_t* base,
                 std::size_t* count, std::string* error) {
  if (!Address16(table.Unit, "unit address", unit, error) ||
      !Address16(table.Base, "base address", base, error))
    return false;
  *count = static_cast<std::size_t>(table.RowCount() - 1);
  // Row 0 is the header, so a table of 3 rows asks for 2 bytes; a table with only the header gives
  // 0 and is refused.
  if (*count == 0 || *count > MaxBlockBytes()) {
    if (error)
      *error = "A block holds 1 to " + std::to_string(MaxBlockBytes()) + " bytes, not " +
               std::to_string(*count) + ".";
    return false;
  }
  return true;
}

}  // namespace

std::size_t MaxBlockBytes() { return quilbus::kMaxData; }

std::optional<ToolRequest> BlockReadRequest(const TMemoryTable& table, std::string* error) {
  std::uint16_t unit = 0, base = 0;
  std::size_t count = 0;
  if (!BlockFields(table, &unit, &base, &count, error)) return std::nullopt;
  return Read(kBlockRead, unit, base, count);
}

std::optional<ToolRequest> BlockWriteRequest(const TMemoryTable& table, std::string* error) {
  std::uint16_t unit = 0, base = 0;
  std::size_t count = 0;
  if (!BlockFields(table, &unit, &base, &count, error)) return std::nullopt;
  const std::optional<Bytes> data = table.BlockWriteData(error);
  if (!data) return std::nullopt;
  return Write(kBlockWrite, unit, base, data->data(), data->size());
}

std::optional<ToolRequest> OrderRequest(const std::string& unitText,
                                        const std::string& orderRegister, int number,
                                        std::uint32_t value, std::string* error) {
  std::uint16_t unit = 0, reg = 0;
  if (!Address16(unitText, "unit address", &unit, error) ||
      !Address16(orderRegister, "order register", &reg, error))
    return std::nullopt;
  // Number 2 with value 0x12345678 sends 02 34 56 78: only the number's low byte and the value's
  // low 24 bits go out.
  const Byte data[4] = {static_cast<Byte>(number & 0xFF), static_cast<Byte>((value >> 16) & 0xFF),
                        static_cast<Byte>((value >> 8) & 0xFF), static_cast<Byte>(value & 0xFF)};
  return Write(kOrderWrite, unit, reg, data, 4);
}

bool ReplyChecksumOk(const Bytes& reply) {
  // Fewer than three bytes cannot hold a checksum and are refused outright.
  return reply.size() >= 3 && quilbus::CrcMatches(reply.data(), reply.size());
}

Bytes ReplyData(const Bytes& reply, std::size_t count) {
  if (reply.size() < 8) return {};
  // Six header bytes lead and two checksum bytes trail: a 10-byte reply with count 4 yields only
  // bytes 6 and 7.
  const std::size_t n = std::min(count, reply.size() - 8);
  return Bytes(reply.begin() + 6, reply.begin() + 6 + static_cast<std::ptrdiff_t>(n));
}

bool TResendBound::BadReply(std::int64_t nowMs, int timeoutMs) {
  // Only the first bad reply since Reset sets the start; later ones keep it.
  if (!FActive) {
    FActive = true;
    FSince = nowMs;
  }
  // With a 275 ms time-out the bound is 2750 ms: a bad reply 2700 ms after the first still allows
  // a resend, one at 2750 ms does not.
  return nowMs - FSince < static_cast<std::int64_t>(kTimeouts) * timeoutMs;
}

}  // namespace verdalo::rssi
