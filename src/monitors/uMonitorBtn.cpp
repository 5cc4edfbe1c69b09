/*
 * Builds the button-unit and probe-unit monitors on top of TfMonitor. The constructor hands the
 * base a maker for a TSmallUnitRun, hides the controls these units lack, and adds one extra
 * section: 32 user totalizer fields for the button model, or four probe sensor rows and a measure
 * button otherwise. It also adds an overflow-reset button. On each poll ShowSmallUnit fills these
 * widgets from the SmallUnitView. User clicks set flags in SmallRun().Extra(), and RefreshExtras
 * copies those pending requests back into the checked and italic states, including after the run
 * changes them (RequestsChanged).
 */
#include "monitors/uMonitorBtn.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "editors/uEnterValue.h"

namespace verdalo {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

void PaintBar(QWidget* w, monitor::Colour c) {
  // Only the low 24 bits of the colour are used, written as six zero-padded hex digits; for
  // example 0xFF00 becomes "#00FF00".
  w->setStyleSheet(QString("background-color: #%1;").arg(c & 0xFFFFFF, 6, 16, QChar('0')));
}

QLabel* ValueField(QWidget* parent, const QString& name, int width) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setFrameShape(QFrame::StyledPanel);
  l->setMinimumWidth(width);
  return l;
}

// The same width sizes each drawn sensor frame and is passed to the run, so both work to one
// scale.
constexpr int kSensorFrameWidth = 200;

}  // namespace

