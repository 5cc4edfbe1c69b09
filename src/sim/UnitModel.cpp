/*
 * Simulates one unit answering a parsed request. Answer sorts the request by frame type. A read
 * first refreshes any live values (clock, uptime, status block, signal level) that overlap the
 * asked range, then copies memory. A write is either collected for the firmware loader or stored,
 * after which AfterWrite turns a 4-byte write at the order address into an Order and reacts to
 * special addresses. Modbus frames go to the register map instead. Unit clocks are kept as offsets
 * in seconds from the host clock. withholdReply_ is cleared at the start of each Answer, and a
 * refused firmware image sets it to silence that one reply.
 */
#include "sim/UnitModel.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "sim/Crc16.h"
#include "sim/HistoryLog.h"
#include "sim/LiveStatus.h"
#include "sim/Programs.h"

namespace verdalo::sim {

namespace {

using Clock = std::chrono::steady_clock;

// Addresses of the live values a unit keeps moving.
constexpr std::uint32_t kFieldClock = 1472;   // ms, s, min, h, day, month, year, weekday
constexpr std::uint32_t kFieldUptime = 1502;  // 32-bit seconds counter
constexpr std::uint32_t kFieldRssi = 1308;    // last RSSI received (positive magnitude)
constexpr std::uint32_t kHubClock = 1377;     // s, min, h, day, month, year, weekday
// Registers 0x2000 to 0x200E mirror status bytes and 0x200F holds the station; 0x3008 to 0x300B
// hold the hub clock. RefreshLive fills both groups and WriteRegisters reads the clock group back.
constexpr std::uint16_t kHubStatusRegisters = 0x2000;
constexpr std::uint16_t kHubClockRegisters = 0x3008;

// The ranges are half-open, [a, a+n) and [b, b+m). For example, a=1470 with n=2 against b=1472
// with m=8 gives 1472 < 1472, which is false, so there is no overlap, while n=3 would reach 1472.
bool Overlaps(std::uint32_t a, std::size_t n, std::uint32_t b, std::size_t m) {
  return a < b + m && b < a + n;
}

// The clock bytes of a unit showing time `t`: seconds, minutes, hours, day,
// month, year - 2000, weekday (Monday 1 .. Sunday 7).
Bytes ClockBytes(std::time_t t) {
  // localtime_r gives the host's local time, so the unit shows local wall time. tm_year counts
  // from 1900, so the year byte is years since 2000, kept to 8 bits, and tm_wday 0 (Sunday)
  // becomes 7.
  std::tm c{};
  localtime_r(&t, &c);
  return {static_cast<std::uint8_t>(c.tm_sec),
          static_cast<std::uint8_t>(c.tm_min),
          static_cast<std::uint8_t>(c.tm_hour),
          static_cast<std::uint8_t>(c.tm_mday),
          static_cast<std::uint8_t>(c.tm_mon + 1),
          static_cast<std::uint8_t>((c.tm_year + 1900 - 2000) & 0xFF),
          static_cast<std::uint8_t>(c.tm_wday == 0 ? 7 : c.tm_wday)};
}

// Moves `offset` (seconds from the host's clock to the unit's) so that the
// unit's clock reads `b`: seconds, minutes, hours, day, month, year - 2000.
// A time that does not exist leaves it as it was.
void SetClockOffset(const std::uint8_t* b, std::int64_t* offset) {
  // A zeroed tm, so fields not set below, such as weekday, play no part; mktime works out the
  // weekday itself.
  std::tm t{};
  t.tm_sec = b[0];
  t.tm_min = b[1];
  t.tm_hour = b[2];
  t.tm_mday = b[3];
  t.tm_mon = b[4] - 1;
  // The unit's year byte counts from 2000 and tm_year counts from 1900, hence the +100.
  t.tm_year = b[5] + 100;
  // -1 lets mktime decide whether daylight saving applies to the given local time.
  t.tm_isdst = -1;
  const std::time_t set = std::mktime(&t);
  // The offset is the set time minus the host time now. Setting the unit one hour ahead stores
  // 3600, which RefreshLive later adds to the host time.
  if (set != static_cast<std::time_t>(-1)) *offset = set - std::time(nullptr);
}

}  // namespace

// ---------------------------------------------------------------- the unit

std::optional<Bytes> UnitModel::Answer(const RequestFrame& f) {
  UnitMemory& m = setup_.memory;
  Bytes reply;
  // Cleared for each frame, so only an order carried out in this frame can keep the reply back.
  withholdReply_ = false;
  switch (f.type) {
    case FrameType::Read: {
      // Refreshing before the copy puts current values into any live field that the read covers.
      RefreshLive(f.address, f.count);
      // The reply header repeats request bytes 0, 1, 3, 4 and 5 with byte 2 set to 0x04, and the
      // data read follows it.
      reply = {f.raw[0], f.raw[1], 0x04, f.raw[3], f.raw[4], f.raw[5]};
      const Bytes data = m.PeekBlock(f.address, f.count);
      reply.insert(reply.end(), data.begin(), data.end());
      break;
    }
    // Both write kinds reply with the request minus its data and the 2-byte checksum. A 12-byte
    // frame carrying 4 data bytes echoes its first 6 bytes.
    case FrameType::Write:
    case FrameType::LongWrite:
      // While in the loader every write is only collected, except a 4-byte write at the order
      // address. That write still reaches Order, so orders 16 and 17 can restart or close the
      // transfer.
      if (status_.loader && !(f.address == kOrderAddress && f.data.size() == 4)) {
        LoaderWrite(f.address, f.data);
      } else {
        m.PokeBlock(f.address, f.data);
        AfterWrite(f.address, f.data);
      }
      // The echo of the header: everything before the data.
      reply.assign(f.raw.begin(), f.raw.end() - static_cast<std::ptrdiff_t>(f.data.size() + 2));
      break;
    case FrameType::ModbusRead:
    case FrameType::ModbusWrite:
      // If any register in the range is missing, the whole request fails, for reads and writes
      // alike.
      if (!RegistersHeld(f.address, f.count)) {
        // As any Modbus slave: exception 2, illegal data address.
        reply = {f.raw[0], static_cast<std::uint8_t>(f.raw[1] | 0x80), 0x02};
      } else if (f.type == FrameType::ModbusRead) {
        reply = ReadRegisters(f);
      } else {
        reply = WriteRegisters(f);
      }
      break;
  }
  // A held-back reply gets no checksum and sends nothing at all.
  if (withholdReply_) return std::nullopt;
  AppendCrc(reply);
  return reply;
}

// Checks that every register from first to first+count-1 exists; a count of 0 passes. An address
// beyond 0xFFFF fails instead of wrapping to a low register.
bool UnitModel::RegistersHeld(std::uint32_t first, std::size_t count) const {
  for (std::size_t i = 0; i < count; ++i) {
    if (first + i > 0xFFFF || setup_.registers.count(static_cast<std::uint16_t>(first + i)) == 0)
      return false;
  }
  return true;
}

Bytes UnitModel::ReadRegisters(const RequestFrame& f) {
  // Always refreshes the hub clock range. On a hub this also rewrites all mirror and clock
  // registers before they are read.
  RefreshLive(kHubClock, 7);
  // The slave byte is copied from the request and the byte count is two per register; each value
  // follows high byte first.
  Bytes reply = {f.raw[0], 3, static_cast<std::uint8_t>(f.count * 2)};
  for (std::size_t i = 0; i < f.count; ++i) {
    // at() finds every register here because Answer calls RegistersHeld first.
    const std::uint16_t v = setup_.registers.at(static_cast<std::uint16_t>(f.address + i));
    reply.push_back(static_cast<std::uint8_t>(v >> 8));
    reply.push_back(static_cast<std::uint8_t>(v & 0xFF));
  }
  return reply;
}

Bytes UnitModel::WriteRegisters(const RequestFrame& f) {
  for (std::size_t i = 0; i < f.count; ++i) {
    // The data carries two bytes per register, high byte first.
    setup_.registers[static_cast<std::uint16_t>(f.address + i)] =
        static_cast<std::uint16_t>((f.data[2 * i] << 8) | f.data[2 * i + 1]);
  }
  // A write that touches any of the four clock registers rebuilds all 8 clock bytes. Registers it
  // did not write keep their mirrored values, so the hub's clock is set from the full group.
  if (Overlaps(f.address, f.count, kHubClockRegisters, 4)) {
    Bytes clock;
    for (std::uint16_t r = kHubClockRegisters; r < kHubClockRegisters + 4; ++r) {
      clock.push_back(static_cast<std::uint8_t>(setup_.registers[r] >> 8));
      clock.push_back(static_cast<std::uint8_t>(setup_.registers[r] & 0xFF));
    }
    SetHubClock(clock);
  }
  // The reply echoes the first 6 request bytes.
  return Bytes(f.raw.begin(), f.raw.begin() + 6);
}

// Only values whose addresses overlap the read are recomputed. A field unit returns before the hub
// part, so only hubs update their register mirror here.
void UnitModel::RefreshLive(std::uint32_t address, std::size_t count) {
  UnitMemory& m = setup_.memory;
  const auto now = std::chrono::system_clock::now();
  const std::time_t nowT = std::chrono::system_clock::to_time_t(now);
  if (setup_.kind == UnitKind::Field) {
    if (Overlaps(address, count, kFieldClock, 8)) {
      const auto ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
          1000;
      Bytes clock = ClockBytes(nowT + fieldClockOffset_);
      // The sub-second byte scales milliseconds to 0..254; 500 ms gives 500*255/1000 = 127.
      clock.insert(clock.begin(), static_cast<std::uint8_t>(ms * 255 / 1000));
      m.PokeBlock(kFieldClock, clock);
    }
    // The status block spans 1296 to 1525. Ticks are tenths of a second since SetLiveStatus, and
    // only the ticks not yet applied are passed. For example, 2.35 s gives 23 ticks; if 20 were
    // already done, 3 are advanced.
    if (live_ && Overlaps(address, count, 1296, 230)) {
      const std::int64_t ticks =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - liveSince_).count() /
          100;
      AdvanceFieldStatus(m, Model(), ticks - liveTicksDone_, rng_);
      liveTicksDone_ = ticks;
    }
    // The push-button unit keeps its user totalizers there instead.
    if (Model() != 26 && Overlaps(address, count, kFieldUptime, 4)) {
      const auto up =
          std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - upSince_).count();
      // Seconds since power-on or the last restart, cut to 32 bits.
      m.PokeValue(kFieldUptime, 4, static_cast<std::uint32_t>(up));
    }
    if (status_.rxTest && Overlaps(address, count, kFieldRssi, 1)) {
      // The receive test listens all the time: the level wanders between
      // -62 and -98 dBm, a few dB from one reading to the next.
      int level = m.Peek(kFieldRssi);
      // A stored level outside the band, such as 0 in blank memory, starts again from 80.
      if (level < 62 || level > 98) level = 80;
      std::uniform_int_distribution<int> step(-4, 4);
      m.Poke(kFieldRssi, static_cast<std::uint8_t>(std::clamp(level + step(rng_), 62, 98)));
    }
    return;
  }
  if (Overlaps(address, count, kHubClock, 7))
    m.PokeBlock(kHubClock, ClockBytes(nowT + hubClockOffset_));
  // While the hub receive test runs, the status bytes stop advancing and 1361 gets a fresh random
  // level on each read instead.
  if (live_ && !status_.hubRxTest && Overlaps(address, count, 1361, 3)) AdvanceHubStatus(m, rng_);
  if (status_.hubRxTest && Overlaps(address, count, 1361, 1)) {
    std::uniform_int_distribution<int> rssi(62, 98);
    m.Poke(1361, static_cast<std::uint8_t>(rssi(rng_)));
  }
  // The register space mirrors the status block.
  const std::uint32_t mirrored[] = {1360, 1361, 1362, 1363, 1369, 1373, 1377, 1378,
                                    1379, 1380, 1381, 1382, 1383, 1301, 10};
  // Each status register takes one byte, so its high byte is always 0; register 0x200F takes the
  // whole 2-byte station.
  for (std::size_t i = 0; i < std::size(mirrored); ++i)
    setup_.registers[static_cast<std::uint16_t>(kHubStatusRegisters + i)] = m.Peek(mirrored[i]);
  setup_.registers[static_cast<std::uint16_t>(kHubStatusRegisters + 15)] = Station();
  // Clock registers, as the monitor writes them: 0, s | min, h | day, month | year, weekday.
  const std::uint32_t a = kHubClock;
  // Register 0x3008 holds the seconds, 0x3009 minutes and hours, 0x300A day and month, and 0x300B
  // year and weekday, each as high byte then low byte.
  setup_.registers[kHubClockRegisters] = m.Peek(a);
  setup_.registers[kHubClockRegisters + 1] =
      static_cast<std::uint16_t>((m.Peek(a + 1) << 8) | m.Peek(a + 2));
  setup_.registers[kHubClockRegisters + 2] =
      static_cast<std::uint16_t>((m.Peek(a + 3) << 8) | m.Peek(a + 4));
  setup_.registers[kHubClockRegisters + 3] =
      static_cast<std::uint16_t>((m.Peek(a + 5) << 8) | m.Peek(a + 6));
}

