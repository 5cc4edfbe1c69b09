#pragma once
// What the radio test windows share: a status label, the two-pass close that
// switches the test off in the unit before the window goes, and the routing
// of the port's events to their conversation.
#include <QLabel>
#include <QWidget>
#include <memory>

#include "link/PortClient.h"
#include "monitors/RadioTests.h"

class QPushButton;

namespace verdalo {

class TRadioTestWindow : public QWidget, public IPortClient {
  Q_OBJECT

 public:
  ~TRadioTestWindow() override;

  // Runs the start list.
  virtual void Start();
  monitor::TRadioTestRun& Run() { return *FRun; }

  // IPortClient.
  void PortData(const Bytes& reply) override;
  void PortTimeout() override;

  QLabel* Label1 = nullptr;  // status

 protected:
  TRadioTestWindow(TSecuencia& seq, const monitor::RadioTestKind& kind, const char* caption,
                   QSize size, int left, QWidget* parent);
  void closeEvent(QCloseEvent* event) override;
  // Called on every close request before the run decides.
  virtual void OnCloseRequest() {}
  virtual void OnRxLevel(int /*value*/) {}

  TSecuencia& FSeq;
  std::unique_ptr<monitor::TRadioTestRun> FRun;
};

}  // namespace verdalo
