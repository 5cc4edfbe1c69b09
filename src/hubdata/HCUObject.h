#pragma once
// The hub memory object: a connected generation-3 hub seen through one
// quilbus client and one Modbus client on one port. It keeps an image of the
// hub's byte memory and of its register space, reads them block by block
// with retries, and decodes the per-field-unit register tables into arrays
// indexed by slot (0..127, or 0..511 on the 512-slot hub).
//
// All calls run on the thread that owns the port. A stop flag given with
// SetStopFlag ends a read between transactions (EHubCancelled).
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "hubdata/SerialModbusClient.h"
#include "hubdata/SerialQuilbusClient.h"

namespace verdalo::hubdata {

inline constexpr int kMaxSlots = 512;
inline constexpr int kCounterTables = 12;

// An input/output error of the hub link; the message grows by an abort text
// at each level it passes.
class EHubIOError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The owner raised the stop flag.
class EHubCancelled : public std::runtime_error {
 public:
  EHubCancelled() : std::runtime_error("Cancelled") {}
};

inline constexpr const char* kReadError = "Error lectura puerto serie HCU.";
inline constexpr const char* kWriteError = "Error escritura puerto serie HCU.";
inline constexpr const char* kReadAllAborted = " Lectura HCU abortada.";
inline constexpr const char* kReadOrdersAborted = " Lectura ordenes abortada.";
inline constexpr const char* kWriteOrdersAborted = " Escritura de órdenes abortada.";

// Outcome (1 success, 0 failure) of every retried read and write.
class TResultadosCom {
 public:
  void Add(bool ok);
  std::array<std::uint8_t, 256> Ring{};
  std::uint8_t Index = 0;  // wraps from 255 to 0
  std::uint32_t Total = 0;
};

// What a full read reads, by model and firmware.
struct TReadPlan {
  std::uint8_t CounterCount = 12;
  std::uint8_t Counters16 = 1;
  std::uint8_t Counters32 = 0;
  std::uint8_t ByteArrayCount = 6;
  std::uint8_t WordArrayCount = 4;
  std::uint8_t ReadSerials = 1;
  std::uint8_t ReadCounterStates = 0;
  std::uint8_t CounterStateCount = 6;
  std::uint8_t ReadBitfields = 0;
  std::uint8_t ReadTable8300 = 0;
  std::uint8_t ReadTable9000 = 0;
};

template <typename T>
using TSlots = std::array<T, kMaxSlots>;

// The decoded record of a full read.
struct THubDecoded {
  std::string HubSerial;
  std::uint8_t ModelCode = 0;
  std::string FirmwareText, FirmwareCode, LoaderText, LoaderCode;
  // Transmit frequency, receive frequency, receive range from, receive range
  // to, transmit range from, transmit range to; in Hz.
  std::array<std::uint32_t, 6> Frequencies{};
  std::uint8_t SupplyRaw = 0;
  double SupplyVolts = 0;
  std::uint8_t TemperatureRaw = 0;
  double TemperatureC = 0;
  std::uint8_t Register3000Low = 0, Register3002High = 0;
  std::string StationText;
  TReadPlan Plan;

