/*
 * A modal program editor shared by the dated and generic tables, with the dated editor built on
 * it. EditProgram loads record n of the session image through the subclass's Load, which sets the
 * type selector and passes the common fields to ShowCommon. Widget signals then write into
 * FCommon, except while FLoading is set. OK reads the record again, lets Store merge the fields
 * into it and writes it back. OK, Cancel and closing the window all go through Finish, which
 * re-enables the list and calls the done callback once.
 */
#include "programs/uEditPrgSLUFec.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "editors/uEnterValue.h"
#include "editors/uStaticTextPopup.h"
#include "programs/ProgramPictures.h"

namespace verdalo {

using namespace programs;

namespace {

QStringList OutputLines(int count) {
  QStringList items;
  for (const std::string& s : OutputItems(count)) {
    const int v = std::stoi(s);
    // Items 5, 10 and 15 end in "|" so the next item starts a new column; their "$" stops
    // MakeSelector from appending another.
    items << (v == 5 || v == 10 || v == 15 ? QString::fromStdString(s) + "$|"
                                           : QString::fromStdString(s));
  }
  return items;
}

QDate ToQDate(const Date& d) { return QDate(d.Year, d.Month, d.Day); }
Date FromQDate(const QDate& d) { return {d.year(), d.month(), d.day()}; }

}  // namespace

TfEditPrgBase::TfEditPrgBase(TSession& session, TfEnterValue& enterValue, ProgramFormat format,
                             QWidget* parent)
    : QDialog(parent), FSession(session), FEnterValue(enterValue), FFormat(format) {
  setAttribute(Qt::WA_DeleteOnClose);
  // Deleted on close, and application modal so the other windows take no input while it is open.
  setWindowModality(Qt::ApplicationModal);
  const bool generic = format == ProgramFormat::Generic;
  FTop = new QVBoxLayout(this);

  auto* head = new QGridLayout;
  head->addWidget(new QLabel("Program Type : ", this), 0, 0);
  // The type selector starts empty; each subclass sets its items and handler.
  StTextPopUpTipo = MakeSelector(this, "StTextPopUpTipo", {}, nullptr);
  StTextPopUpTipo->setMinimumWidth(130);
  head->addWidget(StTextPopUpTipo, 0, 1);
  head->addWidget(new QLabel("Output : ", this), 0, 2);
  StTextPopUpSolenoide =
      MakeSelector(this, "StTextPopUpSolenoide", OutputLines(FSession.Slu.Outputs),
                   [this](int index) { FCommon.Output = index + 1; });
  StTextPopUpSolenoide->setToolTip("Output");
  head->addWidget(StTextPopUpSolenoide, 0, 3);
  FTop->addLayout(head);

  GroupBox3 = new QGroupBox(generic ? "Validity" : "Start", this);
  GroupBox3->setObjectName("GroupBox3");
  auto* vl = new QGridLayout(GroupBox3);
  vl->addWidget(new QLabel("Start date:", GroupBox3), 0, 0);
  JvDateTPFecIni = new QDateEdit(GroupBox3);
  JvDateTPFecIni->setObjectName("JvDateTPFecIni");
  JvDateTPFecIni->setDisplayFormat("dd/MM/yyyy");
  JvDateTPFecIni->setCalendarPopup(true);
  const int first = generic ? kGenericFirstYear : kDatedFirstYear;
  const int last = generic ? kGenericLastYear : kDatedLastYear;
  // The date range is the years the record can store: 2020 to 2035 for dated programs, 2000 to
  // 2063 for generic ones.
  JvDateTPFecIni->setDateRange(QDate(first, 1, 1), QDate(last, 12, 31));
  vl->addWidget(JvDateTPFecIni, 0, 1);
  connect(JvDateTPFecIni, &QDateEdit::dateChanged, this, [this](const QDate& d) {
    // FLoading keeps the setters in ShowCommon from writing half-set values back while a record
    // loads.
    if (!FLoading) FCommon.Start = FromQDate(d);
  });

  auto* time = new QHBoxLayout;
  lblStart = new QLabel("Start:", this);
  time->addWidget(lblStart);
  JvValEHora = new QSpinBox(this);
  JvValEHora->setObjectName("JvValEHora");
  JvValEHora->setRange(0, 23);
  JvValEMinuto = new QSpinBox(this);
  JvValEMinuto->setObjectName("JvValEMinuto");
  JvValEMinuto->setRange(0, 59);
  time->addWidget(JvValEHora);
  time->addWidget(new QLabel("h", this));
  time->addWidget(JvValEMinuto);
  time->addWidget(new QLabel("min", this));
  time->addStretch();
  connect(JvValEHora, &QSpinBox::valueChanged, this, [this](int v) {
    if (!FLoading) FCommon.Hour = v;
  });
  connect(JvValEMinuto, &QSpinBox::valueChanged, this, [this](int v) {
    if (!FLoading) FCommon.Minute = v;
  });
  // Generic programs show the start time below the Validity box; dated programs show it inside the
  // Start box.
  if (generic) {
    FTop->addWidget(GroupBox3);
    FTop->addLayout(time);
  } else {
    vl->addLayout(time, 1, 0, 1, 2);
    FTop->addWidget(GroupBox3);
  }

  GroupBox1 = new QGroupBox(" Stop Condition ", this);
  GroupBox1->setObjectName("GroupBox1");
  auto* sl = new QGridLayout(GroupBox1);
  StTextPopUpTiempo = MakeSelector(GroupBox1, "StTextPopUpTiempo", {}, nullptr);
  StTextPopUpTiempo->setMinimumWidth(70);
  StTextPopUpVolumen = MakeSelector(GroupBox1, "StTextPopUpVolumen", {}, nullptr);
  StTextPopUpVolumen->setMinimumWidth(70);
  sl->addWidget(new QLabel("Time :", GroupBox1), 0, 0);
  sl->addWidget(StTextPopUpTiempo, 0, 1);
  sl->addWidget(new QLabel("Minutes", GroupBox1), 0, 2);
  sl->addWidget(new QLabel("Volume : ", GroupBox1), 1, 0);
  sl->addWidget(StTextPopUpVolumen, 1, 1);
  rgUnidad = new QGroupBox("Volum unit", GroupBox1);
  rgUnidad->setObjectName("rgUnidad");
  auto* ul = new QHBoxLayout(rgUnidad);
  rbM3 = new QRadioButton("m3", rgUnidad);
  rbPulses = new QRadioButton("Pulses", rgUnidad);
  ul->addWidget(rbM3);
  ul->addWidget(rbPulses);
  sl->addWidget(rgUnidad, 0, 3, 2, 1);
  FTop->addWidget(GroupBox1);
  // Only rbPulses is watched; checking m3 unchecks it in their shared group, which sets Pulses
  // false.
  connect(rbPulses, &QRadioButton::toggled, this, [this](bool on) {
    if (!FLoading) FCommon.Pulses = on;
  });
  StTextPopUpTiempo->OnClick = [this] {
    // The value dialog answers through the callback. The new value is taken only on OK, and both
    // stop texts are shown again; the current value is the dialog's starting value.
    FEnterValue.BeginIntValue(
        this, "Irrigation Time Value", "Enter new value for Irrigation Time :", "(minutes)",
        "Allowed range : from 0 to 32767", 0, 32767, 1, FCommon.TimeMinutes, [this](bool ok) {
          if (!ok) return;
          FCommon.TimeMinutes = FEnterValue.IntValue;
          ShowStop();
        });
  };
  StTextPopUpVolumen->OnClick = [this] {
    FEnterValue.BeginIntValue(
        this, "Max Volume Value", "Enter new value for Max Volume :", "(pulses)",
        "Allowed range : from 0 to 65535", 0, 65535, 1, FCommon.Volume, [this](bool ok) {
          if (!ok) return;
          FCommon.Volume = FEnterValue.IntValue;
          ShowStop();
        });
  };

  auto* buttons = new QHBoxLayout;
  BtnOK = new QPushButton("OK", this);
  BtnOK->setObjectName("BtnOK");
  BtnCancel = new QPushButton("Cancel", this);
  BtnCancel->setObjectName("BtnCancel");
  buttons->addStretch();
  buttons->addWidget(BtnOK);
  buttons->addWidget(BtnCancel);
  FTop->addStretch();
  FTop->addLayout(buttons);
  connect(BtnOK, &QPushButton::clicked, this, &TfEditPrgBase::BtnOKClick);
  connect(BtnCancel, &QPushButton::clicked, this, &TfEditPrgBase::BtnCancelClick);
}

void TfEditPrgBase::EditProgram(QWidget* list, int n, std::function<void(bool)> done) {
  FList = list;
  FNumber = n;
  FDone = std::move(done);
  FLoading = true;
  Load(ReadRecord(FSession.Image, FFormat, FSession.ModelCode(), n));
  FLoading = false;
  setWindowTitle(QString("Irrigation Program (%1)").arg(n));
  if (FList) {
    // The list stays disabled until Finish.
    FList->setEnabled(false);
    // The editor opens 85, 50 from the list's top-left corner on screen.
    move(FList->mapToGlobal(QPoint(0, 0)) + QPoint(85, 50));
  }
  show();
}

void TfEditPrgBase::ShowCommon(const Common& c) {
  FCommon = c;
  StTextPopUpSolenoide->setText(QString::fromStdString(OutputText(c.Output, FSession.Slu.Outputs)));
  JvDateTPFecIni->setDate(ToQDate(c.Start));
  JvValEHora->setValue(c.Hour);
  JvValEMinuto->setValue(c.Minute);
  (c.Pulses ? rbPulses : rbM3)->setChecked(true);
  ShowStop();
}

void TfEditPrgBase::ShowStop() {
  StTextPopUpTiempo->setText(QString::number(FCommon.TimeMinutes));
  StTextPopUpVolumen->setText(QString::number(FCommon.Volume));
}

void TfEditPrgBase::BtnOKClick() {
  const int model = FSession.ModelCode();
  // The record is read again at OK, so bytes the fields do not cover stay as they are in the
  // image.
  const Bytes before = ReadRecord(FSession.Image, FFormat, model, FNumber);
  WriteRecord(FSession.Image, FFormat, model, FNumber, Store(before));
  Finish(true);
}

void TfEditPrgBase::BtnCancelClick() { Finish(false); }

void TfEditPrgBase::Finish(bool ok) {
  // FDone is emptied before the callback and close(), so the closeEvent that close() raises does
  // not finish a second time.
  auto done = std::move(FDone);
  FDone = nullptr;
  if (FList) FList->setEnabled(true);
  if (done) done(ok);
  if (isVisible()) close();
}

void TfEditPrgBase::closeEvent(QCloseEvent* event) {
  // Closing the window while an edit is open counts as Cancel.
  if (FDone) Finish(false);
  event->accept();
}

// ---- dated programs ----

TFEditPrgSLUFec::TFEditPrgSLUFec(TSession& session, TfEnterValue& enterValue, QWidget* parent)
    : TfEditPrgBase(session, enterValue, ProgramFormat::Dated, parent) {
  setObjectName("FEditPrgSLUFec");
  setWindowTitle("FEditPrgSLUFec");
  // The empty third item stands for Other, a stored type that is neither of the first two.
  StTextPopUpTipo->SetInitString({"Disabled$", "Enabled ( Type 2 )$", "$"});
  StTextPopUpTipo->OnItemClick = [this](TStaticTextPopUp* self, const QString& caption, int i) {
    self->setText(caption);
    FFields.Type = i == 0 ? DatedType::Disabled : i == 1 ? DatedType::Enabled : DatedType::Other;
  };
}

void TFEditPrgSLUFec::Load(const Bytes& record) {
  FFields = DecodeDated(record);
  // Other shows an empty caption.
  StTextPopUpTipo->setText(FFields.Type == DatedType::Disabled  ? "Disabled"
                           : FFields.Type == DatedType::Enabled ? "Enabled ( Type 2 )"
                                                                : "");
  ShowCommon({FFields.Output, FFields.Start, FFields.Hour, FFields.Minute, FFields.Volume,
              FFields.Pulses, FFields.TimeMinutes});
}

Bytes TFEditPrgSLUFec::Store(const Bytes& record) {
  // This starts from the loaded fields, so the chosen type goes to EncodeDated with the edited
  // common values. With Other, EncodeDated keeps the type bits of `record`.
  DatedFields f = FFields;
  f.Output = FCommon.Output;
  f.Start = FCommon.Start;
  f.Hour = FCommon.Hour;
  f.Minute = FCommon.Minute;
  f.Volume = FCommon.Volume;
  f.Pulses = FCommon.Pulses;
  f.TimeMinutes = FCommon.TimeMinutes;
  return EncodeDated(f, record);
}

}  // namespace verdalo
