// verdalo-unitsim: a simulated field unit or hub on a pseudo-terminal.
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>

#include "sim/HistoryFill.h"
#include "sim/HubTables.h"
#include "sim/Presets.h"
#include "sim/TerminalLink.h"
#include "sim/UnitSimulator.h"
#include "version/VersionInfo.h"

namespace {

// Printed as is by --help or -h. The defaults it names (model 72, seed 1, late 1000, 9600 baud for
// --stats) match the values main falls back to.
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
    "  --hub-firmware HH   a hub of --model (10, 16, 44, 59, 73) with this firmware\n"
    "                      version byte, e.g. 17 for 1.7, and its per-slot tables\n"
    "  --history-events N  refill the history log with N events (more than the\n"
    "                      ring holds wraps it)\n"
    "  --station HHLL      station address in hexadecimal (default 0501)\n"
    "  --link PATH         also make a symbolic link PATH to the terminal\n"
    "  --baud N            pace the line at N baud: each request and each reply\n"
    "                      takes its time on the wire\n"
    "  --parity            count a parity bit per byte (with --baud)\n"
    "  --turnaround MS     the unit's reaction time before each reply\n"
    "  --fault LIST        fault rates, e.g. drop=0.05,corrupt=0.05,truncate=0.02,\n"
    "                      garbage=0.01,late=0.01,wrongstation=0.01\n"
    "  --seed N            seed of the fault generator (default 1)\n"
    "  --late MS           delay of a late reply (default 1000)\n"
    "  --silent            never answer\n"
    "  --analog1 UA        analog input 1 measures UA microamperes (calibration)\n"
    "  --still             keep the status block as it is (by default totalizers\n"
    "                      count with flow and the radio readings wander)\n"
    "  --alarm LIST        raise alarms: outputs with an overflow alarm, \"p\" before\n"
    "                      an output for an overpressure alarm, e.g. 2,5,p1\n"
    "  --transcript        print every request and reply with a timestamp\n"
    "  --stats             when stopped, print the frames and bytes of the run and\n"
    "                      their time on the wire (at --baud, else at 9600)\n"
    "  --version           the version and the git revision\n"
    "  --help              this text\n";

// Stores the value only when the whole text is one number in lo..hi in the given base. Empty text,
// trailing characters, an overflow (errno set) or an out-of-range value all return false and leave
// out unchanged. For example, "0501" in base 16 gives 1281.
bool Number(const char* text, long lo, long hi, int base, long* out) {
  char* end = nullptr;
  // strtol sets errno on overflow but never clears it, so it is reset first to keep a stale error
  // from rejecting a good number.
  errno = 0;
  const long v = std::strtol(text, &end, base);
  if (errno != 0 || end == text || *end != '\0' || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// Every setup or usage failure in main returns through here, so all of them exit with code 2 after
// one line on stderr.
int Fail(const std::string& message) {
  std::cerr << "verdalo-unitsim: " << message << "\n";
  return 2;
}

// "2,5,p1": overflow alarms of outputs 2 and 5, overpressure alarm of output 1.
bool RaiseAlarms(verdalo::sim::UnitSimulator& unit, const std::string& list, std::string* error) {
  // Splits the list at commas; an empty list raises nothing and succeeds.
  std::size_t start = 0;
  while (start < list.size()) {
    const std::size_t comma = list.find(',', start);
    std::string item =
        list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    start = comma == std::string::npos ? list.size() : comma + 1;
    // A leading p or P selects the overpressure alarm and is stripped before the number is read,
    // so "p1" asks for output 1 with pressure set. An empty item, as from ",,", fails the number
    // check.
    const bool pressure = !item.empty() && (item[0] == 'p' || item[0] == 'P');
    if (pressure) item.erase(0, 1);
    long output = 0;
    // Numbers outside 1..16 are refused before the unit is asked, and a false from RaiseAlarm is
    // reported the same way. The first bad item stops the list, but items before it stay raised.
    if (!Number(item.c_str(), 1, 16, 10, &output) ||
        !unit.RaiseAlarm(static_cast<int>(output), pressure)) {
      *error = "--alarm: no such alarm on this unit: " + item;
      return false;
    }
  }
  return true;
}

// The run's traffic, e.g. "42 requests, 336 bytes; 42 replies, 1386 bytes;
// 1722 bytes on the wire: 1793.8 ms at 9600 baud".
void PrintStats(const verdalo::sim::LineStats& s, int baud, bool parity) {
  // Both directions share the line, so their bytes are summed. A byte is 10 bits (start, 8 data,
  // stop), or 11 with parity: 1722 bytes × 10 / 9600 baud = 1793.75 ms, shown as 1793.8 ms.
  const std::size_t bytes = s.requestBytes + s.replyBytes;
  const int bits = parity ? 11 : 10;
  const double ms = static_cast<double>(verdalo::sim::WireTimeUs(bytes, baud, bits)) / 1000.0;
  char wire[64];
  std::snprintf(wire, sizeof wire, "%.1f ms", ms);
  std::cerr << s.requests << " requests, " << s.requestBytes << " bytes; " << s.replies
            << " replies, " << s.replyBytes << " bytes; " << bytes << " bytes on the wire: " << wire
            << " at " << baud << " baud" << std::endl;
}

}  // namespace

// Reads the options, builds the setup, starts the unit on a pseudo-terminal, then blocks until a
// stop signal. The terminal path is the first line written to stdout.
int main(int argc, char** argv) {
  using namespace verdalo::sim;
  // -1 marks "not given"; each of these is applied only when it is 0 or more.
  long analog1 = -1;
  long model = -1, historyEvents = -1, baud = 0, turnaround = 0, seed = 1, late = 1000,
       station = -1, hubFirmware = -1;
  std::string profile, dump, saveDump, link, faults, alarms;
  bool silent = false, transcript = false, parity = false, still = false, stats = false;

  struct NumberOption {
    const char* name;
    long* value;
    long lo, hi;
    int base;
    const char* needs;
  };
  const NumberOption numbers[] = {
      {"--model", &model, 0, 255, 10, "a code 0..255"},
      {"--history-events", &historyEvents, 0, 100000, 10, "a count"},
      {"--station", &station, 0, 0xFFFF, 16, "a hexadecimal address 0..FFFF"},
      {"--baud", &baud, 1, 4000000, 10, "a rate"},
      {"--turnaround", &turnaround, 0, 60000, 10, "milliseconds"},
      {"--seed", &seed, 0, 0xFFFFFFFFL, 10, "a number"},
      {"--late", &late, 0, 600000, 10, "milliseconds"},
      {"--hub-firmware", &hubFirmware, 0, 0xFF, 16, "a version byte in hexadecimal, e.g. 17"},
      {"--analog1", &analog1, 0, 65535, 10, "microamperes 0..65535"},
  };
  struct TextOption {
    const char* name;
    std::string* value;
    const char* needs;
  };
  const TextOption texts[] = {
      {"--profile", &profile, "a file"},    {"--dump", &dump, "a file"},
      {"--save-dump", &saveDump, "a file"}, {"--link", &link, "a path"},
      {"--fault", &faults, "a list"},       {"--alarm", &alarms, "a list"},
  };
  struct FlagOption {
    const char* name;
    bool* value;
  };
  const FlagOption flags[] = {{"--parity", &parity},
                              {"--silent", &silent},
                              {"--transcript", &transcript},
                              {"--still", &still},
                              {"--stats", &stats}};

  // Each argument is matched against all three tables, and a number or text option also consumes
  // the next argument. Options are handled in order, so a bad option before --help fails first.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--version") {
      std::cout << verdalo::VersionText("verdalo-unitsim") << "\n";
      return 0;
    }
    // next is null for the last argument, so a value option at the end fails instead of reading
    // past argv.
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    bool known = false;
    for (const NumberOption& o : numbers) {
      if (arg != o.name) continue;
      if (!next || !Number(next, o.lo, o.hi, o.base, o.value))
        return Fail(arg + " needs " + o.needs);
      ++i;
      known = true;
    }
    for (const TextOption& o : texts) {
      if (arg != o.name) continue;
      if (!next) return Fail(arg + " needs " + o.needs);
      *o.value = next;
      ++i;
      known = true;
    }
    for (const FlagOption& o : flags) {
      if (arg != o.name) continue;
      *o.value = true;
      known = true;
    }
    if (!known) return Fail("unknown option " + arg + " (see --help)");
  }
  // A dump and a profile each supply the whole starting memory, so only one can be given.
  if (!profile.empty() && !dump.empty()) return Fail("--profile and --dump exclude each other");

