/*
 * Drives a hub over one serial port through two protocol clients: FQuilbus (FProtocol 0), which
 * reads bytes into the 64K byte image FBytes, and FModbus (FProtocol 1), which reads registers
 * into the 64K register image FRegisters. Identity values such as model, firmware and frequencies
 * go through protocol 0. Slot tables and orders go through protocol 1, with WithProtocol switching
 * and restoring the protocol around each one. ReadAll reads identity, orders and the tables chosen
 * by the read plan, then decodes them into THubDecoded and marks which slots hold a unit. Every
 * transfer passes through LeeRegConReintentos or EscribeRegConReintentos, which retry, honour the
 * stop flag, record results and throw EHubIOError. An order write asked for while ReadAll is
 * running is deferred and flushed by the next read.
 */
#include "hubdata/HCUObject.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "hubdata/MapaMemoriaHCU.h"

namespace verdalo::hubdata {
namespace {

// Attempts per transfer, and the number of order registers moved per read or write.
constexpr int kTries = 3;
constexpr int kOrderBlock = 32;

// 3.14159 becomes 314.159, rounds to 314, and gives 3.14.
double Round2(double v) { return std::round(v * 100.0) / 100.0; }

// Local time as HH:MM:SS.mmm, with the milliseconds taken from the epoch count modulo 1000. It
// stamps log lines and FLastReadEnd.
std::string NowText() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  const int ms =
      static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
  return buf;
}

// Models that use the 128-slot mapped tables; model 16 has its own layout.
bool IsTableModel(std::uint8_t m) { return m == 10 || m == 44 || m == 59 || m == 73; }

}  // namespace

void TResultadosCom::Add(bool ok) {
  // Index is 8-bit, so it goes from 255 back to 0. Total counts only successes and is not lowered
  // when an entry is overwritten.
  Ring[Index] = ok ? 1 : 0;
  Index = static_cast<std::uint8_t>(Index + 1);
  if (ok) ++Total;
}

// The low 10 bits are both Value and Bits[0..9], and bit 13 is stored inverted. For example,
// 0x2005 gives Value 5, Bits[0] and Bits[2] set, and Bit13Inverted 0.
TOrderRecord DecodeOrderWord(std::uint16_t w) {
  TOrderRecord r;
  r.Raw = w;
  for (int b = 0; b < 10; ++b) r.Bits[b] = (w >> b) & 1;
  r.Value = w & 0x3FF;
  r.Bit10 = (w >> 10) & 1;
  r.Bit11 = (w >> 11) & 1;
  r.Bit12 = (w >> 12) & 1;
  r.Bit13Inverted = ((w >> 13) & 1) ? 0 : 1;
  r.Bit14 = (w >> 14) & 1;
  r.Bit15 = (w >> 15) & 1;
  return r;
}

// Bits[] is ignored and only Value is packed, so Encode(Decode(w)) returns w for any w, with bit
// 13 inverted twice.
std::uint16_t EncodeOrderWord(const TOrderRecord& r) {
  unsigned w = r.Value & 0x3FFU;
  w |= (r.Bit10 ? 1U : 0U) << 10;
  w |= (r.Bit11 ? 1U : 0U) << 11;
  w |= (r.Bit12 ? 1U : 0U) << 12;
  w |= (r.Bit13Inverted ? 0U : 1U) << 13;
  w |= (r.Bit14 ? 1U : 0U) << 14;
  w |= (r.Bit15 ? 1U : 0U) << 15;
  return static_cast<std::uint16_t>(w);
}

// High nibble, dot, low nibble: 0x17 gives "1.7" and 0xA3 gives "A.3".
std::string VersionText(std::uint8_t b) {
  static const char* digits = "0123456789ABCDEF";
  return std::string{digits[b >> 4], '.', digits[b & 0xF]};
}

std::string Hex4Text(std::uint16_t w) {
  static const char* digits = "0123456789ABCDEF";
  return std::string{digits[(w >> 12) & 0xF], digits[(w >> 8) & 0xF], digits[(w >> 4) & 0xF],
                     digits[w & 0xF]};
}

// Models 10, 44 and 59 store channels and other models store hertz. Channel 68800 on model 10 is
// 68800*6250 = 430000000 Hz.
std::uint32_t ChannelToHz(std::uint8_t model, std::uint32_t channel) {
  if (model == 10) return channel * 6250U;
  if (model == 44 || model == 59) return channel * 12500U;
  return channel;
}

// Division truncates, so on model 10 430003000 Hz still gives channel 68800.
std::uint32_t HzToChannel(std::uint8_t model, std::uint32_t hz) {
  if (model == 10) return hz / 6250U;
  if (model == 44 || model == 59) return hz / 12500U;
  return hz;
}

// The words are decimal halves: high 12 and low 345 give 120345. The value 655415535 is
// 65535*10000+65535, both words at 0xFFFF, and it maps to 0x7FFFFFFF, the empty mark used by
// SetEmptyDefaults and ComputePresence.
std::uint32_t Counter32(std::uint16_t high, std::uint16_t low) {
  const std::uint32_t v = static_cast<std::uint32_t>(high) * 10000U + low;
  return v == 655415535U ? 0x7FFFFFFFU : v;
}

