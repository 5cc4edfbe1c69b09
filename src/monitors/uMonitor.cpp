/*
 * Builds and drives the unit monitor window. A run object made in the constructor talks to the
 * unit: port data and timeouts are handed to it, and the window paints its MonitorView through
 * ShowView and its request flags through RefreshButtons. Buttons, alarm lamps and totalizer clicks
 * only set flags in the run's request record. Closing takes two passes, stopping the run first and
 * closing for good a moment later. The Tx test, the Rx tool and the RSSI graph are reached through
 * callbacks and pointers held in FEnv.
 */
#include "monitors/uMonitor.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "editors/uEnterValue.h"
#include "monitors/UrssiGraph.h"

namespace verdalo {
namespace {

using monitor::Choice;
using monitor::Colour;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// kFace removes the style sheet to bring back the default look. Any other colour keeps its low 24
// bits as six zero-padded hex digits, so 0xFF becomes "#0000ff".
void Paint(QWidget* w, Colour c) {
  if (c == monitor::kFace) {
    w->setStyleSheet({});
    return;
  }
  w->setStyleSheet(QString("background-color: #%1; border: 1px solid #808080;")
                       .arg(c & 0xFFFFFF, 6, 16, QChar('0')));
}

QLabel* Lamp(QWidget* parent, const QString& name) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setFixedSize(14, 14);
  return l;
}

QLabel* Field(QWidget* parent, const QString& name, int width = 90) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setFrameShape(QFrame::StyledPanel);
  l->setMinimumWidth(width);
  return l;
}

// Index i names checkbox i + 1, group box i + 1 and entry i of FEnv.sections.
constexpr const char* kSectionNames[8] = {"Basic Info",  "Digital Inputs", "Totalizers",
                                          "Flow Meters", "Solenoids",      "Analog Inputs",
                                          "Radio",       "Programs"};

// Lines are broken with '\r', and AskMonitorQuestion turns each one into '\n' before showing the
// text.
const char kTxQuestion[] =
    "Are you sure you want to do a TX Test?\r\rBy doing a TX test, this SLU Unit will make a long "
    "  \rRadio Frequency (RF) transmission.\r\rThis will fully occupy this radio frequency "
    "\rblocking all other Units on this channel, and\renergy consumption will be highly "
    "increased.\r\rYou should only answer yes to this question\rif you are really sure about the "
    "consequencies.\r\rDo you want to do a TX Test?\r";
const char kRxQuestion[] =
    "Are you sure you want to do a RX Test?\r\rBy doing a RX test, this SLU Unit will make a long "
    "  \rRadio Frequency (RF) listenning.\r\rThis will make this Unit go out of synchronism "
    "\r(only if radio link is established), and \renergy consumption will be increased.\r\rYou "
    "should only answer yes to this question\rif you are really sure about the "
    "consequencies.\r\rDo you want to do a RX Test?\r";

}  // namespace

TfMonitor::TfMonitor(MonitorWindowEnv env, QWidget* parent)
    : TfMonitor(std::move(env), parent, [](TfMonitor& w) {
        // The usual constructor makes a real TMonitorRun on the shared sequence and session; the
        // other constructor accepts any RunMaker.
        return std::make_unique<monitor::TMonitorRun>(*w.FEnv.seq, *w.FEnv.session, w);
      }) {}

TfMonitor::TfMonitor(MonitorWindowEnv env, QWidget* parent, const RunMaker& makeRun)
    : QWidget(parent), FEnv(std::move(env)) {
  setWindowTitle("UNIT MONITOR");
  setAttribute(Qt::WA_DeleteOnClose);
  // The run is made first because the object name, ShowCleared, LayOut and StatusText all read
  // from it.
  FRun = makeRun(*this);
  setObjectName(Q(FRun->Profile().WindowName));
  BuildWindow();
  move(FEnv.left, 10);
  // A stored height of 200 or less falls back to 700.
  resize(780, FEnv.height > 200 ? FEnv.height : 700);
  if (FEnv.shell) FEnv.shell->ShowStatus(StatusText("Start").toStdString());
  ShowCleared();
  const int station = FEnv.session->StationAddress;
  // The address shows as high byte, dash, low byte, so 3073 (0x0C01) reads "12-1". A negative
  // address leaves the field empty.
  EUnitAddress->setText(station >= 0 ? QString("%1-%2").arg(station / 256).arg(station % 256)
                                     : QString());
  LayOut();
  // Saved choices are applied after LayOut, so a section it disabled, such as Analog Inputs on a
  // unit without any, stays unchecked.
  if (FEnv.sections)
    for (std::size_t i = 0; i < 8; ++i)
      if (CheckBoxes[i]->isEnabled()) CheckBoxes[i]->setChecked((*FEnv.sections)[i]);
  ShowSections();
  // A known state for the line: the link opens the port again before it sends.
  FEnv.seq->Com().Port().Close();
  BStart->setEnabled(false);
}

