/*
 * Shows the 24 weekly programs decoded from the session image and keeps the unit's
 * autonomous-programs status current by polling it through FLink. InitProgramList fills the rows,
 * closes the port and starts two timers. FLoop starts a new poll whenever FReady says the last one
 * has ended, and Timer1 forces one when no port event reached FEvents during a whole interval.
 * Replies and timeouts pass through PortData and PortTimeout into the link, whose hooks refresh
 * the status label and set FReady again. Shutdown, reached from closing or from the destructor,
 * stops everything once, guarded by FClosing.
 */
#include "programs/uProgramSlu.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "link/ShellHost.h"
#include "programs/ProgramPictures.h"
#include "programs/ProgramRecords.h"
#include "programs/uEditarProgramaSlu.h"
#include "transport/UComPort.h"

namespace verdalo {

using namespace programs;

namespace {
// The loop interval is much shorter than the watchdog's, so FLoop normally restarts polls and
// Timer1 only acts after 2500 ms without any reply or timeout.
constexpr int kLoopMs = 500;
constexpr int kWatchdogMs = 2500;
}  // namespace

// Builds the whole window; nothing polls until InitProgramList runs. The link's hooks capture
// this, and Shutdown releases the link before the window goes.
TfProgramSlu::TfProgramSlu(TSecuencia& seq, TSession& session, IShellHost& shell,
                           TfEnterValue& enterValue, TComPort* port, QWidget* parent)
    : QWidget(parent),
      FSession(session),
      FShell(shell),
      FEnterValue(enterValue),
      FPort(port),
      FLink(seq, "fProgramSlu", 2, ListWindow::Other, Hooks()) {
  setObjectName("fProgramSlu");
  setWindowTitle("Irrigation Program");
  // Closing deletes the window, so the destructor calls Shutdown a second time; it then returns at
  // once because FClosing is already set.
  setAttribute(Qt::WA_DeleteOnClose);

  auto* top = new QVBoxLayout(this);
  auto* status = new QHBoxLayout;
  status->addWidget(new QLabel("Autonomous programs activated:", this));
  LEstadoProgAuto = new QLabel(this);
  LEstadoProgAuto->setObjectName("LEstadoProgAuto");
  QFont bold = LEstadoProgAuto->font();
  bold.setBold(true);
  LEstadoProgAuto->setFont(bold);
  status->addWidget(LEstadoProgAuto);
  status->addStretch();
  SComunic = new QFrame(this);
  SComunic->setObjectName("SComunic");
  SComunic->setFixedSize(14, 14);
  SComunic->setToolTip("Solenoid Status (Changing / ON / OFF)");
  SComunic->setVisible(false);
  status->addWidget(SComunic);
  top->addLayout(status);

  auto* tables = new QHBoxLayout;
  // Two side-by-side frames of 12 rows: half 0 holds programs 1 to 12, half 1 holds 13 to 24; for
  // example half 1, row 0 gives n = 13 and index 12.
  for (int half = 0; half < 2; ++half) {
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(frame);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(3);
    const char* titles[] = {"Pr", "En", "O", "Week Days", "TL", ""};
    for (int c = 0; c < 6; ++c) {
      auto* t = new QLabel(titles[c], frame);
      t->setFont(bold);
      grid->addWidget(t, 0, c);
    }
    for (int r = 0; r < 12; ++r) {
      const int n = half * 12 + r + 1;
      const std::size_t i = static_cast<std::size_t>(n - 1);
      grid->addWidget(new QLabel(QString("%1-").arg(n), frame), r + 1, 0);
      Image[i] = new QLabel(frame);
      Image[i]->setObjectName(QString("Image%1").arg(n));
      Image[i]->setToolTip("Program Enabled / Disabled");
      Image[i]->setFixedSize(18, 18);
      grid->addWidget(Image[i], r + 1, 1);
      lOut[i] = new QLabel(frame);
      lOut[i]->setObjectName(QString("lOut%1").arg(n));
      lOut[i]->setToolTip("Output Number");
      lOut[i]->setMinimumWidth(18);
      grid->addWidget(lOut[i], r + 1, 2);
      lDays[i] = new QLabel(frame);
      lDays[i]->setObjectName(QString("lDays%1").arg(n));
      lDays[i]->setToolTip("Week Days");
      lDays[i]->setMinimumWidth(64);
      lDays[i]->setFont(QFont("Monospace"));
      grid->addWidget(lDays[i], r + 1, 3);
      lTimes[i] = new QLabel(frame);
      lTimes[i]->setObjectName(QString("lTimes%1").arg(n));
      lTimes[i]->setToolTip("Times Launched");
      grid->addWidget(lTimes[i], r + 1, 4);
      Edit[i] = new QLabel("Edit", frame);
      Edit[i]->setObjectName(QString("LabelAsc%1").arg(n));
      Edit[i]->setToolTip("Edit Program");
      // The Tag property carries the program number to eventFilter, which passes it to
      // LabelAsc1Click.
      Edit[i]->setProperty("Tag", n);
      Edit[i]->setStyleSheet("color: #0645ad; text-decoration: underline;");
      Edit[i]->setCursor(Qt::PointingHandCursor);
      Edit[i]->installEventFilter(this);
      grid->addWidget(Edit[i], r + 1, 5);
    }
    tables->addWidget(frame);
  }
  top->addLayout(tables);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  Button2 = new QPushButton("Close", this);
  Button2->setObjectName("Button2");
  buttons->addWidget(Button2);
  top->addLayout(buttons);
  connect(Button2, &QPushButton::clicked, this, &TfProgramSlu::Button2Click);

  // Both timers are created stopped; InitProgramList starts them and Shutdown stops them.
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(kWatchdogMs);
  connect(Timer1, &QTimer::timeout, this, &TfProgramSlu::Timer1Timer);
  FLoop = new QTimer(this);
  FLoop->setInterval(kLoopMs);
  connect(FLoop, &QTimer::timeout, this, &TfProgramSlu::LoopTick);
}

TfProgramSlu::~TfProgramSlu() { Shutdown(); }

ProgramLinkHooks TfProgramSlu::Hooks() {
  // The status poll refreshes the label (step 901); its end, good or not,
  // lets the next poll start.
  ProgramLinkHooks hooks;
  // Refresh updates only part 1, the status label; the rows keep what the image held when they
  // were last filled.
  hooks.Refresh = [this] { RefreshProgramList(1); };
  // Success and failure are treated alike: either way the next poll may start.
  hooks.Ended = [this](bool, const std::string&) { FReady = true; };
  return hooks;
}

bool TfProgramSlu::eventFilter(QObject* watched, QEvent* event) {
  // Only a mouse release on an object carrying a Tag is consumed; everything else goes on to the
  // base filter.
  if (event->type() == QEvent::MouseButtonRelease) {
    const QVariant tag = watched->property("Tag");
    if (tag.isValid()) {
      LabelAsc1Click(tag.toInt());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TfProgramSlu::InitProgramList() {
  // Rows are cleared before being refilled; RefreshProgramList(0) leaves the status label alone.
  for (std::size_t i = 0; i < 24; ++i) {
    lOut[i]->clear();
    lDays[i]->clear();
    lTimes[i]->clear();
    Image[i]->clear();
  }
  RefreshProgramList(0);
  // The flags are reset before the timers and StartPoll run, because StartPoll returns early while
  // FClosing is set or FReady is false.
  FClosing = false;
  FReady = true;
  FEvents.clear();
  // The port opens again with the current settings on the first request.
  if (FPort && FPort->IsOpen()) FPort->Close();

  Timer1->start();
  FLoop->start();
  StartPoll();
}

void TfProgramSlu::RefreshProgramList(int part) {
  const int model = FSession.ModelCode();
  // Any part other than 0, 1 or 2 changes nothing.
  if (part == 0 || part == 2) {
    for (int n = 1; n <= 24; ++n) {
      const std::size_t i = static_cast<std::size_t>(n - 1);
      const WeeklyRow row =
          WeeklyRowOf(ReadRecord(FSession.Image, ProgramFormat::Weekly, model, n));
      Image[i]->setPixmap(row.Enabled ? EnabledPicture() : DisabledPicture());
      // The enabled state is also stored as a property next to the picture.
      Image[i]->setProperty("enabled", row.Enabled);
      lOut[i]->setText(QString::fromStdString(row.Output));
      lDays[i]->setText(QString::fromStdString(row.Days));
      lTimes[i]->setText(QString::fromStdString(row.Starts));
    }
  }
  if (part == 1 || part == 2)
    LEstadoProgAuto->setText(AutonomousProgramsActive(FSession.Image, model) ? "YES" : "NO");
}

void TfProgramSlu::LabelAsc1Click(int n) {
  // Returns for a number outside 1 to 24, an empty label, or an editor still open; FEditor is a
  // QPointer, so it becomes null once that editor is destroyed and only one editor exists at a
  // time.
  if (n < 1 || n > 24 || Edit[static_cast<std::size_t>(n - 1)]->text().isEmpty() || FEditor) return;
  FEditor = new TfEditarProgramaSlu(FSession, FEnterValue, this);
  FEditor->setWindowFlag(Qt::Window);
  // If the list is gone when the editor finishes, the continuation does not refresh.
  QPointer<TfProgramSlu> self(this);
  FEditor->EditProgram(this, n, [self](bool) {
    if (self) self->RefreshProgramList(0);
  });
}

void TfProgramSlu::StartPoll() {
  // FReady stays false while a poll runs; when Run refuses, it is restored so the next LoopTick
  // tries again.
  if (!FReady || FClosing) return;
  FReady = false;
  if (!FLink.Run("900,901")) FReady = true;  // another conversation holds the line
}

void TfProgramSlu::LoopTick() {
  if (FReady) StartPoll();
}

// Empty FEvents means neither PortData nor PortTimeout arrived since the last tick. Example: an
// event at 1 s is cleared by the tick at 2.5 s; with no event until 5 s, that tick forces a poll.
void TfProgramSlu::Timer1Timer() {
  if (FEvents.empty()) {
    FShell.ShowStatus("Program Sec Launcher On");
    if (!FLink.Running()) FReady = true;
    StartPoll();
  } else {
    FEvents.clear();
  }
}

void TfProgramSlu::Lamp(bool good) {
  // Visibility flips on each event so the lamp blinks; green marks a reply, red a timeout.
  SComunic->setVisible(!SComunic->isVisible());
  SComunic->setStyleSheet(good ? "background: rgb(117, 255, 117); border-radius: 7px;"
                               : "background: red; border-radius: 7px;");
  SComunic->setProperty("good", good);
}

void TfProgramSlu::PortData(const Bytes& reply) {
  // After Shutdown, events are dropped and not passed to the link.
  if (FClosing) return;
  FEvents.push_back("Llega un Evento StringPacket");
  FShell.ShowStatus("Monitor Data In");
  Lamp(true);
  FLink.PortData(reply);
}

void TfProgramSlu::PortTimeout() {
  if (FClosing) return;
  FEvents.push_back("Llega un Evento de TimeOut");
  FShell.ShowStatus("Monitor Timeout");
  Lamp(false);
  FLink.PortTimeout();
}

void TfProgramSlu::Button2Click() { close(); }

void TfProgramSlu::Shutdown() {
  // The guard makes the second call, from the destructor after closeEvent, a no-op.
  if (FClosing) return;
  FClosing = true;
  if (Timer1) Timer1->stop();
  if (FLoop) FLoop->stop();
  if (FEditor) FEditor->close();
  // Ends a poll still running (the port closes) and gives the sequencer up.
  FLink.Release();
  // Any pending bytes are purged before the port is closed, and only if it is open.
  if (FPort && FPort->IsOpen()) {
    FPort->Purge();
    FPort->Close();
  }
}

// The status text brackets the shutdown; accepting the event lets the window close and, with
// WA_DeleteOnClose, be deleted.
void TfProgramSlu::closeEvent(QCloseEvent* event) {
  FShell.ShowStatus("Programs Closing");
  Shutdown();
  FShell.ShowStatus("");
  event->accept();
}

}  // namespace verdalo