void MergeCounterState(std::uint16_t t, std::uint32_t c, std::uint8_t* code, std::int32_t* value) {
  // Bit 15 set gives code 255 and value -1, the same marks ReadAll starts from.
  if (t & 0x8000) {
    *code = 255;
    *value = -1;
    return;
  }
  // v is the last three decimal digits of the counter at the time of the state. If c=12345 and
  // v=998, then k=12 and r=345. Because v-r=653 is more than 500, the state belongs before the
  // thousands rollover, and the value is 11998. With v=350 the value would be 12350.
  const std::int64_t v = t & 0x3FF;
  std::int64_t k = c / 1000;
  const std::int64_t r = c % 1000;
  if (r < v && v - r > 500) k -= 1;
  *value = static_cast<std::int32_t>(k * 1000 + v);
  *code = static_cast<std::uint8_t>((t >> 10) & 0x1F);
}

double HubTemperature(std::uint8_t raw) {
  // Raw 0 gives 0.0. Raw 100 gives 356*0.82-271.3 = 20.62.
  return raw == 0 ? 0.0 : Round2((raw + 256) * 0.82 - 271.3);
}

// Raw 150 gives 150/166.43*12 = 10.815, which rounds to 10.82.
double HubSupply(std::uint8_t raw) { return raw == 0 ? 0.0 : Round2(raw / 166.43 * 12.0); }

int SlotCountOf(std::uint8_t model) {
  // Any other model has 0 slots, so ReadOrders reads nothing for it.
  if (model == 16) return 512;
  return IsTableModel(model) ? 128 : 0;
}

// ---------------------------------------------------------------------------

THCUG3Object::THCUG3Object()
    : FRegisters(65536, 0), FBytes(65536, 0), FDecoded(std::make_unique<THubDecoded>()) {
  Name = "HCU G3";
  // Orders and decoded slots start from their empty values, laid out for model 10 (128 slots),
  // before anything is read.
  ClearOrders();
  SetEmptyDefaults(10);
  SetModbusTimeout(1200);
  // Each object gets its own copy of the register map.
  std::copy(kRegisterMap.begin(), kRegisterMap.end(), FMap.begin());
}

THCUG3Object::~THCUG3Object() = default;

void THCUG3Object::SetStopFlag(const std::atomic<bool>* stop) {
  // The same flag goes to both clients. CheckStop reads it before every attempt.
  FStop = stop;
  FQuilbus.SetStopFlag(stop);
  FModbus.SetStopFlag(stop);
}

void THCUG3Object::CheckStop() const {
  // EHubCancelled passes through ReadAll's catch-all and is rethrown unchanged.
  if (FStop != nullptr && FStop->load()) throw EHubCancelled();
}

THubPort* THCUG3Object::GetPort() const {
  if (FQuilbus.GetPort() != nullptr) return FQuilbus.GetPort();
  return FModbus.GetPort();
}

// A port is stored only in a client that has none yet, so a port already set is kept.
void THCUG3Object::SetPort(THubPort* port) {
  if (FQuilbus.GetPort() == nullptr) FQuilbus.SetPort(port);
  if (FModbus.GetPort() == nullptr) FModbus.SetPort(port);
}

void THCUG3Object::SetConnected(int flag) {
  // Only the client of the current protocol is opened or closed. Any flag other than 1 closes it.
  TSerialProtocol& client = FProtocol == 0 ? static_cast<TSerialProtocol&>(FQuilbus)
                                           : static_cast<TSerialProtocol&>(FModbus);
  if (client.GetPort() == nullptr) return;
  if (flag == 1) {
    // Both clients share the port; one that is open already counts as connected.
    if (client.Open() || client.GetPort()->IsOpen()) FConnected = true;
  } else {
    client.Close();
    FConnected = false;
  }
}

void THCUG3Object::SetStationAddress(std::uint16_t a) {
  FStation = a;
  // The Modbus slave is the high byte of the station: 0x0A05 gives slave 0x0A.
  FSlave = static_cast<std::uint8_t>(a >> 8);
}

void THCUG3Object::SetModbusTimeout(int ms) {
  // The integer division plus one keeps the budget at least one cycle for any non-negative
  // timeout.
  FModbus.SetWaitBudget(ms / TSerialModbusClient::kCycleMs + 1);
}

// Any value other than 1 selects protocol 0.
void THCUG3Object::SetProtocol(int protocol) { FProtocol = protocol == 1 ? 1 : 0; }

template <typename F>
auto THCUG3Object::WithProtocol(int p, F f) {
  const int before = FProtocol;
  SetProtocol(p);
  // The destructor restores the protocol even when f throws EHubIOError or EHubCancelled.
  struct Restore {
    THCUG3Object* self;
    int p;
    ~Restore() { self->SetProtocol(p); }
  } restore{this, before};
  return f();
}

void THCUG3Object::ReverseFields(std::uint8_t* image, std::uint16_t address,
                                 std::uint16_t count) const {
  const unsigned end = static_cast<unsigned>(address) + count;
  // Only fields lying wholly inside the transferred span are flipped; a field cut by the span edge
  // keeps its order. The reversal undoes itself, so reads and writes agree.
  for (const TByteField& f : kReversedFields) {
    if (f.address >= address && f.address + f.length <= end)
      std::reverse(image + (f.address - address), image + (f.address - address) + f.length);
  }
}

