/*
 * Calibration window for analog input 1. The user requests a reading at 4 mA (step 1) and at 19 mA
 * (step 2), each through a short step list on the shared sequencer. Each reply paints a lamp,
 * shows the reading in mA and re-evaluates the pair of readings. When the evaluation allows it,
 * Save writes the 12-byte calibration block into the session image at 560..571 and runs the save
 * steps. The bytes read back are compared with the image, and the Save lamp turns lime or red.
 * Step events arrive through FRun's callbacks; port data and timeouts arrive through the
 * IPortClient methods.
 */
#include "editors/uCalibAna.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

namespace verdalo {

namespace {

using editors::Lamp;

// These are stylesheet colour names. Silver, and any value outside the listed enumerators, falls
// through to "silver".
const char* ColourName(Lamp lamp) {
  switch (lamp) {
    case Lamp::Red:
      return "red";
    case Lamp::Yellow:
      return "yellow";
    case Lamp::Lime:
      return "lime";
    case Lamp::Fuchsia:
      return "fuchsia";
    case Lamp::Silver:
      break;
  }
  return "silver";
}

QLabel* Text(QWidget* parent, const char* name, const QString& text, const QRect& geometry) {
  auto* l = new QLabel(text, parent);
  if (name) l->setObjectName(name);
  l->setGeometry(geometry);
  return l;
}

QFrame* Shape(QWidget* parent, const char* name, const QRect& geometry) {
  auto* s = new QFrame(parent);
  s->setObjectName(name);
  s->setGeometry(geometry);
  return s;
}

// Checkable, so the button stays down while its reading is pending; ShowReading releases it when
// the reply arrives.
QToolButton* Request(QWidget* parent, const char* name, const QString& hint,
                     const QRect& geometry) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setToolTip(hint);
  b->setText("...");
  b->setCheckable(true);
  b->setGeometry(geometry);
  return b;
}

// These texts are shown until a reading or coefficient exists. kUndefined replaces the coefficient
// dashes when the evaluation marks the coefficients undefined.
const QString kNoReading = "- - - - - -";
const QString kNoCoefficient = "- - - - - - -";
const QString kUndefined = QString::fromUtf8("\u2014");

}  // namespace

