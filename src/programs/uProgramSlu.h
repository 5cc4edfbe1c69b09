#pragma once
// TfProgramSlu ("fProgramSlu", "Irrigation Program"): the 24 weekly programs
// of the image, with an editor per program, and the unit's status polled
// while the list is open so that "Autonomous programs activated:" stays
// current. Nothing is sent from here: SEND writes the programs.
//
// The poll is a scheduled continuation: every 500 ms a new status read
// starts when the last one has ended; a watchdog restarts it when neither a
// reply nor a timeout arrived for 2.5 s. Closing the list stops the running
// read and leaves the port closed.
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "link/PortClient.h"
#include "model/Session.h"
#include "programs/ProgramLink.h"
#include "programs/uEditarProgramaSlu.h"

class QLabel;
class QPushButton;
class QTimer;
class QFrame;

namespace verdalo {

class TfEnterValue;
class TComPort;
class IShellHost;

class TfProgramSlu : public QWidget, public IPortClient {
  Q_OBJECT

 public:
  TfProgramSlu(TSecuencia& seq, TSession& session, IShellHost& shell, TfEnterValue& enterValue,
               TComPort* port, QWidget* parent = nullptr);
  ~TfProgramSlu() override;

  // The open operation: rows filled, the port closed, polling started.
  void InitProgramList();
  // part 0 the rows, 1 the "Autonomous programs activated:" label, 2 both.
  void RefreshProgramList(int part);
  void LabelAsc1Click(int n);  // "Edit" of program n
  void Button2Click();         // Close
  void Timer1Timer();

  // IPortClient.
  void PortData(const Bytes& reply) override;
  void PortTimeout() override;
  bool Talking() const override { return !FClosing; }

  TfEditarProgramaSlu* Editor() const { return FEditor; }
  bool Polling() const { return FLink.Running(); }

  std::array<QLabel*, 24> lOut{}, lDays{}, lTimes{}, Image{}, Edit{};
  QLabel* LEstadoProgAuto = nullptr;
  QFrame* SComunic = nullptr;
  QPushButton* Button2 = nullptr;
  QTimer* Timer1 = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  programs::ProgramLinkHooks Hooks();
  void StartPoll();
  void LoopTick();
  void Lamp(bool good);
  void Shutdown();

  TSession& FSession;
  IShellHost& FShell;
  TfEnterValue& FEnterValue;
  TComPort* FPort;
  programs::TProgramLink FLink;
  QTimer* FLoop = nullptr;
  bool FReady = true;
  bool FClosing = false;
  std::vector<std::string> FEvents;
  QPointer<TfEditarProgramaSlu> FEditor;
};

}  // namespace verdalo
