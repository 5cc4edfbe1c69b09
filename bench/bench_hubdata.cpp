// Time to read a hub's whole data table (identity, model, plan and every
// slot table) from a simulated hub that sends its replies at the line's
// speed: Arg 0 is the model code, Arg 1 the baud rate.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <atomic>

#include "hubdata/HubRead.h"
#include "hubdata/QtHubPort.h"
#include "sim/HubTables.h"
#include "sim/UnitSimulator.h"

namespace {

using namespace verdalo;

QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "bench_hubdata";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

void BM_ReadWholeTable(benchmark::State& state) {
  App();
  const int model = static_cast<int>(state.range(0));
  const int baud = static_cast<int>(state.range(1));
  sim::UnitSimulator unit(sim::HubPreset(model, 0x17));
  if (!unit.Start()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  unit.SetBaud(baud);
  hubdata::THubPortSettings s;
  s.device = unit.SlavePath();
  s.baud = baud;
  std::atomic<bool> stop{false};
  int tables = 0;
  for (auto _ : state) {
    hubdata::TQtHubPort port(s);
    const auto r = hubdata::ReadHubTable(port, sim::kDefaultStation, stop,
                                         [&](int, int total) { tables = total; });
    if (!r.ok) {
      state.SkipWithError(r.error.c_str());
      return;
    }
    benchmark::DoNotOptimize(r.data->Present[0]);
  }
  state.counters["tables"] = tables;
  state.counters["slots"] = sim::HubSlotCount(model);
}
BENCHMARK(BM_ReadWholeTable)
    ->Args({10, 9600})
    ->Args({10, 115200})
    ->Args({16, 9600})
    ->Args({16, 115200})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
