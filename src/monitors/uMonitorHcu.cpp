/*
 * Builds the hub monitor window and relays between it and its THubMonitorRun. Port replies and
 * timeouts go to the run, and the run calls back ShowHub, ClockSet and Activity to update the
 * fields and lamps. The buttons either ask the run for a clock write or close the window with a
 * flag that opens the transmit or receive test once closing has finished. Closing takes two passes
 * of closeEvent: the first stops the run, and the second, 100 ms later, lets the window go. The
 * constructor only builds and clears the window; Start hands control to the run.
 */
#include "monitors/uMonitorHcu.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "monitors/UrssiGraph.h"
#include "monitors/uMonitor.h"

namespace verdalo {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// kFace clears the style sheet, so the widget returns to its default look. Any other colour
// becomes a background made from its low 24 bits as six hex digits, e.g. 0x00FF00 gives "#00ff00".
void Paint(QWidget* w, monitor::Colour c) {
  if (c == monitor::kFace) {
    w->setStyleSheet({});
    return;
  }
  w->setStyleSheet(QString("background-color: #%1; border: 1px solid #808080;")
                       .arg(c & 0xFFFFFF, 6, 16, QChar('0')));
}

// Square 14 px label whose colour Paint sets, used as a status lamp.
QLabel* Lamp(QWidget* parent, const QString& name) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setFixedSize(14, 14);
  return l;
}

// Framed text field with a minimum width, 150 px unless another width is given.
QLabel* Field(QWidget* parent, const QString& name, int width = 150) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setFrameShape(QFrame::StyledPanel);
  l->setMinimumWidth(width);
  return l;
}

// Outer width of each RSSI bar frame. The same value is handed to the run in the constructor, and
// ShowHub sizes the inner bars from the widths the run reports.
constexpr int kBarFrame = 110;

// Confirmation texts for TxClick and RxClick, with lines broken by carriage returns.
const char kTxQuestion[] =
    "Are you sure you want to do a TX Test?\r\rBy doing a TX test, this HCU Unit will make a long  "
    " \rRadio Frequency (RF) transmission.\r\rThis will fully occupy this radio frequency "
    "\rblocking all Units on this channel, and\rmaking them go out of synchronization.\r\rWARNING "
    ": If the antenna is not properly adapted\ror if no antenna is connected, this test may "
    "\rcause a PERMANENT HARDWARE DAMAGE !!!\r\rYou should only answer yes to this question\rif "
    "you are really sure about the consequencies.\r\rDo you want to do a TX Test?\r";
const char kRxQuestion[] =
    "Are you sure you want to do a RX Test?\r\rBy doing a RX test, this HCU Unit will stop to "
    "exchange   \rdata with depending SLUs.\r\rThis can make all SLU Units go out of "
    "synchronization. \r\rPlease make sure, to finish the test, that HCU unit \rgoes back to "
    "'normal' operation.\r\rYou should only answer yes to this question\rif you are really sure "
    "about the consequencies.\r\rDo you want to do a RX Test?\r";

}  // namespace

