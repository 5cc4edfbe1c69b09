/*
 * Builds the generic-program editor on the shared frame by adding an end date to the validity
 * group, a seven-day toggle group and a days-between spin box, and shows only the controls that
 * fit the program type. Control edits write straight into FFields, and FLoadingOwn stops the
 * setDate and setValue calls made by Load from writing back. Load decodes the record, fills the
 * controls and passes the shared fields to the base through ShowCommon. Store overlays the base's
 * FCommon on a copy of FFields and encodes the result over the record.
 */
#include "programs/uEditPrgSLUG6STD.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "editors/uStaticTextPopup.h"

namespace verdalo {

using namespace programs;

TFEditPrgSLUG6STD::TFEditPrgSLUG6STD(TSession& session, TfEnterValue& enterValue, QWidget* parent)
    : TfEditPrgBase(session, enterValue, ProgramFormat::Generic, parent) {
  setObjectName("FEditPrgSLUG6STD");
  setWindowTitle("Programas genéricos");
  // Item i of this list is the index StTextPopUpTipoItemClick receives: 0 disabled, 1 weekly, 2
  // periodic and 3 the blank fourth item.
  StTextPopUpTipo->SetInitString({"Disabled$", "Semanal$", "Periódico$", "$"});
  StTextPopUpTipo->OnItemClick = [this](TStaticTextPopUp*, const QString&, int i) {
    StTextPopUpTipoItemClick(i);
  };

  // The end date joins the validity group.
  auto* validity = static_cast<QGridLayout*>(GroupBox3->layout());
  // Row 1 of the validity grid, under the start date; the static_cast does no check, so
  // GroupBox3's layout must be a QGridLayout.
  validity->addWidget(new QLabel("End date:", GroupBox3), 1, 0);
  JvDateTPFecFin = new QDateEdit(GroupBox3);
  JvDateTPFecFin->setObjectName("JvDateTPFecFin");
  JvDateTPFecFin->setDisplayFormat("dd/MM/yyyy");
  JvDateTPFecFin->setCalendarPopup(true);
  JvDateTPFecFin->setDateRange(QDate(kGenericFirstYear, 1, 1), QDate(kGenericLastYear, 12, 31));
  validity->addWidget(JvDateTPFecFin, 1, 1);
  connect(JvDateTPFecFin, &QDateEdit::dateChanged, this, [this](const QDate& d) {
    // FLoadingOwn stops Load's setDate from writing the shown date back, so FFields.End stays as
    // decoded until the user picks a date.
    if (!FLoadingOwn) FFields.End = {d.year(), d.month(), d.day()};
  });

  GroupBox2 = new QGroupBox(" Days of the week for watering ", this);
  GroupBox2->setObjectName("GroupBox2");
  auto* dl = new QGridLayout(GroupBox2);
  static const char* kDays[] = {"Monday (M)", "Tuesday (T)",  "Wednesday (W)", "Thursday (R)",
                                "Friday (F)", "Saturday (S)", "Sunday (U)"};
  for (int d = 0; d < 7; ++d) {
    auto* pic = new TTogglePicture(GroupBox2, QString("Image%1").arg(d + 1));
    pic->setToolTip("Enable / Disable Day");
    pic->OnClick = [this, d, pic] {
      pic->SetTag(pic->Tag() ? 0 : 1);
      // Bit d of Days is day d, with Monday as bit 0: if Days is 5 (Monday, Wednesday), clicking
      // Tuesday sets its tag to 1 and Days to (5 & ~2) | 2 = 7.
      FFields.Days = (FFields.Days & ~(1 << d)) | (pic->Tag() << d);
    };
    Image[static_cast<std::size_t>(d)] = pic;
    // Four rows and two column pairs: Monday to Thursday go in columns 0-1, Friday to Sunday in
    // rows 0-2 of columns 2-3.
    dl->addWidget(pic, d % 4, (d / 4) * 2);
    dl->addWidget(new QLabel(kDays[d], GroupBox2), d % 4, (d / 4) * 2 + 1);
  }

  DaysBetween = new QWidget(this);
  DaysBetween->setObjectName("DaysBetween");
  auto* bl = new QGridLayout(DaysBetween);
  bl->setContentsMargins(0, 0, 0, 0);
  bl->addWidget(new QLabel("Irrigation each", DaysBetween), 0, 0);
  JvValDiasEntreRiego = new QSpinBox(DaysBetween);
  JvValDiasEntreRiego->setObjectName("JvValDiasEntreRiego");
  JvValDiasEntreRiego->setRange(1, 15);
  bl->addWidget(JvValDiasEntreRiego, 0, 1);
  bl->addWidget(new QLabel("days", DaysBetween), 0, 2);
  bl->addWidget(new QLabel("Riego cada", DaysBetween), 1, 0);
  bl->addWidget(new QLabel("días", DaysBetween), 1, 2);
  connect(JvValDiasEntreRiego, &QSpinBox::valueChanged, this, [this](int v) {
    // setValue clamps to 1..15; the guard keeps a stored value outside that range, such as 0, in
    // FFields unless the user changes it.
    if (!FLoadingOwn) FFields.DaysBetween = v;
  });

  // Type, output; validity; days or days-between; start; stop condition.
  FTop->insertWidget(2, GroupBox2);
  FTop->insertWidget(3, DaysBetween);
}

void TFEditPrgSLUG6STD::StTextPopUpTipoItemClick(int index) {
  static const char* kItems[] = {"Disabled", "Semanal", "Periódico", ""};
  if (index < 0 || index > 3) return;
  // Index 3 maps to Other, which Layout leaves alone, so only the type and the blank selector text
  // change.
  const GenericType type = index == 0   ? GenericType::Disabled
                           : index == 1 ? GenericType::Weekly
                           : index == 2 ? GenericType::Periodic
                                        : GenericType::Other;
  FFields.Type = type;
  Layout(type);
  StTextPopUpTipo->setText(QString::fromUtf8(kItems[index]));
}

void TFEditPrgSLUG6STD::Layout(GenericType type) {
  // Other leaves visibility as it was. Disabled hides the validity, start and stop controls, and
  // each day widget shows only for its own type.
  if (type == GenericType::Other) return;
  const bool on = type != GenericType::Disabled;
  GroupBox1->setVisible(on);
  GroupBox3->setVisible(on);
  lblStart->setVisible(on);
  for (QWidget* w : {static_cast<QWidget*>(JvValEHora), static_cast<QWidget*>(JvValEMinuto)})
    w->setVisible(on);
  GroupBox2->setVisible(type == GenericType::Weekly);
  DaysBetween->setVisible(type == GenericType::Periodic);
  // Resizes the dialog to fit the controls now visible.
  adjustSize();
}

void TFEditPrgSLUG6STD::Load(const Bytes& record) {
  FLoadingOwn = true;
  FFields = DecodeGeneric(record);
  for (int d = 0; d < 7; ++d) Image[static_cast<std::size_t>(d)]->SetTag((FFields.Days >> d) & 1);
  JvValDiasEntreRiego->setValue(FFields.DaysBetween);
  JvDateTPFecFin->setDate(QDate(FFields.End.Year, FFields.End.Month, FFields.End.Day));
  const int index = FFields.Type == GenericType::Disabled   ? 0
                    : FFields.Type == GenericType::Weekly   ? 1
                    : FFields.Type == GenericType::Periodic ? 2
                                                            : -1;
  if (index >= 0) {
    const GenericType keep = FFields.Type;
    StTextPopUpTipoItemClick(index);
    FFields.Type = keep;
  } else {
    // Another stored type: nothing hidden, the selector left empty.
    StTextPopUpTipo->setText("");
    GroupBox2->setVisible(false);
    DaysBetween->setVisible(false);
  }
  // The shared fields go to the base in the member order of Common.
  ShowCommon({FFields.Output, FFields.Start, FFields.Hour, FFields.Minute, FFields.Volume,
              FFields.Pulses, FFields.TimeMinutes});
  FLoadingOwn = false;
}

Bytes TFEditPrgSLUG6STD::Store(const Bytes& record) {
  // Starts from the edited own fields, then takes the shared fields from FCommon, which the base's
  // controls edit, and encodes the result over the record passed in.
  GenericFields f = FFields;
  f.Output = FCommon.Output;
  f.Start = FCommon.Start;
  f.Hour = FCommon.Hour;
  f.Minute = FCommon.Minute;
  f.Volume = FCommon.Volume;
  f.Pulses = FCommon.Pulses;
  f.TimeMinutes = FCommon.TimeMinutes;
  return EncodeGeneric(f, record);
}

}  // namespace verdalo
