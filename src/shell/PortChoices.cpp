/*
 * Builds the port box's entries from a device scan and the list of recent ports. Thirty COM
 * entries come first, each tied to /dev/ttyS(n-1). Other devices follow, each with its by-id
 * links, and the demo entry goes last. Up to kRecentPorts recent ports are copied to the front.
 * RememberPort keeps the recent list newest first with no repeats. Both it and MakePortChoices
 * skip empty names and the demo port, so neither ever enters the recent list. ReadTimeoutOf takes
 * the sixth whitespace-separated field of a settings line.
 */
#include "shell/PortChoices.h"

#include <algorithm>
#include <sstream>

#include "shell/ShellRules.h"

namespace verdalo {

namespace {

// The marks after a device's name: present, busy (and by whom), not allowed.
std::string Marks(const SerialPortInfo& info) {
  // A busy device's holder replaces "[found]". An access problem is added after it, so heldBy
  // "minicom (pid 12)" plus a "no permission..." problem gives "  [busy: minicom (pid 12)]  [no
  // permission: join the dialout group]". The prefix test matches the text AccessProblemText
  // builds for EACCES and EPERM.
  std::string marks = "  [found]";
  if (!info.heldBy.empty()) marks = "  [busy: " + info.heldBy + "]";
  if (!info.accessProblem.empty())
    marks += info.accessProblem.rfind("no permission", 0) == 0
                 ? "  [no permission: join the dialout group]"
                 : "  [cannot open]";
  return marks;
}

std::string ComText(int n) {
  // COM 3 gives "COM 3 (/dev/ttyS2)", because ListSerialPorts numbers ttyS n as port n+1.
  return "COM " + std::to_string(n) + " (/dev/ttyS" + std::to_string(n - 1) + ")";
}

}  // namespace

std::vector<PortChoice> MakePortChoices(const std::vector<SerialPortInfo>& found,
                                        const std::vector<std::string>& recent) {
  std::vector<PortChoice> all;
  // COM n and /dev/ttyS(n-1) are one port: one entry, marked when present.
  for (int n = 1; n <= kComPorts; ++n) {
    // The entry's port is the number as text, which is also the key that recent numbered ports are
    // matched against below.
    PortChoice c{ComText(n), std::to_string(n), {}, false, false};
    // If several scanned devices carry the same number, each adds its marks and the last one's
    // tooltip wins.
    for (const SerialPortInfo& info : found) {
      if (info.portNumber != n) continue;
      c.text += Marks(info);
      c.toolTip = info.accessProblem;
      c.present = true;
    }
    all.push_back(std::move(c));
  }
  for (const SerialPortInfo& info : found) {
    // Devices numbered 1 to 30 were merged above. A ttyS30 (port 31) is beyond kComPorts and is
    // listed here by path instead.
    if (info.portNumber > 0 && info.portNumber <= kComPorts) continue;
    const std::string details = info.Details();
    std::string text = details.empty() ? info.path : info.path + "  (" + details + ")";
    all.push_back({text + Marks(info), info.path, info.accessProblem, false, true});
    for (const std::string& link : info.byId)
      all.push_back({link + "  (-> " + info.path + ")", link, info.accessProblem, false, true});
  }
  std::vector<PortChoice> out;
  for (const std::string& port : recent) {
    if (port.empty() || port == kDemoPort) continue;
    // A number names the COM entry; a path the entry of that device, or
    // itself when the scan does not list it (a pseudo-terminal, an adapter
    // unplugged).
    const int n = ComPortNumber(port);
    // A recent "3" matches the COM 3 entry; a recent path matches an entry whose port is that
    // path.
    const std::string key = n > 0 ? std::to_string(n) : port;
    auto it =
        std::find_if(all.begin(), all.end(), [&](const PortChoice& c) { return c.port == key; });
    // An unlisted recent port gets a plain entry showing its own text, with present false.
    PortChoice c = it != all.end() ? *it : PortChoice{port, port, {}, false, false};
    c.recent = true;
    out.push_back(std::move(c));
    if (static_cast<int>(out.size()) == kRecentPorts) break;
  }
  // Recent entries also stay at their usual place, so they appear twice, once with recent set.
  out.insert(out.end(), all.begin(), all.end());
  out.push_back({"Demo unit", kDemoPort, {}, false, true});
  return out;
}

std::vector<std::string> RememberPort(std::vector<std::string> recent, const std::string& port) {
  if (port.empty() || port == kDemoPort) return recent;
  recent.erase(std::remove(recent.begin(), recent.end(), port), recent.end());
  recent.insert(recent.begin(), port);
  // Trimming keeps the newest kRecentPorts, since the new port was just put first.
  if (static_cast<int>(recent.size()) > kRecentPorts) recent.resize(kRecentPorts);
  return recent;
}

int ReadTimeoutOf(const std::string& line, int fallback) {
  std::istringstream in(line);
  std::string field;
  for (int i = 0; i < 6; ++i)
    if (!(in >> field)) return fallback;
  // At most six digits, so stoi cannot overflow an int. In "3 9600 8 N 1 500" the loop ends on
  // "500", giving 500; a line of five fields returns fallback.
  if (field.empty() || field.size() > 6 ||
      !std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return fallback;
  return std::stoi(field);
}

}  // namespace verdalo
