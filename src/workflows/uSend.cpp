/*
 * Implements the send window shared by the field-unit and hub forms. TfSendBase builds the
 * controls, owns a TSendRun and serves as its ISendView, so the run drives the status label,
 * progress bar, backup text and end state while the window forwards port data and timeouts to it.
 * SEND (when asking is on), Stop and closing during a running send each go through a window-modal
 * Yes/No box, and a close goes ahead only once confirmed. Destroying the window destroys the run,
 * which leaves the sequencer. TfSend is the field-unit form.
 */
#include "workflows/uSend.h"

#include <QCloseEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QLocale>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

namespace verdalo {

namespace {

// Matches the 1..140 width range the run reports; ShowProgress clamps any value outside it.
constexpr int kBarWidth = 140;
constexpr int kBarHeight = 14;

}  // namespace

TfSendBase::TfSendBase(TSendRun::Kind kind, const char* windowName, TSecuencia& seq,
                       TSession& session, const TConnectionImages* images, QWidget* parent)
    : QWidget(parent) {
  setObjectName(windowName);
  setWindowTitle("Send to Unit");
  setAttribute(Qt::WA_DeleteOnClose);
  // Numbers shown with "." as decimal separator and no thousands separator.
  QLocale c(QLocale::C);
  c.setNumberOptions(QLocale::OmitGroupSeparator);
  QLocale::setDefault(c);

  auto* layout = new QVBoxLayout(this);

  GroupBox1 = new QGroupBox(this);
  GroupBox1->setObjectName("GroupBox1");
  auto* groupLayout = new QVBoxLayout(GroupBox1);
  Memo1 = new QPlainTextEdit(GroupBox1);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  Memo1->setPlainText(
      "\n  Press SEND Button to begin\n  downloading configuration\n  to connected Unit.");
  groupLayout->addWidget(Memo1);
  RadioButton1 = new QRadioButton("Configuration and Polling Table", GroupBox1);
  RadioButton1->setObjectName("RadioButton1");
  RadioButton2 = new QRadioButton("Configuration", GroupBox1);
  RadioButton2->setObjectName("RadioButton2");
  RadioButton3 = new QRadioButton("Polling Table Only", GroupBox1);
  RadioButton3->setObjectName("RadioButton3");
  // The radio buttons start hidden. Each toggle re-evaluates all three so that only the checked
  // one is bold.
  for (QRadioButton* r : {RadioButton1, RadioButton2, RadioButton3}) {
    r->setVisible(false);
    connect(r, &QRadioButton::toggled, this, [this] { RadioToggled(); });
  }
  layout->addWidget(GroupBox1);

  Panel3 = new QFrame(this);
  Panel3->setObjectName("Panel3");
  auto* panelLayout = new QVBoxLayout(Panel3);
  Label1 = new QLabel(Panel3);
  Label1->setObjectName("Label1");
  Label1->setWordWrap(true);
  panelLayout->addWidget(Label1);
  Panel1 = new QFrame(Panel3);
  Panel1->setObjectName("Panel1");
  Panel1->setFixedSize(kBarWidth, kBarHeight);
  Panel1->setAutoFillBackground(true);
  QPalette grey = Panel1->palette();
  // Panel1 is the fixed 140x14 grey track. Panel2, its green child, has a width equal to the
  // progress and starts 1 pixel wide.
  grey.setColor(QPalette::Window, QColor(0xD3, 0xD3, 0xD3));
  Panel1->setPalette(grey);
  Panel2 = new QFrame(Panel1);
  Panel2->setObjectName("Panel2");
  Panel2->setAutoFillBackground(true);
  QPalette green = Panel2->palette();
  green.setColor(QPalette::Window, QColor(0x90, 0xEE, 0x90));
  Panel2->setPalette(green);
  Panel2->setGeometry(0, 0, 1, kBarHeight);
  panelLayout->addWidget(Panel1);
  StepCount = new QLabel(Panel3);
  StepCount->setObjectName("StepCount");
  panelLayout->addWidget(StepCount);
  // Stays hidden until the run calls ShowSending.
  Panel3->setVisible(false);
  layout->addWidget(Panel3);

  Label2 = new QLabel(this);
  Label2->setObjectName("Label2");
  Label2->setWordWrap(true);
  // The text can be selected, so a backup path or a list of changes can be copied.
  Label2->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(Label2);

  auto* buttons = new QHBoxLayout;
  Button1 = new QPushButton("SEND", this);
  Button1->setObjectName("Button1");
  Button2 = new QPushButton("Close", this);
  Button2->setObjectName("Button2");
  StopButton = new QPushButton("S&top", this);
  StopButton->setObjectName("ButtonStop");
  // UpdateStepCount enables Stop only while the run is running.
  StopButton->setEnabled(false);
  buttons->addWidget(Button1);
  buttons->addWidget(StopButton);
  buttons->addWidget(Button2);
  connect(StopButton, &QPushButton::clicked, this, [this] { StopClick(); });
  layout->addLayout(buttons);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });

  // The run is created last because it receives *this as its view, and its report is put in Label2
  // at once.
  FRun = std::make_unique<TSendRun>(kind, seq, session, images, *this);
  // Before any send, Label2 lists what the send would change. ShowBackup and ShowHalfWritten later
  // overwrite it.
  Label2->setText(QString::fromStdString(FRun->PendingChangesReport()));
}