bool THCUG3Object::OneRead(std::uint16_t address, std::uint16_t count) {
  if (FProtocol == 0) {
    FQuilbus.Station = FStation;
    std::array<std::uint8_t, 128> buf{};
    // The bound check keeps the copy inside the 64K image. Both operands promote to int, so the
    // sum cannot wrap.
    if (count > kQuilbusMaxData || address + count > 65536) return false;
    if (!FQuilbus.ReadBlock(address, count, kQuilbusRead, buf.data())) return false;
    ReverseFields(buf.data(), address, count);
    // Protocol 0 lands in FBytes at the same address. Protocol 1 writes straight into FRegisters.
    std::copy(buf.begin(), buf.begin() + count, FBytes.begin() + address);
    return true;
  }
  FModbus.Slave = FSlave;
  if (address + count > 65536) return false;
  return FModbus.ReadBlock(address, count, kModbusReadHoldingRegisters,
                           FRegisters.data() + address);
}

bool THCUG3Object::OneWrite(std::uint16_t address, std::uint16_t count) {
  if (address + count > 65536) return false;
  if (FProtocol == 0) {
    FQuilbus.Station = FStation;
    std::array<std::uint8_t, 256> buf{};
    if (count > kQuilbusMaxData) return false;
    // The bytes are copied out first, so reversing them does not alter the image.
    std::copy(FBytes.begin() + address, FBytes.begin() + address + count, buf.begin());
    ReverseFields(buf.data(), address, count);
    FQuilbus.SetCount(count);
    return FQuilbus.WriteBlock(address, buf.data(), kQuilbusWrite);
  }
  FModbus.Slave = FSlave;
  FModbus.SetCount(count);
  return FModbus.WriteBlock(address, FRegisters.data() + address, kModbusWriteMultipleRegisters);
}

namespace {
std::string WithCause(const char* base, const std::string& cause) {
  std::string m = base;
  // The cause text "TIMEOUT!!." is left off the message.
  if (!cause.empty() && cause != "TIMEOUT!!.") m += " (" + cause + ")";
  return m;
}
}  // namespace

bool THCUG3Object::LeeRegConReintentos(std::uint16_t address, std::uint16_t count, int tries) {
  const bool wasBusy = FBusy;
  FBusy = true;
  // Orders deferred by WriteOrders during a read are flushed here with force, because FState may
  // still be 1.
  if (FOrdersPendingWrite) {
    WriteOrders(true);
    AddLog(NowText() + "  HCU : Escritura ordenes desde LeeRegConReintentos.");
  }
  bool ok = false;
  for (int t = 0; t < tries && !ok; ++t) {
    CheckStop();
    ok = OneRead(address, count);
  }
  // After the last attempt fails, the stop flag is checked again, so a cancel that came during it
  // throws EHubCancelled instead of an I/O error.
  if (!ok) CheckStop();
  // One entry per call, however many attempts it took.
  FResults.Add(ok);
  FLastReadOk = ok;
  if (!ok) {
    ++FFailures;
    const TSerialProtocol& c = FProtocol == 0 ? static_cast<const TSerialProtocol&>(FQuilbus)
                                              : static_cast<const TSerialProtocol&>(FModbus);
    throw EHubIOError(WithCause(kReadError, c.LastError()));
  }
  FFailures = 0;
  // FBusy is cleared only if it was clear on entry, so nested calls inside ReadAll keep it set.
  if (!wasBusy) FBusy = false;
  return true;
}

bool THCUG3Object::EscribeRegConReintentos(std::uint16_t address, std::uint16_t count, int tries) {
  const bool wasBusy = FBusy;
  FBusy = true;
  bool ok = false;
  for (int t = 0; t < tries && !ok; ++t) {
    CheckStop();
    ok = OneWrite(address, count);
  }
  if (!ok) CheckStop();
  FResults.Add(ok);
  FLastWriteOk = ok;
  if (!ok) {
    ++FFailures;
    const TSerialProtocol& c = FProtocol == 0 ? static_cast<const TSerialProtocol&>(FQuilbus)
                                              : static_cast<const TSerialProtocol&>(FModbus);
    throw EHubIOError(WithCause(kWriteError, c.LastError()));
  }
  FFailures = 0;
  if (!wasBusy) FBusy = false;
  return true;
}

std::uint32_t THCUG3Object::ImageValueLE(std::uint16_t address, int length) const {
  std::uint32_t v = 0;
  // Least significant byte first: bytes 0x34 then 0x12 give 0x1234.
  for (int i = length - 1; i >= 0; --i) v = (v << 8) | FBytes[address + i];
  return v;
}

std::uint16_t THCUG3Object::ReadStationAddress() {
  // The station is read only while it is 0, then kept.
  if (FStation == 0) {
    WithProtocol(0, [&] { return LeeRegConReintentos(kHubStation.address, 2, kTries); });
    SetStationAddress(static_cast<std::uint16_t>(ImageValueLE(kHubStation.address, 2)));
  }
  return FProtocol == 0 ? FStation : FSlave;
}

std::uint32_t THCUG3Object::ReadFrequencyField(std::uint16_t address) {
  WithProtocol(0, [&] { return LeeRegConReintentos(address, 3, kTries); });
  // FModel must be read first; with model 0 the channel comes back unchanged.
  return ChannelToHz(FModel, ImageValueLE(address, 3));
}

