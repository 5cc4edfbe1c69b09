// A firmware update: reading and planning a 64 KB file, and a whole update of
// a simulated 24-bit field unit by the update automaton over a pseudo-
// terminal, with the unit answering at once (the link's own cost) and at
// 9600 baud (each reply taking its time on the wire). The counters give the
// image bytes per second and, at 9600 baud, the time both directions of the
// transfer take on a real line for comparison.
#include <benchmark/benchmark.h>

#include <chrono>

#include "firmware/FirmwareFixture.h"
#include "firmware/UAutomUpdateFW.h"
#include "sim/UnitSimulator.h"
#include "transport/Dispatchers.h"
#include "transport/UComPort.h"

namespace verdalo {
namespace {

using namespace std::chrono_literals;

std::vector<FirmwareBlock> Image(int bytes) {
  std::vector<FirmwareBlock> blocks;
  for (int at = 0; at < bytes; at += 4096)
    blocks.push_back(testing::PatternBlock(0x1000 + at, 4096));
  return blocks;
}

void BM_ReadAndPlanFirmwareFile(benchmark::State& state) {
  const std::string text = testing::FirmwareText(Image(64 * 1024), FirmwareLayout::Addr24);
  std::size_t frames = 0;
  for (auto _ : state) {
    const auto r = ParseFirmware(text, FirmwareLayout::Addr24);
    frames = PlanFrames(*r.Image, 110).size();
    benchmark::DoNotOptimize(frames);
  }
  state.counters["frames"] = static_cast<double>(frames);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 64 * 1024);
}
BENCHMARK(BM_ReadAndPlanFirmwareFile);

class Quiet : public IFirmwareUpdateOwner {};

void BM_UpdateSimulatedUnit(benchmark::State& state) {
  const int baud = static_cast<int>(state.range(0));
  const int imageBytes = 16 * 1024;
  sim::UnitSimulator unit(72);
  unit.Start();
  unit.SetBaud(baud);
  LoopDispatcher loop;
  TAutomUpdateFW* current = nullptr;
  TComPort port(
      "bench", [&](TComPort&, const Bytes& d) { current->PortData(d); },
      [&](TComPort&, const Bytes&) { current->PortTimeout(); }, loop);
  port.SetSettings(unit.SlavePath() + " 9600 8 N 1 1000");
  TComunic com(port);
  com.FStepDelay = 0;
  const std::string file = "/tmp/verdalo_bench_firmware.txt";
  {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    const std::string text = testing::FirmwareText(Image(imageBytes), FirmwareLayout::Addr24);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  FirmwareTarget target;
  target.FileName = file;
  target.Station = unit.StationAddress();
  target.ModelCode = 72;
  long long wireBytes = 0;
  bool good = true;
  for (auto _ : state) {
    Quiet owner;
    TAutomUpdateFW automaton(com, loop, owner);
    current = &automaton;
    automaton.SetBackupDirectory("");
    automaton.Start(target, 110);
    automaton.TimerTick();  // the timer's first tick, without waiting for it
    loop.RunUntil([&] { return !automaton.Running(); }, 120s);
    good = good && automaton.Outcome() == FirmwareOutcome::Completed;
    wireBytes = 0;
    for (const auto& f : automaton.Frames())
      wireBytes += static_cast<long long>(f.Data.size()) + 9 + 9;
    current = nullptr;
  }
  if (!good) state.SkipWithError("the update did not complete");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * imageBytes);
  // Both directions at 10 bits a byte: what the frames alone take on a line.
  state.counters["wire_s_9600"] = static_cast<double>(wireBytes) * 10.0 / 9600.0;
  std::remove(file.c_str());
}
BENCHMARK(BM_UpdateSimulatedUnit)
    ->Arg(0)
    ->Arg(9600)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

}  // namespace
}  // namespace verdalo

BENCHMARK_MAIN();
