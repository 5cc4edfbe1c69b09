#pragma once
// One QApplication for the whole test program (offscreen platform).
#include <QApplication>

inline QApplication& TestApp() {
  static int argc = 1;
  static char name[] = "test_hubdata_ui";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}
