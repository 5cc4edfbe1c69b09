/*
 * Adds the hub receive test's level text, activity lamp, stop button and graph button to the
 * shared radio-test window. After Start, it asks the run for the level every 10 ms. Levels come
 * back through OnRxLevel, and closing stops the timer and hides the graph.
 */
#include "monitors/uRxTestHCU.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QPushButton>
#include <QTimer>

#include "monitors/UrssiGraph.h"

namespace verdalo {

TfRxTestHCU::TfRxTestHCU(TSecuencia& seq, TRSSIgraph* graph, QWidget* graphOwner, int left,
                         QWidget* parent)
    : TRadioTestWindow(seq, monitor::kRxTestHcu, "Rx Test HCU", QSize(180, 151), left, parent),
      FGraph(graph),
      FGraphOwner(graphOwner) {
  auto* row = new QHBoxLayout;
  Label2 = new QLabel(this);
  Label2->setObjectName("Label2");
  Shape1 = new QLabel(this);
  Shape1->setObjectName("Shape1");
  Shape1->setFixedSize(12, 12);
  row->addWidget(Label2);
  row->addWidget(Shape1);
  // The base window's layout is used as a box layout, so this row goes below what the base added.
  static_cast<QBoxLayout*>(layout())->addLayout(row);
  Button1 = new QPushButton("STOP Rx Test", this);
  Button1->setObjectName("Button1");
  Button2 = new QPushButton("G", this);
  Button2->setObjectName("Button2");
  layout()->addWidget(Button1);
  layout()->addWidget(Button2);
  connect(Button1, &QPushButton::clicked, this, &QWidget::close);
  connect(Button2, &QPushButton::clicked, this, [this] {
    if (!FGraph) return;
    FGraph->SetCaption("Cont RSSI Graph");
    FGraph->ShowGraph(FGraphOwner);
  });
  Timer1 = new QTimer(this);
  Timer1->setInterval(10);
  connect(Timer1, &QTimer::timeout, this, [this] { FRun->PollLevel(); });
}

void TfRxTestHCU::Start() {
  TRadioTestWindow::Start();
  Timer1->start();
}

// Flips the lamp's visibility on each call so it blinks: green for a reply, red for a timeout.
void TfRxTestHCU::Lamp(bool reply) {
  Shape1->setVisible(!Shape1->isVisible());
  Shape1->setStyleSheet(reply ? "background-color: #75FF75;" : "background-color: #FF0000;");
}

void TfRxTestHCU::PortData(const Bytes& reply) {
  // The lamp is updated before the base class handles the reply.
  Lamp(true);
  TRadioTestWindow::PortData(reply);
}

void TfRxTestHCU::PortTimeout() {
  Lamp(false);
  TRadioTestWindow::PortTimeout();
}

void TfRxTestHCU::OnRxLevel(int value) {
  // The level arrives as a magnitude: 87 is shown as "-87 dBm" and fed to the graph as -87.
  Label2->setText(QString("-%1 dBm").arg(value));
  if (FGraph && FGraph->isVisible()) FGraph->AddSample(-value);
}

void TfRxTestHCU::OnCloseRequest() {
  // Stopping the timer here ends the level polls before the window closes.
  Timer1->stop();
  if (FGraph && FGraph->isVisible()) FGraph->hide();
}

}  // namespace verdalo
