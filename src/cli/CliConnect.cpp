#include "cli/CliConnect.h"

#include <unistd.h>

#include <cstdlib>

#include "cli/CliLink.h"
#include "cli/CmdHistory.h"
#include "cli/CmdProfile.h"
#include "cli/SerialPorts.h"
#include "shell/SettingsFile.h"

namespace verdalo::cli {
namespace {

// Control characters a unit might have put into a serial number must not
// reach the terminal as such.
std::string Printable(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

}  // namespace

std::string DefaultSettingsPath(const std::string& exeDir) {
  const std::string local = exeDir + kSettingsRelativePath;
  if (::access((exeDir + "Data").c_str(), W_OK) == 0) return local;
  const std::string user = UserDataDir(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  if (!user.empty() && ::access((user + kSettingsRelativePath).c_str(), R_OK) == 0)
    return user + kSettingsRelativePath;
  return local;
}

int RunConnect(const ConnectOptions& o, const std::string& exeDir, std::ostream& out,
               std::ostream& err) {
  CliLink link(o, err);
  if (const int status = link.Open(exeDir); status != kExitOk) return status;
  if (!link.Connect()) {
    err << Printable(link.FailureText()) << "\n";
    if (!link.StallCause().empty()) err << "verdalo: " << link.StallCause() << "\n";
    return kExitFailed;
  }
  for (const auto& line : link.Manager().Summary()->Lines()) out << Printable(line) << "\n";
  out << "Status: " << Printable(link.Shell().FConnection) << "\n";
  return kExitOk;
}

int RunPorts(std::ostream& out) {
  const auto ports = ListSerialPorts();
  if (ports.empty()) out << "No serial devices found.\n";
  for (const auto& p : ports) {
    out << p.path;
    if (!p.note.empty()) out << "  " << p.note;
    out << "\n";
  }
  return kExitOk;
}

int Main(const std::vector<std::string>& args, const std::string& exeDir, std::ostream& out,
         std::ostream& err) {
  if (!args.empty() && (args[0] == "profile" || args[0] == "program"))
    return ProfileMain(args, exeDir, out, err);
  if (!args.empty() && args[0] == "history") return HistoryMain(args, exeDir, out, err);
  const ParsedCommandLine cl = ParseCommandLine(args);
  if (!cl.error.empty()) {
    err << "verdalo: " << cl.error << "\n";
    err << "Run 'verdalo --help' for the commands and their options.\n";
    return kExitUsage;
  }
  switch (cl.command) {
    case Command::Help:
      out << UsageText();
      return kExitOk;
    case Command::Ports:
      if (cl.help) {
        out << PortsUsageText();
        return kExitOk;
      }
      return RunPorts(out);
    case Command::Connect:
      if (cl.help) {
        out << ConnectUsageText();
        return kExitOk;
      }
      return RunConnect(cl.connect, exeDir, out, err);
    case Command::None:
      break;
  }
  out << UsageText();
  return kExitUsage;
}

}  // namespace verdalo::cli
