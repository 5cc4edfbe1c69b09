/*
 * Builds the firmware update window and owns a TAutomUpdateFW. The window forwards its Start
 * button, timer ticks and port events to the automaton. The automaton reports back through the
 * IFirmwareUpdateOwner methods, which fill the labels, progress bar and timer. A close or quit
 * during a running update is held and asked about once, with FAsking blocking a second question;
 * only a yes cancels the automaton, sets FCloseConfirmed and repeats the close on the next
 * event-loop turn. OpenFirmwareUpdate checks the file, takes the target from the session before
 * marking the family's image unknown, and opens the window.
 */
#include "firmware/UFirmwareUpdate.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "shell/AppContext.h"
#include "shell/MAIN.h"
#include "transport/EasyTimer.h"

namespace verdalo {

namespace {

// Reads the std::string as UTF-8 into the QString that the widgets take.
QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

const char* TfFirmwareUpdate::CloseQuestionText() {
  return "A firmware update is running. If it is cut off now, the unit may be left in its "
         "loader, without its program, until an update completes.\n\nStop the update and "
         "close?";
}

TfFirmwareUpdate::TfFirmwareUpdate(TComunic& com, IDispatcher& dispatcher, QWidget* parent)
    : QWidget(parent), FCom(com) {
  setObjectName("fFirmwareUpdate");
  setWindowTitle("Firmware Update");
  setAttribute(Qt::WA_DeleteOnClose);

  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  auto* fileCaption = new QLabel("File :", this);
  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  Label1->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* oldCaption = new QLabel("Old Firmware :", this);
  StaticText1 = new QLabel(this);
  StaticText1->setObjectName("StaticText1");
  auto* newCaption = new QLabel("New Firmware :", this);
  StaticText2 = new QLabel(this);
  StaticText2->setObjectName("StaticText2");
  auto* sizeCaption = new QLabel("Frame Size :", this);
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName("ComboBox1");
  // The items come from kFrameSizes, so SetTarget's setCurrentText selects the default only when
  // DefaultFrameSize returns one of these sizes; otherwise Qt keeps the current item.
  for (int size : kFrameSizes) ComboBox1->addItem(QString::number(size));
  grid->addWidget(fileCaption, 0, 0);
  grid->addWidget(Label1, 0, 1);
  grid->addWidget(oldCaption, 1, 0);
  grid->addWidget(StaticText1, 1, 1);
  grid->addWidget(newCaption, 2, 0);
  grid->addWidget(StaticText2, 2, 1);
  grid->addWidget(sizeCaption, 3, 0);
  grid->addWidget(ComboBox1, 3, 1, Qt::AlignLeft);
  layout->addLayout(grid);

  auto* warning = new QHBoxLayout;
  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
  auto* warningTexts = new QVBoxLayout;
  Label2 = new QLabel("Warning ! Old and New Firmware", this);
  Label2->setObjectName("Label2");
  Label3 = new QLabel("Versions are equal !", this);
  Label3->setObjectName("Label3");
  warningTexts->addWidget(Label2);
  warningTexts->addWidget(Label3);
  warning->addWidget(Image1);
  warning->addLayout(warningTexts);
  warning->addStretch();
  layout->addLayout(warning);
  // The warning stays hidden until ShowNewVersion reports that the version read back equals the
  // old one.
  ShowWarning(false);

  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setRange(0, 1);
  ProgressBar1->setValue(0);
  layout->addWidget(ProgressBar1);
  Label4 = new QLabel(this);
  Label4->setObjectName("Label4");
  layout->addWidget(Label4);
  Label5 = new QLabel(this);
  Label5->setObjectName("Label5");
  Label5->setWordWrap(true);
  Label5->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(Label5);

  auto* buttons = new QHBoxLayout;
  Button1 = new QPushButton("Start", this);
  Button1->setObjectName("Button1");
  Button2 = new QPushButton("Close", this);
  Button2->setObjectName("Button2");
  EasyTimer1 = new TEasyTimer(this);
  EasyTimer1->setObjectName("EasyTimer1");
  EasyTimer1->SetEnabledTimer(false);
  // Ticks stay off until the automaton calls TimerEnabled(true).
  EasyTimer1->SetInterval(TAutomUpdateFW::kTimerPeriodMs);
  EasyTimer1->setVisible(false);
  EasyTimer1->OnTimer = [this](TEasyTimer&) { EasyTimer1Timer(); };
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  layout->addLayout(buttons);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });

