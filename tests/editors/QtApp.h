#pragma once
// One QApplication for the whole test program (offscreen platform).
#include <QApplication>

inline QApplication& TestApp() {
  static int argc = 1;
  static char name[] = "test_editors";
  static char* argv[] = {name, nullptr};
  // Never destroyed: tearing it down among the library's own exit-time
  // clean-ups crashes.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}
