#pragma once
// `verdalo connect` and `verdalo ports`: the same conversation and summary as
// the Connection Manager windows, run on a plain event loop and printed.
#include <ostream>
#include <string>
#include <vector>

#include "cli/CliApp.h"
#include "cli/CliOptions.h"
#include "shell/SerialPorts.h"

namespace verdalo::cli {

struct PortsOptions {
  bool json = false;
  SerialPortScan scan;  // where to look (tests scan a folder of their own)
};

// Where the suite's settings file is for a program in exeDir: the file the
// suite itself uses (next to the programs when that folder can be written,
// else in the user's data folder once the suite has copied it there).
std::string DefaultSettingsPath(const std::string& exeDir);

// Runs `connect`; out gets the summary lines and the status line, err the
// errors and, with --trace, the frames.
int RunConnect(const ConnectOptions& options, const std::string& exeDir, std::ostream& out,
               std::ostream& err);

int RunPorts(const PortsOptions& options, std::ostream& out);

}  // namespace verdalo::cli
