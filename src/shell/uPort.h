#pragma once
// fPort, "Ports Settings": the serial line settings of settings line 1.
// The port list holds COM 1 to COM 30, then the serial devices found on this
// machine (USB adapters with their description, vendor:product and serial
// number, each followed by its /dev/serial/by-id names), then the demo unit.
#include <QDialog>

class QComboBox;
class QPushButton;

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

 private:
  void FillPorts();
  void Button1Click();
  void Button3Click();

  TAppContext& FContext;
};

}  // namespace verdalo
