/*
 * Runs a modal, stay-on-top entry dialog without blocking. One of the three Begin calls stores the
 * bounds for its kind, and then Begin disables the calling window, fills the labels and shows the
 * dialog. OK, or Enter in the edit box, passes the typed text to the matching editors check. On
 * acceptance, Finish re-enables the parent, hides the dialog and calls the stored continuation
 * with true. Otherwise a blinking warning and red range text mark the refusal and the text is
 * reselected. Cancel, Escape and a title-bar close all end the entry with false, and FRunning and
 * FDone make the continuation run at most once per entry.
 */
#include "editors/uEnterValue.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include "editors/EntryRules.h"

namespace verdalo {

namespace {

// "." as decimal separator and no thousands separator for the whole process.
void UsePlainNumberFormat() {
  // QLocale::setDefault affects every QLocale built afterwards without arguments: numbers use "."
  // and no grouping, so 1234.5 reads as "1234.5".
  QLocale plain = QLocale::c();
  plain.setNumberOptions(QLocale::OmitGroupSeparator);
  QLocale::setDefault(plain);
}

// A component at its place in the dialog, with its name.
template <class Widget>
Widget* Place(Widget* widget, const char* name, const QRect& geometry) {
  // Returns the same pointer, so creation, naming and placement fit in one assignment.
  widget->setObjectName(name);
  widget->setGeometry(geometry);
  return widget;
}

}  // namespace

TfEnterValue::TfEnterValue(QWidget* owner) : QDialog(owner) {
  setObjectName("fEnterValue");
  setWindowTitle("Enter New Value");
  // CustomizeWindowHint with only the title and close hints leaves no minimize or maximize button.
  setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
  setModal(true);
  setFixedSize(266, 129);

  Label1 = Place(new QLabel("Enter new value :", this), "Label1", {12, 8, 210, 17});
  Edit1 = Place(new QLineEdit("Edit1", this), "Edit1", {12, 28, 150, 24});
  Label2 = Place(new QLabel("Units", this), "Label2", {168, 31, 92, 17});
  // These texts only fill the first layout; Begin overwrites the prompt, units, range and edit
  // text on every entry.
  Label3 = Place(new QLabel("Allowed range : from 0 to 65535", this), "Label3", {12, 58, 248, 17});
  Image1 = Place(new QLabel(this), "Image1", {226, 4, 32, 32});
  // The warning picture stays hidden until SetErrorState(true).
  Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
  Image1->hide();

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  // Each timeout toggles Image1, so the warning blinks with a 400 ms on and 400 ms off rhythm.
  Timer1->setInterval(400);
  connect(Timer1, &QTimer::timeout, this, &TfEnterValue::Timer1Timer);

  Button1 = Place(new QPushButton("OK", this), "Button1", {48, 92, 75, 27});
  Button2 = Place(new QPushButton("Cancel", this), "Button2", {143, 92, 75, 27});
  // Enter in the edit box is the only way Enter acts as OK.
  for (QPushButton* b : {Button1, Button2}) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  connect(Button1, &QPushButton::clicked, this, &TfEnterValue::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TfEnterValue::Button2Click);
  // Enter in the edit box takes exactly the OK path.
  connect(Edit1, &QLineEdit::returnPressed, this, &TfEnterValue::Button1Click);
}

TfEnterValue::~TfEnterValue() {
  // An entry still waiting ends as a cancel, so its caller does not wait on.
  if (!FRunning) return;
  // FDone is moved into a local before it runs, so the member is already empty while the
  // continuation runs.
  FRunning = false;
  if (FParent) FParent->setEnabled(true);
  TDone done = std::move(FDone);
  if (done) done(false);
}

// True from a refused OK until the next Begin or Finish, because only SetErrorState starts and
// stops the timer.
bool TfEnterValue::InErrorState() const { return Timer1->isActive(); }

void TfEnterValue::BeginIntValue(QWidget* parent, const QString& caption, const QString& prompt,
                                 const QString& units, const QString& range, std::int32_t minimum,
                                 std::int32_t maximum, std::int32_t step, std::int32_t initial,
                                 TDone done) {
  // Each kind keeps its own bounds; a later entry of another kind leaves these untouched.
  FIntMin = minimum;
  FIntMax = maximum;
  FIntStep = step;
  Begin(Kind::Int, parent, caption, prompt, units, range, QString::number(initial),
        std::move(done));
}

void TfEnterValue::BeginTextValue(QWidget* parent, const QString& caption, const QString& prompt,
                                  const QString& units, const QString& range,
                                  std::int32_t minLength, std::int32_t maxLength,
                                  const QString& initial, TDone done) {
  FLenMin = minLength;
  FLenMax = maxLength;
  Begin(Kind::Text, parent, caption, prompt, units, range, initial, std::move(done));
}

void TfEnterValue::BeginRealValue(QWidget* parent, const QString& caption, const QString& prompt,
                                  const QString& units, const QString& range, double minimum,
                                  double maximum, double step, const QString& initialDisplay,
                                  TDone done) {
  FRealMin = minimum;
  FRealMax = maximum;
  FRealStep = step;
  // The start text comes from the rules applied to the caller's display text, not from the number
  // itself.
  Begin(Kind::Real, parent, caption, prompt, units, range,
        QString::fromStdString(editors::RealStartText(initialDisplay.toStdString())),
        std::move(done));
}

void TfEnterValue::Begin(Kind kind, QWidget* parent, const QString& caption, const QString& prompt,
                         const QString& units, const QString& range, const QString& startText,
                         TDone done) {
  if (FRunning) Finish(false);  // a second entry ends the first as a cancel
  // Applied on every entry, process-wide, not only for this dialog.
  UsePlainNumberFormat();
  FKind = kind;
  FDone = std::move(done);
  FRunning = true;
  // FParent is a QPointer: if the parent is destroyed during the entry, the re-enable in Finish or
  // the destructor is skipped.
  FParent = parent;
  if (parent) {
    parent->setEnabled(false);
    // Offset in global coordinates, e.g. a parent at (100, 50) puts the dialog at (180, 170); with
    // no parent the dialog keeps its last position.
    move(parent->mapToGlobal(QPoint(0, 0)) + QPoint(80, 120));
  }
  setWindowTitle(caption);
  // Clears any blinking left from a refused entry.
  SetErrorState(false);
  Label1->setText(prompt);
  Label2->setText(units);
  Label3->setText(range);
  Edit1->setText(startText);
  // show, not exec: Begin returns at once and the result arrives through done.
  show();
  raise();
  activateWindow();
  // All text selected, so the first keystroke replaces the start text.
  ReadyForInput();
}

void TfEnterValue::ReadyForInput() {
  Edit1->setFocus();
  Edit1->selectAll();
}

void TfEnterValue::Button1Click() {
  // A click after the entry ended does nothing.
  if (!FRunning) return;
  bool accepted = false;
  const std::string typed = Edit1->text().toStdString();
  switch (FKind) {
    case Kind::Int: {
      const auto check = editors::CheckIntEntry(typed, FIntMin, FIntMax, FIntStep);
      // Whether IntValue is overwritten follows the check's stored flag, which the rules set apart
      // from accepted.
      if (check.stored) IntValue = check.value;
      accepted = check.accepted;
      break;
    }
    case Kind::Real: {
      const auto check = editors::CheckRealEntry(typed, FRealMin, FRealMax, FRealStep);
      if (check.stored) RealValue = check.value;
      accepted = check.accepted;
      break;
    }
    case Kind::Text: {
      const auto check = editors::CheckTextEntry(typed, FLenMin, FLenMax);
      // TextValue takes the typed text on every OK press, accepted or not.
      TextValue = Edit1->text();
      accepted = check.accepted;
      break;
    }
  }
  if (accepted) {
    Finish(true);
    return;
  }
  // A refused entry stays open and done is not called; the user may correct the text or cancel.
  SetErrorState(true);
  QApplication::beep();
  ReadyForInput();
}

void TfEnterValue::Button2Click() {
  if (FRunning) Finish(false);
}

// QDialog sends Escape here; the cancel path hides the dialog instead of the base reject.
void TfEnterValue::reject() { Button2Click(); }

void TfEnterValue::closeEvent(QCloseEvent* event) {
  // Closing from the title bar cancels the entry; the dialog itself stays.
  event->ignore();
  Button2Click();
  // The close event is ignored, so the window is hidden explicitly, also when no entry was
  // running.
  hide();
}

void TfEnterValue::Timer1Timer() { Image1->setVisible(!Image1->isVisible()); }

void TfEnterValue::SetErrorState(bool on) {
  if (on) {
    Timer1->start();
    Image1->show();
    Label3->setStyleSheet("color: red; font-weight: bold;");
  } else {
    Timer1->stop();
    Image1->hide();
    Label3->setStyleSheet(QString());
  }
}

// FRunning is cleared and the parent re-enabled before done runs, so done can start the next entry
// directly without it being cancelled. FDone is cleared before the call, so a continuation that
// done sets for a new entry is not wiped afterwards.
void TfEnterValue::Finish(bool ok) {
  FRunning = false;
  SetErrorState(false);
  if (FParent) FParent->setEnabled(true);
  FParent = nullptr;
  hide();
  TDone done = std::move(FDone);
  FDone = nullptr;
  if (done) done(ok);
}

}  // namespace verdalo