void THCUG3Object::WriteFrequencyField(std::uint16_t address, std::uint32_t hz) {
  const std::uint32_t ch = HzToChannel(FModel, hz);
  // The image holds the field least significant byte first.
  FBytes[address] = static_cast<std::uint8_t>(ch & 0xFF);
  FBytes[address + 1] = static_cast<std::uint8_t>((ch >> 8) & 0xFF);
  FBytes[address + 2] = static_cast<std::uint8_t>((ch >> 16) & 0xFF);
  WithProtocol(0, [&] { return EscribeRegConReintentos(address, 3, kTries); });
}

std::uint32_t THCUG3Object::ReadRxFrequency() { return ReadFrequencyField(kRxFrequency.address); }
void THCUG3Object::WriteRxFrequency(std::uint32_t hz) {
  WriteFrequencyField(kRxFrequency.address, hz);
}
std::uint32_t THCUG3Object::ReadTxFrequency() { return ReadFrequencyField(kTxFrequency.address); }
void THCUG3Object::WriteTxFrequency(std::uint32_t hz) {
  WriteFrequencyField(kTxFrequency.address, hz);
}
std::uint32_t THCUG3Object::ReadRxRangeFrom() { return ReadFrequencyField(kRxRangeFrom.address); }
std::uint32_t THCUG3Object::ReadRxRangeTo() { return ReadFrequencyField(kRxRangeTo.address); }
std::uint32_t THCUG3Object::ReadTxRangeFrom() { return ReadFrequencyField(kTxRangeFrom.address); }
std::uint32_t THCUG3Object::ReadTxRangeTo() { return ReadFrequencyField(kTxRangeTo.address); }

std::uint8_t THCUG3Object::ReadModelCode() {
  WithProtocol(0, [&] { return LeeRegConReintentos(kHubModel.address, 1, kTries); });
  // FModel feeds the frequency conversion, SlotCount, SetReadPlan users and the table layout.
  FModel = FBytes[kHubModel.address];
  return FModel;
}

std::string THCUG3Object::ReadHubId() {
  WithProtocol(0, [&] { return LeeRegConReintentos(kHubSerial.address, 8, kTries); });
  // The eight image bytes are taken as they are.
  return std::string(FBytes.begin() + kHubSerial.address, FBytes.begin() + kHubSerial.address + 8);
}

std::string THCUG3Object::ReadFirmwareText() {
  WithProtocol(0, [&] { return LeeRegConReintentos(kFirmwareVersion.address, 1, kTries); });
  return VersionText(FBytes[kFirmwareVersion.address]);
}

std::string THCUG3Object::ReadFirmwareCode() {
  WithProtocol(0, [&] { return LeeRegConReintentos(kFirmwareCode.address, 2, kTries); });
  return Hex4Text(static_cast<std::uint16_t>(ImageValueLE(kFirmwareCode.address, 2)));
}

std::string THCUG3Object::ReadLoaderText() {
  WithProtocol(0, [&] { return LeeRegConReintentos(kLoaderVersion.address, 1, kTries); });
  return VersionText(FBytes[kLoaderVersion.address]);
}

std::string THCUG3Object::ReadLoaderCode() {
  WithProtocol(0, [&] { return LeeRegConReintentos(kLoaderCode.address, 2, kTries); });
  return Hex4Text(static_cast<std::uint16_t>(ImageValueLE(kLoaderCode.address, 2)));
}

std::uint8_t THCUG3Object::ReadSupplyRaw() {
  WithProtocol(0, [&] { return LeeRegConReintentos(kHubSupply.address, 1, kTries); });
  return FBytes[kHubSupply.address];
}

double THCUG3Object::ReadSupplyVolts() { return HubSupply(ReadSupplyRaw()); }

std::uint8_t THCUG3Object::ReadTemperatureRaw() {
  WithProtocol(0, [&] { return LeeRegConReintentos(kHubTemperature.address, 1, kTries); });
  return FBytes[kHubTemperature.address];
}

double THCUG3Object::ReadTemperature() { return HubTemperature(ReadTemperatureRaw()); }

std::uint8_t THCUG3Object::ReadRegister3000() {
  const std::uint16_t r = FMap[kMapRegister3000];
  WithProtocol(1, [&] { return LeeRegConReintentos(r, 1, kTries); });
  // Only the low byte of the register is kept. ReadRegister3002 keeps the high byte instead.
  return static_cast<std::uint8_t>(FRegisters[r] & 0xFF);
}

std::uint8_t THCUG3Object::ReadRegister3002() {
  const std::uint16_t r = FMap[kMapRegister3002];
  WithProtocol(1, [&] { return LeeRegConReintentos(r, 1, kTries); });
  return static_cast<std::uint8_t>(FRegisters[r] >> 8);
}

int THCUG3Object::SlotCount() {
  // The model is read lazily, and only while connected.
  if (FModel == 0 && FConnected) ReadModelCode();
  return SlotCountOf(FModel);
}

