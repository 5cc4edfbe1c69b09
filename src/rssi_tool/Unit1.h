#pragma once
// TForm1 "RSSI SLU Viewer": the diagnostics program's only window. It is
// driven by its command line (see CommandLine.h): the keys are carried out
// in order once the window is up. Its buttons are pressed by the program
// itself: address detection, start of the unit's receive test, the RSSI
// graph, continuous RSSI read and its stop, reset of the unit, and the
// automatic test that runs them in a row, lighting one lamp per step.
//
// One request is pending at a time; its reply comes back as an event of
// the port while the window goes on. A reply with a bad checksum is asked
// again every 50 ms, for at most ten reply time-outs; then the error stays
// in the status bar, the exit code becomes 1, and a command line that
// closes the program by itself ("Close:") ends it at once.
//
// Waits ("Delay:", the automatic test's pauses) are scheduled
// continuations: the window keeps handling replies and events meanwhile.
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rssi_tool/CommandLine.h"
#include "rssi_tool/ToolFiles.h"
#include "rssi_tool/ToolRequests.h"
#include "rssi_tool/ToolTables.h"
#include "transport/Bytes.h"

class QElapsedTimer;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTableWidget;
class QTimer;

namespace verdalo {
class TRSSIgraph;
}

namespace verdalo::rssi {

class TToolPort;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // arguments: the command line's parameters (program name excluded).
  // exeDir: the program's folder; dataDir: where its files are written
  // (both with a trailing "/").
  TForm1(const std::vector<std::string>& arguments, const std::string& exeDir,
         const std::string& dataDir, QWidget* parent = nullptr);
  ~TForm1() override;

  // 0, or 1 after a failed comparison or exchange.
  int ExitCode() const { return FExitCode; }
  const TMemoryTable& Table() const { return FTable; }
  const TOrderTable& Orders() const { return FOrders; }
  const ToolSettings& Settings() const { return FSettings; }
  TRSSIgraph& Graph() { return *FGraph; }
  TToolPort& Port() { return *FPort; }
  bool ContinuousRead() const { return FContinuous; }
  // The TX / RX lines of the exchanges (the latest ones).
  const QStringList& Log() const { return FLog; }
  // The reply time-out in ms, from its ticks.
  int TimeoutMs() const;

  // Button handlers (pressed by the program).
  void Button4Click();  // address detection
  void Button5Click();  // start receive test
  void Button3Click();  // show the RSSI graph
  void Button6Click();  // continuous RSSI read
  void Button8Click();  // stop it
  void Button7Click();  // reset the unit
  void Button9Click();  // automatic test

  // Components.
  QFrame* Panel2 = nullptr;
  QPushButton *Button3 = nullptr, *Button4 = nullptr, *Button5 = nullptr, *Button6 = nullptr,
              *Button7 = nullptr, *Button8 = nullptr, *Button9 = nullptr;
  QLabel *Label4 = nullptr, *Label5 = nullptr, *Label6 = nullptr;
  std::vector<QFrame*> Shapes;  // Shape1 .. Shape7
  QStatusBar* StatusBar1 = nullptr;
  QLabel *StatusPanel0 = nullptr, *StatusPanel1 = nullptr;
  // Kept hidden: the address fields and the two tables.
  QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr,
            *Edit5 = nullptr;
  QTableWidget *StringGrid1 = nullptr, *StringGrid2 = nullptr;
  QTimer *Timer1 = nullptr, *Timer2 = nullptr, *Timer3 = nullptr;

 signals:
  // The window closed; the program ends with this code.
  void Finished(int exitCode);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Timer1Timer();
  void Timer2Timer();
  void Timer3Timer();
  void ApdDataPacket1StringPacket(const Bytes& reply);
  void ApdDataPacket1Timeout();

  // The command line.
  void RunNext();
  void Carry(const Parameter& p, bool* wait);
  // Calls next after ms (in steps of 10 ms), unless the window went away.
  void After(int ms, std::function<void()> next);

  // Requests.
  void Send(ToolRequest request);
  void SendPending();
  void SendRead();
  void SendWrite();
  bool SendOrder(int number, const std::string& hexValue);
  void Relay();
  void ShowTables();
  void ShowOrders();
  void SetStatus(const QString& text);
  void Error(const QString& text);
  void AddLog(const char* prefix, const Bytes& bytes);
  void CrcFailed();

  // The automatic test and the actions it is made of.
  void Detect(std::function<void()> then);
  bool UnitFromDetection();
  void Lamp(int n);
  void AutoStep(int step);
  void AutoError();
  void ReleasePort();

  std::vector<Parameter> FParams;
  std::size_t FNext = 0;
  std::string FExeDir;
  std::string FDataDir;
  ToolSettings FSettings;
  TMemoryTable FTable;
  TOrderTable FOrders;
  TToolPort* FPort = nullptr;
  std::unique_ptr<TRSSIgraph> FGraph;
  ToolRequest FPending;
  TResendBound FBound;
  std::unique_ptr<QElapsedTimer> FClock;
  bool FResend = false;
  bool FContinuous = false;
  bool FAutoRunning = false;
  bool FClosed = false;
  int FExitCode = 0;
  QStringList FLog;
};

}  // namespace verdalo::rssi
