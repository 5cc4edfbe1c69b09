/*
 * Serves a simulated unit over a pseudo-terminal, or directly through Respond. Start opens a pty
 * pair, keeps the slave end open, and runs Serve on a thread that reads the master end, cuts the
 * bytes into frames and hands each frame to Handle. Prepare records the frame, checks that it is
 * addressed to this unit, counts the exchange, chooses a fault, builds the answer with the unit
 * logic of Answer, AfterWrite and Order, and spoils it. Handle then waits the turnaround plus wire
 * time before writing the reply. The unit state is guarded by mu, which every public accessor
 * takes, and Stop wakes the thread through a pipe and joins it.
 */
#include "sim/UnitSimulator.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "sim/Crc16.h"
#include "sim/FrameReader.h"
#include "sim/HistoryLog.h"
#include "sim/LiveStatus.h"
#include "sim/Programs.h"

namespace verdalo::sim {

namespace {

using Clock = std::chrono::steady_clock;

// Quiet time after which a partial frame is given up.
constexpr int kFrameGapMs = 100;

// Addresses of the live values a unit keeps moving.
constexpr std::uint32_t kFieldClock = 1472;   // ms, s, min, h, day, month, year, weekday
constexpr std::uint32_t kFieldUptime = 1502;  // 32-bit seconds counter
constexpr std::uint32_t kFieldRssi = 1308;    // last RSSI received (positive magnitude)
constexpr std::uint32_t kHubClock = 1377;     // s, min, h, day, month, year, weekday
constexpr std::uint16_t kHubStatusRegisters = 0x2000;
// Registers 0x2000..0x200F mirror the status bytes and the station, and 0x3008..0x300B hold the
// hub clock; RefreshLive fills both.
constexpr std::uint16_t kHubClockRegisters = 0x3008;

// Half-open ranges: [1470, 1472) against [1472, 1480) do not overlap, but [1470, 1473) does.
bool Overlaps(std::uint32_t a, std::size_t n, std::uint32_t b, std::size_t m) {
  return a < b + m && b < a + n;
}

// Gives host local time as hh:mm:ss.mmm to start each transcript line.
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

// The clock bytes of a unit showing time `t`: seconds, minutes, hours, day,
// month, year - 2000, weekday (Monday 1 .. Sunday 7).
Bytes ClockBytes(std::time_t t) {
  // Uses the host's local time. The year byte is years since 2000 in 8 bits, and Sunday (tm_wday
  // 0) becomes 7.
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
  // A zeroed tm; mktime fills in the weekday itself, so no weekday byte is read.
  std::tm t{};
  t.tm_sec = b[0];
  t.tm_min = b[1];
  t.tm_hour = b[2];
  t.tm_mday = b[3];
  t.tm_mon = b[4] - 1;
  // Years since 2000 become years since 1900 for tm.
  t.tm_year = b[5] + 100;
  // -1 lets mktime choose daylight saving for that local time.
  t.tm_isdst = -1;
  const std::time_t set = std::mktime(&t);
  // A unit set one hour ahead of the host gives an offset of 3600, which RefreshLive adds to the
  // host time.
  if (set != static_cast<std::time_t>(-1)) *offset = set - std::time(nullptr);
}

}  // namespace

// Rounds up to whole milliseconds. For example, 8 bytes at 10 bits each and 9600 baud is 80 bits,
// which gives 80000/9600 = 8.33, rounded to 9 ms. A baud or bit count of 0 or less means no wire
// time.
int WireTimeMs(std::size_t bytes, int baud, int bitsPerByte) {
  if (baud <= 0 || bitsPerByte <= 0) return 0;
  const auto bits = static_cast<std::uint64_t>(bytes) * static_cast<std::uint64_t>(bitsPerByte);
  const auto rate = static_cast<std::uint64_t>(baud);
  return static_cast<int>((bits * 1000 + rate - 1) / rate);
}

namespace {

// Every fault with its name and, except None, its rate among FaultRates.
struct FaultEntry {
  FaultKind kind;
  const char* name;
  // Pointer to this fault's field in FaultRates. It is null only for None, so None can neither be
  // chosen by chance nor named in ParseFaultRates.
  double FaultRates::*rate;
};
// ChooseFault walks the rates in this order, so the order decides which fault owns each slice of
// the roll.
constexpr FaultEntry kFaults[] = {
    {FaultKind::None, "none", nullptr},
    {FaultKind::Drop, "drop", &FaultRates::drop},
    {FaultKind::Corrupt, "corrupt", &FaultRates::corrupt},
    {FaultKind::Truncate, "truncate", &FaultRates::truncate},
    {FaultKind::Garbage, "garbage", &FaultRates::garbage},
    {FaultKind::Late, "late", &FaultRates::late},
    {FaultKind::WrongStation, "wrongstation", &FaultRates::wrongStation},
    {FaultKind::WrongAddress, "wrongaddress", &FaultRates::wrongAddress},
};

// The match is exact and case-sensitive; an unknown name gives null.
const FaultEntry* FaultNamed(const std::string& name) {
  for (const FaultEntry& f : kFaults) {
    if (name == f.name) return &f;
  }
  return nullptr;
}

}  // namespace

// A kind missing from the table reads as "none".
const char* FaultName(FaultKind kind) {
  for (const FaultEntry& f : kFaults) {
    if (f.kind == kind) return f.name;
  }
  return "none";
}

// On an unknown name *kind stays as it was.
bool ParseFaultName(const std::string& name, FaultKind* kind) {
  const FaultEntry* f = FaultNamed(name);
  if (f) *kind = f->kind;
  return f != nullptr;
}

// Reads comma-separated name=rate items, such as "drop=0.1,,late=0.2", where empty items are
// skipped. Faults not named get 0, a repeated name keeps its last rate, and empty text gives all
// zeros. Any bad item fails the whole parse, leaving *rates untouched.
bool ParseFaultRates(const std::string& text, FaultRates* rates, std::string* error) {
  FaultRates out;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    if (item.empty()) continue;
    const auto eq = item.find('=');
    // An item without '=' or with the name "none" is an unknown fault.
    const FaultEntry* fault = eq == std::string::npos ? nullptr : FaultNamed(item.substr(0, eq));
    if (!fault || !fault->rate) {
      if (error) *error = "unknown fault \"" + item + "\"";
      return false;
    }
    char* endp = nullptr;
    const std::string number = item.substr(eq + 1);
    const double rate = std::strtod(number.c_str(), &endp);
    // strtod must use the whole text. A NaN fails the range test because both comparisons are
    // false.
    if (number.empty() || *endp != '\0' || !(rate >= 0.0 && rate <= 1.0)) {
      if (error) *error = "fault rate must be a number from 0 to 1: \"" + item + "\"";
      return false;
    }
    out.*fault->rate = rate;
  }
  *rates = out;
  return true;
}

