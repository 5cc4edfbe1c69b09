/*
 * Qt window hosting a TRadioTestRun: the run's hooks write the status label, close the window and
 * report receive levels, port events pass straight to the run, and closing is left to the run's
 * two-pass decision.
 */
#include "monitors/RadioTestWindow.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace verdalo {

TRadioTestWindow::TRadioTestWindow(TSecuencia& seq, const monitor::RadioTestKind& kind,
                                   const char* caption, QSize size, int left, QWidget* parent)
    : QWidget(parent), FSeq(seq) {
  setObjectName(kind.WindowName);
  setWindowTitle(caption);
  setAttribute(Qt::WA_DeleteOnClose);
  Label1 = new QLabel("Status", this);
  Label1->setObjectName("Label1");
  Label1->setAlignment(Qt::AlignCenter);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  resize(size);
  move(left, 10);
  monitor::RadioTestHooks hooks;
  hooks.Label = [this](const std::string& t) { Label1->setText(QString::fromStdString(t)); };
  // The closing step's request: the window goes once the event is handled.
  hooks.CloseWindow = [this] {
    // Queued so the close happens after the sequencer's event handler returns, not inside it.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
  };
  hooks.RxLevel = [this](int v) { OnRxLevel(v); };
  FRun = std::make_unique<monitor::TRadioTestRun>(seq, kind, std::move(hooks));
}

// The run goes first, while the label its hooks write to still exists.
TRadioTestWindow::~TRadioTestWindow() { FRun.reset(); }

void TRadioTestWindow::Start() { FRun->Start(); }

void TRadioTestWindow::PortData(const Bytes& reply) { FRun->PortData(reply); }

void TRadioTestWindow::PortTimeout() { FRun->PortTimeout(); }

void TRadioTestWindow::closeEvent(QCloseEvent* event) {
  OnCloseRequest();
  // The first request is ignored while the switch-off runs; the window closes when the run later
  // accepts.
  if (!FRun->CloseRequested()) {
    event->ignore();
    return;
  }
  FSeq.Shell().ShowStatus("");
  event->accept();
}

}  // namespace verdalo
