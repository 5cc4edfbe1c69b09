#pragma once
// `verdalo profile save|apply` and `verdalo program save|load`: batch
// commissioning. Each connects as `verdalo connect` does, then writes the
// unit's profile or program file to FILE, or merges FILE into the image read
// and sends it with the unit's SEND list, checking the read-back.
#include <functional>
#include <ostream>
#include <string>

#include "cli/CliOptions.h"
#include "workflows/SendRun.h"

namespace verdalo::cli {

struct ProfileCommand {
  bool programs = false;  // program file instead of profile
  bool save = false;      // save, else apply (profile) / load (program)
  ConnectOptions link;
  std::string file;
};

// Runs a parsed command. Exit 0 when the file was written, or when the send
// completed and the read-back matched; 1 when the unit failed or the file was
// refused (the unit is then untouched); 2 on a bad command line. `tune`, when
// given, adjusts the send before it starts (tests shorten the hub's waits).
int RunProfileCommand(const ProfileCommand& command, const std::string& exeDir, std::ostream& out,
                      std::ostream& err, const std::function<void(TSendRun&)>& tune = {});

}  // namespace verdalo::cli