// mu guards the unit and fault state. Start sets the descriptors and the thread before serving
// begins, and Stop clears them after the join. stopping is atomic so it can be read without the
// lock.
struct UnitSimulator::Impl {
  mutable std::mutex mu;
  UnitSetup setup;
  std::vector<Bytes> requests;
  std::vector<OrderRecord> orders;
  UnitStatus status;
  // Counts frames addressed to this unit, silent ones included. The count is numbered from 1 and
  // is the key that failAt uses.
  int exchanges = 0;
  // One planned fault is used per exchange that reaches ChooseFault, in the order they were
  // queued.
  std::deque<FaultKind> failNext;
  std::map<int, FaultKind> failAt;
  FaultRates rates;
  // A single generator feeds both the fault rolls and the unit's noise, so reseeding through
  // SetFaultRates changes both.
  std::mt19937 rng{1};
  int lateMs = 1000;
  // 0 means replies take no wire time.
  int baud = 0;
  // Start bit, data bits, optional parity and stop bits; the default 10 matches 8 data bits with 1
  // stop bit and no parity.
  int bitsPerByte = 10;
  int turnaroundMs = 0;
  bool silent = false;
  TranscriptSink transcript;
  std::int64_t fieldClockOffset = 0;  // seconds between the unit's clock and the host's
  std::int64_t hubClockOffset = 0;
  Clock::time_point upSince = Clock::now();
  bool hubConfigPending = false;
  // The firmware loader: the frames written since it was entered, the image
  // and map last accepted, the version to come, and a reply held back.
  std::vector<std::pair<std::uint32_t, Bytes>> loaderWrites;
  UnitMemory firmware;
  Bytes firmwareMap;
  int nextVersion = -1;
  int analog1 = -1;
  bool faultyCalibration = false;
  bool withholdReply = false;
  // The status block moving with time (off: it keeps its values).
  bool live = false;
  Clock::time_point liveSince = Clock::now();
  std::int64_t liveTicksDone = 0;

  // The pty and the serving thread.
  int master = -1;
  int slave = -1;
  // A byte written to the pipe wakes any poll in Serve, WaitWake or Send.
  int wakeRead = -1;
  int wakeWrite = -1;
  std::string slavePath;
  std::thread thread;
  std::atomic<bool> stopping{false};

  explicit Impl(UnitSetup s) : setup(std::move(s)) {}

  int Model() const {
    return setup.memory.Peek(setup.kind == UnitKind::Hub ? kHubModelAddress : kFieldModelAddress);
  }
  std::uint16_t Station() const {
    return static_cast<std::uint16_t>(setup.memory.PeekValue(kStationAddress, 2));
  }

  void CloseAll();  // the pty and the wake pipe
  void Serve();
  bool WaitWake(int ms);  // true when Stop() asked to leave
  void Handle(const RequestFrame& frame);
  // The reply to a request and how long to wait before sending it; false
  // when nothing goes out (another station's frame, a silent unit, a
  // dropped reply).
  bool Prepare(const RequestFrame& frame, Bytes* reply, int* delayMs);
  Bytes Answer(const RequestFrame& frame);  // under mu
  bool RegistersHeld(std::uint32_t first, std::size_t count) const;
  Bytes ReadRegisters(const RequestFrame& frame);   // without the checksum
  Bytes WriteRegisters(const RequestFrame& frame);  // without the checksum
  void RefreshLive(std::uint32_t address, std::size_t count);
  void AfterWrite(std::uint32_t address, const Bytes& data);
  void Order(std::uint8_t code, std::uint32_t parameter);
  // Calibration of analog input 1: the measurement of order 5 and the
  // store at 560..571.
  bool MeasureAnalog1(std::uint32_t parameter);
  void CalibrationWritten(std::uint32_t address, std::size_t count);
  void Restart();
  void LoaderWrite(std::uint32_t address, const Bytes& data);
  bool CloseLoader(std::uint8_t v1, std::uint8_t v2);
  void SetClockFrom(std::uint32_t address);
  void SetHubClock(const Bytes& eight);
  FaultKind ChooseFault(int exchange);
  Bytes Spoil(Bytes reply, FaultKind kind, bool modbus);
  void Send(const Bytes& bytes);
  void Log(const char* direction, const Bytes& bytes);
};

// ---------------------------------------------------------------- serving