QString TfMonitor::StatusText(const char* what) const {
  return Q(FRun->Profile().StatusPrefix) + " " + what;
}

bool TfMonitor::ExtendedEntry() const { return monitor::ExtendedTotalizers(FRun->Model()); }

// The run is destroyed here, before any member or child widget is torn down.
TfMonitor::~TfMonitor() {
  // Whatever the way out, nothing runs on for a window that is gone.
  FRun.reset();
}

void TfMonitor::Start() {
  // Clearing the flag means StartClick ignores clicks until the next stop.
  FStopRequested = false;
  FRun->Start();
}

void TfMonitor::BuildWindow() {
  auto* outer = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  // All eight sections start checked and shown, and toggling any checkbox re-runs ShowSections.
  for (std::size_t i = 0; i < 8; ++i) {
    CheckBoxes[i] = new QCheckBox(kSectionNames[i], this);
    CheckBoxes[i]->setObjectName(QString("CheckBox%1").arg(i + 1));
    CheckBoxes[i]->setChecked(true);
    connect(CheckBoxes[i], &QCheckBox::toggled, this, [this] { ShowSections(); });
    top->addWidget(CheckBoxes[i]);
  }
  top->addStretch();
  outer->addLayout(top);

  auto* buttons = new QHBoxLayout;
  // Takes the member pointer by reference, so each button lands in its own field.
  auto button = [this, buttons](QPushButton*& b, const char* name, const char* text) {
    b = new QPushButton(text, this);
    b->setObjectName(name);
    buttons->addWidget(b);
  };
  EUnitAddress = Field(this, "EUnitAddress", 60);
  buttons->addWidget(new QLabel("Unit :", this));
  buttons->addWidget(EUnitAddress);
  SActivity = Lamp(this, "SActivity");
  buttons->addWidget(SActivity);
  buttons->addStretch();
  button(BTx, "BTx", "Tx");
  button(BRx, "BRx", "Rx");
  button(BGraph, "BGraph", "G");
  button(BStart, "BStart", "Start");
  button(BClose, "BClose", "Close");
  BGraph->setToolTip("Last RSSI Graph");
  connect(BTx, &QPushButton::clicked, this, &TfMonitor::TxClick);
  connect(BRx, &QPushButton::clicked, this, &TfMonitor::RxClick);
  connect(BGraph, &QPushButton::clicked, this, &TfMonitor::GraphClick);
  connect(BStart, &QPushButton::clicked, this, &TfMonitor::StartClick);
  connect(BClose, &QPushButton::clicked, this, &TfMonitor::CloseClick);
  outer->addLayout(buttons);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName("ScrollBox1");
  scroll->setWidgetResizable(true);
  auto* body = new QWidget(scroll);
  auto* columns = new QHBoxLayout(body);
  auto* left = new QVBoxLayout;
  auto* right = new QVBoxLayout;
  LeftColumn = left;
  RightColumn = right;
  columns->addLayout(left);
  columns->addLayout(right);
  scroll->setWidget(body);
  outer->addWidget(scroll);
  for (std::size_t i = 0; i < 8; ++i) {
    Sections[i] = new QGroupBox(kSectionNames[i], body);
    Sections[i]->setObjectName(QString("GroupBox%1").arg(i + 1));
    Sections[i]->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }
  // Sections 1 to 4 fill the left column and sections 5 to 8 the right.
  for (std::size_t i : {0u, 1u, 2u, 3u}) left->addWidget(Sections[i]);
  for (std::size_t i : {4u, 5u, 6u, 7u}) right->addWidget(Sections[i]);
  left->addStretch();
  right->addStretch();

  // Basic Info.
  {
    auto* g = new QGridLayout(Sections[0]);
    int row = 0;
    // Each call adds one grid row: a caption, a 160-wide field and, when asked, a checkable "R"
    // button. The caption is returned so LayOut can hide or rename it.
    auto line = [&](const char* caption, QLabel*& field, const char* name,
                    QPushButton** b = nullptr, const char* bname = nullptr,
                    const char* hint = nullptr) {
      auto* c = new QLabel(caption, Sections[0]);
      g->addWidget(c, row, 0);
      field = Field(Sections[0], name, 160);
      g->addWidget(field, row, 1);
      if (b) {
        *b = new QPushButton("R", Sections[0]);
        (*b)->setObjectName(bname);
        (*b)->setToolTip(hint);
        (*b)->setCheckable(true);
        (*b)->setFixedWidth(28);
        g->addWidget(*b, row, 2);
      }
      ++row;
      return c;
    };
    line("Time :", StaticText18, "StaticText18", &BSetTime, "BSetTime", "Set Time from my PC");
    line("Date :", StaticText15, "StaticText15");
    LabelVolt12 = line("12 V Supply :", stVolt12V, "stVolt12V", &BVolt, "BVolt",
                       "Request Analog Voltage Input");
    LabelBattery = line("Battery :", StaticText17, "StaticText17");
    line("Temperature :", StaticText16, "StaticText16");
    LabelMD = line("MD:", StTextMD, "StTextMD");
    // The set-time button keeps the line's wiring but reads "T" instead of "R".
    BSetTime->setText("T");
    connect(BSetTime, &QPushButton::clicked, this, &TfMonitor::SetTimeClick);
    connect(BVolt, &QPushButton::clicked, this, &TfMonitor::VoltageRequestClick);
  }
  // Digital inputs: four a row.
  {
    auto* g = new QGridLayout(Sections[1]);
    for (int k = 0; k < 16; ++k) {
      pDI[k] = Field(Sections[1], QString("pDI%1").arg(k + 1), 40);
      pDI[k]->setAlignment(Qt::AlignCenter);
      pDI[k]->setToolTip(QString("Digital Input %1").arg(k + 1));
      DICap[k] = new QLabel(QString::number(k + 1), Sections[1]);
      // Four inputs go on each row, caption then field, so input 6 (k 5) lands on row 1, columns 2
      // and 3.
      g->addWidget(DICap[k], k / 4, 2 * (k % 4));
      g->addWidget(pDI[k], k / 4, 2 * (k % 4) + 1);
    }
  }
  // Totalizers and flow meters: two a row.
  for (int s : {2, 3}) {
    auto* g = new QGridLayout(Sections[static_cast<std::size_t>(s)]);
    for (int k = 0; k < 16; ++k) {
      // Section 2 fills pT and TCap, and section 3 fills pC and CCap. Two go on each row, so k 5
      // lands on row 2, columns 2 and 3.
      QLabel*& f = s == 2 ? pT[k] : pC[k];
      f = Field(Sections[static_cast<std::size_t>(s)], QString(s == 2 ? "pT%1" : "pC%1").arg(k + 1),
                s == 2 ? 110 : 150);
      QLabel*& cap = s == 2 ? TCap[k] : CCap[k];
      cap = new QLabel(QString("%1").arg(k + 1), Sections[static_cast<std::size_t>(s)]);
      g->addWidget(cap, k / 2, 2 * (k % 2));
      g->addWidget(f, k / 2, 2 * (k % 2) + 1);
    }
  }
  for (int k = 0; k < 16; ++k) {
    pT[k]->setCursor(Qt::PointingHandCursor);
    // Totalizer fields are labels, so their clicks come through eventFilter, which reads the
    // 1-based number from this property.
    pT[k]->installEventFilter(this);
    pT[k]->setProperty("totalizer", k + 1);
  }
  // Solenoids.
  {
    auto* g = new QGridLayout(Sections[4]);
    g->addWidget(new QLabel("Out", Sections[4]), 0, 0);
    g->addWidget(new QLabel("State", Sections[4]), 0, 3);
    g->addWidget(new QLabel("OvF", Sections[4]), 0, 4);
    g->addWidget(new QLabel("OvP", Sections[4]), 0, 5);
    for (int k = 0; k < 16; ++k) {
      // Row 0 holds the column headings, so output k + 1 goes on row k + 1.
      const int row = k + 1;
      OutCap[k] = new QLabel(QString::number(k + 1), Sections[4]);
      g->addWidget(OutCap[k], row, 0);
      BOn[k] = new QPushButton("ON", Sections[4]);
      BOff[k] = new QPushButton("OFF", Sections[4]);
      BOn[k]->setObjectName(QString("BOn%1").arg(k + 1));
      BOff[k]->setObjectName(QString("BOff%1").arg(k + 1));
      for (QPushButton* b : {BOn[k], BOff[k]}) {
        // Both buttons are checkable, and OutputClick keeps at most one of the pair checked.
        b->setCheckable(true);
        b->setFixedSize(40, 20);
      }
      connect(BOn[k], &QPushButton::clicked, this, [this, k] { OutputClick(k + 1, true); });
      connect(BOff[k], &QPushButton::clicked, this, [this, k] { OutputClick(k + 1, false); });
      SOut[k] = Lamp(Sections[4], QString("SOut%1").arg(k + 1));
      // The alarm lamps are buttons; a click marks that alarm for reset.
      SOverflow[k] = new QPushButton(Sections[4]);
      SOverflow[k]->setObjectName(QString("SOverflow%1").arg(k + 1));
      SOverPressure[k] = new QPushButton(Sections[4]);
      SOverPressure[k]->setObjectName(QString("SOverPressure%1").arg(k + 1));
      for (QPushButton* b : {SOverflow[k], SOverPressure[k]}) {
        b->setFixedSize(16, 16);
        b->setToolTip("Reset Alarm");
      }
      connect(SOverflow[k], &QPushButton::clicked, this,
              [this, k] { AlarmLampClick(k + 1, false); });
      connect(SOverPressure[k], &QPushButton::clicked, this,
              [this, k] { AlarmLampClick(k + 1, true); });
      g->addWidget(BOn[k], row, 1);
      g->addWidget(BOff[k], row, 2);
      g->addWidget(SOut[k], row, 3);
      g->addWidget(SOverflow[k], row, 4);
      g->addWidget(SOverPressure[k], row, 5);
    }
    BSol = new QPushButton("Send", Sections[4]);
    BSol->setObjectName("BSol");
    BSol->setToolTip("Send the outputs' ON/OFF choices");
    connect(BSol, &QPushButton::clicked, this, &TfMonitor::BSolClick);
    // Below the 16 output rows come Send on row 17 with the close lamp beside it, and the overflow
    // caption across row 18.
    g->addWidget(BSol, 17, 1, 1, 2);
    LOverflow = new QLabel(Sections[4]);
    LOverflow->setObjectName("LOverflow");
    g->addWidget(LOverflow, 18, 0, 1, 6);
    SCierreSC = Lamp(Sections[4], "SCierreSC");
    g->addWidget(SCierreSC, 17, 4);
  }
  // Analog inputs.
  {
    auto* g = new QGridLayout(Sections[5]);
    for (int k = 0; k < 8; ++k) {
      pAI[k] = new QFrame(Sections[5]);
      pAI[k]->setObjectName(QString("pAI%1").arg(k + 1));
      auto* row = new QGridLayout(pAI[k]);
      row->setContentsMargins(0, 0, 0, 0);
      row->addWidget(new QLabel(QString("AI %1").arg(k + 1), pAI[k]), 0, 0);
      AILow[k] = new QLabel(pAI[k]);
      AIHigh[k] = new QLabel(pAI[k]);
      AIRaw[k] = Field(pAI[k], QString("AIRaw%1").arg(k + 1), 50);
      AIValue[k] = Field(pAI[k], QString("AIValue%1").arg(k + 1), 90);
      AIBarFrame[k] = new QFrame(pAI[k]);
      AIBarFrame[k]->setFrameShape(QFrame::Box);
      AIBarFrame[k]->setFixedSize(120, 10);
      AIBar[k] = new QFrame(AIBarFrame[k]);
      // The bar starts empty; ShowView sets its width from the readout.
      AIBar[k]->setGeometry(1, 1, 0, 8);
      AIBar[k]->setStyleSheet("background-color: #0000FF;");
      BAI[k] = new QPushButton("R", pAI[k]);
      BAI[k]->setObjectName(QString("BAI%1").arg(k + 1));
      BAI[k]->setToolTip("Request Analog Measure");
      BAI[k]->setCheckable(true);
      BAI[k]->setFixedWidth(28);
      connect(BAI[k], &QPushButton::clicked, this, [this, k] { AnalogRequestClick(k + 1); });
      row->addWidget(AIRaw[k], 0, 1);
      row->addWidget(AIValue[k], 0, 2);
      row->addWidget(BAI[k], 0, 3);
      row->addWidget(AILow[k], 1, 0);
      row->addWidget(AIBarFrame[k], 1, 1, 1, 2);
      row->addWidget(AIHigh[k], 1, 3);
      g->addWidget(pAI[k], k, 0);
    }
  }
  // Radio.
  {
    auto* g = new QGridLayout(Sections[6]);
    int row = 0;
    // Same pattern as Basic Info, but with a 120-wide field and an optional lamp in place of a
    // button.
    auto line = [&](const char* caption, QLabel*& field, const char* name, QLabel** lamp,
                    const char* lampName) {
      auto* c = new QLabel(caption, Sections[6]);
      g->addWidget(c, row, 0);
      field = Field(Sections[6], name, 120);
      g->addWidget(field, row, 1);
      if (lamp) {
        *lamp = Lamp(Sections[6], lampName);
        g->addWidget(*lamp, row, 2);
      }
      ++row;
      return c;
    };
    LabelRssi = line("Last RSSI :", StaticText70, "StaticText70", &SRssi, "SRssi");
    LabelRssiTx = line("Last RSSI Tx:", stValRSSITx, "stValRSSITx", &SRssiTx, "SRssiTx");
    LabelErrorsTx = line("Errors Tx :", stValErrorsTx, "stValErrorsTx", nullptr, nullptr);
    line("Sync Status :", StaticText71, "StaticText71", &SSync, "SSync");
    line("Sync Margin :", StaticText69, "StaticText69", &SMargin, "SMargin");
    line("No Rx Counter :", StaticText72, "StaticText72", nullptr, nullptr);
    for (QFrame** bar : {&Panel6, &Panel13}) {
      // The frame reference follows the bar being made, so Panel6 ends up in Panel6Frame and
      // Panel13 in Panel13Frame. Both bars start empty.
      QFrame*& frame = bar == &Panel6 ? Panel6Frame : Panel13Frame;
      frame = new QFrame(Sections[6]);
      frame->setFrameShape(QFrame::Box);
      frame->setFixedSize(120, 10);
      *bar = new QFrame(frame);
      (*bar)->setObjectName(bar == &Panel6 ? "Panel6" : "Panel13");
      (*bar)->setGeometry(1, 1, 0, 8);
      g->addWidget(new QLabel(bar == &Panel6 ? "Rx Timer 1 :" : "Rx Timer 2 :", Sections[6]), row,
                   0);
      g->addWidget(frame, row++, 1);
    }
  }
  // Programs.
  {
    auto* g = new QGridLayout(Sections[7]);
    SAutonomos = Lamp(Sections[7], "SAutonomos");
    LProgAuto = new QLabel(Sections[7]);
    LProgAuto->setObjectName("LProgAuto");
    LSolProg = new QLabel("Solenoid with program:", Sections[7]);
    LSolProg->setObjectName("LSolProg");
    g->addWidget(SAutonomos, 0, 0);
    g->addWidget(LProgAuto, 0, 1);
    g->addWidget(LSolProg, 1, 0, 1, 2);
  }
}

