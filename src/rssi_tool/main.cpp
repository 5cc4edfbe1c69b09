// SLU_RSSI_Monitor: the radio diagnostics program. Its command line says
// what to do (see CommandLine.h; --help lists the keys); its settings and
// order names are kept in config.ini and Orders.txt beside the program, or
// in the user's data folder when that folder cannot be written.
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "rssi_tool/CommandLine.h"
#include "rssi_tool/ToolFiles.h"
#include "rssi_tool/Unit1.h"

namespace {

std::string ExeDir() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "./";
  const std::string path(buf, static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/') + 1);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(verdalo::rssi::HelpText().c_str(), stdout);
      return 0;
    }
    arguments.emplace_back(argv[i]);
  }
  QApplication app(argc, argv);
  // The main window hides itself while the graph is shown: the program ends
  // when the main window closes, not when the last window does.
  app.setQuitOnLastWindowClosed(false);
  const std::string exeDir = ExeDir();
  const std::string dataDir = verdalo::rssi::ToolDataDir(
      exeDir, verdalo::rssi::ToolUserDir(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")));
  verdalo::rssi::TForm1 form(arguments, exeDir, dataDir);
  QObject::connect(&form, &verdalo::rssi::TForm1::Finished, &app,
                   [&app](int code) { app.exit(code); });
  form.show();
  return app.exec();
}