void THCUG3Object::SetReadPlan(std::uint8_t model) {
  // Counters16 and Counters32 are not reset here, so a branch that does not set them leaves their
  // earlier values.
  FPlan.CounterCount = 2;
  FPlan.ByteArrayCount = 2;
  FPlan.WordArrayCount = 0;
  FPlan.ReadSerials = 0;
  FPlan.ReadCounterStates = 0;
  FPlan.CounterStateCount = 6;
  FPlan.ReadBitfields = 0;
  FPlan.ReadTable8300 = 0;
  FPlan.ReadTable9000 = 0;
  // Reads the firmware byte over protocol 0 and splits it into major a and minor b.
  auto version = [this](int* a, int* b) {
    (void)ReadFirmwareText();
    const std::uint8_t v = FBytes[kFirmwareVersion.address];
    *a = v >> 4;
    *b = v & 0xF;
  };
  int a = 0, b = 0;
  // Firmware 0x17 on model 10 enables counter states (b>=5), the 8300 table and 32-bit counters.
  // Firmware 0x15 enables counter states only.
  if (model == 10) {
    version(&a, &b);
    if (a >= 1) {
      if (b >= 5) FPlan.ReadCounterStates = 1;
      if (a >= 2 || b >= 7) {
        FPlan.ReadTable8300 = 1;
        FPlan.Counters32 = 1;
        FPlan.Counters16 = 0;
      }
    }
  } else if (model == 44 || model == 73 || model == 59) {
    version(&a, &b);
    FPlan.ReadCounterStates = 0;
    FPlan.Counters32 = 1;
    FPlan.Counters16 = 0;
  } else if (model == 16) {
    version(&a, &b);
    if (a == 1 && b < 7) {
      FPlan.Counters16 = 1;
      FPlan.Counters32 = 0;
    } else if (a == 1 && b >= 7) {
      FPlan.Counters16 = 0;
      FPlan.Counters32 = 1;
    }
  }
}

void THCUG3Object::SetEmptyDefaults(std::uint8_t model) {
  THubDecoded& d = *FDecoded;
  d.HubSerial = "00000000";
  d.StationText = "0";
  // Fills the marks ComputePresence treats as empty: Words2000 -1, counters 0x7FFFFFFF, serial
  // bytes and ErrorCount 0xFF, and SignalAtUnit 0x87.
  const int n = SlotCountOf(model) == 512 ? 512 : 128;
  for (int i = 0; i < n; ++i) {
    d.Words2000[i] = -1;
    for (auto& c : d.Counters) c[i] = 0x7FFFFFFF;
    for (auto& a : d.ByteArrays) a[i] = 0;
    for (auto& a : d.Bitfields) a[i] = 0;
    d.Serials[i].fill(0xFF);
    d.ErrorCount[i] = 0xFF;
    d.SignalAtUnit[i] = 0x87;
    d.SyncSignal[i] = d.Supply[i] = d.SignalAtHub[i] = d.RawSignalAtHub[i] = 0;
    d.SlotTemperature[i] = d.RawTemperature[i] = d.UnitType[i] = d.Firmware[i] = 0;
    d.Words2200[i] = d.Words8400[i] = d.Words9000[i] = 0;
    for (auto& a : d.Words8600) a[i] = 0;
  }
}

// The log only grows.
void THCUG3Object::AddLog(const std::string& text) { FLog.push_back(text); }

// This must equal the number of ReadTable calls ReadTables makes, since it is the progress total.
// For model 10 firmware 1.7 with Counters16 off, it is 2 + 2 states + 2 counters + 1 byte pair + 4
// + 1 (8300) = 12.
int THCUG3Object::PlannedTableCount() const {
  const TReadPlan& p = FPlan;
  if (FModel == 16) {
    return 1 + (p.Counters16 ? p.CounterCount : 0) + (p.Counters32 ? p.CounterCount : 0) +
           p.ByteArrayCount + (p.ReadSerials ? 4 : 0) + 4;
  }
  if (!IsTableModel(FModel)) return 0;
  return 2 + (p.ReadCounterStates ? std::min(p.CounterStateCount, p.CounterCount) : 0) +
         (p.Counters16 ? p.CounterCount : 0) + (p.Counters32 ? p.CounterCount : 0) +
         p.ByteArrayCount / 2 + (p.ReadBitfields ? 1 : 0) + (p.ReadSerials ? 4 : 0) + 4 +
         (p.ReadTable9000 ? 1 : 0) + (p.ReadTable8300 ? 1 : 0) + std::min<int>(p.WordArrayCount, 4);
}

void THCUG3Object::ReadTable(std::uint16_t base, int chunk, int chunks, int& done, int total) {
  // Reads chunks consecutive blocks of chunk registers, then counts one table. With base 0x2000,
  // chunk 64 and chunks 2, it reads 0x2000..0x203F and 0x2040..0x207F.
  for (int k = 0; k < chunks; ++k)
    LeeRegConReintentos(static_cast<std::uint16_t>(base + k * chunk),
                        static_cast<std::uint16_t>(chunk), kTries);
  ++done;
  if (OnProgress) OnProgress(done, total);
}

