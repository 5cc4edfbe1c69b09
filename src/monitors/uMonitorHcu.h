#pragma once
// TfMonitorHcu ("fMonitorHcu", caption "UNIT MONITOR"): the live view of the
// connected hub. It shows what its THubMonitorRun reports after every poll,
// sets the hub's clock from the PC over the register protocol, and opens the
// hub's transmit and receive tests and the RSSI graph. Closing it at any
// moment stops both sequencers first.
#include <QWidget>
#include <functional>
#include <memory>

#include "link/PortClient.h"
#include "link/USecuenciaModbus.h"
#include "monitors/MonitorVariantRuns.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;

namespace verdalo {

class TRSSIgraph;

struct HubMonitorEnv {
  TSecuencia* seq = nullptr;
  TSecuenciaModbus* modbus = nullptr;
  TSession* session = nullptr;
  IShellHost* shell = nullptr;
  TRSSIgraph* graph = nullptr;
  QWidget* graphOwner = nullptr;
  bool confirmations = false;
  int left = 20;                     // hub panel width + 20
  std::function<void()> openTxTest;  // after the monitor is gone
  std::function<void()> openRxTest;
};

class TfMonitorHcu : public QWidget, public IPortClient, public monitor::IHubMonitorView {
  Q_OBJECT

 public:
  explicit TfMonitorHcu(HubMonitorEnv env, QWidget* parent = nullptr);
  ~TfMonitorHcu() override;

  void Start();
  monitor::THubMonitorRun& Run() { return *FRun; }

  void PortData(const Bytes& reply) override;
  void PortTimeout() override;

  void ShowHub(const monitor::HubView& view) override;
  void ClockSet() override;
  void Activity(bool reply) override;

  void SetTimeClick();
  void TxClick();
  void RxClick();
  void GraphClick();

  QCheckBox *CheckBox1 = nullptr, *CheckBox2 = nullptr;
  QGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr;
  QLabel *EUnitAddress = nullptr, *StaticText16 = nullptr, *StaticText17 = nullptr,
         *StaticText18 = nullptr, *StaticText15 = nullptr;
  QLabel *StaticText70 = nullptr, *StaticText71 = nullptr, *stPower = nullptr, *stNominal = nullptr;
  QLabel *SRssi = nullptr, *SRssiLast = nullptr, *SPower = nullptr, *SActivity = nullptr;
  QFrame *PanelRssi = nullptr, *PanelRssiLast = nullptr, *PanelRssiFrame = nullptr,
         *PanelRssiLastFrame = nullptr;
  QPushButton *BSetTime = nullptr, *BTx = nullptr, *BRx = nullptr, *BGraph = nullptr,
              *BClose = nullptr;

 signals:
  void Closed();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Confirm(const QString& text, std::function<void()> yes);

  HubMonitorEnv FEnv;
  std::unique_ptr<monitor::THubMonitorRun> FRun;
  bool FClosing = false;
  bool FTxAfterClose = false;
  bool FRxAfterClose = false;
  bool FActivityVisible = true;
};

}  // namespace verdalo