  // The window is the automaton's owner, and the owner callbacks touch the widgets built above.
  FAutomaton = std::make_unique<TAutomUpdateFW>(com, dispatcher, *this);
  setMinimumWidth(380);
}

TfFirmwareUpdate::~TfFirmwareUpdate() {
  // Nothing of the update may outlive the window: it stops, the port closes,
  // and the link is ready for a new conversation.
  if (FAutomaton && FAutomaton->Running()) FAutomaton->Cancel();
  // Destroying the automaton first means no scheduled send runs after the port is closed below.
  // The port is closed and the codec reset even if no update ran.
  FAutomaton.reset();
  FCom.Port().Close();
  FCom.Reset();
}

void TfFirmwareUpdate::SetTarget(const FirmwareTarget& target) {
  // Kept so that Button1Click can pass the same target to Start.
  FTarget = target;
  // The file's name; its whole path on hover.
  Label1->setText(QFileInfo(Q(target.FileName)).fileName());
  Label1->setToolTip(Q(target.FileName));
  StaticText1->setText(Q(target.OldVersion));
  ComboBox1->setCurrentText(QString::number(DefaultFrameSize(target.Hub)));
}

void TfFirmwareUpdate::ShowWarning(bool visible) {
  Image1->setVisible(visible);
  Label2->setVisible(visible);
  Label3->setVisible(visible);
}

void TfFirmwareUpdate::Button1Click() {
  // Repeats the button's state so that a direct call, as tests make, starts nothing twice. Start's
  // result is not checked: a refusal arrives through UpdateEnded, which writes the reason to the
  // status line.
  if (!Button1->isEnabled()) return;
  Button1->setEnabled(false);
  ComboBox1->setEnabled(false);
  ShowWarning(false);
  ProgressBar1->setValue(0);
  FAutomaton->Start(FTarget, ComboBox1->currentText().toInt());
}

void TfFirmwareUpdate::Button2Click() {
  // Inside an MDI area the hosting sub-window is closed, so its frame goes with it.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
    sub->close();
  else
    close();
}

void TfFirmwareUpdate::EasyTimer1Timer() { FAutomaton->TimerTick(); }

void TfFirmwareUpdate::PortData(const Bytes& reply) { FAutomaton->PortData(reply); }

void TfFirmwareUpdate::PortTimeout() { FAutomaton->PortTimeout(); }

void TfFirmwareUpdate::Ask(const QString& text, std::function<void(bool)> answer) {
  // A question set by SetQuestion replaces the message box, and the answer goes straight through
  // to it.
  if (FQuestion) {
    FQuestion(text, std::move(answer));
    return;
  }
  // The box does not block: open() returns at once and the answer comes from finished. No is the
  // default, so pressing Enter does not cut off an update. Any result other than Yes, Escape
  // included, counts as no.
  auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), text,
                              QMessageBox::Yes | QMessageBox::No, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setDefaultButton(QMessageBox::No);
  box->setWindowModality(Qt::WindowModal);
  connect(box, &QMessageBox::finished, this,
          [answer = std::move(answer)](int result) { answer(result == QMessageBox::Yes); });
  box->open();
}

bool TfFirmwareUpdate::HoldQuit(std::function<void()> quit) {
  // An idle automaton lets the quit proceed. A second request while the question is open returns
  // true but asks nothing, and its quit callback is dropped.
  if (!FAutomaton->Running()) return false;
  if (!FAsking) {
    FAsking = true;
    Ask(CloseQuestionText(), [this, quit = std::move(quit)](bool yes) {
      FAsking = false;
      if (!yes) return;
      FCloseConfirmed = true;
      FAutomaton->Cancel();
      // Not from inside the close being refused now.
      QTimer::singleShot(0, this, quit);
    });
  }
  return true;
}