void UnitSimulator::Impl::CloseAll() {
  // Each open descriptor is closed and set to -1, so a second call closes nothing.
  for (int* fd : {&master, &slave, &wakeRead, &wakeWrite}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

// Sleeps up to `ms` unless the wake pipe turns readable. The pipe is never drained, so after Stop
// writes to it every later wait returns at once.
bool UnitSimulator::Impl::WaitWake(int ms) {
  if (stopping.load()) return true;
  pollfd p{wakeRead, POLLIN, 0};
  const int r = ::poll(&p, 1, ms);
  return r > 0 || stopping.load();
}

void UnitSimulator::Impl::Serve() {
  FrameReader reader;
  Clock::time_point lastByte = Clock::now();
  std::uint8_t buffer[512];
  while (!stopping.load()) {
    {
      std::lock_guard<std::mutex> lock(mu);
      // The target is refreshed on every pass because a write may have changed the station.
      reader.SetTarget(Station(), setup.kind == UnitKind::Hub);
    }
    // With no partial frame the poll waits indefinitely. With one, it waits only for the rest of
    // the gap: after 30 ms of quiet it waits 70 ms.
    int timeout = -1;
    if (reader.Pending() > 0) {
      const auto quiet =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastByte).count();
      timeout = static_cast<int>(std::max<std::int64_t>(0, kFrameGapMs - quiet));
    }
    pollfd fds[2] = {{master, POLLIN, 0}, {wakeRead, POLLIN, 0}};
    const int r = ::poll(fds, 2, timeout);
    // Any poll error other than an interrupted call ends serving.
    if (r < 0 && errno != EINTR) break;
    if (fds[1].revents != 0 || stopping.load()) break;
    if (fds[0].revents & POLLIN) {
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n > 0) {
        reader.Feed(buffer, static_cast<std::size_t>(n));
        lastByte = Clock::now();
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        // The other side went away for a moment; wait without spinning.
        if (WaitWake(20)) break;
      }
    } else if (fds[0].revents & (POLLHUP | POLLERR)) {
      // A hang-up or error on the master is waited out for 20 ms, so the loop does not spin on it.
      if (WaitWake(20)) break;
    }
    // Once the gap has passed, the reader may give up the partial frame it holds.
    const bool gapExpired =
        reader.Pending() > 0 &&
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastByte).count() >=
            kFrameGapMs;
    // Handles every complete frame in turn. While Handle waits out a delay, bytes that arrive stay
    // in the pty until the next read.
    while (auto frame = reader.Next(gapExpired)) {
      Handle(*frame);
      if (stopping.load()) return;
    }
  }
}

// The sink is copied under mu but called without it, so it runs without holding the lock.
void UnitSimulator::Impl::Log(const char* direction, const Bytes& bytes) {
  TranscriptSink sink;
  {
    std::lock_guard<std::mutex> lock(mu);
    sink = transcript;
  }
  if (sink) sink(Timestamp() + " " + direction + " : " + HexText(bytes));
}

void UnitSimulator::Impl::Send(const Bytes& bytes) {
  std::size_t sent = 0;
  // Keeps writing until every byte has gone, since a write may take only part of the bytes.
  while (sent < bytes.size() && !stopping.load()) {
    const ssize_t n = ::write(master, bytes.data() + sent, bytes.size() - sent);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      // When the pty is full, waits up to 100 ms for room. A wake from Stop abandons the rest of
      // the reply.
      pollfd fds[2] = {{master, POLLOUT, 0}, {wakeRead, POLLIN, 0}};
      ::poll(fds, 2, 100);
      if (fds[1].revents != 0) return;
    } else {
      // Any other write error drops the unsent rest.
      return;
    }
  }
}

void UnitSimulator::Impl::Handle(const RequestFrame& frame) {
  // Every frame is logged as received, even one for another station, which Prepare then declines.
  Log("Rx", frame.raw);
  Bytes reply;
  int delayMs = 0;
  if (!Prepare(frame, &reply, &delayMs)) return;
  // The delay waits on the wake pipe, so Stop cuts it short and the reply is then never sent.
  if (delayMs > 0 && WaitWake(delayMs)) return;
  Send(reply);
  Log("Tx", reply);
}

bool UnitSimulator::Impl::Prepare(const RequestFrame& frame, Bytes* reply, int* delayMs) {
  FaultKind fault = FaultKind::None;
  bool modbus = frame.type == FrameType::ModbusRead || frame.type == FrameType::ModbusWrite;
  {
    std::lock_guard<std::mutex> lock(mu);
    // Every frame is recorded before the station check, so Requests also lists frames meant for
    // other stations.
    requests.push_back(frame.raw);
    const bool ours = modbus ? (setup.kind == UnitKind::Hub && frame.station == (Station() >> 8))
                             : (frame.station == 0 || frame.station == Station());
    if (!ours) return false;
    // Counted before the silent check. While silent, exchange numbers still advance, and a failAt
    // entry for such a number is never used.
    const int exchange = ++exchanges;
    if (silent) return false;
    fault = ChooseFault(exchange);
    // Cleared per frame, so only this frame's order 17 can hold back its reply.
    withholdReply = false;
    *reply = Spoil(Answer(frame), fault, modbus);
    // A refused image sends nothing, whatever fault was chosen.
    if (withholdReply) return false;
    // The bytes actually sent take their time on the wire, garbage included.
    *delayMs = turnaroundMs + WireTimeMs(reply->size(), baud, bitsPerByte);
    if (fault == FaultKind::Late) *delayMs += lateMs;
  }
  // A dropped reply still changed the unit and used up its fault; only the sending is skipped.
  return fault != FaultKind::Drop;
}

// A fault planned for this exchange number wins, then the queue, then a random roll.
FaultKind UnitSimulator::Impl::ChooseFault(int exchange) {
  if (auto it = failAt.find(exchange); it != failAt.end()) {
    const FaultKind k = it->second;
    failAt.erase(it);
    return k;
  }
  if (!failNext.empty()) {
    const FaultKind k = failNext.front();
    failNext.pop_front();
    return k;
  }
  std::uniform_real_distribution<double> roll(0.0, 1.0);
  double x = roll(rng);
  // The rates form consecutive slices of [0, 1). With drop 0.1 and corrupt 0.2, a roll of 0.25
  // misses drop, leaves 0.15, and falls inside corrupt. A roll beyond the sum of all rates gives
  // None.
  for (const FaultEntry& f : kFaults) {
    if (!f.rate) continue;
    if (x < rates.*f.rate) return f.kind;
    x -= rates.*f.rate;
  }
  return FaultKind::None;
}

