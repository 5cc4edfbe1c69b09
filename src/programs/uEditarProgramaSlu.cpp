/*
 * Builds the weekly-program dialog: type and output selectors, seven day toggles, three start
 * times, and the stop time and volume. Each selector's callback stores the picked item index in
 * FFields, so FFields holds indices, and ShowFields maps them back to text. EditProgram decodes
 * the record from the session image and shows the dialog without blocking. OK encodes FFields over
 * the current record and writes it back. OK, Cancel and closing all go through Finish, which runs
 * the caller's callback once.
 */
#include "programs/uEditarProgramaSlu.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "editors/uEnterValue.h"
#include "editors/uStaticTextPopup.h"

namespace verdalo {

using namespace programs;

namespace {

// Item k is the value from + k*step, padded to two digits; when withX puts "x" first, that value
// sits at item k+1. Values in columns get "$|" appended, so Numbers(0, 55, 5, true, {30}) gives
// "x", "00", "05" … "30$|" … "55", which is 13 items.
QStringList Numbers(int from, int to, int step, bool withX, const QList<int>& columns = {}) {
  QStringList items;
  if (withX) items << "x";
  for (int v = from; v <= to; v += step) {
    QString item = QString("%1").arg(v, 2, 10, QChar('0'));
    if (columns.contains(v)) item += "$|";
    items << item;
  }
  return items;
}

}  // namespace

TfEditarProgramaSlu::TfEditarProgramaSlu(TSession& session, TfEnterValue& enterValue,
                                         QWidget* parent)
    : QDialog(parent), FSession(session), FEnterValue(enterValue) {
  setObjectName("fEditarProgramaSlu");
  setWindowTitle("Program");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowModality(Qt::ApplicationModal);

  auto* top = new QVBoxLayout(this);
  auto* head = new QGridLayout;
  head->addWidget(new QLabel("Program Type : ", this), 0, 0);
  // Type holds the picked index: 0 for "Disabled", 1 for "1".
  StaticTextPopUp1 = MakeSelector(this, "StaticTextPopUp1", {"Disabled", "1"},
                                  [this](int i) { FFields.Type = i; });
  head->addWidget(StaticTextPopUp1, 0, 1);
  head->addWidget(new QLabel("Output : ", this), 0, 2);
  QStringList outputs;
  // Output holds the 0-based index: picking "5" stores 4, which ShowFields shows as 4 + 1.
  for (int o = 1; o <= 12; ++o)
    outputs << (o == 5 || o == 9 ? QString("%1$|").arg(o) : QString::number(o));
  StaticTextPopUp9 =
      MakeSelector(this, "StaticTextPopUp9", outputs, [this](int i) { FFields.Output = i; });
  head->addWidget(StaticTextPopUp9, 0, 3);
  top->addLayout(head);

  auto* days = new QGroupBox(" Days of the Week ", this);
  days->setObjectName("GroupBoxDays");
  auto* dl = new QGridLayout(days);
  static const char* kDays[] = {"Monday (M)", "Tuesday (T)",  "Wednesday (W)", "Thursday (R)",
                                "Friday (F)", "Saturday (S)", "Sunday (U)"};
  for (int d = 0; d < 7; ++d) {
    auto* pic = new TTogglePicture(days, QString("Image%1").arg(d + 1));
    pic->setToolTip("Enable / Disable Day");
    pic->OnClick = [this, d, pic] {
      pic->SetTag(pic->Tag() ? 0 : 1);
      // The click flips the tag and copies it into bit d of Days, with Monday as bit 0.
      FFields.Days = (FFields.Days & ~(1 << d)) | (pic->Tag() << d);
    };
    Image[static_cast<std::size_t>(d)] = pic;
    dl->addWidget(pic, d % 4, (d / 4) * 2);
    dl->addWidget(new QLabel(kDays[d], days), d % 4, (d / 4) * 2 + 1);
  }
  top->addWidget(days);

  auto* starts = new QGroupBox(" Startup Hours ", this);
  auto* sl = new QGridLayout(starts);
  // The fields hold list indices. Hour1 is the hour itself and Minute1 counts 5-minute steps. The
  // later starts count from the leading "x", so Hour2 0 is "x" and Hour2 9 is 08.
  const QStringList hours = Numbers(0, 23, 1, false, {8, 16});
  const QStringList minutes = Numbers(0, 55, 5, false, {30});
  const QStringList hoursX = Numbers(0, 23, 1, true, {8, 16});
  const QStringList minutesX = Numbers(0, 55, 5, true, {30});
  StaticTextPopUp2 =
      MakeSelector(starts, "StaticTextPopUp2", hours, [this](int i) { FFields.Hour1 = i; });
  StaticTextPopUp3 =
      MakeSelector(starts, "StaticTextPopUp3", minutes, [this](int i) { FFields.Minute1 = i; });
  StaticTextPopUp4 =
      MakeSelector(starts, "StaticTextPopUp4", hoursX, [this](int i) { FFields.Hour2 = i; });
  StaticTextPopUp5 =
      MakeSelector(starts, "StaticTextPopUp5", minutesX, [this](int i) { FFields.Minute2 = i; });
  StaticTextPopUp6 =
      MakeSelector(starts, "StaticTextPopUp6", hoursX, [this](int i) { FFields.Hour3 = i; });
  StaticTextPopUp7 =
      MakeSelector(starts, "StaticTextPopUp7", minutesX, [this](int i) { FFields.Minute3 = i; });
  TStaticTextPopUp* pairs[3][2] = {{StaticTextPopUp2, StaticTextPopUp3},
                                   {StaticTextPopUp4, StaticTextPopUp5},
                                   {StaticTextPopUp6, StaticTextPopUp7}};
  for (int k = 0; k < 3; ++k) {
    sl->addWidget(new QLabel(QString("Irrigation %1 : ").arg(k + 1), starts), k, 0);
    sl->addWidget(pairs[k][0], k, 1);
    sl->addWidget(new QLabel(":", starts), k, 2);
    sl->addWidget(pairs[k][1], k, 3);
  }
  sl->setColumnStretch(4, 1);  // the hour and minute fields side by side
  top->addWidget(starts);

  auto* stop = new QGroupBox(" Stop Condition ", this);
  auto* stl = new QGridLayout(stop);
  StaticTextPopUp8 = MakeSelector(stop, "StaticTextPopUp8", {}, nullptr);
  StaticTextPopUp8->setToolTip("Time (Minutes)");
  StaticTextPopUp8->setMinimumWidth(70);
  StaticTextPopUp10 = MakeSelector(stop, "StaticTextPopUp10", {}, nullptr);
  StaticTextPopUp10->setToolTip("Volume (Counter Pulses)");
  StaticTextPopUp10->setMinimumWidth(70);
  stl->addWidget(new QLabel("Time :", stop), 0, 0);
  stl->addWidget(StaticTextPopUp8, 0, 1);
  stl->addWidget(new QLabel("Volume : ", stop), 1, 0);
  stl->addWidget(StaticTextPopUp10, 1, 1);
  top->addWidget(stop);

  // The two stop fields take typed values instead of a list.
  StaticTextPopUp8->OnClick = [this] {
    FEnterValue.BeginIntValue(
        this, "Irrigation Time Value", "Enter new value for Irrigation Time :", "(minutes)",
        "Allowed range : from 0 to 1275 Step 5", 0, 1275, 5, FFields.TimeMinutes, [this](bool ok) {
          if (!ok) return;
          // Rounds down to a multiple of 5: 1273 becomes 1270.
          FFields.TimeMinutes = FEnterValue.IntValue / 5 * 5;
          // Redraws every field from FFields, this one included.
          ShowFields();
        });
  };
  StaticTextPopUp10->OnClick = [this] {
    FEnterValue.BeginIntValue(
        this, "Max Volume Value", "Enter new value for Max Volume :", "(pulses)",
        "Allowed range : from 0 to 65535", 0, 65535, 1, FFields.Volume, [this](bool ok) {
          if (!ok) return;
          FFields.Volume = FEnterValue.IntValue;
          ShowFields();
        });
  };

  auto* buttons = new QHBoxLayout;
  Button1 = new QPushButton("OK", this);
  Button1->setObjectName("Button1");
  Button2 = new QPushButton("Cancel", this);
  Button2->setObjectName("Button2");
  buttons->addStretch();
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  top->addLayout(buttons);
  connect(Button1, &QPushButton::clicked, this, &TfEditarProgramaSlu::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TfEditarProgramaSlu::Button2Click);
}

void TfEditarProgramaSlu::EditProgram(QWidget* list, int n, std::function<void(bool)> done) {
  FList = list;
  FNumber = n;
  FDone = std::move(done);
  const int model = FSession.ModelCode();
  // Decoded with the session's current model code; OK uses the model code again to read and write
  // the same record.
  FFields = DecodeWeekly(ReadRecord(FSession.Image, ProgramFormat::Weekly, model, n));
  ShowFields();
  setWindowTitle(QString("Irrigation Program ( %1)").arg(n));
  if (FList) {
    FList->setEnabled(false);
    // Placed 85, 50 pixels right of and below the list's top-left corner; with no list, the editor
    // keeps its own position.
    move(FList->mapToGlobal(QPoint(0, 0)) + QPoint(85, 50));
  }
  show();
}

void TfEditarProgramaSlu::ShowFields() {
  StaticTextPopUp1->SetItemIndex(FFields.Type);
  // Type values above 1 have no item of their own, so the number is written as text.
  if (FFields.Type > 1) StaticTextPopUp1->setText(QString::number(FFields.Type));
  StaticTextPopUp9->setText(QString::number(FFields.Output + 1));
  for (int d = 0; d < 7; ++d) Image[static_cast<std::size_t>(d)]->SetTag((FFields.Days >> d) & 1);
  const auto two = [](int v) { return QString("%1").arg(v, 2, 10, QChar('0')); };
  StaticTextPopUp2->setText(two(FFields.Hour1));
  // Minute1 is a step index, so 6 shows "30".
  StaticTextPopUp3->setText(two(FFields.Minute1 * 5));
  // Index 0 shows "x"; index i shows hour i-1 or minute (i-1)*5, so Minute2 7 shows "30".
  const auto hourX = [&](int i) { return i == 0 ? QString("x") : two(i - 1); };
  const auto minuteX = [&](int i) { return i == 0 ? QString("x") : two((i - 1) * 5); };
  StaticTextPopUp4->setText(hourX(FFields.Hour2));
  StaticTextPopUp5->setText(minuteX(FFields.Minute2));
  StaticTextPopUp6->setText(hourX(FFields.Hour3));
  StaticTextPopUp7->setText(minuteX(FFields.Minute3));
  StaticTextPopUp8->setText(QString::number(FFields.TimeMinutes));
  StaticTextPopUp10->setText(QString::number(FFields.Volume));
}

void TfEditarProgramaSlu::Button1Click() {
  const int model = FSession.ModelCode();
  // Re-reads the record now in the image and encodes FFields over those bytes, not over a copy
  // taken when EditProgram ran.
  const Bytes before = ReadRecord(FSession.Image, ProgramFormat::Weekly, model, FNumber);
  WriteRecord(FSession.Image, ProgramFormat::Weekly, model, FNumber, EncodeWeekly(FFields, before));
  Finish(true);
}

void TfEditarProgramaSlu::Button2Click() { Finish(false); }

void TfEditarProgramaSlu::Finish(bool ok) {
  // FDone is taken and cleared first, so the closeEvent raised by close() below finds it empty and
  // done runs at most once. The explicit nullptr is needed because a moved-from std::function is
  // left unspecified.
  auto done = std::move(FDone);
  FDone = nullptr;
  if (FList) FList->setEnabled(true);
  if (done) done(ok);
  // The dialog has WA_DeleteOnClose, so closing deletes it, and done has already run by then.
  if (isVisible()) close();
}

void TfEditarProgramaSlu::closeEvent(QCloseEvent* event) {
  // Closing from the title bar is Cancel.
  if (FDone) Finish(false);
  // After OK or Cancel, Finish has already cleared FDone, so only other closes count as Cancel;
  // the close is always accepted.
  event->accept();
}

}  // namespace verdalo
