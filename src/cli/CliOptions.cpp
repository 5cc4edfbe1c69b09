/*
 * Turns the words after the program name into a ParsedCommandLine for the help, ports and connect
 * commands. ParseCommandLine picks the command from the first word, then walks the connect options
 * with small lambdas that take a value (inline after = or as the next word), check a flag or
 * range-check a number, returning at the first error. Only after the loop does it require --port,
 * tie --remote to --hub and turn the port text into a Device through ResolveDevice; a help request
 * skips those checks. The usage functions return the help text of each command.
 */
#include "cli/CliOptions.h"

#include <cctype>

#include "workflows/RemoteAddress.h"

namespace verdalo::cli {
namespace {

// A whole non-negative decimal number that fits comfortably in an int.
std::optional<int> Number(const std::string& text) {
  // At most nine digits, so the largest value, 999999999, stays below INT_MAX and the loop cannot
  // overflow; signs, spaces and an empty text all fail.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int v = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

bool IsHelp(const std::string& a) { return a == "--help" || a == "-h"; }

}  // namespace

// Spaces are dropped and letters upper-cased first, so "8 n 1" becomes 8N1: 8 data bits, parity N,
// 1 stop bit. Anything other than exactly three characters fails.
std::optional<CharFormat> ParseCharFormat(const std::string& raw) {
  std::string t;
  for (char c : raw)
    if (c != ' ') t.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  if (t.size() != 3) return std::nullopt;
  CharFormat f;
  if (t[0] != '7' && t[0] != '8') return std::nullopt;
  f.dataBits = t[0] - '0';
  if (std::string("NEOMS").find(t[1]) == std::string::npos) return std::nullopt;
  f.parity = t[1];
  if (t[2] != '1' && t[2] != '2') return std::nullopt;
  f.stopBits = t[2] - '0';
  return f;
}

// error is written only on failure and must point somewhere. The demo form is tried first, then a
// bare number, then an absolute path.
std::optional<Device> ResolveDevice(const std::string& text, std::string* error) {
  Device d;
  if (text == "demo" || text.rfind("demo:", 0) == 0) {
    d.demo = true;
    // Only a text starting with demo: can be longer than four characters here; demo: with nothing
    // after it fails because Number rejects an empty text, and demo alone leaves demoModel as
    // Device sets it.
    if (text.size() > 4) {
      auto model = Number(text.substr(5));
      if (!model || *model > 255) {
        *error = "bad demo model \"" + text.substr(5) + "\" (a model code 0..255, as in demo:52)";
        return std::nullopt;
      }
      d.demoModel = *model;
    }
    return d;
  }
  if (auto n = Number(text)) {
    if (*n < 1) {
      *error = "port numbers start at 1";
      return std::nullopt;
    }
    // Port numbers count from 1, so 3 names /dev/ttyS2.
    d.path = "/dev/ttyS" + std::to_string(*n - 1);
    return d;
  }
  if (!text.empty() && text.front() == '/') {
    d.path = text;
    return d;
  }
  *error = "\"" + text + "\" is not a port number, a device path or demo[:MODEL]";
  return std::nullopt;
}

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  ParsedCommandLine r;
  // No words at all asks for help but also carries an error.
  if (args.empty()) {
    r.command = Command::Help;
    r.error = "no command given";
    return r;
  }
  const std::string& cmd = args[0];
  if (IsHelp(cmd) || cmd == "help") {
    r.command = Command::Help;
    return r;
  }
  if (cmd == "ports") {
    r.command = Command::Ports;
    for (size_t i = 1; i < args.size(); ++i) {
      if (IsHelp(args[i])) {
        r.help = true;
      } else {
        r.error = "ports: unknown option \"" + args[i] + "\"";
        return r;
      }
    }
    return r;
  }
  if (cmd != "connect") {
    r.error = "unknown command \"" + cmd + "\"";
    return r;
  }
  r.command = Command::Connect;
  ConnectOptions& o = r.connect;
  for (size_t i = 1; i < args.size(); ++i) {
    std::string a = args[i];
    std::string value;
    bool hasInline = false;
    // Only words starting with -- are split, at the first =, so --remote=1-2 gives option --remote
    // and value 1-2; a later = stays in the value.
    if (a.rfind("--", 0) == 0) {
      const size_t eq = a.find('=');
      if (eq != std::string::npos) {
        value = a.substr(eq + 1);
        a.resize(eq);
        hasInline = true;
      }
    }
    auto takeValue = [&](std::string* out) {
      if (hasInline) {
        *out = value;
        return true;
      }
      // The next word is an option of its own ("--port --help"), not a value.
      if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
        r.error = "connect: " + a + " needs a value";
        return false;
      }
      *out = args[++i];
      return true;
    };
    // A flag written as --hub=1 is refused rather than read as true.
    auto flag = [&]() {
      if (hasInline) r.error = "connect: " + a + " takes no value";
      return !hasInline;
    };
    // Takes a value and range-checks it: --baud 40 fails with "wants a number from 50 to 4000000",
    // while on success out holds the number.
    auto number = [&](std::optional<int>* out, int min, int max) {
      std::string v;
      if (!takeValue(&v)) return false;
      auto n = Number(v);
      if (!n || *n < min || *n > max) {
        r.error = "connect: " + a + " wants a number from " + std::to_string(min) + " to " +
                  std::to_string(max) + ", not \"" + v + "\"";
        return false;
      }
      *out = *n;
      return true;
    };