void THCUG3Object::ReadTables(int chunk, int chunks, int block) {
  const TReadPlan& p = FPlan;
  const int total = PlannedTableCount();
  int done = 0;
  if (OnProgress) OnProgress(0, total);
  // off is the first slot of the block. Tables with n=2 hold two registers per slot, so their
  // offset and block count double. Block 1 with chunk 64 reads a word table from base+64 and a
  // 32-bit counter table from base+128.
  const int off = block * chunk;
  auto table = [&](unsigned base, int n = 1) {
    ReadTable(static_cast<std::uint16_t>(base + off * n), chunk, chunks * n, done, total);
  };
  if (FModel == 16) {
    // Model 16 ignores block and reads each table from its start.
    auto whole = [&](unsigned base, int n = 1) {
      ReadTable(static_cast<std::uint16_t>(base), chunk, chunks * n, done, total);
    };
    whole(FMap[kMapWords2000]);
    if (p.Counters16)
      for (int j = 0; j < p.CounterCount; ++j) whole(0x4000U + 0x200U * j);
    if (p.Counters32)
      for (int j = 0; j < p.CounterCount; ++j) whole(0x4000U + 0x400U * j, 2);
    for (int j = 0; j < p.ByteArrayCount; ++j) whole(0x5000U + 0x200U * j);
    if (p.ReadSerials)
      for (int j = 0; j < 4; ++j) whole(FMap[kMapSerials + j]);
    for (int e : {kMapSupplySync, kMapErrorsSignal, kMapSignalTemp, kMapFirmwareType})
      whole(FMap[e]);
    return;
  }
  table(FMap[kMapWords2000]);
  table(FMap[kMapWords2200]);
  if (p.ReadCounterStates)
    for (int j = 0; j < std::min(p.CounterStateCount, p.CounterCount); ++j)
      table(FMap[kMapCounterStates + j]);
  if (p.Counters16)
    for (int j = 0; j < p.CounterCount; ++j) table(FMap[kMapCounters16 + j]);
  if (p.Counters32)
    for (int j = 0; j < p.CounterCount; ++j) table(FMap[kMapCounters32 + 2 * j], 2);
  for (int j = 0; j < p.ByteArrayCount / 2; ++j) table(FMap[kMapBytePairs + j]);
  if (p.ReadBitfields) table(FMap[kMapBitfields]);
  if (p.ReadSerials)
    for (int j = 0; j < 4; ++j) table(FMap[kMapSerials + j]);
  for (int e : {kMapSupplySync, kMapErrorsSignal, kMapSignalTemp, kMapFirmwareType}) table(FMap[e]);
  if (p.ReadTable9000) table(FMap[kMapWords9000]);
  if (p.ReadTable8300) table(FMap[kMap8300]);
  for (int j = 0; j < std::min<int>(p.WordArrayCount, 4); ++j) table(FMap[kMapWords8400 + j]);
}

void THCUG3Object::DecodeRegisterTables(int first, int count) {
  THubDecoded& d = *FDecoded;
  const TReadPlan& p = FPlan;
  const auto& R = FRegisters;
  const bool model16 = FModel == 16;
  // Fields outside the plan keep the values ReadAll reset them to.
  for (int i = first; i < first + count && i < kMaxSlots; ++i) {
    d.Words2000[i] = static_cast<std::int16_t>(R[FMap[kMapWords2000] + i]);
    d.Words2200[i] = static_cast<std::int16_t>(R[FMap[kMapWords2200] + i]);
    if (p.Counters16)
      for (int j = 0; j < p.CounterCount; ++j)
        d.Counters[j][i] = model16 ? R[0x4000 + 0x200 * j + i] : R[FMap[kMapCounters16 + j] + i];
    if (p.Counters32)
      for (int j = 0; j < p.CounterCount; ++j) {
        const unsigned b = model16 ? 0x4000U + 0x400U * j : FMap[kMapCounters32 + 2 * j];
        // The high word sits at register 2*i and the low word at 2*i+1.
        d.Counters[j][i] = Counter32(R[b + 2 * i], R[b + 2 * i + 1]);
      }
    for (int k = 0; k < p.ByteArrayCount && k < 12; ++k) {
      const std::uint16_t w = R[FMap[kMapBytePairs + k / 2] + i];
      // Pair table k/2 holds array k in its low byte when k is even and in its high byte when k is
      // odd. For example, k=3 is the high byte of pair table 1.
      d.ByteArrays[k][i] = static_cast<std::uint8_t>(k % 2 == 0 ? (w & 0xFF) : (w >> 8));
    }
    if (p.ReadBitfields) {
      const std::uint16_t w = R[FMap[kMapBitfields] + i];
      // 0x5A3F splits into 5, 0xA, 3, bit 3 = 1 and bits 0..2 = 7.
      d.Bitfields[0][i] = static_cast<std::uint8_t>(w >> 12);
      d.Bitfields[1][i] = static_cast<std::uint8_t>((w >> 8) & 0xF);
      d.Bitfields[2][i] = static_cast<std::uint8_t>((w >> 4) & 0xF);
      d.Bitfields[3][i] = static_cast<std::uint8_t>(w & 7);
      d.Bitfields[4][i] = static_cast<std::uint8_t>((w >> 3) & 1);
    }
    // The four serial-number tables lie 256 registers apart: on the 512-slot
    // hub a slot past 255 would get the words of other slots, so it keeps
    // the empty serial number.
    if (p.ReadSerials && i < 256)
      for (int j = 0; j < 4; ++j) {
        const std::uint16_t w = R[FMap[kMapSerials + j] + i];
        d.Serials[i][2 * j] = static_cast<std::uint8_t>(w >> 8);
        d.Serials[i][2 * j + 1] = static_cast<std::uint8_t>(w & 0xFF);
      }
    const std::uint16_t ss = R[FMap[kMapSupplySync] + i];
    d.Supply[i] = static_cast<std::uint8_t>(ss & 0xFF);
    d.SyncSignal[i] = static_cast<std::uint8_t>(ss >> 8);
    const std::uint16_t es = R[FMap[kMapErrorsSignal] + i];
    d.ErrorCount[i] = static_cast<std::uint8_t>(es & 0xFF);
    d.RawSignalAtHub[i] = static_cast<std::uint8_t>(es >> 8);
    // Models 44, 59 and 73 keep the raw byte. Other models look it up in kHubRssiTable.
    d.SignalAtHub[i] = (FModel == 44 || FModel == 59 || FModel == 73)
                           ? static_cast<std::uint8_t>(es >> 8)
                           : kHubRssiTable[es >> 8];
    const std::uint16_t st = R[FMap[kMapSignalTemp] + i];
    d.SignalAtUnit[i] = static_cast<std::uint8_t>(st & 0xFF);
    const std::uint8_t traw = static_cast<std::uint8_t>(st >> 8);
    // Raw 0 leaves both temperature fields at 0. Otherwise the slot temperature is raw minus 30,
    // so 55 gives 25.
    if (traw != 0) {
      d.RawTemperature[i] = traw;
      d.SlotTemperature[i] = static_cast<std::uint8_t>(traw - 30);
    }
    const std::uint16_t ft = R[FMap[kMapFirmwareType] + i];
    d.Firmware[i] = static_cast<std::uint8_t>(ft & 0xFF);
    d.UnitType[i] = static_cast<std::uint8_t>(ft >> 8);
    // The first word array goes to Words8400 and up to three more go to Words8600.
    if (p.WordArrayCount >= 1)
      d.Words8400[i] = static_cast<std::int16_t>(R[FMap[kMapWords8400] + i]);
    for (int j = 1; j < std::min<int>(p.WordArrayCount, 4); ++j)
      d.Words8600[j - 1][i] = static_cast<std::int16_t>(R[FMap[kMapWords8400 + j] + i]);
    if (p.ReadTable9000) d.Words9000[i] = static_cast<std::int16_t>(R[FMap[kMapWords9000] + i]);
    // This must follow the counter decoding above, because the merge needs this slot's counter
    // value.
    if (p.ReadCounterStates)
      for (int j = 0; j < p.CounterStateCount && j < kCounterTables; ++j)
        MergeCounterState(R[FMap[kMapCounterStates + j] + i], d.Counters[j][i],
                          &d.CounterStateCode[j][i], &d.CounterValue[j][i]);
  }
}