void TfFirmwareUpdate::closeEvent(QCloseEvent* event) {
  // FCloseConfirmed lets the repeated close through whatever Running reports.
  if (FAutomaton->Running() && !FCloseConfirmed) {
    event->ignore();
    if (FAsking) return;
    FAsking = true;
    Ask(CloseQuestionText(), [this](bool yes) {
      FAsking = false;
      if (!yes) return;
      FCloseConfirmed = true;
      FAutomaton->Cancel();
      // Closes through Button2Click so that a sub-window frame is closed as well.
      QTimer::singleShot(0, this, [this] { Button2Click(); });
    });
    return;
  }
  // Stops the timer so no tick reaches the automaton while the window goes away.
  EasyTimer1->SetEnabledTimer(false);
  event->accept();
}

// ---- IFirmwareUpdateOwner

void TfFirmwareUpdate::StateChanged(int) {}

void TfFirmwareUpdate::ShowStatusText(const std::string& text) { Label4->setText(Q(text)); }

void TfFirmwareUpdate::ProgressRange(int maximum) {
  // Clamped to at least 1: a 0..0 range would turn the bar into a busy indicator.
  ProgressBar1->setRange(0, std::max(1, maximum));
  ProgressBar1->setValue(0);
}

void TfFirmwareUpdate::ProgressStep() {
  // Extra steps stop at the maximum.
  ProgressBar1->setValue(std::min(ProgressBar1->maximum(), ProgressBar1->value() + 1));
}

void TfFirmwareUpdate::ShowBackup(const std::string& text) { Label5->setText(Q(text)); }

void TfFirmwareUpdate::ShowNewVersion(const std::string& text, bool equal) {
  StaticText2->setText(Q(text));
  ShowWarning(equal);
}

void TfFirmwareUpdate::TimerEnabled(bool enabled) { EasyTimer1->SetEnabledTimer(enabled); }

void TfFirmwareUpdate::UpdateEnded(FirmwareOutcome, const std::string& text) {
  Label4->setText(Q(text));
  // Only the text is shown, whatever the outcome. Stopping the timer keeps later ticks from
  // reaching the ended automaton.
  EasyTimer1->SetEnabledTimer(false);
}

// ---------------------------------------------------------------------------

std::string OpenFirmwareUpdate(TMainForm& form, const std::string& fileName, bool hub) {
  // Both checks come before anything changes, so a bad file leaves the session as it was.
  if (fileName.empty()) return "There is no file selected, try again.";
  if (!FirmwareFileChecksumGood(fileName)) return "ERROR: WRONG CRC IN FILE: " + fileName;
  TAppContext& c = form.Context();
  TSession& session = c.Session();
  // Taken before the marks below, because MakeFirmwareTarget reads the station, the old version
  // and the setup from the session image.
  const FirmwareTarget target = MakeFirmwareTarget(fileName, session, hub, &c.ConnectionImages());
  // A null result means no window was made, or it is not a TfFirmwareUpdate.
  auto* window = qobject_cast<TfFirmwareUpdate*>(form.OpenChild("TfFirmwareUpdate"));
  if (!window) return "ERROR: Unable to create FirmwareUpdate form.";
  window->SetTarget(target);
  // A hub clears its config, status and polling parts; a field unit clears its config and monitor
  // parts.
  if (hub) {
    session.Image.MarkHubConfigUnknown();
    session.Image.MarkHubStatusUnknown();
    session.Image.MarkHubPollingUnknown();
  } else {
    session.Image.MarkSluConfigUnknown();
    session.Image.MarkSluMonitorUnknown();
  }
  form.ShowConnection("Offline");
  return {};
}

}  // namespace verdalo
