/*
 * Runs `connect` and `ports`. It finds the settings file, opens a CliLink, and prints the unit's
 * summary either as plain lines or as one JSON object. It also lists the machine's serial devices.
 */
#include "cli/CliConnect.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "cli/CliLink.h"
#include "cli/CmdProfileShow.h"
#include "cli/JsonOutput.h"
#include "formats/SettingsFile.h"
#include "transport/UComPortPosix.h"

namespace verdalo::cli {
namespace {

// Control characters a unit might have put into a serial number must not
// reach the terminal as such.
std::string Printable(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // For example, ESC (0x1B) becomes the four characters \x1B. Bytes from 0x80 upward pass
    // through unchanged.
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
  // A writable Data folder next to the program selects the local file even when that file does not
  // exist yet.
  if (::access((exeDir + "Data").c_str(), W_OK) == 0) return local;
  const std::string user = UserDataDir(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  // The user's copy is used only if it can be read; otherwise the shared data folder is used.
  if (!user.empty() && ::access((user + kSettingsRelativePath).c_str(), R_OK) == 0)
    return user + kSettingsRelativePath;
  return SharedDataDir(exeDir) + kSettingsRelativePath;
}

namespace {

// The last line written to err, without the program's prefix: the reason a
// command failed before the unit said anything.
std::string LastLine(const std::string& text) {
  std::string t = text;
  while (!t.empty() && t.back() == '\n') t.pop_back();
  // For example, "verdalo: cannot open X\n" gives "cannot open X". The 9 in the next line is the
  // length of "verdalo: ".
  std::string line = t.substr(t.rfind('\n') == std::string::npos ? 0 : t.rfind('\n') + 1);
  if (line.rfind("verdalo: ", 0) == 0) line.erase(0, 9);
  return line;
}

int RunConnectJson(const ConnectOptions& o, const std::string& exeDir, std::ostream& out,
                   std::ostream& err) {
  nlohmann::json result = {
      {"command", "connect"}, {"port", o.port}, {"unit", o.hub ? "hub" : "field"}};
  // Everything the link says goes to err as without --json; its last word is
  // also the error text when it fails.
  std::ostringstream said;
  // Stays failed unless Open succeeds.
  int status = kExitFailed;
  {
    // The link is scoped so that anything it writes while shutting down also lands in said before
    // said is copied to err.
    CliLink link(o, said);
    status = link.Open(exeDir);
    if (status == kExitOk) {
      if (link.Connect()) {
        // The summary is dereferenced only after Connect has reported Online.
        result["summary"] = SummaryJson(*link.Manager().Summary());
        result["status"] = link.Shell().FConnection;
      } else {
        status = kExitFailed;
        result["status"] = link.Shell().FStatus;
        std::string error = link.FailureText();
        if (!link.StallCause().empty()) error += ": " + link.StallCause();
        result["error"] = error;
        // The same error text also goes to err, as in the plain-text path.
        said << error << "\n";
      }
    } else {
      result["status"] = link.Shell().FStatus;
      // Open has already written its reason to said, so that last line becomes the error field.
      result["error"] = LastLine(said.str());
    }
  }
  // err receives everything the link said; out receives nothing but the JSON.
  err << said.str();
  result["ok"] = status == kExitOk;
  result["exit_status"] = status;
  out << JsonText(result);
  return status;
}

}  // namespace

int RunConnect(const ConnectOptions& o, const std::string& exeDir, std::ostream& out,
               std::ostream& err) {
  if (o.json) return RunConnectJson(o, exeDir, out, err);
  CliLink link(o, err);
  if (const int status = link.Open(exeDir); status != kExitOk) return status;
  if (!link.Connect()) {
    // The failure text is printed without the "verdalo: " prefix, but the stall cause gets it.
    err << Printable(link.FailureText()) << "\n";
    if (!link.StallCause().empty()) err << "verdalo: " << link.StallCause() << "\n";
    return kExitFailed;
  }
  // Summary lines may carry text taken from the unit, so they are escaped.
  for (const auto& line : link.Manager().Summary()->Lines()) out << Printable(line) << "\n";
  out << "Status: " << Printable(link.Shell().FConnection) << "\n";
  // The settings' texts are made by the table, never taken from the unit.
  if (o.config) PrintSettings(link.Session(), out);
  return kExitOk;
}

int RunPorts(const PortsOptions& o, std::ostream& out) {
  const auto ports = ListSerialPorts(o.scan);
  if (o.json) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& p : ports) {
      nlohmann::json entry = {{"path", p.path},
                              {"by_id", p.byId},
                              {"description", p.description},
                              {"manufacturer", p.manufacturer},
                              {"usb_id", p.UsbId()},
                              {"serial_number", p.serialNumber},
                              {"accessible", p.accessProblem.empty()}};
      // Optional keys appear only when they carry something: a positive port number, a non-empty
      // access problem, and a timer value of zero or more.
      if (p.portNumber > 0) entry["port_number"] = p.portNumber;
      if (!p.accessProblem.empty()) entry["access_problem"] = p.accessProblem;
      if (const int timer = CurrentSerialDriver().LatencyTimerMs(p.path); timer >= 0)
        entry["latency_timer_ms"] = timer;
      list.push_back(entry);
    }
    out << JsonText({{"command", "ports"}, {"ports", list}});
    return kExitOk;
  }
  if (ports.empty()) out << "No serial devices found.\n";
  for (const auto& p : ports) {
    out << p.path;
    if (const std::string details = p.Details(); !details.empty()) out << "  " << details;
    out << "\n";
    for (const auto& link : p.byId) out << "  " << link << "\n";
    if (!p.accessProblem.empty()) out << "  " << p.accessProblem << "\n";
    // A USB adapter holds each reply back for up to its latency timer.
    if (const int timer = CurrentSerialDriver().LatencyTimerMs(p.path); timer >= 0) {
      out << "  latency timer: " << timer << " ms";
      // At 0 or 1 ms no advice is printed.
      if (timer > 1)
        out << " (replies wait up to that long; lower it to 1 ms: " << kLatencyDocPage << ")";
      out << "\n";
    }
  }
  return kExitOk;
}

}  // namespace verdalo::cli