TfSendBase::~TfSendBase() {
  // The run leaves the sequencer and puts the hub's step pause back.
  FRun.reset();
}

void TfSendBase::PlaceBeside(int buttonPanelWidth) {
  // Inside an MDI frame the frame is moved, otherwise the widget itself. A panel width of 120 puts
  // it at x = 140, y = 10.
  QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
  frame->move(buttonPanelWidth + 20, 10);
}

void TfSendBase::RadioToggled() {
  for (QRadioButton* r : {RadioButton1, RadioButton2, RadioButton3}) {
    QFont f = r->font();
    f.setBold(r->isChecked());
    r->setFont(f);
  }
}

void TfSendBase::PortData(const Bytes& reply) {
  FRun->PortData(reply);
  // The step count is refreshed after each reply, since replies advance the list; a timeout does
  // not refresh it.
  UpdateStepCount();
}

void TfSendBase::UpdateStepCount() {
  const auto [done, total] = FRun->StepProgress();
  // {3, 12} shows "Step 3 of 12". A total of 0, meaning no list is running, clears the text.
  StepCount->setText(total > 0 ? QString("Step %1 of %2").arg(done).arg(total) : QString());
  StopButton->setEnabled(FRun->Running());
}

void TfSendBase::PortTimeout() { FRun->PortTimeout(); }

void TfSendBase::ShowText(const std::string& text) {
  Label1->setText(QString::fromStdString(text));
}

void TfSendBase::ShowProgress(int width) {
  // A width of 200 becomes 140, and -5 becomes 0.
  Panel2->setGeometry(0, 0, std::clamp(width, 0, kBarWidth), kBarHeight);
}

void TfSendBase::ShowSending() { Panel3->setVisible(true); }

void TfSendBase::ShowBackup(const std::string& text) {
  Label2->setText(QString::fromStdString(text));
}

void TfSendBase::SendEnded(SendOutcome) {
  // SEND becomes available again, having been disabled by StartSend while the list ran.
  Button1->setEnabled(true);
  StopButton->setEnabled(false);
  StepCount->clear();
}