void THCUG3Object::ComputePresence(int first, int count) {
  // A slot is empty when everything read for it holds the hub's empty marks.
  // Only what the plan read is compared: a table that was not read stays 0
  // and says nothing about the slot.
  THubDecoded& d = *FDecoded;
  const TReadPlan& p = FPlan;
  for (int i = first; i < first + count && i < kMaxSlots; ++i) {
    // Each check keeps empty only while the previous ones held. The extra tables count only on
    // model 10.
    bool empty = d.Words2000[i] == -1;
    if (p.Counters32)
      for (int j = 0; j < p.CounterCount && empty; ++j) empty = d.Counters[j][i] == 0x7FFFFFFFU;
    for (int k = 0; k < p.ByteArrayCount && k < 12 && empty; ++k) empty = d.ByteArrays[k][i] == 0;
    if (p.ReadSerials && i < 256)
      for (std::uint8_t c : d.Serials[i]) empty = empty && c == 0xFF;
    empty = empty && d.Supply[i] == 0 && d.SyncSignal[i] == 0 && d.SignalAtUnit[i] == 0x87 &&
            d.RawTemperature[i] == 0 && d.Firmware[i] == 0 && d.UnitType[i] == 0 &&
            d.ErrorCount[i] == 0xFF;
    if (FModel == 10) {
      if (p.ReadBitfields)
        for (auto& a : d.Bitfields) empty = empty && a[i] == 0;
      if (p.WordArrayCount >= 1) empty = empty && d.Words8400[i] == 0;
      for (int j = 1; j < std::min<int>(p.WordArrayCount, 4); ++j)
        empty = empty && d.Words8600[j - 1][i] == 0;
      if (p.ReadTable9000) empty = empty && d.Words9000[i] == 0;
    }
    d.Present[i] = empty ? 0 : 1;
    // A slot counts as present without errors only when it is present and its ErrorCount is 0.
    d.PresentNoErrors[i] = (!empty && d.ErrorCount[i] == 0) ? 1 : 0;
  }
}

