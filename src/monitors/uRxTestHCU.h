#pragma once
// TfRxTestHCU ("fRxTestHCU", "Rx Test HCU"): the hub listens while the window
// is open; the window reads the received level again and again, shows it and
// feeds the RSSI graph. Closing switches the receive test off first.
#include "monitors/RadioTestWindow.h"

class QTimer;

namespace verdalo {

class TRSSIgraph;

class TfRxTestHCU : public TRadioTestWindow {
  Q_OBJECT

 public:
  TfRxTestHCU(TSecuencia& seq, TRSSIgraph* graph, QWidget* graphOwner, int left = 20,
              QWidget* parent = nullptr);

  void Start() override;
  void PortData(const Bytes& reply) override;
  void PortTimeout() override;

  QLabel* Label2 = nullptr;        // "-n dBm"
  QLabel* Shape1 = nullptr;        // activity lamp
  QPushButton* Button1 = nullptr;  // "STOP Rx Test"
  QPushButton* Button2 = nullptr;  // "G"
  QTimer* Timer1 = nullptr;        // 10 ms

 protected:
  void OnCloseRequest() override;
  void OnRxLevel(int value) override;

 private:
  void Lamp(bool reply);
  TRSSIgraph* FGraph;
  QWidget* FGraphOwner;
};

}  // namespace verdalo
