// What one exchange costs: an 8-byte read request and a 128-byte reply over a
// pseudo-terminal, against a unit that answers at once. The raw variant does
// the same write and read without the port; the hand-over variant is the
// port's reader thread start and dispatch without any I/O.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <thread>

#include "link/UComunicacion.h"
#include "transport/Dispatchers.h"
#include "transport/PtyPair.h"

namespace verdalo {
namespace {

using namespace std::chrono_literals;

constexpr int kData = 120;  // + 8 bytes of framing = 128

Bytes Reply(const Bytes& request) {
  Bytes r{request[0], request[1], 0x04, request[3], request[4], static_cast<Byte>(kData)};
  for (int i = 0; i < kData; ++i) r.push_back(static_cast<Byte>(i));
  const std::uint16_t crc = TComunic::CalcCRC(r, r.size());
  r.push_back(static_cast<Byte>(crc >> 8));
  r.push_back(static_cast<Byte>(crc & 0xFF));
  return r;
}

testing::Responder::Answer Immediate() {
  return [](const Bytes& req) { return std::vector<testing::Responder::Chunk>{{0, Reply(req)}}; };
}

void BM_ExchangeThroughCodecAndPort(benchmark::State& state) {
  testing::PtyPair pty;
  testing::Responder unit(pty.Master(), 8, Immediate());
  ManualDispatcher dispatcher;
  int done = 0;
  bool good = true;
  TComPort port(
      "bench", [&](TComPort&, const Bytes& d) { good = good && TComunic::ReplyGood(d), ++done; },
      [&](TComPort&, const Bytes&) { good = false, ++done; }, dispatcher);
  port.SetSettings(pty.SlavePath() + " 115200 8 N 1 1000");
  TComunic com(port);
  com.PreparePort();
  for (auto _ : state) {
    const int before = done;
    com.BuildRead(0, 0x0510, kData);
    com.SendFrame();
    dispatcher.RunUntil([&] { return done > before; }, 2s);
  }
  if (!good) state.SkipWithError("short or bad reply");
}
BENCHMARK(BM_ExchangeThroughCodecAndPort)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly();

void BM_RawPtyExchange(benchmark::State& state) {
  testing::PtyPair pty;
  testing::Responder unit(pty.Master(), 8, Immediate());
  termios tio{};
  ::tcgetattr(pty.Slave(), &tio);
  ::cfmakeraw(&tio);
  ::tcsetattr(pty.Slave(), TCSANOW, &tio);
  const Bytes request{0x00, 0x00, 0x03, 0x05, 0x10, kData, 0x00, 0x00};
  Bytes buffer(kData + 8);
  for (auto _ : state) {
    [[maybe_unused]] auto w = ::write(pty.Slave(), request.data(), request.size());
    size_t got = 0;
    while (got < buffer.size()) {
      pollfd p{pty.Slave(), POLLIN, 0};
      if (::poll(&p, 1, 1000) <= 0) break;
      const ssize_t n = ::read(pty.Slave(), buffer.data() + got, buffer.size() - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    if (got != buffer.size()) state.SkipWithError("short reply");
  }
}
BENCHMARK(BM_RawPtyExchange)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly();

// The reader's life without the line: start a thread, post its result, run
// the posted call on the owning side, join.
void BM_ReaderHandOver(benchmark::State& state) {
  ManualDispatcher dispatcher;
  int done = 0;
  for (auto _ : state) {
    std::thread reader([&] { dispatcher.Post([&] { ++done; }); });
    const int before = done;
    dispatcher.RunUntil([&] { return done > before; }, 2s);
    reader.join();
  }
}
BENCHMARK(BM_ReaderHandOver)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly();

}  // namespace
}  // namespace verdalo

BENCHMARK_MAIN();