TfMonitorHcu::TfMonitorHcu(HubMonitorEnv env, QWidget* parent)
    : QWidget(parent), FEnv(std::move(env)) {
  setObjectName("fMonitorHcu");
  setWindowTitle("UNIT MONITOR");
  setAttribute(Qt::WA_DeleteOnClose);
  // The run gets this window as its view before any widget exists. ShowHub, ClockSet and Activity
  // dereference the widget pointers, so the run must not report until construction has ended.
  FRun = std::make_unique<monitor::THubMonitorRun>(*FEnv.seq, *FEnv.modbus, *FEnv.session, *this);
  FRun->SetBarFrame(kBarFrame);

  auto* outer = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  CheckBox1 = new QCheckBox("Basic Info", this);
  CheckBox1->setObjectName("CheckBox1");
  CheckBox2 = new QCheckBox("Radio", this);
  CheckBox2->setObjectName("CheckBox2");
  // Both sections start checked and visible, and the toggled connections below keep each group
  // box's visibility equal to its check box.
  for (QCheckBox* c : {CheckBox1, CheckBox2}) {
    c->setChecked(true);
    top->addWidget(c);
  }
  top->addStretch();
  EUnitAddress = Field(this, "EUnitAddress", 60);
  top->addWidget(new QLabel("Unit :", this));
  top->addWidget(EUnitAddress);
  SActivity = Lamp(this, "SActivity");
  top->addWidget(SActivity);
  outer->addLayout(top);

  GroupBox1 = new QGroupBox("Basic Info", this);
  GroupBox1->setObjectName("GroupBox1");
  auto* g1 = new QGridLayout(GroupBox1);
  // Puts a caption in column 0 and a 180 px field in column 1 of the Basic Info grid, and stores
  // the field in the given member.
  auto row1 = [&](int r, const char* caption, QLabel*& f, const char* name) {
    g1->addWidget(new QLabel(caption, GroupBox1), r, 0);
    f = Field(GroupBox1, name, 180);
    g1->addWidget(f, r, 1);
  };
  row1(0, "Time :", StaticText18, "StaticText18");
  row1(1, "Date :", StaticText15, "StaticText15");
  row1(2, "Voltage :", StaticText17, "StaticText17");
  row1(3, "Temperature :", StaticText16, "StaticText16");
  BSetTime = new QPushButton("T", GroupBox1);
  BSetTime->setObjectName("BSetTime");
  BSetTime->setToolTip("Set Time from my PC");
  // The button is checkable so it can stay down while a clock write is pending: SetTimeClick
  // checks it and ClockSet releases it.
  BSetTime->setCheckable(true);
  BSetTime->setFixedWidth(28);
  g1->addWidget(BSetTime, 0, 2);
  outer->addWidget(GroupBox1);

  GroupBox2 = new QGroupBox("Radio", this);
  GroupBox2->setObjectName("GroupBox2");
  auto* g2 = new QGridLayout(GroupBox2);
  // Each bar is a boxed frame kBarFrame wide and 10 high. It holds a blue child at (1,1) that is 8
  // high and starts 0 wide; ShowHub changes only the child's width.
  auto bar = [&](QFrame*& frame, QFrame*& b, const char* name) {
    frame = new QFrame(GroupBox2);
    frame->setFrameShape(QFrame::Box);
    frame->setFixedSize(kBarFrame, 10);
    b = new QFrame(frame);
    b->setObjectName(name);
    b->setGeometry(1, 1, 0, 8);
    b->setStyleSheet("background-color: #0000FF;");
  };
  g2->addWidget(new QLabel("Cont RSSI :", GroupBox2), 0, 0);
  StaticText70 = Field(GroupBox2, "StaticText70", 90);
  g2->addWidget(StaticText70, 0, 1);
  SRssi = Lamp(GroupBox2, "SRssi");
  g2->addWidget(SRssi, 0, 2);
  bar(PanelRssiFrame, PanelRssi, "PanelRssi");
  g2->addWidget(PanelRssiFrame, 0, 3);
  g2->addWidget(new QLabel("Last RSSI :", GroupBox2), 1, 0);
  StaticText71 = Field(GroupBox2, "StaticText71", 90);
  g2->addWidget(StaticText71, 1, 1);
  SRssiLast = Lamp(GroupBox2, "SRssiLast");
  g2->addWidget(SRssiLast, 1, 2);
  bar(PanelRssiLastFrame, PanelRssiLast, "PanelRssiLast");
  g2->addWidget(PanelRssiLastFrame, 1, 3);
  g2->addWidget(new QLabel("Tx Power :", GroupBox2), 2, 0);
  stPower = Field(GroupBox2, "stPower", 90);
  g2->addWidget(stPower, 2, 1);
  SPower = Lamp(GroupBox2, "SPower");
  g2->addWidget(SPower, 2, 2);
  stNominal = new QLabel(GroupBox2);
  stNominal->setObjectName("stNominal");
  g2->addWidget(stNominal, 2, 3);
  outer->addWidget(GroupBox2);

  auto* buttons = new QHBoxLayout;
  auto button = [&](QPushButton*& b, const char* name, const char* text) {
    b = new QPushButton(text, this);
    b->setObjectName(name);
    buttons->addWidget(b);
  };
  buttons->addStretch();
  button(BTx, "BTx", "Tx");
  button(BRx, "BRx", "Rx");
  button(BGraph, "BGraph", "G");
  button(BClose, "BClose", "Close");
  BGraph->setToolTip("Cont RSSI Graph");
  outer->addLayout(buttons);
  outer->addStretch();

  connect(CheckBox1, &QCheckBox::toggled, GroupBox1, &QWidget::setVisible);
  connect(CheckBox2, &QCheckBox::toggled, GroupBox2, &QWidget::setVisible);
  connect(BSetTime, &QPushButton::clicked, this, &TfMonitorHcu::SetTimeClick);
  connect(BTx, &QPushButton::clicked, this, &TfMonitorHcu::TxClick);
  connect(BRx, &QPushButton::clicked, this, &TfMonitorHcu::RxClick);
  connect(BGraph, &QPushButton::clicked, this, &TfMonitorHcu::GraphClick);
  // Close goes through closeEvent like any other close, so the run is stopped before the window
  // goes.
  connect(BClose, &QPushButton::clicked, this, &QWidget::close);

  // 410 pixels wide, or what the fields need.
  setMinimumWidth(410);
  resize(410, sizeHint().height());
  move(FEnv.left, 10);
  if (FEnv.shell) FEnv.shell->ShowStatus("Monitor Start");
  // The cleared display, then the address.
  ShowHub(monitor::HubView{});
  // The station address is shown as high byte, then low byte: 513 gives "2-1". A negative address
  // leaves the field empty.
  const int station = FEnv.session->StationAddress;
  EUnitAddress->setText(station >= 0 ? QString("%1-%2").arg(station / 256).arg(station % 256)
                                     : QString());
  FEnv.seq->Com().Port().Close();
}

