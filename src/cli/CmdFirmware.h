#pragma once
// `verdalo firmware --port DEV [--hub] [OPTIONS] FILE`: connects as
// `verdalo connect` does, checks FILE against the connected model, backs up
// the setup read, and updates the unit's firmware with the suite's update
// automaton, showing progress.
#include <optional>
#include <ostream>
#include <string>

#include "cli/CliOptions.h"

namespace CLI {
class App;
}

namespace verdalo::cli {

struct CommandContext;

struct FirmwareCommand {
  ConnectOptions link;
  std::string file;
  std::optional<int> frameSize;  // 16, 64, 110 or 240; default by family
  bool terminal = false;         // progress on one rewritten line
  int timerPeriodMs = 1000;      // the update's timer (tests shorten it)
};

// Exit 0 only when the update completed ("UPDATE COMPLETED", with the new
// version printed); 1 with the error text otherwise (the file, the backup,
// the connection, or the update).
int RunFirmwareCommand(const FirmwareCommand& command, const std::string& exeDir, std::ostream& out,
                       std::ostream& err);

void AddFirmwareCommand(CLI::App& app, CommandContext& context);

}  // namespace verdalo::cli