bool THCUG3Object::ReadAll(int chunk, int chunks, int readOrders, int readIdentity, int block) {
  const int before = FProtocol;
  SetProtocol(1);
  // FState 1 makes WriteOrders defer while this read runs. finish restores the protocol and clears
  // the state on every exit.
  FState = 1;
  FBusy = true;
  auto finish = [&] {
    SetProtocol(before);
    FLastReadEnd = NowText();
    FState = 0;
    FBusy = false;
  };
  try {
    THubDecoded& d = *FDecoded;
    // After the reset, counter states get the marks 255/-1 and serials get 0xFF, the values used
    // for "not read".
    d = THubDecoded{};
    for (auto& c : d.CounterStateCode) c.fill(255);
    for (auto& c : d.CounterValue) c.fill(-1);
    for (auto& serial : d.Serials) serial.fill(0xFF);
    // Each identity read switches to protocol 0 and back to 1 through WithProtocol. Without it,
    // ModelCode is the last FModel read.
    if (readIdentity == 1) {
      d.HubSerial = ReadHubId();
      d.ModelCode = ReadModelCode();
      d.FirmwareText = ReadFirmwareText();
      d.FirmwareCode = ReadFirmwareCode();
      d.LoaderText = ReadLoaderText();
      d.LoaderCode = ReadLoaderCode();
      d.Frequencies = {ReadTxFrequency(), ReadRxFrequency(), ReadRxRangeFrom(),
                       ReadRxRangeTo(),   ReadTxRangeFrom(), ReadTxRangeTo()};
      d.SupplyRaw = ReadSupplyRaw();
      d.SupplyVolts = HubSupply(d.SupplyRaw);
      d.TemperatureRaw = ReadTemperatureRaw();
      d.TemperatureC = HubTemperature(d.TemperatureRaw);
    } else {
      d.ModelCode = FModel;
    }
    d.Register3000Low = ReadRegister3000();
    d.Register3002High = ReadRegister3002();
    d.StationText = Hex4Text(FStation);
    d.Plan = FPlan;
    if (readOrders == 1) ReadOrders();
    // Zeros mean the default layout: 64×2 = 128 slots for table models, and 64×8 = 512 for model
    // 16. Table models use the default only when block is also 0. Other models read no tables.
    if (IsTableModel(FModel)) {
      if (chunk == 0 && chunks == 0 && block == 0) {
        chunk = 64;
        chunks = 2;
      }
    } else if (FModel == 16) {
      if (chunk == 0 && chunks == 0) {
        chunk = 64;
        chunks = 8;
      }
    } else {
      chunk = chunks = 0;
    }
    if (chunk > 0 && chunks > 0) ReadTables(chunk, chunks, block);
    // Chunk 64, chunks 2 and block 1 give first 64 and count min(128, kMaxSlots-64). With chunk 0,
    // nothing is decoded and SlotsDecoded is 0.
    const int first = block * chunk;
    const int count = std::min(chunk * chunks, kMaxSlots - first);
    DecodeRegisterTables(first, count);
    ComputePresence(first, count);
    d.SlotsDecoded = first + count;
  } catch (const EHubIOError& e) {
    finish();
    throw EHubIOError(std::string(e.what()) + kReadAllAborted);
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return true;
}

bool THCUG3Object::ReadOrders() {
  try {
    WithProtocol(1, [&] {
      const int n = SlotCount();
      // Orders occupy registers 0..n-1, read 32 at a time, so 128 slots take 4 reads.
      for (int b = 0; b < n / kOrderBlock; ++b)
        LeeRegConReintentos(static_cast<std::uint16_t>(b * kOrderBlock), kOrderBlock, kTries);
      for (int i = 0; i < n; ++i)
        if (FPending[i] == 0) FOrders[i] = DecodeOrderWord(FRegisters[i]);
      return true;
    });
  } catch (const EHubIOError& e) {
    throw EHubIOError(std::string(e.what()) + kReadOrdersAborted);
  }
  return true;
}

bool THCUG3Object::WriteOrders(bool force) {
  // During ReadAll the write is only marked pending. The next LeeRegConReintentos flushes it with
  // force.
  if (FState == 1 && !force) {
    FOrdersPendingWrite = true;
    AddLog(NowText() + "  HCU: Escritura ordenes mientras se lee HCU, queda pendiente.");
    return false;
  }
  const int stateBefore = FState;
  FState = 2;
  bool ok = true;
  try {
    WithProtocol(1, [&] {
      int firstPending = -1, lastPending = -1;
      for (int i = 0; i < kMaxSlots; ++i) {
        if (!FPending[i]) continue;
        FRegisters[i] = EncodeOrderWord(FOrders[i]);
        if (firstPending < 0) firstPending = i;
        lastPending = i;
      }
      if (firstPending >= 0) {
        // The whole span from the first to the last pending slot is written, including the
        // unchanged registers between. Pending slots 3 and 70 give writes of 3..34, 35..66 and
        // 67..70.
        for (int a = firstPending; a <= lastPending; a += kOrderBlock) {
          const int n = std::min(kOrderBlock, lastPending + 1 - a);
          try {
            EscribeRegConReintentos(static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(n),
                                    kTries);
          } catch (const EHubIOError&) {
            ok = false;
            throw;
          }
        }
      }
      return true;
    });
  } catch (const EHubIOError& e) {
    FState = stateBefore;
    throw EHubIOError(std::string(e.what()) + kWriteOrdersAborted);
  } catch (...) {
    FState = stateBefore;
    throw;
  }
  FState = stateBefore;
  if (ok) {
    // Pending flags clear only after every block is written. On a throw they stay set.
    FPending.fill(0);
    FOrdersPendingWrite = false;
  }
  return ok;
}

void THCUG3Object::ClearOrders() {
  FPending.fill(0);
  for (auto& r : FOrders) {
    r = TOrderRecord{};
    // Every order is reset with Bit15 set, and no slot is pending.
    r.Bit15 = 1;
  }
}

}  // namespace verdalo::hubdata