Bytes UnitSimulator::Impl::Spoil(Bytes reply, FaultKind kind, bool modbus) {
  switch (kind) {
    case FaultKind::Corrupt: {
      std::uniform_int_distribution<std::size_t> at(0, reply.size() - 1);
      // The mask is never 0, so the chosen byte always changes.
      std::uniform_int_distribution<int> flip(1, 255);
      reply[at(rng)] ^= static_cast<std::uint8_t>(flip(rng));
      break;
    }
    case FaultKind::Truncate: {
      // Keeps at least 1 byte and always loses at least the last one.
      std::uniform_int_distribution<std::size_t> keep(1, reply.size() - 1);
      reply.resize(keep(rng));
      break;
    }
    case FaultKind::Garbage: {
      // Puts 1 to 8 random bytes in front of the whole reply.
      std::uniform_int_distribution<int> count(1, 8), byte(0, 255);
      Bytes out(static_cast<std::size_t>(count(rng)));
      for (auto& b : out) b = static_cast<std::uint8_t>(byte(rng));
      out.insert(out.end(), reply.begin(), reply.end());
      reply = std::move(out);
      break;
    }
    case FaultKind::WrongStation: {
      // Strips the checksum, changes the station byte and appends a fresh checksum, so the frame
      // passes its check but names the wrong sender. The station is byte 0 for Modbus and byte 1
      // otherwise.
      reply.resize(reply.size() - 2);
      if (modbus)
        reply[0] = static_cast<std::uint8_t>(reply[0] + 1);
      else
        reply[1] = static_cast<std::uint8_t>(reply[1] + 1);
      AppendCrc(reply);
      break;
    }
    case FaultKind::WrongAddress: {
      // Modbus replies name no address; a quilbus reply names its memory
      // address at bytes 3 and 4.
      if (modbus || reply.size() < 8) break;
      reply.resize(reply.size() - 2);
      reply[4] = static_cast<std::uint8_t>(reply[4] + 1);
      AppendCrc(reply);
      break;
    }
    default:
      break;
  }
  return reply;
}

// ---------------------------------------------------------------- the unit

