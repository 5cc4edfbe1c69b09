// Verdalo_Suite: the installer's MDI program.
//
//   Verdalo_Suite                 the suite on the port of the settings file
//   Verdalo_Suite --demo [MODEL]  the suite on a simulated unit (default 72,
//                                 a G6 STD field unit; 10, 44, 73 give a hub)
#include "shell/MAIN.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstring>
#include <string>

#include "Version.h"
#include "app/Windows.h"
#include "shell/DemoUnit.h"
#include "version/VersionInfo.h"

namespace {

void Usage() {
  std::fprintf(stderr,
               "usage: Verdalo_Suite [--demo [MODEL]] [--version]\n"
               "  --demo [MODEL]  run on a simulated unit of that model code (default %d)\n"
               "  --version       print the version and the git revision\n",
               verdalo::kDefaultDemoModel);
}

// The model code after --demo, if the next argument is one.
bool ReadModel(const char* text, int* model) {
  if (!text || !*text || std::strlen(text) > 3) return false;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
  }
  *model = std::stoi(text);
  return *model <= 255;
}

}  // namespace

int main(int argc, char** argv) {
  int demoModel = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--demo") {
      demoModel = verdalo::kDefaultDemoModel;
      if (i + 1 < argc && ReadModel(argv[i + 1], &demoModel)) ++i;
    } else if (arg == "--version") {
      std::printf("%s\n", verdalo::VersionText("Verdalo_Suite").c_str());
      return 0;
    } else if (arg == "--help" || arg == "-h") {
      Usage();
      return 0;
    } else if (arg.rfind("-", 0) == 0 && arg.rfind("-platform", 0) != 0) {
      Usage();
      return 2;
    }
  }

  QApplication app(argc, argv);
  QApplication::setOrganizationName("Verdalo");
  QApplication::setApplicationName("Verdalo Suite");
  QApplication::setApplicationVersion(VERDALO_VERSION);

  verdalo::TMainForm form(demoModel);
  verdalo::RegisterWindows(form);
  form.show();
  for (const QString& message : form.StartupMessages())
    QMessageBox::critical(&form, form.InitialCaption(), message);
  return app.exec();
}
