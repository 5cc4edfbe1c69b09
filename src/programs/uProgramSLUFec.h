#pragma once
// The lists of the dated (TFProgramSLUFec) and generic (TFProgramSLUG6STD)
// programs: 40 rows with the enabled picture, the output and an "Edit"
// label, and a "Send" that writes the table to the unit and reads it back.
//
// Send runs on the suite's sequencer. A step that gets no answer is tried
// again as everywhere else; when the sequencer gives up, the list says so in
// lblTXT and takes its buttons back. After the last read-back the list
// compares what the unit holds with what was sent and closes when they
// match. Closing the list mid-send ends the send and leaves the port closed.
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <string>

#include "link/PortClient.h"
#include "model/Session.h"
#include "programs/ProgramLink.h"
#include "programs/ProgramRecords.h"
#include "programs/uEditPrgSLUFec.h"

class QLabel;
class QPushButton;

namespace verdalo {

class TfEnterValue;
class IShellHost;

class TProgramTableList : public QWidget, public IPortClient {
  Q_OBJECT

 public:
  ~TProgramTableList() override;

  // The open operation: size, place, rows filled, lblTXT cleared.
  void InitProgramTable();
  void RefreshRows();
  void txt1Click(int n);  // "Edit" of program n
  void btnSendClick();
  void Button1Click();  // Close

  // IPortClient.
  void PortData(const Bytes& reply) override;
  void PortTimeout() override;
  bool Talking() const override { return FLink.Running(); }

  bool Sending() const { return FLink.Running(); }
  TfEditPrgBase* Editor() const { return FEditor; }

  std::array<QLabel*, 40> Image{}, txtOut{}, txt{};
  QLabel* lblTXT = nullptr;
  QPushButton *Button1 = nullptr, *btnSend = nullptr;

 protected:
  TProgramTableList(TSecuencia& seq, TSession& session, IShellHost& shell, TfEnterValue& enterValue,
                    programs::ProgramFormat format, const QString& name, int height,
                    std::string steps, ListWindow window, QWidget* parent);
  virtual TfEditPrgBase* NewEditor() = 0;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  TSession& FSession;
  TfEnterValue& FEnterValue;

 private:
  programs::ProgramLinkHooks Hooks();
  void SendEnded(bool finished, const std::string& reason);
  void SendVerified();
  void SetBusy(bool busy);
  Bytes Table() const;

  IShellHost& FShell;
  programs::ProgramFormat FFormat;
  int FHeight;
  std::string FSteps;
  programs::TProgramLink FLink;
  QPointer<TfEditPrgBase> FEditor;
  Bytes FSent;  // the table as it was when Send began
};

class TFProgramSLUFec : public TProgramTableList {
  Q_OBJECT

 public:
  TFProgramSLUFec(TSecuencia& seq, TSession& session, IShellHost& shell, TfEnterValue& enterValue,
                  QWidget* parent = nullptr);

 protected:
  TfEditPrgBase* NewEditor() override;
};

}  // namespace verdalo