  TSlots<std::int16_t> Words2000{}, Words2200{};
  std::array<TSlots<std::uint32_t>, kCounterTables> Counters{};
  std::array<TSlots<std::uint8_t>, 12> ByteArrays{};
  std::array<TSlots<std::uint8_t>, 5> Bitfields{};
  TSlots<std::array<std::uint8_t, 8>> Serials{};
  TSlots<std::uint8_t> SyncSignal{}, Supply{}, SignalAtHub{}, RawSignalAtHub{}, ErrorCount{},
      SlotTemperature{}, RawTemperature{}, SignalAtUnit{}, UnitType{}, Firmware{};
  TSlots<std::int16_t> Words8400{};
  std::array<TSlots<std::int16_t>, 3> Words8600{};  // 0x8600, 0x8800, 0x8A00
  TSlots<std::int16_t> Words9000{};
  TSlots<std::uint8_t> Present{}, PresentNoErrors{};
  // Per counter: state code (255 = none) and combined value (-1 = none).
  std::array<TSlots<std::uint8_t>, kCounterTables> CounterStateCode{};
  std::array<TSlots<std::int32_t>, kCounterTables> CounterValue{};
  // Slots the last full read decoded (0..SlotsDecoded-1 from slot 0).
  int SlotsDecoded = 0;
};

// One slot's order word, split into its bits.
struct TOrderRecord {
  std::uint16_t Raw = 0;
  std::array<std::uint8_t, 10> Bits{};  // bits 0 to 9
  std::uint16_t Value = 0;              // bits 0 to 9 as a number
  std::uint8_t Bit10 = 0, Bit11 = 0, Bit12 = 0;
  std::uint8_t Bit13Inverted = 0;  // 1 when bit 13 is 0
  std::uint8_t Bit14 = 0, Bit15 = 0;
};
TOrderRecord DecodeOrderWord(std::uint16_t word);
std::uint16_t EncodeOrderWord(const TOrderRecord& r);

// Pure decoders, shared with the tests.
std::string VersionText(std::uint8_t b);  // 0x17 -> "1.7"
std::string Hex4Text(std::uint16_t w);    // 0x120A -> "120A"
// Channel number to Hz and back by model: x6250 on 10, x12500 on 44 and 59.
std::uint32_t ChannelToHz(std::uint8_t model, std::uint32_t channel);
std::uint32_t HzToChannel(std::uint8_t model, std::uint32_t hz);
// Two registers of a 2-register counter; both 0xFFFF gives 0x7FFFFFFF.
std::uint32_t Counter32(std::uint16_t high, std::uint16_t low);
// A counter state word merged with its counter: state code and value.
void MergeCounterState(std::uint16_t state, std::uint32_t counter, std::uint8_t* code,
                       std::int32_t* value);
double HubTemperature(std::uint8_t raw);  // 0 when raw is 0
double HubSupply(std::uint8_t raw);       // 0 when raw is 0
int SlotCountOf(std::uint8_t model);      // 512, 128 or 0

class THCUObject {
 public:
  virtual ~THCUObject() = default;
  virtual THubPort* GetPort() const = 0;
  virtual void SetPort(THubPort* port) = 0;
  virtual bool IsConnected() const = 0;
  virtual void SetConnected(int flag) = 0;
  virtual std::uint16_t ReadStationAddress() = 0;
  virtual void SetStationAddress(std::uint16_t a) = 0;
  virtual std::uint32_t ReadRxFrequency() = 0;
  virtual void WriteRxFrequency(std::uint32_t hz) = 0;
  virtual std::uint32_t ReadTxFrequency() = 0;
  virtual void WriteTxFrequency(std::uint32_t hz) = 0;
  virtual std::uint32_t ReadRxRangeFrom() = 0;
  virtual std::uint32_t ReadRxRangeTo() = 0;
  virtual std::uint32_t ReadTxRangeFrom() = 0;
  virtual std::uint32_t ReadTxRangeTo() = 0;
  virtual void SetModbusTimeout(int ms) = 0;

  std::string Name;

 protected:
  std::uint16_t FStation = 0;
  std::uint8_t FSlave = 0;
  bool FConnected = false;
};

class THCUG3Object : public THCUObject {
 public:
  THCUG3Object();
  ~THCUG3Object() override;

  THubPort* GetPort() const override;
  void SetPort(THubPort* port) override;
  bool IsConnected() const override { return FConnected; }
  void SetConnected(int flag) override;
  std::uint16_t ReadStationAddress() override;
  void SetStationAddress(std::uint16_t a) override;
  std::uint32_t ReadRxFrequency() override;
  void WriteRxFrequency(std::uint32_t hz) override;
  std::uint32_t ReadTxFrequency() override;
  void WriteTxFrequency(std::uint32_t hz) override;
  std::uint32_t ReadRxRangeFrom() override;
  std::uint32_t ReadRxRangeTo() override;
  std::uint32_t ReadTxRangeFrom() override;
  std::uint32_t ReadTxRangeTo() override;
  void SetModbusTimeout(int ms) override;

