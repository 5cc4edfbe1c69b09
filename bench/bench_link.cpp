// A whole conversation against the wire: CONNECT of field units 20, 52, 70,
// 72 and hub 44, and a SEND of a model 70 profile, each through the command
// line's link to a simulated unit that paces requests and replies at the
// line's rate (9600 or 115200 baud, 10 bits a byte) with step, order and hub
// order delays of 0. Counters, per conversation:
//   measured_ms  the conversation's real time
//   wire_ms      the time its frames (both ways, as the unit counted them)
//                take on the line, plus the pauses the steps ask for (none
//                with delays of 0)
//   ratio        measured_ms / wire_ms: 1 is the line's own speed
//   requests, bytes
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/CliConnect.h"
#include "cli/CmdProfile.h"
#include "sim/UnitSimulator.h"
#include "workflows/SendRun.h"

namespace verdalo {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A settings file with every delay at 0 and a scratch data folder (the
// send's backups go there).
struct Scratch {
  Scratch() {
    dir = fs::temp_directory_path() / ("verdalo_bench_link_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    settings = (dir / "Config.ini").string();
    std::ofstream f(settings);
    const char* lines[] = {"Port", "1 9600 8 N 1 1000",
                           "",     "0",
                           "",     "0",
                           "",     "20",
                           "",     "2",
                           "",     "0",  // step delay
                           "",     "0",  // order delay
                           "",     "20",
                           "",     "2",
                           "",     "100",
                           "",     "0",
                           "",     "640",
                           "",     "Y",
                           "",     "0",  // hub order delay
                           "",     "120",
                           "",     "4",
                           "",     "N",
                           "",     "11111111"};
    for (const char* l : lines) f << l << "\n";
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  }
  ~Scratch() {
    ::unsetenv("XDG_DATA_HOME");
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path dir;
  std::string settings;
};

cli::ConnectOptions Link(const Scratch& s, const sim::UnitSimulator& unit, int baud, bool hub) {
  cli::ConnectOptions o;
  o.port = unit.SlavePath();
  o.device.path = unit.SlavePath();
  o.settingsFile = s.settings;
  o.baud = baud;
  o.hub = hub;
  o.stepDelayMs = 0;
  return o;
}

// What every benchmark reports: the mean over its iterations.
void Report(benchmark::State& state, double measuredMs, const sim::LineStats& line, bool good) {
  if (!good) {
    state.SkipWithError("the conversation failed");
    return;
  }
  const double n = static_cast<double>(state.iterations());
  const double wireMs = static_cast<double>(line.wireUs) / 1000.0 / n;
  state.counters["measured_ms"] = measuredMs / n;
  state.counters["wire_ms"] = wireMs;
  state.counters["ratio"] = wireMs > 0 ? measuredMs / n / wireMs : 0;
  state.counters["requests"] = static_cast<double>(line.requests) / n;
  state.counters["bytes"] = static_cast<double>(line.requestBytes + line.replyBytes) / n;
}

void Add(sim::LineStats& total, const sim::LineStats& s) {
  total.requests += s.requests;
  total.replies += s.replies;
  total.requestBytes += s.requestBytes;
  total.replyBytes += s.replyBytes;
  total.wireUs += s.wireUs;
}

void BM_Connect(benchmark::State& state) {
  const int model = static_cast<int>(state.range(0));
  const int baud = static_cast<int>(state.range(1));
  const bool hub = model == 10 || model == 44 || model == 73;
  Scratch scratch;
  sim::UnitSimulator unit(model);
  unit.SetLiveStatus(false);
  if (!unit.Start()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  unit.SetBaud(baud);
  const cli::ConnectOptions o = Link(scratch, unit, baud, hub);
  double measuredMs = 0;
  sim::LineStats line;
  bool good = true;
  for (auto _ : state) {
    unit.ClearStats();
    std::ostringstream out, err;
    const auto start = Clock::now();
    good = good && cli::RunConnect(o, scratch.dir.string() + "/", out, err) == 0;
    measuredMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    Add(line, unit.Stats());
  }
  Report(state, measuredMs, line, good);
}

void BM_Send70(benchmark::State& state) {
  const int baud = static_cast<int>(state.range(0));
  Scratch scratch;
  sim::UnitSimulator unit(70);
  unit.SetLiveStatus(false);
  if (!unit.Start()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  const std::string file = (scratch.dir / "unit70.pfl").string();
  cli::ProfileCommand save;
  save.save = true;
  save.file = file;
  save.link = Link(scratch, unit, baud, false);
  {
    std::ostringstream out, err;
    if (cli::RunProfileCommand(save, scratch.dir.string() + "/", out, err) != 0) {
      state.SkipWithError(("could not save the profile: " + err.str()).c_str());
      return;
    }
  }
  unit.SetBaud(baud);
  cli::ProfileCommand apply = save;
  apply.save = false;
  apply.force = true;  // the same profile again: every byte goes out
  double measuredMs = 0;
  sim::LineStats line;
  bool good = true;
  for (auto _ : state) {
    unit.ClearStats();
    std::ostringstream out, err;
    const auto start = Clock::now();
    good = good && cli::RunProfileCommand(apply, scratch.dir.string() + "/", out, err) == 0;
    measuredMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    Add(line, unit.Stats());
  }
  Report(state, measuredMs, line, good);
}

BENCHMARK(BM_Connect)
    ->ArgNames({"model", "baud"})
    ->ArgsProduct({{20, 52, 70, 72, 44}, {9600, 115200}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_Send70)
    ->ArgNames({"baud"})
    ->Arg(9600)
    ->Arg(115200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

}  // namespace
}  // namespace verdalo

BENCHMARK_MAIN();
