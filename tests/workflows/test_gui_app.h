#pragma once
// The application object of the offscreen window tests: made once, never
// destroyed, so that single-test runs end cleanly too.
#include <QApplication>

namespace verdalo {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "test_workflows";
  static char* argv[] = {name, nullptr};
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

}  // namespace verdalo
