#include "cli/CliOptions.h"

#include <CLI/CLI.hpp>
#include <cctype>

#include "workflows/RemoteAddress.h"

namespace verdalo::cli {
namespace {

// A whole non-negative decimal number that fits comfortably in an int.
std::optional<int> Number(const std::string& text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  int v = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

// A decimal number from min to max: no sign, no hex, no exponent.
CLI::Validator Whole(int min, int max) {
  const std::string range = std::to_string(min) + " to " + std::to_string(max);
  return CLI::Validator(
      [min, max, range](std::string& text) -> std::string {
        const auto n = Number(text);
        if (!n || *n < min || *n > max) return "wants a number from " + range + ", not " + text;
        return {};
      },
      "");
}

// An optional<int> option whose value is checked by Whole.
CLI::Option* NumberOption(CLI::App& cmd, const std::string& name, std::optional<int>& target,
                          int min, int max, const std::string& help) {
  return cmd
      .add_option_function<std::string>(
          name, [&target](const std::string& v) { target = Number(v); }, help)
      ->check(Whole(min, max));
}

}  // namespace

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

std::optional<Device> ResolveDevice(const std::string& text, std::string* error) {
  Device d;
  if (text == "demo" || text.rfind("demo:", 0) == 0) {
    d.demo = true;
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

void AddLinkOptions(CLI::App& cmd, ConnectOptions& o) {
  cmd.add_option_function<std::string>(
         "--port",
         [&o](const std::string& v) {
           std::string why;
           o.port = v;
           o.device = ResolveDevice(v, &why).value_or(Device{});
         },
         "a port number (1 is /dev/ttyS0), a device path, or demo[:MODEL] for a "
         "simulated unit of that model code")
      ->required()
      ->type_name("DEV")
      ->check(CLI::Validator(
          [](std::string& v) {
            std::string why;
            return ResolveDevice(v, &why) ? std::string() : why;
          },
          ""));
  NumberOption(cmd, "--baud", o.baud, 50, 4000000, "baud rate")->type_name("N");
  cmd.add_option_function<std::string>(
         "--format", [&o](const std::string& v) { o.format = ParseCharFormat(v); },
         "data bits (7, 8), parity (N, E, O, M, S), stop bits (1, 2)")
      ->type_name("8N1")
      ->check(CLI::Validator(
          [](std::string& v) {
            return ParseCharFormat(v)
                       ? std::string()
                       : "wants data bits, parity and stop bits, as in 8N1, not " + v;
          },
          ""));
  NumberOption(cmd, "--timeout", o.timeoutMs, 1, 600000, "read timeout of one reply")
      ->type_name("MS");
  NumberOption(cmd, "--step-delay", o.stepDelayMs, 0, 600000,
               "pause between a reply and the next request")
      ->type_name("MS");
  CLI::Option* hub = cmd.add_flag("--hub", o.hub, "connect to a hub (HCU) instead of a field unit")
                         ->disable_flag_override();
  cmd.add_option_function<std::string>(
         "--remote",
         [&o](const std::string& v) { o.remoteAddress = workflows::ParseRemoteAddress(v); },
         "hub address to use instead of detecting it")
      ->type_name("A-B")
      ->check(CLI::Validator(
          [](std::string& v) {
            return workflows::ParseRemoteAddress(v)
                       ? std::string()
                       : "wants an address A-B of two numbers 0..255, not " + v;
          },
          ""))
      ->needs(hub);
  cmd.add_flag("--trace", o.trace, "write every frame to standard error (\"Tx : ..\", \"Rx : ..\")")
      ->disable_flag_override();
  cmd.add_option_function<std::string>(
         "--trace-file", [&o](const std::string& v) { o.traceFile = v; },
         "write every frame and timeout to FILE, each line with its time, as the terminal "
         "window's Save does")
      ->type_name("FILE");
  cmd.add_option_function<std::string>(
         "--settings", [&o](const std::string& v) { o.settingsFile = v; },
         "the settings file to read (default: the suite's)")
      ->type_name("FILE");
}

void AddJsonOption(CLI::App& cmd, bool& json) {
  cmd.add_flag("--json", json, "print the result as one JSON object on standard output")
      ->disable_flag_override();
}

}  // namespace verdalo::cli