Bytes UnitSimulator::Impl::Answer(const RequestFrame& f) {
  UnitMemory& m = setup.memory;
  Bytes reply;
  // Unlike the others, a refused image does not stop this reply; Prepare checks withholdReply
  // after this returns.
  switch (f.type) {
    case FrameType::Read: {
      // Refreshes live values that the read overlaps before copying, so the data read is current.
      RefreshLive(f.address, f.count);
      // The header is request bytes 0, 1, 3, 4 and 5, with byte 2 set to 0x04.
      reply = {f.raw[0], f.raw[1], 0x04, f.raw[3], f.raw[4], f.raw[5]};
      const Bytes data = m.PeekBlock(f.address, f.count);
      reply.insert(reply.end(), data.begin(), data.end());
      break;
    }
    case FrameType::Write:
    case FrameType::LongWrite:
      // The loader collects every write except a 4-byte order write, which still reaches Order to
      // restart or close the transfer.
      if (status.loader && !(f.address == kOrderAddress && f.data.size() == 4)) {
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
      // One missing register fails the whole range with the exception reply.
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
  AppendCrc(reply);
  return reply;
}

// A count of 0 passes. An address past 0xFFFF fails instead of wrapping.
bool UnitSimulator::Impl::RegistersHeld(std::uint32_t first, std::size_t count) const {
  for (std::size_t i = 0; i < count; ++i) {
    if (first + i > 0xFFFF || setup.registers.count(static_cast<std::uint16_t>(first + i)) == 0)
      return false;
  }
  return true;
}

Bytes UnitSimulator::Impl::ReadRegisters(const RequestFrame& f) {
  // On a hub this also rewrites every mirror and clock register, so the values read are current.
  RefreshLive(kHubClock, 7);
  Bytes reply = {f.raw[0], 3, static_cast<std::uint8_t>(f.count * 2)};
  for (std::size_t i = 0; i < f.count; ++i) {
    // at() finds each register because Answer checked the range first.
    const std::uint16_t v = setup.registers.at(static_cast<std::uint16_t>(f.address + i));
    reply.push_back(static_cast<std::uint8_t>(v >> 8));
    reply.push_back(static_cast<std::uint8_t>(v & 0xFF));
  }
  return reply;
}

Bytes UnitSimulator::Impl::WriteRegisters(const RequestFrame& f) {
  for (std::size_t i = 0; i < f.count; ++i) {
    // Two data bytes per register, high byte first.
    setup.registers[static_cast<std::uint16_t>(f.address + i)] =
        static_cast<std::uint16_t>((f.data[2 * i] << 8) | f.data[2 * i + 1]);
  }
  // Touching any clock register rebuilds the whole 8-byte clock from all four registers, unwritten
  // ones included.
  if (Overlaps(f.address, f.count, kHubClockRegisters, 4)) {
    Bytes clock;
    for (std::uint16_t r = kHubClockRegisters; r < kHubClockRegisters + 4; ++r) {
      clock.push_back(static_cast<std::uint8_t>(setup.registers[r] >> 8));
      clock.push_back(static_cast<std::uint8_t>(setup.registers[r] & 0xFF));
    }
    SetHubClock(clock);
  }
  return Bytes(f.raw.begin(), f.raw.begin() + 6);
}

// Field units update only the values a read overlaps and return early. A hub also rebuilds its
// register mirror every time.
void UnitSimulator::Impl::RefreshLive(std::uint32_t address, std::size_t count) {
  UnitMemory& m = setup.memory;
  const auto now = std::chrono::system_clock::now();
  const std::time_t nowT = std::chrono::system_clock::to_time_t(now);
  if (setup.kind == UnitKind::Field) {
    if (Overlaps(address, count, kFieldClock, 8)) {
      const auto ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
          1000;
      Bytes clock = ClockBytes(nowT + fieldClockOffset);
      // Milliseconds scaled to a byte: 500 ms gives 127.
      clock.insert(clock.begin(), static_cast<std::uint8_t>(ms * 255 / 1000));
      m.PokeBlock(kFieldClock, clock);
    }
    // Covers 1296..1525. Only tenths of a second not yet applied are advanced: 23 ticks elapsed
    // with 20 done advances 3.
    if (live && Overlaps(address, count, 1296, 230)) {
      const std::int64_t ticks =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - liveSince).count() /
          100;
      AdvanceFieldStatus(m, Model(), ticks - liveTicksDone, rng);
      liveTicksDone = ticks;
    }
    // The push-button unit keeps its user totalizers there instead.
    if (Model() != 26 && Overlaps(address, count, kFieldUptime, 4)) {
      const auto up =
          std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - upSince).count();
      // Seconds since power-on or the last restart, cut to 32 bits.
      m.PokeValue(kFieldUptime, 4, static_cast<std::uint32_t>(up));
    }
    if (status.rxTest && Overlaps(address, count, kFieldRssi, 1)) {
      // The receive test listens all the time: the level wanders between
      // -62 and -98 dBm, a few dB from one reading to the next.
      int level = m.Peek(kFieldRssi);
      // A level outside the band, such as 0 in blank memory, restarts at 80.
      if (level < 62 || level > 98) level = 80;
      std::uniform_int_distribution<int> step(-4, 4);
      m.Poke(kFieldRssi, static_cast<std::uint8_t>(std::clamp(level + step(rng), 62, 98)));
    }
    return;
  }
  if (Overlaps(address, count, kHubClock, 7))
    m.PokeBlock(kHubClock, ClockBytes(nowT + hubClockOffset));
  // The hub receive test replaces the status advance with a random level at 1361.
  if (live && !status.hubRxTest && Overlaps(address, count, 1361, 3)) AdvanceHubStatus(m, rng);
  if (status.hubRxTest && Overlaps(address, count, 1361, 1)) {
    std::uniform_int_distribution<int> rssi(62, 98);
    m.Poke(1361, static_cast<std::uint8_t>(rssi(rng)));
  }
  // The register space mirrors the status block.
  const std::uint32_t mirrored[] = {1360, 1361, 1362, 1363, 1369, 1373, 1377, 1378,
                                    1379, 1380, 1381, 1382, 1383, 1301, 10};
  // The high byte of each mirrored status register is always 0.
  for (std::size_t i = 0; i < std::size(mirrored); ++i)
    setup.registers[static_cast<std::uint16_t>(kHubStatusRegisters + i)] = m.Peek(mirrored[i]);
  setup.registers[static_cast<std::uint16_t>(kHubStatusRegisters + 15)] = Station();
  // Clock registers, as the monitor writes them: 0, s | min, h | day, month | year, weekday.
  const std::uint32_t a = kHubClock;
  // Register pairs: seconds alone, then minutes|hours, day|month and year|weekday, high byte
  // first.
  setup.registers[kHubClockRegisters] = m.Peek(a);
  setup.registers[kHubClockRegisters + 1] =
      static_cast<std::uint16_t>((m.Peek(a + 1) << 8) | m.Peek(a + 2));
  setup.registers[kHubClockRegisters + 2] =
      static_cast<std::uint16_t>((m.Peek(a + 3) << 8) | m.Peek(a + 4));
  setup.registers[kHubClockRegisters + 3] =
      static_cast<std::uint16_t>((m.Peek(a + 5) << 8) | m.Peek(a + 6));
}

void UnitSimulator::Impl::SetHubClock(const Bytes& b) {
  // 0, seconds, minutes, hours, day, month, year - 2000, weekday.
  SetClockOffset(b.data() + 1, &hubClockOffset);
  setup.memory.PokeBlock(kHubClock, Bytes(b.begin() + 1, b.end()));
}

void UnitSimulator::Impl::SetClockFrom(std::uint32_t a) {
  // Skips the sub-second byte and reads seconds through year.
  const Bytes b = setup.memory.PeekBlock(a + 1, 6);
  SetClockOffset(b.data(), &fieldClockOffset);
}

void UnitSimulator::Impl::AfterWrite(std::uint32_t address, const Bytes& data) {
  const bool hub = setup.kind == UnitKind::Hub;
  if (address == kOrderAddress && data.size() == 4) {
    const std::uint32_t parameter =
        static_cast<std::uint32_t>((data[1] << 16) | (data[2] << 8) | data[3]);
    orders.push_back({data[0], parameter});
    Order(data[0], parameter);
    return;
  }
  // These field checks run before the page-marker test, so a marker write passes through them too.
  if (!hub) CalibrationWritten(address, data.size());
  if (!hub) ProgramsWritten(setup.memory, Model(), address, data.size());
  // A single marker byte at address 1 (field) or at 64639 or 64637 (hub) is only counted.
  if (data.size() == 1 && data[0] == kPageMarkerByte &&
      ((!hub && address == 1) || (hub && (address == 64639 || address == 64637)))) {
    ++status.pageMarks;
    return;
  }
  // Only a full 8-byte clock write moves the offset.
  if (!hub && address == kFieldClock && data.size() == 8) SetClockFrom(kFieldClock);
  if (!hub && address == kAlarmResetAddress && data == Bytes{0, 0})
    ResetOverflowAlarms(setup.memory, Model());
  // Shadow configuration writes wait for the next Restart.
  if (hub && Overlaps(address, data.size(), 65104, 47)) hubConfigPending = true;
}

