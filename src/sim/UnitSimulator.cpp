#include "sim/UnitSimulator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "sim/FrameReader.h"
#include "sim/PtyServer.h"

namespace verdalo::sim {

namespace {

using Clock = std::chrono::steady_clock;

std::string Timestamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  const int ms = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm local{};
  localtime_r(&t, &local);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                ms);
  return buf;
}

}  // namespace

int WireTimeMs(std::size_t bytes, int baud, int bitsPerByte) {
  if (baud <= 0 || bitsPerByte <= 0) return 0;
  const auto bits = static_cast<std::uint64_t>(bytes) * static_cast<std::uint64_t>(bitsPerByte);
  const auto rate = static_cast<std::uint64_t>(baud);
  return static_cast<int>((bits * 1000 + rate - 1) / rate);
}

std::int64_t WireTimeUs(std::size_t bytes, int baud, int bitsPerByte) {
  if (baud <= 0 || bitsPerByte <= 0) return 0;
  const auto bits = static_cast<std::uint64_t>(bytes) * static_cast<std::uint64_t>(bitsPerByte);
  const auto rate = static_cast<std::uint64_t>(baud);
  return static_cast<std::int64_t>((bits * 1000000 + rate - 1) / rate);
}

// The line between the suite and the unit: what was heard, the faults to
// come, the pacing, the transcript. `mu` guards everything but the server,
// whose thread calls Handle.
struct UnitSimulator::Impl {
  mutable std::mutex mu;
  UnitModel unit;
  FaultInjector faults;
  std::vector<Bytes> requests;
  int exchanges = 0;
  int baud = 0;
  int bitsPerByte = 10;
  int turnaroundMs = 0;
  bool silent = false;
  LineStats stats;
  TranscriptSink transcript;
  PtyServer server;
  // Serving thread only: when the line is free for the next request.
  Clock::time_point lineFree{};

  explicit Impl(UnitSetup s) : unit(std::move(s)) {}

  void Handle(const RequestFrame& frame, Clock::time_point heardAt);
  // The reply to a request and how long to wait before sending it; false
  // when nothing goes out (another station's frame, a silent unit, a
  // dropped reply).
  bool Prepare(const RequestFrame& frame, Bytes* reply, int* delayMs, std::int64_t* wireUs);
  void Log(const char* direction, const Bytes& bytes);
};

void UnitSimulator::Impl::Log(const char* direction, const Bytes& bytes) {
  TranscriptSink sink;
  {
    std::lock_guard<std::mutex> lock(mu);
    sink = transcript;
  }
  if (sink) sink(Timestamp() + " " + direction + " : " + HexText(bytes));
}

void UnitSimulator::Impl::Handle(const RequestFrame& frame, Clock::time_point heardAt) {
  // The request is heard once its last byte has crossed the line, after
  // whatever went before it.
  std::int64_t requestUs = 0;
  {
    std::lock_guard<std::mutex> lock(mu);
    requestUs = WireTimeUs(frame.raw.size(), baud, bitsPerByte);
  }
  const Clock::time_point heard =
      std::max(heardAt, lineFree) + std::chrono::microseconds(requestUs);
  lineFree = heard;
  if (requestUs > 0 && server.WaitUntil(heard)) return;
  Log("Rx", frame.raw);
  Bytes reply;
  int delayMs = 0;
  std::int64_t replyUs = 0;
  if (!Prepare(frame, &reply, &delayMs, &replyUs)) return;
  const Clock::time_point sendAt =
      Clock::now() + std::chrono::milliseconds(delayMs) + std::chrono::microseconds(replyUs);
  if (sendAt > Clock::now() && server.WaitUntil(sendAt)) return;
  server.Send(reply);
  lineFree = Clock::now();
  Log("Tx", reply);
}

bool UnitSimulator::Impl::Prepare(const RequestFrame& frame, Bytes* reply, int* delayMs,
                                  std::int64_t* wireUs) {
  const bool modbus = frame.type == FrameType::ModbusRead || frame.type == FrameType::ModbusWrite;
  std::lock_guard<std::mutex> lock(mu);
  requests.push_back(frame.raw);
  ++stats.requests;
  stats.requestBytes += frame.raw.size();
  stats.wireUs += WireTimeUs(frame.raw.size(), baud, bitsPerByte);
  if (!unit.Addressed(frame)) return false;
  const int exchange = ++exchanges;
  if (silent) return false;
  const FaultKind fault = faults.Choose(exchange);
  std::optional<Bytes> answer = unit.Answer(frame);
  if (!answer || fault == FaultKind::Drop) return false;
  *reply = faults.Spoil(std::move(*answer), fault, modbus);
  // The bytes actually sent take their time on the wire, garbage included.
  *delayMs = turnaroundMs + (fault == FaultKind::Late ? faults.LateDelay() : 0);
  *wireUs = WireTimeUs(reply->size(), baud, bitsPerByte);
  ++stats.replies;
  stats.replyBytes += reply->size();
  stats.wireUs += *wireUs;
  return true;
}

// ---------------------------------------------------------------- public

UnitSimulator::UnitSimulator(int modelCode) : UnitSimulator(Preset(modelCode)) {}

UnitSimulator::UnitSimulator(UnitSetup setup) : impl_(std::make_unique<Impl>(std::move(setup))) {}

UnitSimulator::~UnitSimulator() { Stop(); }