// Byte 0 (the high byte of register 0x3008) is skipped. The weekday byte is stored as written,
// while the offset uses only seconds through year.
void UnitModel::SetHubClock(const Bytes& b) {
  // 0, seconds, minutes, hours, day, month, year - 2000, weekday.
  SetClockOffset(b.data() + 1, &hubClockOffset_);
  setup_.memory.PokeBlock(kHubClock, Bytes(b.begin() + 1, b.end()));
}

void UnitModel::SetClockFrom(std::uint32_t a) {
  // Skips the sub-second byte at `a` and reads seconds through year; the weekday plays no part.
  const Bytes b = setup_.memory.PeekBlock(a + 1, 6);
  SetClockOffset(b.data(), &fieldClockOffset_);
}

void UnitModel::AfterWrite(std::uint32_t address, const Bytes& data) {
  const bool hub = setup_.kind == UnitKind::Hub;
  if (address == kOrderAddress && data.size() == 4) {
    // The 24-bit parameter is big-endian in bytes 1..3. Every order is recorded before it runs,
    // including codes that Order ignores.
    const std::uint32_t parameter =
        static_cast<std::uint32_t>((data[1] << 16) | (data[2] << 8) | data[3]);
    orders_.push_back({data[0], parameter});
    Order(data[0], parameter);
    return;
  }
  // Calibration and program checks run on every field write before the page-marker test, so a
  // marker write at address 1 still passes through them.
  if (!hub) CalibrationWritten(address, data.size());
  if (!hub) ProgramsWritten(setup_.memory, Model(), address, data.size());
  // A single marker byte at a page-marker address is only counted; nothing after it runs.
  if (data.size() == 1 && data[0] == kPageMarkerByte &&
      ((!hub && address == 1) || (hub && (address == 64639 || address == 64637)))) {
    ++status_.pageMarks;
    return;
  }
  // Only a full 8-byte write of the clock block moves the clock offset; a partial write just stays
  // in memory.
  if (!hub && address == kFieldClock && data.size() == 8) SetClockFrom(kFieldClock);
  if (!hub && address == kAlarmResetAddress && data == Bytes{0, 0})
    ResetOverflowAlarms(setup_.memory, Model());
  // Writes into the hub's shadow configuration (65104 to 65150) take effect only at the next
  // Restart.
  if (hub && Overlaps(address, data.size(), 65104, 47)) hubConfigPending_ = true;
}