void UnitSimulator::Impl::Restart() {
  ++status.restarts;
  upSince = Clock::now();
  status.txTest = status.rxTest = status.hubTxTest = status.hubRxTest = false;
  if (setup.kind == UnitKind::Hub && hubConfigPending) {
    // The configuration sent to its shadow page takes effect now.
    setup.memory.PokeBlock(80, setup.memory.PeekBlock(65104, 47));
    hubConfigPending = false;
  }
}

void UnitSimulator::Impl::LoaderWrite(std::uint32_t address, const Bytes& data) {
  // A frame repeated after a lost reply is the same frame, once.
  if (!loaderWrites.empty() && loaderWrites.back().first == address &&
      loaderWrites.back().second == data)
    return;
  loaderWrites.emplace_back(address, data);
}

bool UnitSimulator::Impl::CloseLoader(std::uint8_t v1, std::uint8_t v2) {
  const bool hub = setup.kind == UnitKind::Hub;
  // Wide models keep a 297-byte map at 0, others a 128-byte map at 0xFC00, with one map byte per
  // 512-byte page.
  const bool wide = Model() > (hub ? 72 : 68);
  const std::uint32_t mapAddress = wide ? 0 : 0xFC00;
  const std::size_t pages = wide ? 297 : 128;
  constexpr std::uint32_t kPage = 512;
  // The map: the last frames, which together cover it from its first byte.
  std::size_t first = loaderWrites.size();
  std::uint32_t next = mapAddress + static_cast<std::uint32_t>(pages);
  // Going backward, frames must chain end to start from the map's end back to its first byte.
  // Anything else refuses the close.
  while (first > 0 && next > mapAddress) {
    const auto& [address, data] = loaderWrites[first - 1];
    if (address < mapAddress || address + data.size() != next) return false;
    next = address;
    --first;
  }
  // The map must be covered exactly, and some image frame must come before it.
  if (next != mapAddress || first == 0) return false;
  UnitMemory map;
  for (std::size_t k = first; k < loaderWrites.size(); ++k)
    map.PokeBlock(loaderWrites[k].first, loaderWrites[k].second);
  UnitMemory image;
  std::vector<bool> touched(pages, false);
  for (std::size_t k = 0; k < first; ++k) {
    const auto& [address, data] = loaderWrites[k];
    if (data.empty()) continue;
    const std::uint32_t last = address + static_cast<std::uint32_t>(data.size()) - 1;
    // An image byte past the last mapped page refuses the close.
    if (last / kPage >= pages) return false;
    for (std::uint32_t p = address / kPage; p <= last / kPage; ++p) touched[p] = true;
    image.PokeBlock(address, data);
  }
  const Bytes mapBytes = map.PeekBlock(mapAddress, pages);
  for (std::size_t p = 0; p < pages; ++p) {
    // Touched pages need the marker byte and untouched pages need 0.
    if (mapBytes[p] != (touched[p] ? kPageMarkerByte : 0x00)) return false;
  }
  UnitMemory& m = setup.memory;
  firmware = std::move(image);
  firmwareMap = mapBytes;
  status.loader = false;
  ++status.firmwareUpdates;
  loaderWrites.clear();
  m.Poke(1298, v1);
  m.Poke(1299, v2);
  // Takes the preset version or the old version plus one, wrapping at 256; the preset is used
  // once.
  m.Poke(1301, static_cast<std::uint8_t>(nextVersion >= 0 ? nextVersion : m.Peek(1301) + 1));
  nextVersion = -1;
  Restart();
  return true;
}

bool UnitSimulator::Impl::MeasureAnalog1(std::uint32_t parameter) {
  // Other inputs, or no reading set, fall through to the jitter in Order.
  if (parameter != 1 || analog1 < 0) return false;
  setup.memory.PokeValue(1318, 2, static_cast<std::uint32_t>(analog1));
  return true;
}

void UnitSimulator::Impl::CalibrationWritten(std::uint32_t address, std::size_t count) {
  // A faulty store flips bit 0 of the first written byte in 565..571. Writes that end before 565
  // are left intact.
  if (!faultyCalibration || address > 571 || address + count <= 560) return;
  const std::uint32_t spoiled = std::max<std::uint32_t>(address, 565);
  if (spoiled < address + count && spoiled <= 571)
    setup.memory.Poke(spoiled, static_cast<std::uint8_t>(setup.memory.Peek(spoiled) ^ 0x01));
}

