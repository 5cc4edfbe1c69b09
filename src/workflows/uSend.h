#pragma once
// TfSend ("fSend") and, in uSendHcu.h, TfSendHcu ("fSendHcu"): the twin
// "Send to Unit" windows. They show what a TSendRun reports; the run does the
// work.
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>
#include <memory>

#include "link/PortClient.h"
#include "workflows/SendRun.h"

namespace verdalo {

class TfSendBase : public QWidget, public IPortClient, public ISendView {
  Q_OBJECT

 public:
  ~TfSendBase() override;

  // Left edge 20 pixels right of the main window's button panel, 10 from top.
  void PlaceBeside(int buttonPanelWidth);

  // IPortClient.
  void PortData(const Bytes& reply) override;
  void PortTimeout() override;
  bool Talking() const override { return FRun && FRun->Running(); }

  // ISendView.
  void ShowText(const std::string& text) override;
  void ShowProgress(int width) override;
  void ShowSending() override;
  void ShowBackup(const std::string& text) override;
  void SendEnded(SendOutcome outcome) override;
  void ShowHalfWritten(const std::string& text) override;

  // Settings line 33: ask before SEND writes to the unit.
  void SetAskBeforeSending(bool ask) { FAsk = ask; }

  TSendRun& Run() { return *FRun; }

  // "SEND" and "Close".
  void Button1Click();
  void Button2Click();
  // "Stop": asks first, then stops the running send.
  void StopClick();

  QGroupBox* GroupBox1 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QRadioButton* RadioButton1 = nullptr;
  QRadioButton* RadioButton2 = nullptr;
  QRadioButton* RadioButton3 = nullptr;
  QFrame* Panel3 = nullptr;
  QLabel* Label1 = nullptr;
  QFrame* Panel1 = nullptr;
  QFrame* Panel2 = nullptr;
  // What the send will change, and where the backup went.
  QLabel* Label2 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  // "Step 5 of 40" under the bar, and "Stop" beside SEND.
  QLabel* StepCount = nullptr;
  QPushButton* StopButton = nullptr;

 protected:
  // Closing while a send runs asks first: the unit may be left half-written.
  void closeEvent(QCloseEvent* event) override;

  TfSendBase(TSendRun::Kind kind, const char* windowName, TSecuencia& seq, TSession& session,
             const TConnectionImages* images, QWidget* parent);

 private:
  void RadioToggled();
  void StartSend();
  void UpdateStepCount();
  std::unique_ptr<TSendRun> FRun;
  bool FAsk = false;
  bool FCloseConfirmed = false;
};

class TfSend : public TfSendBase {
  Q_OBJECT

 public:
  TfSend(TSecuencia& seq, TSession& session, const TConnectionImages* images,
         QWidget* parent = nullptr);
};

}  // namespace verdalo