TfSmallUnitMonitor::TfSmallUnitMonitor(MonitorWindowEnv env, QWidget* parent)
    : TfMonitor(std::move(env), parent, [](TfMonitor& w) {
        auto& e = static_cast<TfSmallUnitMonitor&>(w).Env();
        return std::make_unique<monitor::TSmallUnitRun>(*e.seq, *e.session, w);
      }) {
  // FButton must be known before BuildExtras, which picks the extra section from it.
  FButton = RunRef().Model() == monitor::kButtonModel;
  BuildExtras();
  SmallRun().SetSensorFrame(kSensorFrameWidth);
  // What these units do not have.
  BStart->hide();
  BVolt->hide();
  LabelBattery->hide();
  StaticText17->hide();
  LabelMD->hide();
  StTextMD->hide();
  LabelVolt12->setText("Voltage :");
  BSol->setText("Send Solenoid Changes");
  SCierreSC->hide();
  for (int k = 0; k < 16; ++k) {
    SOverPressure[k]->hide();
    SOverflow[k]->setEnabled(false);
    SOverflow[k]->setToolTip({});
    // Rows 13 to 16 of the outputs are hidden; these units use at most 12.
    if (k >= 12) {
      for (QWidget* w : {static_cast<QWidget*>(OutCap[k]), static_cast<QWidget*>(BOn[k]),
                         static_cast<QWidget*>(BOff[k]), static_cast<QWidget*>(SOut[k])})
        w->hide();
    }
  }
  LOverflow->hide();
  // The over-pressure buttons are hidden, so their "OvP" caption in section 4 is blanked.
  for (QLabel* l : Sections[4]->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
    if (l->text() == "OvP") l->setText({});
  // The set-time button only for a unit in offline operation.
  const int mode = Env().session->Image.At(601);
  // A negative mode disables the button. Otherwise bit 2 decides: mode 4 enables it, mode 3 does
  // not.
  BSetTime->setEnabled(mode >= 0 && ((mode >> 2) & 1));
  // The Solenoids section takes the height its rows need (at most 12).
  ShowSections();
  RefreshExtras();
}

void TfSmallUnitMonitor::BuildExtras() {
  // The last check box serves the unit's own section.
  CheckBoxExtra = CheckBoxes[7];
  CheckBoxExtra->setText(FButton ? "Users Totalizers" : "e-Seep probe");
  SectionExtra =
      new QGroupBox(FButton ? " Users Totalizers " : "e-Seep probe", Sections[7]->parentWidget());
  SectionExtra->setObjectName(FButton ? "GroupBoxUsers" : "GroupBoxSeep");
  SectionExtra->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* g = new QGridLayout(SectionExtra);
  if (FButton) {
    for (int n = 0; n < 32; ++n) {
      // Single digits get a space before the dash: n = 8 gives "9 -", n = 9 gives "10-".
      const QString caption = n < 9 ? QString("%1 -").arg(n + 1) : QString("%1-").arg(n + 1);
      // Two totalizers per grid row. For example n = 5 puts its caption at row 2, column 2 and its
      // field at column 3.
      g->addWidget(new QLabel(caption, SectionExtra), n / 2, 2 * (n % 2));
      pUT[static_cast<std::size_t>(n)] = ValueField(SectionExtra, QString("pUT%1").arg(n + 1), 110);
      QLabel* f = pUT[static_cast<std::size_t>(n)];
      f->setCursor(Qt::PointingHandCursor);
      // The 1-based number read back by eventFilter when the field is clicked.
      f->setProperty("userTotalizer", n + 1);
      f->installEventFilter(this);
      g->addWidget(f, n / 2, 2 * (n % 2) + 1);
    }
    // Inserted before the column's last item, not after it.
    LeftColumn->insertWidget(LeftColumn->count() - 1, SectionExtra);
  } else {
    for (int n = 0; n < 4; ++n) {
      const auto i = static_cast<std::size_t>(n);
      PSensor[i] = new QFrame(SectionExtra);
      PSensor[i]->setObjectName(QString("PSensor%1").arg(n + 1));
      auto* row = new QGridLayout(PSensor[i]);
      row->setContentsMargins(0, 0, 0, 0);
      row->addWidget(new QLabel(QString("%1 -").arg(n + 1), PSensor[i]), 0, 0);
      row->addWidget(new QLabel(monitor::kSensorDepths[i], PSensor[i]), 0, 1);
      SensorValue[i] = ValueField(PSensor[i], QString("SensorValue%1").arg(n + 1), 60);
      SensorValue[i]->setProperty("Tag", 2);
      SensorFrame[i] = new QFrame(PSensor[i]);
      SensorFrame[i]->setProperty("Tag", 1);
      SensorFrame[i]->setFrameShape(QFrame::Box);
      SensorFrame[i]->setFixedSize(kSensorFrameWidth, 12);
      SensorBar[i] = new QFrame(SensorFrame[i]);
      // The bar starts with zero width inside the frame's 1-pixel border; ShowSmallUnit sets its
      // width on each poll.
      SensorBar[i]->setGeometry(1, 1, 0, 10);
      row->addWidget(SensorValue[i], 0, 2);
      row->addWidget(SensorFrame[i], 0, 3);
      g->addWidget(PSensor[i], n, 0);
    }
    BSeep = new QPushButton("R", SectionExtra);
    BSeep->setObjectName("BSeep");
    BSeep->setToolTip("Request e-Seep Measure");
    BSeep->setCheckable(true);
    BSeep->setFixedWidth(28);
    connect(BSeep, &QPushButton::clicked, this, &TfSmallUnitMonitor::ProbeMeasureClick);
    g->addWidget(BSeep, 0, 1);
    RightColumn->insertWidget(RightColumn->count() - 1, SectionExtra);
    Sections[7]->setTitle("Autonomous programs");
  }
  // Placed at grid row 18, spanning six columns, only if section 4 uses a grid layout; otherwise
  // the button is not put in a layout.
  BResetOverflow = new QPushButton("Reset Overflow Alarms", Sections[4]);
  BResetOverflow->setObjectName("BResetOverflow");
  BResetOverflow->setCheckable(true);
  connect(BResetOverflow, &QPushButton::clicked, this, &TfSmallUnitMonitor::ResetAlarmsClick);
  if (auto* grid = qobject_cast<QGridLayout*>(Sections[4]->layout()))
    grid->addWidget(BResetOverflow, 18, 0, 1, 6);
  // stVoltage points at the base window's 12 V label, which now reads "Voltage :".
  stVoltage = stVolt12V;
  connect(CheckBoxExtra, &QCheckBox::toggled, this, [this] { ShowSections(); });
}

void TfSmallUnitMonitor::ShowSections() {
  TfMonitor::ShowSections();
  // Returns until BuildExtras has created the extra section.
  if (!SectionExtra) return;
  SectionExtra->setVisible(CheckBoxExtra->isChecked());
  // The button unit has no programs; the probe's programs are always shown.
  Sections[7]->setVisible(!FButton);
}

bool TfSmallUnitMonitor::ExtendedEntry() const { return FButton; }

void TfSmallUnitMonitor::ShowSmallUnit(const monitor::SmallUnitView& v) {
  stVoltage->setText(Q(v.Voltage));
  for (int k = 0; k < 12; ++k) {
    const bool shown = v.OverflowShown[static_cast<std::size_t>(k)];
    // An overflow lamp appears only when the view flags it and its row is below the unit's output
    // count (Slu.Outputs).
    SOverflow[k]->setVisible(shown && k < Env().session->Slu.Outputs);
    SOverflow[k]->setStyleSheet(shown ? "background-color: #FF0000;" : QString());
  }
  for (int k = 12; k < 16; ++k) SOverflow[k]->hide();
  BResetOverflow->setEnabled(v.ResetEnabled);
  if (!v.ResetEnabled) BResetOverflow->setChecked(false);
  if (FButton) {
    // A field with a value still waiting to be sent keeps the user's entry instead of the polled
    // one.
    for (std::size_t n = 0; n < 32; ++n)
      if (!SmallRun().Extra().UserTotalizerPending[n]) pUT[n]->setText(Q(v.UserTotalizer[n]));
  } else {
    for (std::size_t n = 0; n < 4; ++n) {
      SensorValue[n]->setText(Q(v.Sensors[n].Text));
      SensorBar[n]->setFixedWidth(v.Sensors[n].BarWidth);
      // The kFace colour is drawn as light grey.
      PaintBar(SensorBar[n],
               v.Sensors[n].Bar == monitor::kFace ? monitor::kLightGrey : v.Sensors[n].Bar);
    }
    LProgAuto->setText(Q(v.Programs));
  }
  // Units that refuse output commands: no sending.
  if (v.OutputsLocked) BSol->setEnabled(false);
  RefreshExtras();
}

void TfSmallUnitMonitor::RequestsChanged() {
  TfMonitor::RequestsChanged();
  RefreshExtras();
}

void TfSmallUnitMonitor::RefreshExtras() {
  const monitor::SmallUnitRequests& r = SmallRun().Extra();
  // The reset button stays checked exactly while the reset request is pending.
  if (r.ResetAlarms) BResetOverflow->setChecked(true);
  if (!r.ResetAlarms && BResetOverflow->isChecked()) BResetOverflow->setChecked(false);
  if (BSeep) BSeep->setChecked(r.ProbeMeasure);
  if (FButton) {
    for (std::size_t n = 0; n < 32; ++n) {
      QFont f = pUT[n]->font();
      f.setItalic(r.UserTotalizerPending[n]);
      pUT[n]->setFont(f);
    }
  }
}

void TfSmallUnitMonitor::ResetAlarmsClick() {
  SmallRun().Extra().ResetAlarms = true;
  RefreshExtras();
}

void TfSmallUnitMonitor::ProbeMeasureClick() {
  SmallRun().Extra().ProbeMeasure = true;
  RefreshExtras();
}

void TfSmallUnitMonitor::UserTotalizerClick(int n) {
  TfEnterValue* dialog = Env().enterValue;
  // Ignored for the probe model, when there is no dialog, when the dialog is already open, or when
  // n is outside 1..32.
  if (!FButton || !dialog || dialog->IsRunning() || n < 1 || n > 32) return;
  const auto i = static_cast<std::size_t>(n - 1);
  const auto max = static_cast<std::int32_t>(monitor::TotalizerMax(true));
  bool ok = false;
  // Spaces are stripped from the displayed number, so "1 234" starts the dialog at 1234; text that
  // does not parse starts it at 0.
  const int initial = pUT[i]->text().remove(' ').toInt(&ok);
  // The dialog answers later, so the callback checks this pointer in case the window has been
  // freed meanwhile.
  QPointer<TfSmallUnitMonitor> self(this);
  dialog->BeginIntValue(this, "Totalizer Value", "Enter new value for Totalizer  :", "(decimal)",
                        QString("Allowed range : from 0 to %1").arg(max), 0, max, 1,
                        ok ? initial : 0, [self, dialog, i](bool accepted) {
                          // Nothing is stored if the window is gone, the entry was cancelled, or
                          // monitoring has stopped.
                          if (!self || !accepted || !self->RunRef().Monitoring()) return;
                          auto& r = self->SmallRun().Extra();
                          r.UserTotalizerValue[i] = dialog->IntValue;
                          r.UserTotalizerPending[i] = true;
                          // The new value is shown at once, in italics through RefreshExtras,
                          // until the run clears the pending flag.
                          self->pUT[i]->setText(Q(monitor::SpacedDigits(dialog->IntValue, true)));
                          self->RefreshExtras();
                        });
}

bool TfSmallUnitMonitor::eventFilter(QObject* watched, QEvent* event) {
  // A mouse release on any totalizer field is consumed here; every other event goes to the base
  // filter.
  if (event->type() == QEvent::MouseButtonRelease) {
    const QVariant n = watched->property("userTotalizer");
    if (n.isValid()) {
      UserTotalizerClick(n.toInt());
      return true;
    }
  }
  return TfMonitor::eventFilter(watched, event);
}

TfMonitorBtn::TfMonitorBtn(MonitorWindowEnv env, QWidget* parent)
    : TfSmallUnitMonitor(std::move(env), parent) {
  setWindowTitle("UNIT MonitorBtn");
}

TfMonitoreSeep::TfMonitoreSeep(MonitorWindowEnv env, QWidget* parent)
    : TfSmallUnitMonitor(std::move(env), parent) {
  setWindowTitle("UNIT MONITOR");
}

}  // namespace verdalo
