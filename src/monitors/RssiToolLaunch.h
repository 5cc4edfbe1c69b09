#pragma once
// Where the radio diagnostics program is and what it is started with.
//
// The suite starts SLU_RSSI_Monitor for a receive test with the port it uses
// (a port number or a device path) and, when known, the unit's address:
//
//   RssiToolLaunch l = PlanRssiToolLaunch(exeDir, "/dev/ttyUSB0", 0x0C01);
//   if (l.program.empty()) show(l.error);   // names every place looked at
//   else start(l.program, l.arguments, l.workingDir);
//
// The arguments are a list handed to the process as they are, never a
// command text for a shell.
#include <cstdint>
#include <string>
#include <vector>

namespace verdalo {

inline constexpr const char* kRssiToolName = "SLU_RSSI_Monitor";
inline constexpr const char* kRssiToolFolder = "SLU RSSI Mon/";

struct RssiToolLaunch {
  std::string program;     // full path of the program found; "" when missing
  std::string workingDir;  // its folder, with a trailing "/"
  std::vector<std::string> arguments;
  std::vector<std::string> searched;  // every path looked at, in order
  std::string error;                  // why nothing can be started
};

// The places the program is looked for, in order: "SLU RSSI Mon/" under the
// suite's folder, the suite's folder itself (both programs installed side by
// side), then the installation's program folder when it is another one.
std::vector<std::string> RssiToolCandidates(const std::string& suiteDir);

// The command line for a receive test: "Port:" + port, "Unidad:" + the
// address in 4 hexadecimal digits (when unitAddress >= 0), "Delay:500",
// "AutoRSSI:".
std::vector<std::string> RssiToolArguments(const std::string& port, int unitAddress);

// Finds the program (the first candidate that is an executable file) and
// plans its start. port is a port number ("3") or a device path; an empty
// port or one holding a line break is refused.
RssiToolLaunch PlanRssiToolLaunch(const std::string& suiteDir, const std::string& port,
                                  int unitAddress);

}  // namespace verdalo
