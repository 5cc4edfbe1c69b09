// verdalo: the suite's command line for installers and scripts.
#include <iostream>
#include <string>
#include <vector>

#include "cli/CliApp.h"
#include "shell/SettingsFile.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return verdalo::cli::Main(args, verdalo::ExeDirOfProcess(), std::cout, std::cerr);
}
