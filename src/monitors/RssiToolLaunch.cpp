/*
 * Works out how to start the radio monitor program. It checks the port first, then builds the list
 * of paths to try and takes the first executable regular file, deriving its folder and the
 * argument list from it. When no path fits, the error names every path tried.
 */
#include "monitors/RssiToolLaunch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace verdalo {

namespace {

std::string WithSlash(std::string dir) {
  // An empty folder means the current one, so "/opt/v" becomes "/opt/v/" and "" becomes "./".
  if (dir.empty()) dir = "./";
  if (dir.back() != '/') dir += '/';
  return dir;
}

bool ExecutableFile(const std::string& path) {
  struct stat st {};
  // Directories and files without execute permission fail, so the search moves on to the next
  // candidate.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::vector<std::string> RssiToolCandidates(const std::string& suiteDir) {
  const std::string dir = WithSlash(suiteDir);
  std::vector<std::string> out = {dir + kRssiToolFolder + kRssiToolName, dir + kRssiToolName};
#ifdef VERDALO_INSTALL_BINDIR
  const std::string installed = WithSlash(VERDALO_INSTALL_BINDIR) + kRssiToolName;
  if (std::find(out.begin(), out.end(), installed) == out.end()) out.push_back(installed);
#endif
  return out;
}

std::vector<std::string> RssiToolArguments(const std::string& port, int unitAddress) {
  std::vector<std::string> args = {"Port:" + port};
  if (unitAddress >= 0) {
    char hex[8];
    // Only the low 16 bits are printed, so 0x0C01 gives "Unidad:0C01".
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(unitAddress & 0xFFFF));
    args.push_back(std::string("Unidad:") + hex);
  }
  args.push_back("Delay:500");
  args.push_back("AutoRSSI:");
  return args;
}

RssiToolLaunch PlanRssiToolLaunch(const std::string& suiteDir, const std::string& port,
                                  int unitAddress) {
  RssiToolLaunch l;
  // Refused before any search, so searched stays empty in this case.
  if (port.empty() || port.find_first_of("\r\n") != std::string::npos) {
    l.error = "No serial port is set for the RSSI test.";
    return l;
  }
  l.searched = RssiToolCandidates(suiteDir);
  for (const std::string& path : l.searched) {
    if (!ExecutableFile(path)) continue;
    l.program = path;
    // Keeps everything up to and including the last '/', which each candidate has because
    // WithSlash ends the folder with one.
    l.workingDir = path.substr(0, path.rfind('/') + 1);
    l.arguments = RssiToolArguments(port, unitAddress);
    return l;
  }
  l.error =
      std::string("The RSSI monitor program ") + kRssiToolName + " was not found. Looked for:";
  for (const std::string& path : l.searched) l.error += "\n  " + path;
  return l;
}

}  // namespace verdalo