bool TfMonitor::eventFilter(QObject* watched, QEvent* event) {
  // Only a release on a widget carrying the totalizer property is taken and consumed; every other
  // event goes on as usual.
  if (event->type() == QEvent::MouseButtonRelease) {
    const QVariant n = watched->property("totalizer");
    if (n.isValid()) {
      TotalizerClick(n.toInt());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TfMonitor::LayOut() {
  const TSlu& slu = FEnv.session->Slu;
  const int model = FRun->Model();
  for (int k = 0; k < 16; ++k) {
    // Rows past the unit's counts are hidden, so with 8 digital inputs fields 1 to 8 show and 9 to
    // 16 don't.
    pDI[k]->setVisible(slu.DigitalInputs > k);
    DICap[k]->setVisible(slu.DigitalInputs > k);
    pT[k]->setVisible(slu.Totalizers > k);
    TCap[k]->setVisible(slu.Totalizers > k);
    pC[k]->setVisible(slu.FlowMeters > k);
    CCap[k]->setVisible(slu.FlowMeters > k);
    const bool out = slu.Outputs > k;
    OutCap[k]->setVisible(out);
    BOn[k]->setVisible(out);
    BOff[k]->setVisible(out);
    SOut[k]->setVisible(out);
    SOverflow[k]->setVisible(out);
    // Over-pressure lamps also stop at the model's lamp count, even for outputs that are shown.
    SOverPressure[k]->setVisible(out && k < monitor::OverpressureLampsShown(model));
  }
  for (int k = 0; k < 8; ++k) pAI[k]->setVisible(slu.AnalogInputs > k);
  if (slu.AnalogInputs == 0) {
    // Unchecking hides the section through toggled. Disabling keeps it from being turned back on,
    // or restored by the constructor.
    CheckBoxes[5]->setChecked(false);
    CheckBoxes[5]->setEnabled(false);
  }
  LSolProg->setVisible(model == 72);
  // Models above 34 show the MD line, except 71: 35 shows it, while 34 and 71 don't.
  const bool md = model > 34 && model != 71;
  LabelMD->setVisible(md);
  StTextMD->setVisible(md);
  BSetTime->setEnabled(true);
  const bool tx = monitor::ShowsRssiTx(FEnv.session->Image, model);
  for (QWidget* w : {static_cast<QWidget*>(LabelRssiTx), static_cast<QWidget*>(stValRSSITx),
                     static_cast<QWidget*>(SRssiTx), static_cast<QWidget*>(LabelErrorsTx),
                     static_cast<QWidget*>(stValErrorsTx)})
    w->setVisible(tx);
  // With the Tx lines shown, the first RSSI line is captioned as the Rx one.
  if (tx) LabelRssi->setText("Last RSSI Rx :");
  LOverflow->setText(Q(monitor::ClearedView(model).OverflowCaption));
  setProperty("Tag", FRun->Profile().Tag);
}

void TfMonitor::ShowSections() {
  for (std::size_t i = 0; i < 8; ++i) Sections[i]->setVisible(CheckBoxes[i]->isChecked());
}

void TfMonitor::SaveSections() {
  if (!FEnv.sections) return;
  // Called from closeEvent, so each close writes the checkbox choices back into the shared array.
  for (std::size_t i = 0; i < 8; ++i) (*FEnv.sections)[i] = CheckBoxes[i]->isChecked();
}

void TfMonitor::ShowCleared() {
  ShowView(monitor::ClearedView(FRun->Model()));
  // The ON / OFF buttons are not part of a view, so they are unchecked here.
  for (int k = 0; k < 16; ++k) {
    BOn[k]->setChecked(false);
    BOff[k]->setChecked(false);
  }
  RefreshButtons();
}

// Paints a whole view in one pass, then brings the request buttons up to date.
void TfMonitor::ShowView(const monitor::MonitorView& v) {
  for (int k = 0; k < 16; ++k) {
    pDI[k]->setText(Q(v.DigitalText[k]));
    Paint(pDI[k], v.DigitalLamp[k]);
    // A totalizer whose value is waiting to be sent keeps the value the user entered rather than
    // the unit's reading.
    if (!FRun->Requests().TotalizerPending[static_cast<std::size_t>(k)])
      pT[k]->setText(Q(v.Totalizer[k]));
    pC[k]->setText(Q(v.Flow[k]));
    // Outputs past OutputsDrawn get the plain face colour.
    Paint(SOut[k], k < v.OutputsDrawn ? v.OutputLamp[k] : monitor::kFace);
    for (int p = 0; p < 2; ++p) {
      QPushButton* b = p == 0 ? SOverflow[k] : SOverPressure[k];
      const monitor::Lamp& lamp = p == 0 ? v.Overflow[k] : v.Overpressure[k];
      const bool marked = p == 0 ? FRun->Requests().ResetOverflow[static_cast<std::size_t>(k)]
                                 : FRun->Requests().ResetOverpressure[static_cast<std::size_t>(k)];
      // A lamp marked for reset stays yellow and disabled, whatever the view says, for as long as
      // its request flag is set.
      b->setEnabled(lamp.Enabled && !marked);
      Paint(b, marked ? monitor::kYellow : lamp.Paint);
    }
  }
  for (int k = 0; k < 8; ++k) {
    const monitor::AnalogReadout& a = v.AnalogIn[k];
    AILow[k]->setText(Q(a.LowText));
    AIHigh[k]->setText(Q(a.HighText));
    AIRaw[k]->setText(Q(a.RawText));
    AIValue[k]->setText(Q(a.ValueText));
    AIBar[k]->setFixedWidth(a.BarWidth);
  }
  stVolt12V->setText(Q(v.Volt12));
  StaticText17->setText(Q(v.Battery));
  StaticText16->setText(Q(v.Temperature));
  StaticText18->setText(Q(v.Time));
  StaticText15->setText(Q(v.Date));
  StTextMD->setText(Q(v.MD));
  StaticText70->setText(Q(v.Rssi));
  Paint(SRssi, v.RssiColour);
  stValRSSITx->setText(Q(v.RssiTx));
  Paint(SRssiTx, v.RssiTxColour);
  stValErrorsTx->setText(Q(v.ErrorsTx));
  StaticText71->setText(Q(v.SyncText));
  Paint(SSync, v.SyncColour);
  StaticText69->setText(Q(v.Margin));
  Paint(SMargin, v.MarginColour);
  StaticText72->setText(Q(v.NoRx));
  Panel6->setFixedWidth(v.RxBar1);
  Panel13->setFixedWidth(v.RxBar2);
  Paint(Panel6, v.RxBarColour);
  Paint(Panel13, v.RxBarColour);
  Paint(SCierreSC, v.OverflowClose);
  SCierreSC->setToolTip(Q(v.OverflowCloseHint));
  LProgAuto->setText(Q(v.Programs));
  Paint(SAutonomos, v.ProgramsLamp);
  // An empty text keeps the label's current caption.
  if (!v.SolenoidsWithProgram.empty()) LSolProg->setText(Q(v.SolenoidsWithProgram));
  LOverflow->setText(Q(v.OverflowCaption));
  RefreshButtons();
  // Only negative readings reach the graph, and only while it is shown; the graph itself also
  // drops samples while paused.
  if (FEnv.graph && FEnv.graph->isVisible() && v.RssiSample < 0)
    FEnv.graph->AddSample(v.RssiSample);
}

// Mirrors the request record in the buttons, so every click handler that changes a flag calls this
// to show it.
void TfMonitor::RefreshButtons() {
  const monitor::MonitorRequests& r = FRun->Requests();
  for (int k = 0; k < 8; ++k) BAI[k]->setChecked(r.AnalogRequest[static_cast<std::size_t>(k)]);
  BVolt->setChecked(r.Voltage);
  BSetTime->setChecked(r.SetTime);
  const bool sendable = monitor::OutputsSendable(r, FEnv.session->Image, FRun->Outputs());
  // Send is disabled while a send is pending, and then reads "Sending".
  BSol->setEnabled(sendable && !r.SendOutputs);
  BSol->setText(r.SendOutputs ? "Sending" : "Send");
  for (int k = 0; k < 16; ++k) {
    QFont f = pT[k]->font();
    // Pending totalizers are shown in italics.
    f.setItalic(r.TotalizerPending[static_cast<std::size_t>(k)]);
    pT[k]->setFont(f);
  }
}

void TfMonitor::RequestsChanged() { RefreshButtons(); }

void TfMonitor::Activity(bool reply) {
  // Each call flips the lamp's visibility, so a series of calls makes it blink. Its colour tells a
  // reply (light green) from none (red).
  FActivityVisible = !FActivityVisible;
  SActivity->setVisible(FActivityVisible);
  Paint(SActivity, reply ? monitor::kLightGreen : monitor::kRed);
}

// Port events are passed straight to the run.
void TfMonitor::PortData(const Bytes& reply) { FRun->PortData(reply); }
void TfMonitor::PortTimeout() { FRun->PortTimeout(); }

void TfMonitor::OutputClick(int n, bool on) {
  auto& r = FRun->Requests();
  const auto i = static_cast<std::size_t>(n - 1);
  const bool pressed = on ? BOn[i]->isChecked() : BOff[i]->isChecked();
  // The clicked button's new checked state decides the choice: checking ON gives On, and
  // unchecking it gives None.
  r.Outputs[i] = pressed ? (on ? Choice::On : Choice::Off) : Choice::None;
  (on ? BOff[i] : BOn[i])->setChecked(false);
  // The other button of the pair was just unchecked, so clicking ON while OFF is checked leaves
  // only ON checked.
  if (pressed) (on ? BOn[i] : BOff[i])->setChecked(true);
  // Any change to the choices withdraws a pending send, so Send must be pressed again.
  r.SendOutputs = false;
  RefreshButtons();
}

void TfMonitor::BSolClick() {
  auto& r = FRun->Requests();
  // A click while the choices cannot be sent does nothing.
  if (!monitor::OutputsSendable(r, FEnv.session->Image, FRun->Outputs())) return;
  r.SendOutputs = true;
  RefreshButtons();
}

void TfMonitor::AlarmLampClick(int n, bool overpressure) {
  auto& r = FRun->Requests();
  const auto i = static_cast<std::size_t>(n - 1);
  (overpressure ? r.ResetOverpressure : r.ResetOverflow)[i] = true;
  // The lamp is greyed and painted yellow at once, and ShowView keeps it that way while the reset
  // flag is set.
  QPushButton* b = overpressure ? SOverPressure[i] : SOverflow[i];
  b->setEnabled(false);
  Paint(b, monitor::kYellow);
}

void TfMonitor::AnalogRequestClick(int n) {
  // RefreshButtons shows the button pressed for as long as the request flag stays set; the voltage
  // and set-time requests below work the same way.
  FRun->Requests().AnalogRequest[static_cast<std::size_t>(n - 1)] = true;
  RefreshButtons();
}

void TfMonitor::VoltageRequestClick() {
  FRun->Requests().Voltage = true;
  RefreshButtons();
}

void TfMonitor::SetTimeClick() {
  FRun->Requests().SetTime = true;
  RefreshButtons();
}

void TfMonitor::TotalizerClick(int n) {
  // Nothing happens without an entry dialog, or while that dialog is already asking.
  if (!FEnv.enterValue || FEnv.enterValue->IsRunning()) return;
  const bool extended = ExtendedEntry();
  const auto max = static_cast<std::int32_t>(monitor::TotalizerMax(extended));
  // Spaces are dropped before parsing, so "1 234 567" starts the dialog at 1234567. Text that
  // doesn't parse starts it at 0.
  QString current = pT[static_cast<std::size_t>(n - 1)]->text().remove(' ');
  bool ok = false;
  const int initial = current.toInt(&ok);
  QPointer<TfMonitor> self(this);
  TfEnterValue* dialog = FEnv.enterValue;
  dialog->BeginIntValue(
      this, "Totalizer Value", QString("Enter new value for Totalizer %1 :").arg(n), "(decimal)",
      QString("Allowed range : from 0 to %1").arg(max), 0, max, 1, ok ? initial : 0,
      [self, dialog, n, extended](bool accepted) {
        // The answer is used only if the window still exists, the user accepted and monitoring is
        // still on.
        if (!self || !accepted || !self->FRun->Monitoring()) return;
        const auto i = static_cast<std::size_t>(n - 1);
        auto& r = self->FRun->Requests();
        r.TotalizerValue[i] = dialog->IntValue;
        r.TotalizerPending[i] = true;
        // The field shows the entered value at once, in the grouping SpacedDigits gives, until the
        // run sends it.
        self->pT[i]->setText(Q(monitor::SpacedDigits(dialog->IntValue, extended)));
        self->RefreshButtons();
      });
}

void AskMonitorQuestion(QWidget* parent, const QString& text, std::function<bool()> stillWanted,
                        std::function<void()> yes) {
  // open() makes the box window-modal without blocking, and the box deletes itself once closed.
  // '\r' line breaks become '\n'.
  auto* box = new QMessageBox(QMessageBox::Question, "Confirm", QString(text).replace('\r', '\n'),
                              QMessageBox::Yes | QMessageBox::No, parent);
  box->setObjectName("ConfirmBox");
  box->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(box, &QMessageBox::finished, parent,
                   [stillWanted = std::move(stillWanted), yes = std::move(yes)](int result) {
                     // yes runs only for Yes, and only if stillWanted still holds when the answer
                     // comes. Using the parent as context drops the handler if the parent is
                     // destroyed first.
                     if (result == QMessageBox::Yes && stillWanted()) yes();
                   });
  box->open();
}

void TfMonitor::Confirm(const QString& text, std::function<void()> yes) {
  QPointer<TfMonitor> self(this);
  // Once closing has begun, or the window is gone, a late Yes is ignored.
  AskMonitorQuestion(
      this, text, [self] { return self && !self->FClosing; }, std::move(yes));
}

void TfMonitor::TxClick() {
  auto go = [this] {
    // The Tx test itself opens in closeEvent's second pass, after this window has stopped.
    FTxAfterClose = true;
    close();
  };
  if (FEnv.confirmations)
    Confirm(kTxQuestion, go);
  else
    go();
}

void TfMonitor::RxClick() {
  // With confirmations on, monitoring stops, the tool starts and the window closes only after Yes.
  if (FEnv.confirmations) {
    Confirm(kRxQuestion, [this] {
      StopMonitoring();
      if (FEnv.startRxTool) FEnv.startRxTool();
      close();
    });
    return;
  }
  // The line is left quiet for a moment before the tool takes the port.
  StopMonitoring();
  // With this as the context, the delayed start is dropped if the window is deleted before the
  // second has passed.
  QTimer::singleShot(1000, this, [this] {
    if (FEnv.startRxTool) FEnv.startRxTool();
    close();
  });
}

void TfMonitor::GraphClick() {
  if (!FEnv.graph) return;
  // The graph is shared, so each opening from here sets the caption again; graph options with a
  // fixed caption ignore it.
  FEnv.graph->SetCaption("Last RSSI Graph");
  FEnv.graph->ShowGraph(FEnv.graphOwner);
}

void TfMonitor::CloseClick() { close(); }

void TfMonitor::StartClick() {
  // Start works only after a stop, and never during closing.
  if (!FStopRequested || FClosing) return;
  BStart->setEnabled(false);
  QTimer::singleShot(1000, this, [this] {
    // Closing may have begun during the one-second wait.
    if (FClosing) return;
    FStopRequested = false;
    FRun->Start();
  });
}

void TfMonitor::StopMonitoring() {
  FStopRequested = true;
  FRun->Stop();
}

void TfMonitor::closeEvent(QCloseEvent* event) {
  // Runs on both passes, so the choices are saved even on the first, ignored request.
  SaveSections();
  if (!FClosing) {
    // First request: stop at once (the port is purged and closed), then
    // close for good a moment later.
    event->ignore();
    FClosing = true;
    StopMonitoring();
    if (FEnv.shell) FEnv.shell->ShowStatus(StatusText("Closing").toStdString());
    if (FEnv.graph && FEnv.graph->isVisible()) FEnv.graph->hide();
    // The second close() finds FClosing set and takes the accept path.
    QTimer::singleShot(100, this, [this] { close(); });
    return;
  }
  if (FEnv.shell) FEnv.shell->ShowStatus("");
  // FTxAfterClose is set only by TxClick, so a Tx test follows only a close asked for by the Tx
  // button.
  if (FTxAfterClose && FEnv.openTxTest) FEnv.openTxTest();
  emit Closed();
  // With WA_DeleteOnClose the accepted close also deletes the window, and the destructor then
  // drops the run.
  event->accept();
}

void TfMonitor::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Each new height is reported through the environment's callback.
  if (FEnv.heightChanged) FEnv.heightChanged(height());
}

}  // namespace verdalo