TfCalibAna::TfCalibAna(TSession& session, TSecuencia& seq, QWidget* parent)
    : QWidget(parent), FSession(session), FRun(seq, "fCalibAna") {
  setObjectName("fCalibAna");
  setWindowTitle("Analog Inputs Calibration");
  // CustomizeWindowHint drops Qt's default title-bar buttons and only the title hint is added
  // back, so the Close button is the way to leave the window.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setAttribute(Qt::WA_DeleteOnClose);
  // open() returns at once, so a warning never blocks inside a step callback; the box deletes
  // itself when it is closed.
  ShowMessage = [this](const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
  };

  Label3 = Text(this, "Label3", "To Calibrate go by Step 1, Step 2 and Step 3", {12, 8, 373, 18});
  QFont bold = Label3->font();
  bold.setBold(true);
  Label3->setFont(bold);
  Label3->setAlignment(Qt::AlignCenter);

  // Builds a bold "Step n" label and its description. Only the step label is returned, so callers
  // look the description up afterwards by its object name.
  auto stepRow = [this, &bold](int top, const char* stepName, const char* step,
                               const char* whatName, const QString& what) {
    QLabel* s = Text(this, stepName, step, {12, top + 3, 48, 18});
    s->setFont(bold);
    Text(this, whatName, what, {60, top + 3, 170, 18});
    return s;
  };
  Label4 = stepRow(36, "Label4", "Step 1", "Label1", " - Analog Input 1 at 4 mA");
  Label1 = findChild<QLabel*>("Label1");
  SpeedButton19 = Request(this, "SpeedButton19", "Request Analog Measure", {232, 36, 26, 24});
  StaticText7 = Text(this, "StaticText7", kNoReading, {264, 38, 90, 20});
  StaticText7->setToolTip("Input engineering value");
  StaticText7->setFrameShape(QFrame::Panel);
  StaticText7->setFrameShadow(QFrame::Sunken);
  StaticText7->setAlignment(Qt::AlignCenter);
  Shape22 = Shape(this, "Shape22", {362, 40, 16, 16});

  Label5 = stepRow(68, "Label5", "Step 2", "Label2", "- Analog Input 1 at 19 mA");
  Label2 = findChild<QLabel*>("Label2");
  SpeedButton1 = Request(this, "SpeedButton1", "Request Analog Measure", {232, 68, 26, 24});
  StaticText1 = Text(this, "StaticText1", kNoReading, {264, 70, 90, 20});
  StaticText1->setToolTip("Input engineering value");
  StaticText1->setFrameShape(QFrame::Panel);
  StaticText1->setFrameShadow(QFrame::Sunken);
  StaticText1->setAlignment(Qt::AlignCenter);
  Shape1 = Shape(this, "Shape1", {362, 72, 16, 16});

  Label7 = stepRow(100, "Label7", "Step 3", "Label6", "- Save Calibration");
  Label6 = findChild<QLabel*>("Label6");
  SpeedButton2 = new QToolButton(this);
  SpeedButton2->setObjectName("SpeedButton2");
  SpeedButton2->setText("Save Calibration");
  SpeedButton2->setToolTip("Save Calibration");
  SpeedButton2->setGeometry(232, 100, 122, 24);
  Shape3 = Shape(this, "Shape3", {362, 104, 16, 16});

  Label12 = Text(this, "Label12", " Evaluation ", {12, 136, 80, 18});
  Shape2 = Shape(this, "Shape2", {92, 137, 16, 16});

  GroupBox2 = new QGroupBox(" Absolute Coefficients ", this);
  GroupBox2->setObjectName("GroupBox2");
  GroupBox2->setGeometry(12, 160, 182, 70);
  Text(GroupBox2, nullptr, "Factor :", {8, 20, 56, 18});
  Label9 = Text(GroupBox2, "Label9", kNoCoefficient, {66, 20, 108, 18});
  Text(GroupBox2, nullptr, "Offset :", {8, 42, 56, 18});
  Label11 = Text(GroupBox2, "Label11", kNoCoefficient, {66, 42, 108, 18});
  GroupBox1 = new QGroupBox(" Relative Deviation ", this);
  GroupBox1->setObjectName("GroupBox1");
  GroupBox1->setGeometry(203, 160, 182, 70);
  Text(GroupBox1, nullptr, "Factor :", {8, 20, 56, 18});
  Label17 = Text(GroupBox1, "Label17", kNoCoefficient, {66, 20, 108, 18});
  Text(GroupBox1, nullptr, "Offset :", {8, 42, 56, 18});
  Label19 = Text(GroupBox1, "Label19", kNoCoefficient, {66, 42, 108, 18});

  Button3 = new QPushButton("Close", this);
  Button3->setObjectName("Button3");
  Button3->setGeometry(305, 244, 80, 28);

  // Every lamp starts silver, so LampOf reads a defined colour before any reply arrives.
  for (QFrame* s : {Shape22, Shape1, Shape2, Shape3}) Paint(s, Lamp::Silver);

  connect(SpeedButton19, &QToolButton::clicked, this, &TfCalibAna::SpeedButton19Click);
  connect(SpeedButton1, &QToolButton::clicked, this, &TfCalibAna::SpeedButton1Click);
  connect(SpeedButton2, &QToolButton::clicked, this, &TfCalibAna::SpeedButton2Click);
  connect(Button3, &QPushButton::clicked, this, &QWidget::close);

  // Step 1701 reports reading 1, the 4 mA point, and step 1702 reports reading 2, the 19 mA point;
  // the Start calls below use the same steps.
  FRun.OnReading = [this](int which, const Bytes& bytes) {
    if (which == 1) ShowLowReading(bytes);
    if (which == 2) ShowHighReading(bytes);
  };
  // Written turns the Save lamp yellow and any other save state turns it fuchsia. The final lime
  // or red comes later from the read-back.
  FRun.OnSaveLamp = [this](IStepOwner::SaveLamp lamp) {
    Paint(Shape3, lamp == IStepOwner::SaveLamp::Written ? Lamp::Yellow : Lamp::Fuchsia);
  };
  FRun.OnSaved = [this](const Bytes& bytes) { CheckSavedCalibration(bytes); };
}

TfCalibAna::~TfCalibAna() = default;

void TfCalibAna::InitCalibration() {
  // Both readings are forgotten. ShowEvaluation then resets the coefficient labels, the evaluation
  // lamp and Save's state from two unmeasured values.
  setFixedSize(397, 285);
  FLow = FHigh = editors::kNotMeasured;
  ShowEvaluation();
  StaticText7->setText(kNoReading);
  StaticText1->setText(kNoReading);
}

void TfCalibAna::Paint(QFrame* shape, Lamp lamp) {
  // The lamp is stored as an int property so LampOf can read it back. The selector names only this
  // frame, so no other widget takes the colour.
  shape->setProperty("lamp", static_cast<int>(lamp));
  shape->setStyleSheet(QString("QFrame#%1 { background: %2; border: 1px solid black; }")
                           .arg(shape->objectName(), ColourName(lamp)));
}