  std::string error;
  UnitSetup setup;
  // Precedence is dump, then profile, then hub firmware, then the plain preset. --model still
  // reaches LoadProfile, as -1 when it was not given.
  if (!dump.empty()) {
    auto loaded = LoadMemoryDump(dump, &error);
    if (!loaded) return Fail(dump + ": " + error);
    setup = std::move(*loaded);
  } else if (!profile.empty()) {
    auto loaded = LoadProfile(profile, static_cast<int>(model), &error);
    if (!loaded) return Fail(profile + ": " + error);
    setup = std::move(*loaded);
  } else if (hubFirmware >= 0) {
    // A model without hub tables has no slots; this includes -1 when --model is absent, so
    // --hub-firmware alone fails here.
    if (HubSlotCount(static_cast<int>(model)) == 0)
      return Fail("--hub-firmware needs --model 10, 16, 44, 59 or 73");
    setup = HubPreset(static_cast<int>(model), static_cast<std::uint8_t>(hubFirmware));
  } else {
    // With no --model the preset of model 72 is used.
    setup = Preset(model < 0 ? 72 : static_cast<int>(model));
  }
  // Runs after the setup is chosen, so it overwrites the history of a loaded dump or profile; the
  // current time is passed in.
  if (historyEvents >= 0)
    FillHistoryEvents(setup.memory, std::time(nullptr), static_cast<int>(historyEvents));
  // --station overrides whatever the setup carried, written as 2 bytes at kStationAddress.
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
  // The three signals stay pending instead of killing the process, so sigwait can take them and
  // the shutdown steps below still run.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  UnitSimulator unit(std::move(setup));
  // The seed option allows up to 0xFFFFFFFF, which fits the 32-bit cast.
  unit.SetFaultRates(rates, static_cast<std::uint32_t>(seed));
  unit.SetLateDelay(static_cast<int>(late));
  // 8 data bits and 1 stop bit, with parity as given; baud is 0 when --baud is absent.
  unit.SetBaud(static_cast<int>(baud), 8, parity, 1);
  unit.SetTurnaround(static_cast<int>(turnaround));
  unit.SetSilent(silent);
  if (analog1 >= 0) unit.SetAnalog1Reading(static_cast<int>(analog1));
  unit.SetLiveStatus(!still);
  // Runs before Start, so a bad alarm list exits before any terminal is created.
  if (!RaiseAlarms(unit, alarms, &error)) return Fail(error);
  // Transcript lines come from the serving thread; this lock keeps them from interleaving with the
  // startup lines printed below.
  std::mutex outMutex;
  if (transcript) {
    unit.SetTranscript([&outMutex](const std::string& line) {
      std::lock_guard<std::mutex> lock(outMutex);
      std::cout << line << std::endl;
    });
  }
  if (!unit.Start(&error)) return Fail(error);
  const std::string path = unit.SlavePath();
  // If the link cannot be made, the unit is stopped before exiting so its terminal does not
  // outlive the run.
  if (!link.empty() && !MakeTerminalLink(link, path, &error)) {
    unit.Stop();
    return Fail(error);
  }
  {
    std::lock_guard<std::mutex> lock(outMutex);
    const int code = unit.ModelCode();
    const unsigned st = unit.StationAddress();
    std::cout << path << std::endl;
    // The station is shown as high byte and low byte in decimal: 0x0501 prints as "5-1".
    std::cerr << (unit.Kind() == UnitKind::Hub ? "hub" : "field unit") << ", model " << code
              << (unit.Kind() == UnitKind::Field && !IsSupportedFieldModel(code) ? " (unsupported)"
                                                                                 : "")
              << ", station " << (st >> 8) << "-" << (st & 0xFF) << (silent ? ", silent" : "")
              << "; Ctrl+C stops" << std::endl;
  }
  int signal = 0;
  // Blocks until SIGINT, SIGTERM or SIGHUP arrives; no handler runs, because the signals are
  // blocked.
  sigwait(&stopSignals, &signal);
  unit.Stop();
  // The link is removed only after Stop, so it never points at a terminal that is still served.
  if (!link.empty()) RemoveTerminalLink(link, path);
  // Without --baud the wire time is computed at 9600, as the usage text says.
  if (stats) PrintStats(unit.Stats(), baud > 0 ? static_cast<int>(baud) : 9600, parity);
  // The dump is taken after Stop, so memory no longer changes while it is written; a failure still
  // exits with code 2.
  if (!saveDump.empty() && !SaveMemoryDump(unit.Snapshot(), saveDump, &error)) return Fail(error);
  return 0;
}
