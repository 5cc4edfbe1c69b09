// verdalo-screenshots: drives the suite on its demo unit and saves the
// documentation's screenshots. Run under a virtual display by
// scripts/screenshots.sh:
//
//   verdalo-screenshots OUTPUT_DIR [SCENE [NAME]]
//
// Scenes:
//   readme   (the default) opens the main window on the demo field unit,
//            chooses SLU, presses CONNECT, waits for the summary and saves
//            main-window-summary.png; then closes the connection window,
//            presses SEND and saves send-window.png.
//   main     the main window as a first run places it, on the whole screen:
//            NAME.png (default main-window-screen.png).
//   reading  the Connection Manager half-way through its read, with its
//            progress bar: connection-reading.png.
//   port     the port settings dialog: port-dialog.png.
// Each step waits for what it needs on a timer, and gives up after 30 s.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "app/Windows.h"
#include "formats/SettingsFile.h"
#include "shell/DemoUnit.h"
#include "shell/MAIN.h"
#include "shell/uPort.h"

namespace {

// One step: ready() says whether it may run; run() does it.
struct Step {
  const char* what;
  std::function<bool()> ready;
  std::function<bool()> run;  // false: give up
};

bool Save(QWidget& window, const QString& path) {
  QScreen* screen = window.screen();
  const QPixmap shot =
      screen->grabWindow(0, window.frameGeometry().x(), window.frameGeometry().y(),
                         window.frameGeometry().width(), window.frameGeometry().height());
  if (!shot.save(path)) {
    std::fprintf(stderr, "verdalo-screenshots: cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr,
                 "usage: verdalo-screenshots OUTPUT_DIR [readme|main|reading|port [NAME]]\n");
    return 2;
  }
  const QString scene = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString("readme");
  QApplication app(argc, argv);
  const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  QDir().mkpath(out);

  // The shipped settings in a folder of its own, so that the run leaves the
  // build's settings as they were.
  QTemporaryDir data;
  QDir(data.path()).mkpath("Data");
  const std::string shipped =
      verdalo::SharedDataDir(verdalo::ExeDirOfProcess()) + verdalo::kSettingsRelativePath;
  if (!QFile::copy(QString::fromStdString(shipped), data.filePath("Data/Config.ini"))) {
    std::fprintf(stderr, "verdalo-screenshots: no settings file at %s\n", shipped.c_str());
    return 1;
  }

  if (scene == "reading") {
    // A slower pace between the steps, so that the read is caught half-way.
    QFile file(data.filePath("Data/Config.ini"));
    QStringList lines;
    if (file.open(QIODevice::ReadOnly)) lines = QString::fromUtf8(file.readAll()).split('\n');
    file.close();
    if (lines.size() > 11) lines[11] = "400";
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
      file.write(lines.join('\n').toUtf8());
  }

  verdalo::TMainForm form(verdalo::kDefaultDemoModel, data.path().toStdString() + "/");
  verdalo::RegisterWindows(form);
  if (scene == "readme") {
    form.resize(1100, 720);
    form.move(20, 20);
  }
  form.show();

  auto button = [&form](const char* name) { return form.findChild<QPushButton*>(name); };
  auto status = [&form] {
    auto* label = form.findChild<QLabel*>("StatusPanel1");
    return label ? label->text() : QString();
  };
  auto saveScreen = [&form](const QString& path) {
    QScreen* screen = form.screen();
    const QPixmap shot = screen->grabWindow(0);
    if (!shot.save(path)) return false;
    std::printf("%s\n", qPrintable(path));
    return true;
  };
  auto progress = [&form] {
    QWidget* child = form.ActiveChild();
    auto* bar = child ? child->findChild<QProgressBar*>("ProgressBar") : nullptr;
    return bar && bar->isVisible() ? bar->value() : 0;
  };
  const QString name = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
  std::vector<Step> steps;
  if (scene == "main") {
    steps = {
        {"choose SLU", [] { return true; },
         [&] {
           button("Button19")->click();
           return true;
         }},
        {"let the window settle", [] { return true; }, [] { return true; }},
        {"save the screen", [] { return true; },
         [&] {
           return saveScreen(out + "/" + (name.isEmpty() ? "main-window-screen" : name) + ".png");
         }},
    };
  } else if (scene == "reading") {
    steps = {
        {"choose SLU", [] { return true; },
         [&] {
           button("Button19")->click();
           return true;
         }},
        {"press CONNECT", [&] { return button("Button5")->isVisible(); },
         [&] {
           button("Button5")->click();
           return true;
         }},
        {"wait for step 5", [&] { return progress() >= 5; }, [] { return true; }},
        {"save the main window mid-read", [] { return true; },
         [&] { return Save(form, out + "/connection-reading.png"); }},
        {"cancel the read", [] { return true; },
         [&] {
           if (QWidget* child = form.ActiveChild())
             if (auto* cancel = child->findChild<QPushButton*>("ButtonCancel")) cancel->click();
           return true;
         }},
        {"save the cancelled read", [] { return true; },
         [&] { return Save(form, out + "/connection-cancelled.png"); }},
    };
  } else if (scene == "port") {
    steps = {
        {"open the port dialog", [] { return true; },
         [&] {
           form.PortSettings1->trigger();
           return true;
         }},
        {"let the dialog settle", [&] { return form.PortDialog()->isVisible(); },
         [] { return true; }},
        {"save the port dialog", [] { return true; },
         [&] { return Save(*form.PortDialog(), out + "/port-dialog.png"); }},
        {"open the port list", [] { return true; },
         [&] {
           if (auto* box = form.PortDialog()->findChild<QComboBox*>("ComboBox1")) box->showPopup();
           return true;
         }},
        {"save the port list", [] { return true; },
         [&] { return saveScreen(out + "/port-dialog-list.png"); }},
        {"close the dialog", [] { return true; },
         [&] {
           form.PortDialog()->reject();
           return true;
         }},
    };
  } else {
    steps = {
        {"choose SLU", [] { return true; },
         [&] {
           button("Button19")->click();
           return true;
         }},
        {"press CONNECT", [&] { return button("Button5")->isVisible(); },
         [&] {
           button("Button5")->click();
           return true;
         }},
        {"wait for the summary", [&] { return status().startsWith("Online"); },
         [] { return true; }},
        {"let the window settle", [] { return true; }, [] { return true; }},
        {"save the main window with the summary", [] { return true; },
         [&] { return Save(form, out + "/main-window-summary.png"); }},
        {"close the connection window", [&] { return form.ActiveChild() != nullptr; },
         [&] {
           form.ActiveChild()->close();
           return true;
         }},
        {"press SEND",
         [&] { return !form.ChildOpen() && form.MdiArea()->subWindowList().isEmpty(); },
         [&] {
           button("Button4")->click();
           return true;
         }},
        {"wait for the send window", [&] { return form.ChildOpen(); }, [] { return true; }},
        {"save the send window", [] { return true; },
         [&] { return Save(form, out + "/send-window.png"); }},
    };
  }

  std::size_t next = 0;
  int waited = 0;
  int exitStatus = 0;
  QTimer timer;
  timer.setInterval(250);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (next == steps.size()) {
      timer.stop();
      form.close();
      app.quit();
      return;
    }
    Step& step = steps[next];
    if (!step.ready()) {
      if (++waited > 120) {
        std::fprintf(stderr, "verdalo-screenshots: gave up at \"%s\"\n", step.what);
        exitStatus = 1;
        next = steps.size();
      }
      return;
    }
    waited = 0;
    if (!step.run()) {
      exitStatus = 1;
      next = steps.size();
      return;
    }
    ++next;
  });
  timer.start();
  app.exec();
  return exitStatus;
}