Lamp TfCalibAna::LampOf(const QFrame* shape) {
  return static_cast<Lamp>(shape->property("lamp").toInt());
}

void TfCalibAna::SetSaveEnabled(bool enabled) {
  SpeedButton2->setEnabled(enabled);
  SpeedButton2->setAutoRaise(!enabled);  // flat whenever disabled
}

void TfCalibAna::SpeedButton19Click() {
  SpeedButton19->setChecked(true);
  // Step 1700 followed by 1701 takes the low reading; the trailing 0 ends the list.
  FRun.Start("1700,1701,0");
}

void TfCalibAna::SpeedButton1Click() {
  SpeedButton1->setChecked(true);
  // Same prefix as step 1, but 1702 takes the high reading.
  FRun.Start("1700,1702,0");
}

void TfCalibAna::ShowLowReading(const Bytes& two) { ShowReading(two, false); }
void TfCalibAna::ShowHighReading(const Bytes& two) { ShowReading(two, true); }

void TfCalibAna::ShowReading(const Bytes& two, bool high) {
  // A reply shorter than two bytes changes nothing, and the button stays down.
  if (two.size() < 2) return;
  // The two bytes form the reading in thousandths of a mA: 4012 is shown as "4.012 mA".
  const std::int32_t value = editors::ReadingFromBytes(two[0], two[1]);
  (high ? FHigh : FLow) = value;
  // The lamp judges the reading against its target, 4.0 mA for the low point and 19.0 mA for the
  // high point.
  Paint(high ? Shape1 : Shape22, editors::ReadingLamp(value, high ? 19.0 : 4.0));
  (high ? StaticText1 : StaticText7)->setText(QString::asprintf("%3.3f", value / 1000.0) + " mA");
  (high ? SpeedButton1 : SpeedButton19)->setChecked(false);
  ShowEvaluation();
}

void TfCalibAna::ShowEvaluation() {
  // Both readings are evaluated together on each reply, so either reply can be the one that
  // enables Save.
  const editors::CalibEvaluation e = editors::EvaluateCalibration(FLow, FHigh);
  Paint(Shape2, e.Evaluation);
  // Coefficients are kept only when the evaluation yields them. A later evaluation without
  // coefficients leaves the last stored set for Save.
  if (e.Coefficients) FStored = e.Coefficients;
  if (!e.ShowCoefficients) {
    const QString dash = e.Undefined ? kUndefined : kNoCoefficient;
    for (QLabel* l : {Label9, Label11, Label17, Label19}) l->setText(dash);
  } else {
    const editors::CalibCoefficients& c = *e.Coefficients;
    Label9->setText(QString::asprintf("%6.6f", c.AbsFactor));
    Label11->setText(QString::asprintf("%6.6f", c.AbsOffset));
    Label17->setText(QString::asprintf("%6.6f", c.GainDeviation) + " %");
    Label19->setText(QString::asprintf("%6.6f", c.OffsetDeviation) + " %");
  }
  SetSaveEnabled(e.SaveEnabled);
}

void TfCalibAna::SpeedButton2Click() {
  // Save is disabled first, so a second click cannot start a second save; the next evaluation
  // decides whether it comes back.
  SetSaveEnabled(false);
  if (!FStored) return;
  const auto block = editors::CalibrationBlock(FStored->StoredGain, FStored->StoredOffset);
  // The block goes into the image at 560..571 before the steps run, because CheckSavedCalibration
  // compares step 1705's read-back against these image bytes.
  for (int i = 0; i < 12; ++i) FSession.Image.Set(560 + i, block[static_cast<std::size_t>(i)]);
  // Steps 1703 and 1704 report the save lamp, and step 1705 reports the read-back.
  FRun.Start("1703,1704,1705,0");
}

void TfCalibAna::CheckSavedCalibration(const Bytes& twelve) {
  // A reply shorter than 12 bytes counts as a mismatch and turns the lamp red.
  bool equal = twelve.size() >= 12;
  for (int i = 0; equal && i < 12; ++i)
    equal = FSession.Image.At(560 + i) == twelve[static_cast<std::size_t>(i)];
  Paint(Shape3, equal ? Lamp::Lime : Lamp::Red);
  if (!equal) ShowMessage("Error while saving calibration. Try saving again.");
}

void TfCalibAna::PortData(const Bytes& reply) { FRun.PortData(reply); }

// A timeout skips only the pending step, and the list goes on with the next one.
void TfCalibAna::PortTimeout() { FRun.SkipStep(); }

}  // namespace verdalo