bool UnitSimulator::Start(std::string* error) {
  Impl& d = *impl_;
  if (d.server.Running()) return true;
  {
    std::lock_guard<std::mutex> lock(d.mu);
    d.unit.PowerOn();
  }
  d.lineFree = Clock::time_point{};
  PtyServer::Handlers handlers;
  handlers.target = [&d](FrameReader& reader) {
    std::lock_guard<std::mutex> lock(d.mu);
    reader.SetTarget(d.unit.Station(), d.unit.Kind() == UnitKind::Hub);
  };
  handlers.frame = [&d](const RequestFrame& frame, Clock::time_point heardAt) {
    d.Handle(frame, heardAt);
  };
  return d.server.Start(std::move(handlers), error);
}

void UnitSimulator::Stop() { impl_->server.Stop(); }

std::vector<Bytes> UnitSimulator::Respond(const Bytes& heard) {
  Impl& d = *impl_;
  FrameReader reader;
  std::vector<Bytes> replies;
  auto target = [&d, &reader] {
    std::lock_guard<std::mutex> lock(d.mu);
    reader.SetTarget(d.unit.Station(), d.unit.Kind() == UnitKind::Hub);
  };
  auto serve = [&](bool gapExpired) {
    target();
    while (auto frame = reader.Next(gapExpired)) {
      d.Log("Rx", frame->raw);
      Bytes reply;
      int delayMs = 0;
      std::int64_t wireUs = 0;
      if (d.Prepare(*frame, &reply, &delayMs, &wireUs)) {
        d.Log("Tx", reply);
        replies.push_back(std::move(reply));
      }
      target();
    }
  };
  // In pieces of the serving thread's read size, then the line falls quiet.
  constexpr std::size_t kPiece = 512;
  for (std::size_t at = 0; at < heard.size(); at += kPiece) {
    reader.Feed(heard.data() + at, std::min(kPiece, heard.size() - at));
    serve(false);
  }
  serve(true);
  return replies;
}

bool UnitSimulator::Running() const { return impl_->server.Running(); }

std::string UnitSimulator::SlavePath() const { return impl_->server.SlavePath(); }

UnitKind UnitSimulator::Kind() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->unit.Kind();
}

int UnitSimulator::ModelCode() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->unit.Model();
}

std::uint16_t UnitSimulator::StationAddress() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->unit.Station();
}

void UnitSimulator::SetStationAddress(std::uint16_t station) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->unit.SetStation(station);
}

std::uint8_t UnitSimulator::Peek(std::uint32_t address) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->unit.Memory().Peek(address);
}

Bytes UnitSimulator::PeekBlock(std::uint32_t address, std::size_t count) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->unit.Memory().PeekBlock(address, count);
}

void UnitSimulator::Poke(std::uint32_t address, std::uint8_t value) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->unit.Memory().Poke(address, value);
}

void UnitSimulator::PokeBlock(std::uint32_t address, const Bytes& data) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->unit.Memory().PokeBlock(address, data);
}

UnitMemory UnitSimulator::Snapshot() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->unit.Memory();
}

std::uint16_t UnitSimulator::PeekRegister(std::uint16_t reg) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  const auto& registers = impl_->unit.Registers();
  const auto it = registers.find(reg);
  return it == registers.end() ? 0 : it->second;
}

void UnitSimulator::PokeRegister(std::uint16_t reg, std::uint16_t value) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->unit.Registers()[reg] = value;
}

std::vector<Bytes> UnitSimulator::Requests() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->requests;
}

void UnitSimulator::ClearRequests() {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->requests.clear();
}

std::vector<OrderRecord> UnitSimulator::Orders() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->unit.Orders();
}

UnitStatus UnitSimulator::Status() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->unit.Status();
}

int UnitSimulator::ExchangeCount() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->exchanges;
}

LineStats UnitSimulator::Stats() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  LineStats s = impl_->stats;
  s.baud = impl_->baud;
  return s;
}

void UnitSimulator::ClearStats() {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->stats = LineStats{};
}

void UnitSimulator::FailNext(FaultKind kind) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->faults.FailNext(kind);
}

void UnitSimulator::FailExchange(int exchange, FaultKind kind) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->faults.FailExchange(exchange, kind);
}

void UnitSimulator::SetFaultRates(const FaultRates& rates, std::uint32_t seed) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->faults.SetRates(rates, seed);
}

void UnitSimulator::ClearFaults() {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->faults.Clear();
}

void UnitSimulator::SetLateDelay(int ms) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->faults.SetLateDelay(ms);
}

void UnitSimulator::SetBaud(int baud, int dataBits, bool parity, int stopBits) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->baud = std::max(0, baud);
  impl_->bitsPerByte = 1 + dataBits + (parity ? 1 : 0) + stopBits;
}

void UnitSimulator::SetTurnaround(int ms) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->turnaroundMs = std::max(0, ms);
}

UnitMemory UnitSimulator::FirmwareImage() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->unit.FirmwareImage();
}

Bytes UnitSimulator::FirmwarePageMap() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->unit.FirmwarePageMap();
}

void UnitSimulator::SetNextFirmwareVersion(std::uint8_t version) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->unit.SetNextFirmwareVersion(version);
}

void UnitSimulator::SetAnalog1Reading(int microAmps) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->unit.SetAnalog1Reading(microAmps);
}

void UnitSimulator::SetFaultyCalibrationStore(bool faulty) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->unit.SetFaultyCalibrationStore(faulty);
}

void UnitSimulator::SetLiveStatus(bool live) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->unit.SetLiveStatus(live);
}

bool UnitSimulator::RaiseAlarm(int output, bool overpressure) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->unit.RaiseAlarm(output, overpressure);
}

void UnitSimulator::SetSilent(bool silent) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->silent = silent;
}

void UnitSimulator::SetTranscript(TranscriptSink sink) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->transcript = std::move(sink);
}

}  // namespace verdalo::sim
