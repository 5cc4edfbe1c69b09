#pragma once
// `verdalo connect` and `verdalo ports`: the same conversation and summary as
// the Connection Manager windows, run on a plain event loop and printed.
#include <ostream>
#include <string>
#include <vector>

#include "cli/CliOptions.h"

namespace verdalo::cli {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // no summary: the unit or the device failed
inline constexpr int kExitUsage = 2;   // the command line was refused

// Where the suite's settings file is for a program in exeDir: the file the
// suite itself uses (next to the programs when that folder can be written,
// else in the user's data folder once the suite has copied it there).
std::string DefaultSettingsPath(const std::string& exeDir);

// Runs `connect`; out gets the summary lines and the status line, err the
// errors and, with --trace, the frames.
int RunConnect(const ConnectOptions& options, const std::string& exeDir, std::ostream& out,
               std::ostream& err);

int RunPorts(std::ostream& out);

// The whole program: parses args (without the program name) and runs.
int Main(const std::vector<std::string>& args, const std::string& exeDir, std::ostream& out,
         std::ostream& err);

}  // namespace verdalo::cli