    if (IsHelp(a)) {
      r.help = true;
    } else if (a == "--port") {
      if (!takeValue(&o.port)) return r;
    } else if (a == "--baud") {
      if (!number(&o.baud, 50, 4000000)) return r;
    } else if (a == "--format") {
      std::string v;
      if (!takeValue(&v)) return r;
      o.format = ParseCharFormat(v);
      if (!o.format) {
        r.error =
            "connect: --format wants data bits, parity and stop bits, as in 8N1, not \"" + v + "\"";
        return r;
      }
    } else if (a == "--timeout") {
      if (!number(&o.timeoutMs, 1, 600000)) return r;
    } else if (a == "--step-delay") {
      if (!number(&o.stepDelayMs, 0, 600000)) return r;
    } else if (a == "--hub") {
      if (!flag()) return r;
      o.hub = true;
    } else if (a == "--remote") {
      std::string v;
      if (!takeValue(&v)) return r;
      o.remoteAddress = workflows::ParseRemoteAddress(v);
      if (!o.remoteAddress) {
        r.error = "connect: --remote wants an address A-B of two numbers 0..255, not \"" + v + "\"";
        return r;
      }
    } else if (a == "--trace") {
      if (!flag()) return r;
      o.trace = true;
    } else if (a == "--settings") {
      std::string v;
      if (!takeValue(&v)) return r;
      o.settingsFile = v;
    } else {
      // The error quotes the word as typed, any =value included, not the trimmed option name.
      r.error = "connect: unknown option \"" + args[i] + "\"";
      return r;
    }
  }
  // Help wins over every later check, so connect --help needs no --port.
  if (r.help) return r;
  if (o.port.empty()) {
    r.error = "connect: --port is missing (a port number, a device path or demo[:MODEL])";
    return r;
  }
  // Checked after the loop, so --remote may come before --hub on the command line.
  if (o.remoteAddress && !o.hub) {
    r.error = "connect: --remote is for hubs; add --hub";
    return r;
  }
  std::string why;
  auto device = ResolveDevice(o.port, &why);
  if (!device) {
    r.error = "connect: " + why;
    return r;
  }
  // Only a parse that passed every check reaches this point; on any earlier error o.device keeps
  // its default.
  o.device = *device;
  return r;
}

std::string UsageText() {
  return "Usage: verdalo COMMAND [OPTIONS]\n"
         "\n"
         "Talks to Verdalo field units (SLU) and hubs (HCU) over a serial line.\n"
         "\n"
         "Commands:\n"
         "  ports      list the serial devices of this machine\n"
         "  connect    connect to a unit, read it and print its summary\n"
         "  history    download a unit's history log and export it (txt, csv, xml)\n"
         "  profile    save a unit's profile, or apply one to a unit (save|apply)\n"
         "  program    save a unit's programs, or load them into a unit (save|load)\n"
         "\n"
         "Run 'verdalo COMMAND --help' for the options of a command.\n";
}

std::string PortsUsageText() {
  return "Usage: verdalo ports\n"
         "\n"
         "Lists the serial devices found in /dev/serial/by-id, /dev/ttyUSB*,\n"
         "/dev/ttyACM* and /dev/ttyS* (a ttyS device only when the kernel found\n"
         "a UART behind it), one a line, with the port number of each ttyS device.\n";
}

std::string ConnectUsageText() {
  return "Usage: verdalo connect --port DEV [OPTIONS]\n"
         "\n"
         "Connects to the unit on DEV, reads it as the suite's Connection Manager\n"
         "does and prints its summary, one field a line, then 'Status: ...'.\n"
         "Exit status 0 when the summary was shown, 1 when the connection failed,\n"
         "2 on a bad command line.\n"
         "\n"
         "  --port DEV         a port number (1 is /dev/ttyS0), a device path, or\n"
         "                     demo[:MODEL] for a simulated unit of that model code\n"
         "  --baud N           baud rate\n"
         "  --format 8N1       data bits (7, 8), parity (N, E, O, M, S), stop bits (1, 2)\n"
         "  --timeout MS       read timeout of one reply\n"
         "  --step-delay MS    pause between a reply and the next request\n"
         "  --hub              connect to a hub (HCU) instead of a field unit\n"
         "  --remote A-B       hub address to use instead of detecting it (with --hub)\n"
         "  --trace            write every frame to standard error (\"Tx : ..\", \"Rx : ..\")\n"
         "  --settings FILE    the settings file to read (default: the suite's\n"
         "                     Data/Config.ini next to this program)\n"
         "\n"
         "Options not given come from the settings file.\n";
}

}  // namespace verdalo::cli
