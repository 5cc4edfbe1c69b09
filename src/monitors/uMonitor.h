#pragma once
// TfMonitor ("fMonitor", caption "UNIT MONITOR"): the live view of the
// connected field unit. It shows what its TMonitorRun reports after every
// poll and collects the user's requests (outputs, alarm resets, analog and
// supply measurements, the clock, totalizer values), which the run sends one
// per cycle. Closing it at any moment stops the run first: the port is
// purged and closed and nothing calls back into the window afterwards.
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "link/PortClient.h"
#include "monitors/MonitorRun.h"
#include "monitors/MonitorVariantRuns.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace verdalo {

class TfEnterValue;
class TRSSIgraph;

// What the monitor is given by the program that opens it.
struct MonitorWindowEnv {
  TSecuencia* seq = nullptr;
  TSession* session = nullptr;
  IShellHost* shell = nullptr;
  TfEnterValue* enterValue = nullptr;
  TRSSIgraph* graph = nullptr;
  QWidget* graphOwner = nullptr;  // the graph is placed beside it
  bool confirmations = false;     // settings line 33 is "Y"
  // The eight section check boxes (Basic Info .. Programs), read at opening
  // and written back at every close request.
  std::array<bool, 8>* sections = nullptr;
  int height = 0;                          // settings line 23; 0 keeps the default
  std::function<void(int)> heightChanged;  // written back on every resize
  int left = 20;                           // side panel width + 20
  std::function<void()> startRxTool;       // the diagnostics program's receive test
  std::function<void()> openTxTest;        // runs once the monitor is gone
};

// A Yes/No question that does not block: `yes` runs when the user answers
// Yes and `stillWanted` still holds (the asking window is not closing).
void AskMonitorQuestion(QWidget* parent, const QString& text, std::function<bool()> stillWanted,
                        std::function<void()> yes);

class TfMonitor : public QWidget, public IPortClient, public monitor::ISmallUnitView {
  Q_OBJECT

 public:
  explicit TfMonitor(MonitorWindowEnv env, QWidget* parent = nullptr);
  ~TfMonitor() override;

  // Starts monitoring (opening steps done in the constructor).
  void Start();
  monitor::TMonitorRun& Run() { return *FRun; }
  bool StopRequested() const { return FStopRequested; }
  bool TxAfterClose() const { return FTxAfterClose; }

  // IPortClient.
  void PortData(const Bytes& reply) override;
  void PortTimeout() override;

  // IMonitorView.
  void ShowView(const monitor::MonitorView& view) override;
  void RequestsChanged() override;
  void Activity(bool reply) override;

  // User actions (also used by tests).
  void OutputClick(int n, bool on);
  void BSolClick();
  void AlarmLampClick(int n, bool overpressure);
  void AnalogRequestClick(int n);
  void VoltageRequestClick();
  void SetTimeClick();
  void TotalizerClick(int n);
  void TxClick();
  void RxClick();
  void GraphClick();
  void CloseClick();
  void StartClick();

  // Components (designer names where the unit's monitor names them).
  std::array<QCheckBox*, 8> CheckBoxes{};
  std::array<QGroupBox*, 8> Sections{};
  std::array<QLabel*, 16> pDI{};
  // Row numbers beside the digital inputs, totalizers, flow meters, outputs.
  std::array<QLabel*, 16> DICap{}, TCap{}, CCap{}, OutCap{};
  std::array<QLabel*, 16> pT{};
  std::array<QLabel*, 16> pC{};
  std::array<QFrame*, 8> pAI{};
  std::array<QLabel*, 8> AILow{}, AIHigh{}, AIRaw{}, AIValue{};
  std::array<QFrame*, 8> AIBar{}, AIBarFrame{};
  std::array<QPushButton*, 8> BAI{};
  std::array<QPushButton*, 16> BOn{}, BOff{};
  std::array<QLabel*, 16> SOut{};
  std::array<QPushButton*, 16> SOverflow{}, SOverPressure{};
  QLabel *stVolt12V = nullptr, *StaticText17 = nullptr, *StaticText16 = nullptr,
         *StaticText18 = nullptr, *StaticText15 = nullptr, *StTextMD = nullptr, *LabelMD = nullptr,
         *StaticText70 = nullptr, *LabelRssi = nullptr, *stValRSSITx = nullptr,
         *LabelRssiTx = nullptr, *stValErrorsTx = nullptr, *LabelErrorsTx = nullptr,
         *StaticText71 = nullptr, *StaticText69 = nullptr, *StaticText72 = nullptr,
         *LProgAuto = nullptr, *LOverflow = nullptr, *LSolProg = nullptr, *EUnitAddress = nullptr,
         *LabelVolt12 = nullptr, *LabelBattery = nullptr;
  QLabel *SRssi = nullptr, *SRssiTx = nullptr, *SSync = nullptr, *SMargin = nullptr,
         *SCierreSC = nullptr, *SAutonomos = nullptr, *SActivity = nullptr;
  QFrame *Panel6 = nullptr, *Panel13 = nullptr, *Panel6Frame = nullptr, *Panel13Frame = nullptr;
  QPushButton *BSol = nullptr, *BSetTime = nullptr, *BVolt = nullptr, *BTx = nullptr,
              *BRx = nullptr, *BGraph = nullptr, *BClose = nullptr, *BStart = nullptr;

 signals:
  // The window has stopped and is about to be freed.
  void Closed();

 protected:
  // The monitors of the button and probe units: their own run on the same
  // window, which they complete with their sections.
  using RunMaker = std::function<std::unique_ptr<monitor::TMonitorRun>(TfMonitor&)>;
  TfMonitor(MonitorWindowEnv env, QWidget* parent, const RunMaker& makeRun);
  // Largest value the totalizer fields take, and the text of an entry.
  virtual bool ExtendedEntry() const;
  QString StatusText(const char* what) const;
  MonitorWindowEnv& Env() { return FEnv; }
  void Confirm(const QString& text, std::function<void()> yes);
  QVBoxLayout* LeftColumn = nullptr;
  QVBoxLayout* RightColumn = nullptr;

  // Shows or hides each section by its check box.
  virtual void ShowSections();
  void RefreshButtons();
  monitor::TMonitorRun& RunRef() { return *FRun; }

  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildWindow();
  void LayOut();
  void SaveSections();
  void ShowCleared();
  void StopMonitoring();

  MonitorWindowEnv FEnv;
  std::unique_ptr<monitor::TMonitorRun> FRun;
  bool FStopRequested = false;
  bool FTxAfterClose = false;
  bool FClosing = false;
  bool FActivityVisible = true;
};

}  // namespace verdalo