// The run, which refers to this window, is released first in the destructor body.
TfMonitorHcu::~TfMonitorHcu() { FRun.reset(); }

void TfMonitorHcu::Start() { FRun->Start(); }

// Port events are forwarded unchanged to the run.
void TfMonitorHcu::PortData(const Bytes& reply) { FRun->PortData(reply); }
void TfMonitorHcu::PortTimeout() { FRun->PortTimeout(); }

void TfMonitorHcu::ShowHub(const monitor::HubView& v) {
  StaticText16->setText(Q(v.Temperature));
  StaticText17->setText(Q(v.Voltage));
  StaticText18->setText(Q(v.Time));
  StaticText15->setText(Q(v.Date));
  StaticText70->setText(Q(v.Rssi));
  StaticText71->setText(Q(v.LastRssi));
  Paint(SRssi, v.RssiColour);
  Paint(SRssiLast, v.LastRssiColour);
  // The run's bar widths are applied as they come; each bar sits inside a frame kBarFrame wide.
  PanelRssi->setFixedWidth(v.RssiBar);
  PanelRssiLast->setFixedWidth(v.LastRssiBar);
  stPower->setText(Q(v.Power));
  // The nominal power is prefixed with "nominal ", and the label is left blank when the run gives
  // none.
  stNominal->setText(v.Nominal.empty() ? QString() : "nominal " + Q(v.Nominal));
  Paint(SPower, v.PowerColour);
  // A sample goes to the graph only while the graph is shown and only when it is negative: -85 is
  // added, 0 is skipped.
  if (FEnv.graph && FEnv.graph->isVisible() && v.RssiSample < 0)
    FEnv.graph->AddSample(v.RssiSample);
}

void TfMonitorHcu::ClockSet() { BSetTime->setChecked(false); }

// Each call flips the lamp's visibility, so the lamp blinks once per call. It is light green for a
// reply and red for a timeout.
void TfMonitorHcu::Activity(bool reply) {
  FActivityVisible = !FActivityVisible;
  SActivity->setVisible(FActivityVisible);
  Paint(SActivity, reply ? monitor::kLightGreen : monitor::kRed);
}

void TfMonitorHcu::SetTimeClick() {
  // The run is asked for a clock write. setChecked(true) keeps the button down even if the click
  // just toggled it off, and it stays down until the run calls ClockSet.
  FRun->RequestClock();
  BSetTime->setChecked(true);
}

void TfMonitorHcu::Confirm(const QString& text, std::function<void()> yes) {
  // The QPointer becomes null if the window is deleted. The predicate handed on therefore reports
  // false once the window is gone or closing has begun.
  QPointer<TfMonitorHcu> self(this);
  AskMonitorQuestion(
      this, text, [self] { return self && !self->FClosing; }, std::move(yes));
}

void TfMonitorHcu::TxClick() {
  // The flag carries the request to the second pass of closeEvent, so the test opens only after
  // the run has stopped.
  auto go = [this] {
    FTxAfterClose = true;
    close();
  };
  // With confirmations off, the window closes at once without asking.
  if (FEnv.confirmations)
    Confirm(kTxQuestion, go);
  else
    go();
}

void TfMonitorHcu::RxClick() {
  // Works the same way as TxClick, but for the receive test.
  auto go = [this] {
    FRxAfterClose = true;
    close();
  };
  if (FEnv.confirmations)
    Confirm(kRxQuestion, go);
  else
    go();
}

void TfMonitorHcu::GraphClick() {
  // Without a graph window, the button does nothing.
  if (!FEnv.graph) return;
  FEnv.graph->SetCaption("Cont RSSI Graph");
  FEnv.graph->ShowGraph(FEnv.graphOwner);
}

void TfMonitorHcu::closeEvent(QCloseEvent* event) {
  // FClosing splits closing in two. The first call ignores the event and schedules another close;
  // that second call finds FClosing set and runs the rest of the body.
  if (!FClosing) {
    // First request: both sequencers stop at once and the port is closed;
    // the window goes a moment later.
    event->ignore();
    FClosing = true;
    FRun->Stop();
    if (FEnv.shell) FEnv.shell->ShowStatus("Monitor Closing");
    if (FEnv.graph && FEnv.graph->isVisible()) FEnv.graph->hide();
    // The timer is tied to this window, so if the window is deleted first, the second close never
    // runs.
    QTimer::singleShot(100, this, [this] { close(); });
    return;
  }
  if (FEnv.shell) FEnv.shell->ShowStatus("");
  // Test windows are opened only here, after the first pass has stopped the run; each flag is set
  // only by TxClick or RxClick.
  if (FTxAfterClose && FEnv.openTxTest) FEnv.openTxTest();
  if (FRxAfterClose && FEnv.openRxTest) FEnv.openRxTest();
  emit Closed();
  // Accepting the event lets the window close, and WA_DeleteOnClose then deletes it.
  event->accept();
}

}  // namespace verdalo