void UnitModel::Restart() {
  ++status_.restarts;
  upSince_ = Clock::now();
  // A restart ends all four radio tests.
  status_.txTest = status_.rxTest = status_.hubTxTest = status_.hubRxTest = false;
  if (setup_.kind == UnitKind::Hub && hubConfigPending_) {
    // The configuration sent to its shadow page takes effect now.
    setup_.memory.PokeBlock(80, setup_.memory.PeekBlock(65104, 47));
    hubConfigPending_ = false;
  }
}

void UnitModel::LoaderWrite(std::uint32_t address, const Bytes& data) {
  // A frame repeated after a lost reply is the same frame, once.
  if (!loaderWrites_.empty() && loaderWrites_.back().first == address &&
      loaderWrites_.back().second == data)
    return;
  loaderWrites_.emplace_back(address, data);
}

bool UnitModel::CloseLoader(std::uint8_t v1, std::uint8_t v2) {
  const bool hub = setup_.kind == UnitKind::Hub;
  // Wide models (above 72 for hubs, above 68 for field units) keep a 297-byte map at address 0.
  // Other models keep a 128-byte map at 0xFC00. Each map byte stands for one 512-byte page.
  const bool wide = Model() > (hub ? 72 : 68);
  const std::uint32_t mapAddress = wide ? 0 : 0xFC00;
  const std::size_t pages = wide ? 297 : 128;
  constexpr std::uint32_t kPage = 512;
  // The map: the last frames, which together cover it from its first byte.
  std::size_t first = loaderWrites_.size();
  std::uint32_t next = mapAddress + static_cast<std::uint32_t>(pages);
  // Walks backward from the last frame: each frame must end exactly where the next one starts,
  // beginning at the map's end. For a narrow map, frames at 0xFC40 and 0xFC00 of 64 bytes each end
  // at 0xFC80 and 0xFC40, which stops the walk at 0xFC00.
  while (first > 0 && next > mapAddress) {
    const auto& [address, data] = loaderWrites_[first - 1];
    if (address < mapAddress || address + data.size() != next) return false;
    next = address;
    --first;
  }
  // The map must be covered exactly, and at least one frame must come before it as the image.
  if (next != mapAddress || first == 0) return false;
  UnitMemory map;
  for (std::size_t k = first; k < loaderWrites_.size(); ++k)
    map.PokeBlock(loaderWrites_[k].first, loaderWrites_[k].second);
  UnitMemory image;
  std::vector<bool> touched(pages, false);
  for (std::size_t k = 0; k < first; ++k) {
    const auto& [address, data] = loaderWrites_[k];
    if (data.empty()) continue;
    const std::uint32_t last = address + static_cast<std::uint32_t>(data.size()) - 1;
    // Every image byte must fall in a page that the map describes. 297 pages of 512 bytes reach up
    // to address 152063.
    if (last / kPage >= pages) return false;
    for (std::uint32_t p = address / kPage; p <= last / kPage; ++p) touched[p] = true;
    image.PokeBlock(address, data);
  }
  const Bytes mapBytes = map.PeekBlock(mapAddress, pages);
  for (std::size_t p = 0; p < pages; ++p) {
    // A page written by the image must be marked with the marker byte and every other page with 0.
    // Any mismatch refuses the whole image.
    if (mapBytes[p] != (touched[p] ? kPageMarkerByte : 0x00)) return false;
  }
  UnitMemory& m = setup_.memory;
  firmware_ = std::move(image);
  firmwareMap_ = mapBytes;
  status_.loader = false;
  ++status_.firmwareUpdates;
  loaderWrites_.clear();
  // The two closing values are stored at 1298 and 1299. The version byte takes the preset version,
  // or else the old one plus one, wrapping at 256.
  m.Poke(1298, v1);
  m.Poke(1299, v2);
  m.Poke(1301, static_cast<std::uint8_t>(nextVersion_ >= 0 ? nextVersion_ : m.Peek(1301) + 1));
  nextVersion_ = -1;
  Restart();
  return true;
}

