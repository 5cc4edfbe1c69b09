/*
 * Builds quilbus request frames through the shared quilbus frame builder, and assembles a reply
 * chunk by chunk for checking and parsing. A caller builds the request, which sets ReplyLength,
 * then calls ResetReception, Append for each chunk received, and Complete or ParseReply.
 * ResetReception leaves ReplyLength intact. During reception RequestLength serves as the received
 * count.
 */
#include "hubdata/QuilbusTypes.h"

#include <algorithm>
#include <cstring>

namespace verdalo::hubdata {

bool TTramaQuilbus::BuildRequest() {
  RequestLength = 0;
  ReplyLength = 0;
  if (Func != kQuilbusRead && Func != kQuilbusWrite) return false;
  // A length above kQuilbusMaxData is cut down to it without error.
  Length = std::min(Length, kQuilbusMaxData);
  const bool write = Func == kQuilbusWrite;
  const quilbus::Frame frame =
      quilbus::Request(Station, Func, Address, Length, write ? Data.data() : nullptr);
  Raw.fill(0);
  std::copy(frame.begin(), frame.end(), Raw.begin());
  // A write reply is header and CRC only; a read reply adds Length data bytes, so Length 10
  // expects 10 + 8 = 18 bytes.
  ReplyLength = static_cast<std::uint16_t>(write ? kQuilbusOverhead : Length + kQuilbusOverhead);
  RequestLength = static_cast<std::uint16_t>(frame.size());
  return true;
}

void TTramaQuilbus::ResetReception() {
  RequestLength = 0;
  Station = 0;
  Func = 0;
  Address = 0;
  Length = 0;
  Crc = 0;
}

void TTramaQuilbus::Append(const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    // Bytes past Raw are dropped but still counted, so an overlong reply leaves RequestLength
    // above ReplyLength and Complete fails; the count stops at 0xFFFF.
    if (RequestLength < Raw.size()) Raw[RequestLength] = bytes[k];
    if (RequestLength < 0xFFFF) ++RequestLength;
  }
}

bool TTramaQuilbus::Complete() const {
  return ReplyLength >= kQuilbusOverhead && RequestLength == ReplyLength &&
         ReplyLength <= Raw.size() && CrcMatches(Raw.data(), ReplyLength);
}

bool TTramaQuilbus::ParseReply() {
  if (!Complete()) return false;
  const std::size_t total = ReplyLength;
  Station = static_cast<std::uint16_t>((Raw[0] << 8) | Raw[1]);
  Func = Raw[2];
  Address = static_cast<std::uint32_t>((Raw[3] << 8) | Raw[4]);
  Length = Raw[5];
  std::size_t n = kQuilbusHeader;
  if (Func == kQuilbusReadReply) {
    // The length byte must agree with the received size: in an 18-byte frame a length of 10 passes
    // and 12 fails.
    if (Length + kQuilbusOverhead != total) return false;
    std::memcpy(Data.data(), Raw.data() + n, Length);
    n += Length;
  }
  // The CRC follows the data in a read reply and otherwise sits right after the header, low byte
  // first.
  Crc = static_cast<std::uint16_t>(Raw[n] | (Raw[n + 1] << 8));
  return true;
}

TTramaQuilbus QuilbusReadRequest(std::uint16_t station, std::uint16_t address, std::size_t count) {
  TTramaQuilbus f;
  f.Station = station;
  f.Func = kQuilbusRead;
  f.Address = address;
  // The count is capped before the uint8_t cast, so 300 becomes the maximum instead of wrapping to
  // 44.
  f.Length = static_cast<std::uint8_t>(std::min<std::size_t>(count, kQuilbusMaxData));
  f.BuildRequest();
  return f;
}

TTramaQuilbus QuilbusWriteRequest(std::uint16_t station, std::uint16_t address,
                                  const std::uint8_t* data, std::size_t count) {
  TTramaQuilbus f;
  f.Station = station;
  f.Func = kQuilbusWrite;
  f.Address = address;
  f.Length = static_cast<std::uint8_t>(std::min<std::size_t>(count, kQuilbusMaxData));
  std::memcpy(f.Data.data(), data, f.Length);
  f.BuildRequest();
  return f;
}

}  // namespace verdalo::hubdata