void UnitSimulator::Impl::Order(std::uint8_t code, std::uint32_t parameter) {
  UnitMemory& m = setup.memory;
  const bool hub = setup.kind == UnitKind::Hub;
  const std::uint32_t confirmed =
      (kConfirmationByte << 16) | (kConfirmationByte << 8) | kConfirmationByte;
  const int model = Model();
  switch (code) {
    case 0:
      if (!hub) status.txTest = false;
      break;
    case 1:
      if (!hub) status.txTest = true;
      break;
    case 2:
      if (!hub) status.rxTest = true;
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
        // Input n's slot starts at 1316+4(n-1); its first word moves by up to ±300 within
        // 0..32767.
        const std::uint32_t a = 1316 + 4 * (parameter - 1);
        std::uniform_int_distribution<int> jitter(-300, 300);
        const int value = static_cast<int>(m.PeekValue(a, 2)) + jitter(rng);
        m.PokeValue(a, 2, static_cast<std::uint32_t>(std::clamp(value, 0, 32767)));
      } else if (!hub && parameter == 16) {
        std::uniform_int_distribution<int> jitter(-3, 3);
        m.Poke(1310, static_cast<std::uint8_t>(std::clamp(212 + jitter(rng), 0, 255)));
        m.Poke(1311, static_cast<std::uint8_t>(std::clamp(201 + jitter(rng), 0, 255)));
      }
      break;
    case 14:
      Restart();
      break;
    case 15:
      if (hub) status.hubTxTest = parameter != 0;
      break;
    case 16:
      if (parameter == confirmed) {
        // Into the loader, or back to its start.
        status.loader = true;
        ++status.loaderEntries;
        loaderWrites.clear();
        break;
      }
      if (status.loader) break;
      ++status.ramClears;
      if (!hub) {
        m.PokeValue(1488, 2, 0);
        m.PokeValue(1490, 2, 0);
        // Below model 70 the word at 1486 is cleared, otherwise the 4-byte value at 1510.
        if (model < 70)
          m.PokeValue(1486, 2, 0);
        else
          m.PokeValue(1510, 4, 0);
      }
      break;
    case 17:
      if (status.loader) {
        // Closing needs 0xC3 in the top parameter byte and an image that CloseLoader accepts;
        // otherwise the reply is held back.
        const bool closing = (parameter >> 16) == kLoaderClosingByte;
        if (!closing || !CloseLoader(static_cast<std::uint8_t>((parameter >> 8) & 0xFF),
                                     static_cast<std::uint8_t>(parameter & 0xFF))) {
          ++status.refusedImages;
          withholdReply = true;
        }
      } else if (parameter == confirmed)
        Restart();
      else
        ++status.refusedRestarts;
      break;
    case 18:
      if (hub) status.hubRxTest = parameter != 0;
      break;
    case 19:
      if (!hub) {
        ++status.resets;
        Restart();
      }
      break;
    case 22:
      if (hub) {
        ++status.pollingResets;
        ResetHubPollingTable(m);
      }
      break;
    case 24:
      if (!hub) {
        ++status.historyClears;
        ClearHistory(m, model);
      }
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- public

UnitSimulator::UnitSimulator(int modelCode) : UnitSimulator(Preset(modelCode)) {}

// The pty is not opened until Start.
UnitSimulator::UnitSimulator(UnitSetup setup) : impl_(std::make_unique<Impl>(std::move(setup))) {}

// Stopping first means the thread never outlives the Impl it uses.
UnitSimulator::~UnitSimulator() { Stop(); }

bool UnitSimulator::Start(std::string* error) {
  Impl& d = *impl_;
  // A second Start while running changes nothing and reports success.
  if (d.thread.joinable()) return true;
  // Reports the failing call with errno's text and closes whatever was already opened.
  auto fail = [&](const char* what) {
    if (error) *error = std::string(what) + ": " + std::strerror(errno);
    d.CloseAll();
    return false;
  };
  // O_NOCTTY keeps the pty from becoming this process's controlling terminal.
  d.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (d.master < 0) return fail("posix_openpt");
  if (::grantpt(d.master) != 0) return fail("grantpt");
  if (::unlockpt(d.master) != 0) return fail("unlockpt");
  char name[128];
  if (::ptsname_r(d.master, name, sizeof name) != 0) return fail("ptsname");
  // Held open for the whole run, so the master never sees a hang-up when
  // the suite closes and reopens the terminal between conversations.
  d.slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (d.slave < 0) return fail("open pty slave");
  termios tio{};
  if (::tcgetattr(d.slave, &tio) != 0) return fail("tcgetattr");
  ::cfmakeraw(&tio);
  // CLOCAL ignores modem control lines and CREAD enables receiving.
  tio.c_cflag |= CLOCAL | CREAD;
  if (::tcsetattr(d.slave, TCSANOW, &tio) != 0) return fail("tcsetattr");
  int pipeFds[2];
  // The pipe does not block, so Stop's single write cannot hang.
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return fail("pipe");
  d.wakeRead = pipeFds[0];
  d.wakeWrite = pipeFds[1];
  // A nonblocking master lets Serve's reads and Send's writes return EAGAIN instead of waiting.
  const int flags = ::fcntl(d.master, F_GETFL);
  ::fcntl(d.master, F_SETFL, flags | O_NONBLOCK);
  {
    std::lock_guard<std::mutex> lock(d.mu);
    d.slavePath = name;
    // Uptime counts from Start.
    d.upSince = Clock::now();
  }
  // Cleared so the simulator can start again after a Stop.
  d.stopping = false;
  // The thread holds a reference to the Impl; Stop joins the thread before the Impl can go away.
  d.thread = std::thread([&d] { d.Serve(); });
  return true;
}

void UnitSimulator::Stop() {
  Impl& d = *impl_;
  if (d.thread.joinable()) {
    // stopping is set before the wake byte, so the woken thread sees it.
    d.stopping = true;
    const char wake = 1;
    [[maybe_unused]] const ssize_t n = ::write(d.wakeWrite, &wake, 1);
    d.thread.join();
  }
  // Also runs when never started, and then only clears the path.
  d.CloseAll();
  std::lock_guard<std::mutex> lock(d.mu);
  d.slavePath.clear();
}

// Runs the same Prepare path without the pty, so faults, counters and unit state change just as
// they would on the line. Delays are ignored; a dropped or withheld reply gives no entry. A fresh
// reader is used, so a partial frame left at the end goes no further.
std::vector<Bytes> UnitSimulator::Respond(const Bytes& heard) {
  Impl& d = *impl_;
  FrameReader reader;
  std::vector<Bytes> replies;
  auto target = [&d, &reader] {
    std::lock_guard<std::mutex> lock(d.mu);
    reader.SetTarget(d.Station(), d.setup.kind == UnitKind::Hub);
  };
  auto serve = [&](bool gapExpired) {
    target();
    while (auto frame = reader.Next(gapExpired)) {
      d.Log("Rx", frame->raw);
      Bytes reply;
      int delayMs = 0;
      if (d.Prepare(*frame, &reply, &delayMs)) {
        d.Log("Tx", reply);
        replies.push_back(std::move(reply));
      }
      // The target is refreshed after each frame, since that frame may have changed the station.
      target();
    }
  };
  // In pieces of the serving thread's read size, then the line falls quiet.
  constexpr std::size_t kPiece = 512;
  // Feeding the same pieces as the thread's reads gives the same frame boundaries.
  for (std::size_t at = 0; at < heard.size(); at += kPiece) {
    reader.Feed(heard.data() + at, std::min(kPiece, heard.size() - at));
    serve(false);
  }
  // The final pass tells the reader the gap has passed, so a partial frame is not kept waiting.
  serve(true);
  return replies;
}

bool UnitSimulator::Running() const { return impl_->thread.joinable(); }

// Empty while stopped.
std::string UnitSimulator::SlavePath() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->slavePath;
}