bool UnitModel::MeasureAnalog1(std::uint32_t parameter) {
  // Only input 1 with a reading set is measured exactly. Otherwise order 5 falls through to the
  // random jitter below.
  if (parameter != 1 || analog1_ < 0) return false;
  setup_.memory.PokeValue(1318, 2, static_cast<std::uint32_t>(analog1_));
  return true;
}

void UnitModel::CalibrationWritten(std::uint32_t address, std::size_t count) {
  // When the store is faulty, a write reaching into 560..571 flips bit 0 of its first byte at or
  // after 565. A 12-byte write at 560 spoils 565, a write at 568 spoils 568, and 4 bytes at 560
  // spoil nothing.
  if (!faultyCalibration_ || address > 571 || address + count <= 560) return;
  const std::uint32_t spoiled = std::max<std::uint32_t>(address, 565);
  if (spoiled < address + count && spoiled <= 571)
    setup_.memory.Poke(spoiled, static_cast<std::uint8_t>(setup_.memory.Peek(spoiled) ^ 0x01));
}

void UnitModel::Order(std::uint8_t code, std::uint32_t parameter) {
  UnitMemory& m = setup_.memory;
  const bool hub = setup_.kind == UnitKind::Hub;
  // The confirmation parameter is 0xA5A5A5.
  const std::uint32_t confirmed =
      (kConfirmationByte << 16) | (kConfirmationByte << 8) | kConfirmationByte;
  const int model = Model();
  switch (code) {
    case 0:
      if (!hub) status_.txTest = false;
      break;
    case 1:
      if (!hub) status_.txTest = true;
      break;
    case 2:
      if (!hub) status_.rxTest = true;
      break;
    case 4:
      if (!hub) {
        // Outputs switched as asked; both state words agree once settled.
        const std::uint32_t mask = (model == 70 || model == 72) ? 0xFFFF : 0x0FFF;
        m.PokeValue(1488, 2, parameter & mask);
        m.PokeValue(1490, 2, parameter & mask);
      }
      break;
    case 5:
      if (!hub && MeasureAnalog1(parameter)) break;
      if (!hub && parameter >= 1 && parameter <= 8) {
        // Inputs 1..8 have 4-byte slots from 1316; input 3 is at 1324. The first 2-byte value
        // moves by up to ±300 and is clamped to 0..32767.
        const std::uint32_t a = 1316 + 4 * (parameter - 1);
        std::uniform_int_distribution<int> jitter(-300, 300);
        const int value = static_cast<int>(m.PeekValue(a, 2)) + jitter(rng_);
        m.PokeValue(a, 2, static_cast<std::uint32_t>(std::clamp(value, 0, 32767)));
      } else if (!hub && parameter == 16) {
        std::uniform_int_distribution<int> jitter(-3, 3);
        m.Poke(1310, static_cast<std::uint8_t>(std::clamp(212 + jitter(rng_), 0, 255)));
        m.Poke(1311, static_cast<std::uint8_t>(std::clamp(201 + jitter(rng_), 0, 255)));
      }
      break;
    case 14:
      Restart();
      break;
    case 15:
      if (hub) status_.hubTxTest = parameter != 0;
      break;
    case 16:
      if (parameter == confirmed) {
        // Into the loader, or back to its start.
        status_.loader = true;
        ++status_.loaderEntries;
        loaderWrites_.clear();
        break;
      }
      // An unconfirmed order 16 inside the loader does nothing. Outside it, the order clears RAM
      // values, which a hub only counts.
      if (status_.loader) break;
      ++status_.ramClears;
      if (!hub) {
        m.PokeValue(1488, 2, 0);
        m.PokeValue(1490, 2, 0);
        // Below model 70 the 2-byte word at 1486 is cleared; from 70 on, the 4-byte value at 1510
        // is cleared.
        if (model < 70)
          m.PokeValue(1486, 2, 0);
        else
          m.PokeValue(1510, 4, 0);
      }
      break;
    case 17:
      if (status_.loader) {
        // In the loader, order 17 must carry the closing byte and a good image. Anything else is
        // counted and gets no reply.
        const bool closing = (parameter >> 16) == kLoaderClosingByte;
        if (!closing || !CloseLoader(static_cast<std::uint8_t>((parameter >> 8) & 0xFF),
                                     static_cast<std::uint8_t>(parameter & 0xFF))) {
          ++status_.refusedImages;
          withholdReply_ = true;
        }
      } else if (parameter == confirmed)
        Restart();
      else
        ++status_.refusedRestarts;
      break;
    case 18:
      if (hub) status_.hubRxTest = parameter != 0;
      break;
    case 19:
      if (!hub) {
        // A reset also counts in restarts through Restart.
        ++status_.resets;
        Restart();
      }
      break;
    case 22:
      if (hub) {
        ++status_.pollingResets;
        ResetHubPollingTable(m);
      }
      break;
    case 24:
      if (!hub) {
        ++status_.historyClears;
        ClearHistory(m, model);
      }
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- state

UnitModel::UnitModel(UnitSetup setup) : setup_(std::move(setup)) {}

int UnitModel::Model() const {
  // The model code is read from memory each time, so a write to that byte changes how the unit
  // behaves at once.
  return setup_.memory.Peek(setup_.kind == UnitKind::Hub ? kHubModelAddress : kFieldModelAddress);
}

std::uint16_t UnitModel::Station() const {
  // The station is the 2-byte big-endian value at kStationAddress.
  return static_cast<std::uint16_t>(setup_.memory.PeekValue(kStationAddress, 2));
}

void UnitModel::SetStation(std::uint16_t station) {
  setup_.memory.PokeValue(kStationAddress, 2, station);
}

bool UnitModel::Addressed(const RequestFrame& frame) const {
  const bool modbus = frame.type == FrameType::ModbusRead || frame.type == FrameType::ModbusWrite;
  // For example, station 0x1203 answers Modbus slave 0x12, and only if the unit is a hub.
  return modbus ? (setup_.kind == UnitKind::Hub && frame.station == (Station() >> 8))
                : (frame.station == 0 || frame.station == Station());
}

void UnitModel::SetAnalog1Reading(int microAmps) {
  // Negative means no reading (-1); the rest is capped to fit the 2-byte value that MeasureAnalog1
  // stores.
  analog1_ = microAmps < 0 ? -1 : std::min(microAmps, 0xFFFF);
}

void UnitModel::SetLiveStatus(bool live) {
  live_ = live;
  liveSince_ = Clock::now();
  // Restarting the tick count makes the first refresh advance only the time since this call.
  liveTicksDone_ = 0;
}

bool UnitModel::RaiseAlarm(int output, bool overpressure) {
  // Hubs have no output alarms and report false.
  if (setup_.kind != UnitKind::Field) return false;
  return RaiseFieldAlarm(setup_.memory, Model(), output, overpressure);
}

}  // namespace verdalo::sim