void TfSendBase::StopClick() {
  // Nothing happens when no send runs or when a stop question is already open.
  if (!FRun->Running() || findChild<QMessageBox*>("ConfirmStop")) return;
  auto* box = new QMessageBox(
      QMessageBox::Warning, windowTitle(),
      "Stop the send now? The unit may be left half-written; the backup taken before the send "
      "holds what it had.",
      QMessageBox::Yes | QMessageBox::No, this);
  box->setObjectName("ConfirmStop");
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  QPointer<TfSendBase> self(this);
  connect(box, &QMessageBox::finished, this, [self, box] {
    // QPointer checks that the window still exists before FRun is used. If the send ended while
    // the box was open, Stop returns false and does nothing.
    if (self && box->clickedButton() == box->button(QMessageBox::Yes)) self->FRun->Stop();
  });
  // open() returns at once; the window-modal box blocks only this window.
  box->open();
}

void TfSendBase::ShowHalfWritten(const std::string& text) {
  Label2->setText(QString::fromStdString(text));
}

void TfSendBase::Button1Click() {
  // Ignored while a send runs. When FAsk is off, the send starts without a question.
  if (FRun->Running()) return;
  if (!FAsk) {
    StartSend();
    return;
  }
  auto* box = new QMessageBox(
      QMessageBox::Question, windowTitle(),
      QString::fromStdString(FRun->PendingChangesText()) + "\nSend this setup to the unit now?",
      QMessageBox::Yes | QMessageBox::No, this);
  box->setObjectName("ConfirmSend");
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  QPointer<TfSendBase> self(this);
  connect(box, &QMessageBox::finished, this, [self, box] {
    if (self && box->clickedButton() == box->button(QMessageBox::Yes)) self->StartSend();
  });
  box->open();
}

void TfSendBase::StartSend() {
  if (FRun->Running()) return;
  // If Start has already ended the send, Running is false and SEND stays enabled.
  FRun->Start();
  // One list at a time: SEND waits for this one to end.
  Button1->setEnabled(!FRun->Running());
  UpdateStepCount();
}

void TfSendBase::closeEvent(QCloseEvent* event) {
  // A close goes ahead without asking when nothing runs, when the user confirmed through the box,
  // or when the dynamic property "closeConfirmed" is set on the widget.
  if (!FRun->Running() || FCloseConfirmed || property("closeConfirmed").toBool()) {
    QWidget::closeEvent(event);
    return;
  }
  // Ignoring the event keeps the window open; a Yes answer re-enters through Button2Click.
  event->ignore();
  if (findChild<QMessageBox*>("ConfirmClose")) return;
  auto* box = new QMessageBox(
      QMessageBox::Warning, windowTitle(),
      "A send is running. Closing now stops it, and the unit may be left half-written.\n"
      "Close anyway?",
      QMessageBox::Yes | QMessageBox::No, this);
  box->setObjectName("ConfirmClose");
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  QPointer<TfSendBase> self(this);
  connect(box, &QMessageBox::finished, this, [self, box] {
    if (!self || box->clickedButton() != box->button(QMessageBox::Yes)) return;
    // The flag is set first, so Button2Click and the closeEvent it leads to let the close through
    // instead of asking again.
    self->FCloseConfirmed = true;
    self->Button2Click();
  });
  box->open();
}

void TfSendBase::Button2Click() {
  // A running send asks first (closeEvent); the pause goes back only once
  // the window really closes.
  if (FRun->Running() && !FCloseConfirmed && !property("closeConfirmed").toBool()) {
    // The local event goes through the same question. If closeEvent ignores it, the window stays
    // open and the hub's pause stays as it is.
    QCloseEvent e;
    closeEvent(&e);
    return;
  }
  // The run puts the hub's step pause back before the window or its MDI frame closes.
  FRun->Close();
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
    sub->close();
  else
    close();
}

// "fSend" matches the name TSendRun::WindowName gives for Kind::Slu.
TfSend::TfSend(TSecuencia& seq, TSession& session, const TConnectionImages* images, QWidget* parent)
    : TfSendBase(TSendRun::Kind::Slu, "fSend", seq, session, images, parent) {}

}  // namespace verdalo
