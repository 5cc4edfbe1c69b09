// verdalo-unitsim: a simulated field unit or hub on a pseudo-terminal.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>

#include "sim/Presets.h"
#include "sim/UnitSimulator.h"

namespace {

const char kUsage[] =
    "Usage: verdalo-unitsim [options]\n"
    "A simulated Verdalo field unit or hub on a pseudo-terminal. Prints the\n"
    "terminal the suite should open, then answers until Ctrl+C.\n"
    "\n"
    "  --model N           preset for model code N (default 72); 10, 44, 73 are hubs,\n"
    "                      any other code is a field unit with that model byte\n"
    "  --profile FILE      start from a profile (.pfl) of the suite, laid over the\n"
    "                      preset of --model (or of a model guessed from the file)\n"
    "  --dump FILE         start from a memory dump (text \"ADDR: HH HH ..\" or raw)\n"
    "  --save-dump FILE    write the unit's memory as a text dump when it stops\n"
    "  --station HHLL      station address in hexadecimal (default 0501)\n"
    "  --link PATH         also make a symbolic link PATH to the terminal\n"
    "  --baud N            delay each reply by its time on the wire at N baud\n"
    "  --parity            count a parity bit per byte (with --baud)\n"
    "  --turnaround MS     the unit's reaction time before each reply\n"
    "  --fault LIST        fault rates, e.g. drop=0.05,corrupt=0.05,truncate=0.02,\n"
    "                      garbage=0.01,late=0.01,wrongstation=0.01\n"
    "  --seed N            seed of the fault generator (default 1)\n"
    "  --late MS           delay of a late reply (default 1000)\n"
    "  --silent            never answer\n"
    "  --transcript        print every request and reply with a timestamp\n"
    "  --help              this text\n";

bool Number(const char* text, long lo, long hi, long* out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < lo || v > hi) return false;
  *out = v;
  return true;
}

int Fail(const std::string& message) {
  std::cerr << "verdalo-unitsim: " << message << "\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace verdalo::sim;
  long model = -1, baud = 0, turnaround = 0, seed = 1, late = 1000, station = -1;
  std::string profile, dump, saveDump, link, faults;
  bool silent = false, transcript = false, parity = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) return nullptr;
      (void)name;
      return argv[++i];
    };
    const char* v = nullptr;
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--model") {
      if (!(v = value("--model")) || !Number(v, 0, 255, &model))
        return Fail("--model needs a code 0..255");
    } else if (arg == "--profile") {
      if (!(v = value("--profile"))) return Fail("--profile needs a file");
      profile = v;
    } else if (arg == "--dump") {
      if (!(v = value("--dump"))) return Fail("--dump needs a file");
      dump = v;
    } else if (arg == "--save-dump") {
      if (!(v = value("--save-dump"))) return Fail("--save-dump needs a file");
      saveDump = v;
    } else if (arg == "--station") {
      char* end = nullptr;
      if (!(v = value("--station"))) return Fail("--station needs a hexadecimal address");
      station = std::strtol(v, &end, 16);
      if (end == v || *end != '\0' || station < 0 || station > 0xFFFF)
        return Fail("--station needs a hexadecimal address 0..FFFF");
    } else if (arg == "--link") {
      if (!(v = value("--link"))) return Fail("--link needs a path");
      link = v;
    } else if (arg == "--baud") {
      if (!(v = value("--baud")) || !Number(v, 1, 4000000, &baud))
        return Fail("--baud needs a rate");
    } else if (arg == "--parity") {
      parity = true;
    } else if (arg == "--turnaround") {
      if (!(v = value("--turnaround")) || !Number(v, 0, 60000, &turnaround))
        return Fail("--turnaround needs milliseconds");
    } else if (arg == "--fault") {
      if (!(v = value("--fault"))) return Fail("--fault needs a list");
      faults = v;
    } else if (arg == "--seed") {
      if (!(v = value("--seed")) || !Number(v, 0, 0xFFFFFFFFL, &seed))
        return Fail("--seed needs a number");
    } else if (arg == "--late") {
      if (!(v = value("--late")) || !Number(v, 0, 600000, &late))
        return Fail("--late needs milliseconds");
    } else if (arg == "--silent") {
      silent = true;
    } else if (arg == "--transcript") {
      transcript = true;
    } else {
      return Fail("unknown option " + arg + " (see --help)");
    }
  }
  if (!profile.empty() && !dump.empty()) return Fail("--profile and --dump exclude each other");

  std::string error;
  UnitSetup setup;
  if (!dump.empty()) {
    auto loaded = LoadMemoryDump(dump, &error);
    if (!loaded) return Fail(dump + ": " + error);
    setup = std::move(*loaded);
  } else if (!profile.empty()) {
    auto loaded = LoadProfile(profile, static_cast<int>(model), &error);
    if (!loaded) return Fail(profile + ": " + error);
    setup = std::move(*loaded);
  } else {
    setup = Preset(model < 0 ? 72 : static_cast<int>(model));
  }
  if (station >= 0) setup.memory.PokeValue(kStationAddress, 2, static_cast<std::uint32_t>(station));

  FaultRates rates;
  if (!faults.empty() && !ParseFaultRates(faults, &rates, &error)) return Fail(error);

  // Signals are taken by sigwait below; block them before the serving
  // thread starts so that it inherits the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  UnitSimulator unit(std::move(setup));
  unit.SetFaultRates(rates, static_cast<std::uint32_t>(seed));
  unit.SetLateDelay(static_cast<int>(late));
  unit.SetBaud(static_cast<int>(baud), 8, parity, 1);
  unit.SetTurnaround(static_cast<int>(turnaround));
  unit.SetSilent(silent);
  std::mutex outMutex;
  if (transcript) {
    unit.SetTranscript([&outMutex](const std::string& line) {
      std::lock_guard<std::mutex> lock(outMutex);
      std::cout << line << std::endl;
    });
  }
  if (!unit.Start(&error)) return Fail(error);
  const std::string path = unit.SlavePath();
  if (!link.empty()) {
    ::unlink(link.c_str());  // a stale link of an earlier run
    if (::symlink(path.c_str(), link.c_str()) != 0) {
      unit.Stop();
      return Fail("cannot make link " + link + ": " + std::strerror(errno));
    }
  }
  {
    std::lock_guard<std::mutex> lock(outMutex);
    const int code = unit.ModelCode();
    const unsigned st = unit.StationAddress();
    std::cout << path << std::endl;
    std::cerr << (unit.Kind() == UnitKind::Hub ? "hub" : "field unit") << ", model " << code
              << (unit.Kind() == UnitKind::Field && !IsSupportedFieldModel(code) ? " (unsupported)"
                                                                                 : "")
              << ", station " << (st >> 8) << "-" << (st & 0xFF) << (silent ? ", silent" : "")
              << "; Ctrl+C stops" << std::endl;
  }
  int signal = 0;
  sigwait(&stopSignals, &signal);
  unit.Stop();
  if (!link.empty()) ::unlink(link.c_str());
  if (!saveDump.empty() && !SaveMemoryDump(unit.Snapshot(), saveDump, &error)) return Fail(error);
  return 0;
}