UnitKind UnitSimulator::Kind() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->setup.kind;
}

// Read from memory, so a write to the model byte changes the result.
int UnitSimulator::ModelCode() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->Model();
}

std::uint16_t UnitSimulator::StationAddress() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->Station();
}

// Serve picks up the new station on its next pass.
void UnitSimulator::SetStationAddress(std::uint16_t station) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->setup.memory.PokeValue(kStationAddress, 2, station);
}

std::uint8_t UnitSimulator::Peek(std::uint32_t address) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->setup.memory.Peek(address);
}

Bytes UnitSimulator::PeekBlock(std::uint32_t address, std::size_t count) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->setup.memory.PeekBlock(address, count);
}

void UnitSimulator::Poke(std::uint32_t address, std::uint8_t value) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->setup.memory.Poke(address, value);
}

void UnitSimulator::PokeBlock(std::uint32_t address, const Bytes& data) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->setup.memory.PokeBlock(address, data);
}

// A copy, so later changes to the unit do not show in it.
UnitMemory UnitSimulator::Snapshot() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->setup.memory;
}

std::uint16_t UnitSimulator::PeekRegister(std::uint16_t reg) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  const auto it = impl_->setup.registers.find(reg);
  // A missing register reads as 0 and is not created.
  return it == impl_->setup.registers.end() ? 0 : it->second;
}

void UnitSimulator::PokeRegister(std::uint16_t reg, std::uint16_t value) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  // Creating a register also makes it readable and writable over Modbus.
  impl_->setup.registers[reg] = value;
}

std::vector<Bytes> UnitSimulator::Requests() const {
  // Includes frames for other stations and frames that got no reply.
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->requests;
}

void UnitSimulator::ClearRequests() {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->requests.clear();
}

std::vector<OrderRecord> UnitSimulator::Orders() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->orders;
}

UnitStatus UnitSimulator::Status() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->status;
}

int UnitSimulator::ExchangeCount() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->exchanges;
}

void UnitSimulator::FailNext(FaultKind kind) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->failNext.push_back(kind);
}

void UnitSimulator::FailExchange(int exchange, FaultKind kind) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  // Replaces any earlier plan for that number. The next exchange is ExchangeCount()+1.
  impl_->failAt[exchange] = kind;
}

void UnitSimulator::SetFaultRates(const FaultRates& rates, std::uint32_t seed) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->rates = rates;
  // Reseeding also changes the unit's noise, since one generator serves both.
  impl_->rng.seed(seed);
}

void UnitSimulator::ClearFaults() {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->failNext.clear();
  impl_->failAt.clear();
  // The seed and the generator's position stay as they are.
  impl_->rates = FaultRates{};
}

void UnitSimulator::SetLateDelay(int ms) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  // A negative delay is treated as 0.
  impl_->lateMs = std::max(0, ms);
}

void UnitSimulator::SetBaud(int baud, int dataBits, bool parity, int stopBits) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->baud = std::max(0, baud);
  // Counts one start bit: 8 data bits with parity and 1 stop bit make 11 bits per byte.
  impl_->bitsPerByte = 1 + dataBits + (parity ? 1 : 0) + stopBits;
}

void UnitSimulator::SetTurnaround(int ms) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->turnaroundMs = std::max(0, ms);
}

UnitMemory UnitSimulator::FirmwareImage() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->firmware;
}

Bytes UnitSimulator::FirmwarePageMap() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->firmwareMap;
}

void UnitSimulator::SetNextFirmwareVersion(std::uint8_t version) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->nextVersion = version;
}

void UnitSimulator::SetAnalog1Reading(int microAmps) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  // -1 means no reading. The value is capped to fit the 2-byte store.
  impl_->analog1 = microAmps < 0 ? -1 : std::min(microAmps, 0xFFFF);
}

void UnitSimulator::SetFaultyCalibrationStore(bool faulty) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->faultyCalibration = faulty;
}

void UnitSimulator::SetLiveStatus(bool live) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->live = live;
  impl_->liveSince = Clock::now();
  // Ticks restart, so the first refresh advances only the time from now.
  impl_->liveTicksDone = 0;
}

bool UnitSimulator::RaiseAlarm(int output, bool overpressure) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  // Hubs report false.
  if (impl_->setup.kind != UnitKind::Field) return false;
  return RaiseFieldAlarm(impl_->setup.memory, impl_->Model(), output, overpressure);
}

void UnitSimulator::SetSilent(bool silent) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  // A silent unit still records and counts its frames but never replies.
  impl_->silent = silent;
}

void UnitSimulator::SetTranscript(TranscriptSink sink) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  // An empty sink turns the transcript off.
  impl_->transcript = std::move(sink);
}

}  // namespace verdalo::sim
