#pragma once
// fPort, "Ports Settings": the serial line settings of settings line 1.
// The port list holds the ports used last, COM 1 to COM 30 (each with its
// /dev/ttyS device), then the serial devices found on this machine (USB
// adapters with their description, vendor:product and serial number, each
// followed by its /dev/serial/by-id names), then the demo unit. Devices
// present are marked, busy ones with who holds them; "Refresh" looks again.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "shell/SerialPorts.h"

class QComboBox;
class QPushButton;
class QSpinBox;

namespace verdalo {

class TAppContext;

class TfPort : public QDialog {
  Q_OBJECT

 public:
  // The data of the "Demo unit" entry of ComboBox1.
  static constexpr const char* kDemoEntry = "demo";
  // The pause between closing the port and applying the new settings.
  static constexpr int kReopenDelayMs = 150;

  TfPort(TAppContext& context, QWidget* parent = nullptr);

  // Fills the boxes from line 1 and shows the dialog (window-modal, without
  // waiting).
  void Execute();
  // Fills the boxes from line 1.
  void FormShow();

  QComboBox* ComboBox1 = nullptr;  // port
  QComboBox* ComboBox2 = nullptr;  // bit rate
  QComboBox* ComboBox3 = nullptr;  // character format
  QPushButton* Button1 = nullptr;  // OK
  QPushButton* Button2 = nullptr;  // Cancel
  QPushButton* Button3 = nullptr;  // Default
  QPushButton* ButtonRefresh = nullptr;
  QSpinBox* SpinTimeout = nullptr;  // line 1's sixth field, the read timeout in ms

  // The machine's serial devices; tests give a list of their own.
  std::function<std::vector<SerialPortInfo>()> ListPorts = [] { return ListSerialPorts(); };
  // "Refresh": the devices are looked for again; the choice stays.
  void RefreshClick();

  // The ports used last, newest first, kept in the desktop's settings store.
  static std::vector<std::string> RecentPorts();
  static void SetRecentPorts(const std::vector<std::string>& ports);

 private:
  void FillPorts();
  void Button1Click();
  void Button3Click();

  TAppContext& FContext;
};

}  // namespace verdalo
