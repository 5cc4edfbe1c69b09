// verdalo: the suite's command line for installers and scripts.
#include <iostream>
#include <string>
#include <vector>

#include "cli/CliApp.h"
#ifdef VERDALO_WITH_HUB_DATA
#include "cli/CmdHubData.h"
#endif
#ifdef VERDALO_WITH_HISTORY
#include "cli/CmdHistory.h"
#endif
#include "formats/SettingsFile.h"

int main(int argc, char** argv) {
  // The arguments after the program name, in order; empty when none were given.
  std::vector<std::string> args(argv + 1, argv + argc);
#ifdef VERDALO_WITH_HUB_DATA
  verdalo::cli::RegisterCommand(&verdalo::cli::AddHubDataCommand);
#endif
#ifdef VERDALO_WITH_HISTORY
  verdalo::cli::RegisterCommand(&verdalo::cli::AddHistoryCommand);
#endif
  // Runs only after the optional commands above are registered; the process exit status is
  // whatever Main returns.
  return verdalo::cli::Main(args, verdalo::ExeDirOfProcess(), std::cout, std::cerr);
}