  void SetProtocol(int protocol);
  int GetProtocol() const { return FProtocol; }
  // Retried read / write of one block through the current protocol; raise
  // EHubIOError when every try fails, EHubCancelled when stopped.
  bool LeeRegConReintentos(std::uint16_t address, std::uint16_t count, int tries);
  bool EscribeRegConReintentos(std::uint16_t address, std::uint16_t count, int tries);

  std::uint8_t ReadModelCode();
  std::string ReadHubId();
  std::string ReadFirmwareText();
  std::string ReadFirmwareCode();
  std::string ReadLoaderText();
  std::string ReadLoaderCode();
  std::uint8_t ReadSupplyRaw();
  double ReadSupplyVolts();
  std::uint8_t ReadTemperatureRaw();
  double ReadTemperature();
  std::uint8_t ReadRegister3000();
  std::uint8_t ReadRegister3002();
  int SlotCount();
  void SetReadPlan(std::uint8_t model);
  bool ReadAll(int chunk, int chunks, int readOrders, int readIdentity, int block);
  bool ReadOrders();
  bool WriteOrders(bool force);
  void ClearOrders();
  void SetEmptyDefaults(std::uint8_t model);

  // Number of table reads (each `chunks` transactions) the next ReadAll makes.
  int PlannedTableCount() const;

  TReadPlan& Plan() { return FPlan; }
  const THubDecoded& Decoded() const { return *FDecoded; }
  std::uint8_t ModelCode() const { return FModel; }
  void SetModelCode(std::uint8_t m) { FModel = m; }
  std::vector<std::uint16_t>& Registers() { return FRegisters; }
  std::vector<std::uint8_t>& Bytes() { return FBytes; }
  std::array<TOrderRecord, kMaxSlots>& Orders() { return FOrders; }
  std::array<std::uint8_t, kMaxSlots>& PendingOrders() { return FPending; }
  void MarkOrdersPending() { FOrdersPendingWrite = true; }
  const std::vector<std::string>& Log() const { return FLog; }
  const TResultadosCom& Results() const { return FResults; }
  int ActivityState() const { return FState; }
  bool Busy() const { return FBusy; }
  TSerialQuilbusClient& Quilbus() { return FQuilbus; }
  TSerialModbusClient& Modbus() { return FModbus; }

  // Raised by the owner to stop a read between transactions.
  void SetStopFlag(const std::atomic<bool>* stop);
  // Told after each table of a full read: tables done, tables in all.
  std::function<void(int done, int total)> OnProgress;

 private:
  void ReverseFields(std::uint8_t* image, std::uint16_t address, std::uint16_t count) const;
  bool OneRead(std::uint16_t address, std::uint16_t count);
  bool OneWrite(std::uint16_t address, std::uint16_t count);
  void CheckStop() const;
  std::uint32_t ReadFrequencyField(std::uint16_t address);
  void WriteFrequencyField(std::uint16_t address, std::uint32_t hz);
  std::uint32_t ImageValueLE(std::uint16_t address, int length) const;
  void ReadTables(int chunk, int chunks, int block);
  void ReadTable(std::uint16_t base, int chunk, int chunks, int& done, int total);
  void DecodeRegisterTables(int first, int count);
  void ComputePresence(int first, int count);
  void AddLog(const std::string& text);
  // Runs f with protocol p, restoring the earlier protocol afterwards.
  template <typename F>
  auto WithProtocol(int p, F f);

  TSerialQuilbusClient FQuilbus;
  TSerialModbusClient FModbus;
  std::array<TOrderRecord, kMaxSlots> FOrders{};
  std::array<std::uint8_t, kMaxSlots> FPending{};
  std::uint8_t FModel = 0;
  int FFailures = 0;
  std::vector<std::uint16_t> FRegisters;
  std::vector<std::uint8_t> FBytes;
  std::unique_ptr<THubDecoded> FDecoded;
  TReadPlan FPlan;
  std::array<std::uint16_t, 92> FMap{};
  bool FBusy = false;
  int FProtocol = 0;
  bool FLastReadOk = true, FLastWriteOk = true;
  bool FOrdersPendingWrite = false;
  TResultadosCom FResults;
  int FState = 0;
  std::vector<std::string> FLog;
  std::string FLastReadEnd;
  const std::atomic<bool>* FStop = nullptr;
};

}  // namespace verdalo::hubdata
