/*
 * Shows a scrollable table of the 40 program records of the session image and sends the whole
 * table to the unit. Each row has an enabled picture, the output text and an Edit link.
 * TProgramTableList holds the logic for a given ProgramFormat; a subclass picks the format, the
 * height, the step list the link runs and, through NewEditor, the editor. Edit opens one editor at
 * a time and refreshes the rows from its callback. Send takes a snapshot of the table and runs the
 * steps through FLink, whose hooks report status, check the read-back against the snapshot, or
 * report the end.
 */
#include "programs/uProgramSLUFec.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "link/ShellHost.h"
#include "link/USecuenciaBase.h"
#include "programs/ProgramPictures.h"
#include "programs/uEditPrgSLUFec.h"

namespace verdalo {

using namespace programs;

TProgramTableList::TProgramTableList(TSecuencia& seq, TSession& session, IShellHost& shell,
                                     TfEnterValue& enterValue, ProgramFormat format,
                                     const QString& name, int height, std::string steps,
                                     ListWindow window, QWidget* parent)
    : QWidget(parent),
      FSession(session),
      FEnterValue(enterValue),
      FShell(shell),
      FFormat(format),
      FHeight(height),
      FSteps(std::move(steps)),
      FLink(seq, name.toStdString(), 0, window, Hooks()) {
  // Hooks() ran while FLink was built, before lblTXT below exists; its Status callback uses
  // lblTXT, so the link must not report before this constructor ends.
  setObjectName(name);
  setWindowTitle("Programas SLU");
  setAttribute(Qt::WA_DeleteOnClose);

  auto* top = new QVBoxLayout(this);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  auto* table = new QWidget(scroll);
  auto* grid = new QGridLayout(table);
  grid->setHorizontalSpacing(14);
  grid->setVerticalSpacing(2);
  QFont bold = font();
  bold.setBold(true);
  // The columns are program number, enabled picture, output and Edit link.
  const char* titles[] = {"Pr", "En", "O", ""};
  for (int c = 0; c < 4; ++c) {
    auto* t = new QLabel(titles[c], table);
    t->setFont(bold);
    grid->addWidget(t, 0, c);
  }
  for (int n = 1; n <= 40; ++n) {
    const std::size_t i = static_cast<std::size_t>(n - 1);
    grid->addWidget(new QLabel(QString("%1-").arg(n), table), n, 0);
    Image[i] = new QLabel(table);
    Image[i]->setObjectName(QString("Image%1").arg(n));
    Image[i]->setFixedSize(18, 18);
    grid->addWidget(Image[i], n, 1);
    txtOut[i] = new QLabel(table);
    txtOut[i]->setObjectName(QString("txtOut%1").arg(n));
    txtOut[i]->setToolTip("Output Number");
    txtOut[i]->setMinimumWidth(20);
    grid->addWidget(txtOut[i], n, 2);
    txt[i] = new QLabel("Edit", table);
    txt[i]->setObjectName(QString("txt%1").arg(n));
    txt[i]->setToolTip("Edit Program");
    // The Tag property marks the Edit labels for eventFilter and carries the program number 1..40.
    txt[i]->setProperty("Tag", n);
    txt[i]->setStyleSheet("color: #0645ad; text-decoration: underline;");
    txt[i]->setCursor(Qt::PointingHandCursor);
    txt[i]->installEventFilter(this);
    grid->addWidget(txt[i], n, 3);
  }
  grid->setColumnStretch(4, 1);
  scroll->setWidget(table);
  top->addWidget(scroll);

  lblTXT = new QLabel(this);
  lblTXT->setObjectName("lblTXT");
  lblTXT->setWordWrap(true);
  top->addWidget(lblTXT);
  auto* buttons = new QHBoxLayout;
  btnSend = new QPushButton("Send", this);
  btnSend->setObjectName("btnSend");
  Button1 = new QPushButton("Close", this);
  Button1->setObjectName("Button1");
  buttons->addWidget(btnSend);
  buttons->addStretch();
  buttons->addWidget(Button1);
  top->addLayout(buttons);
  connect(btnSend, &QPushButton::clicked, this, &TProgramTableList::btnSendClick);
  connect(Button1, &QPushButton::clicked, this, &TProgramTableList::Button1Click);
}

TProgramTableList::~TProgramTableList() { FLink.Release(); }

ProgramLinkHooks TProgramTableList::Hooks() {
  ProgramLinkHooks hooks;
  hooks.Status = [this](const std::string& t) { lblTXT->setText(QString::fromStdString(t)); };
  hooks.Close = [this] { SendVerified(); };
  hooks.Ended = [this](bool finished, const std::string& reason) { SendEnded(finished, reason); };
  return hooks;
}

bool TProgramTableList::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    const QVariant tag = watched->property("Tag");
    // The Edit labels are the filtered objects that carry Tag; a release on one opens its program,
    // and returning true consumes the event.
    if (tag.isValid()) {
      txt1Click(tag.toInt());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TProgramTableList::InitProgramTable() {
  // Width 291 and the subclass's height, which is 550 for the dated list.
  resize(291, FHeight);
  lblTXT->clear();
  for (std::size_t i = 0; i < 40; ++i) {
    Image[i]->clear();
    txtOut[i]->clear();
  }
  RefreshRows();
}

void TProgramTableList::RefreshRows() {
  const int model = FSession.ModelCode();
  for (int n = 1; n <= 40; ++n) {
    const std::size_t i = static_cast<std::size_t>(n - 1);
    // Read from the session image, which the editors change on OK, so each refresh shows the
    // stored records.
    const DatedRow row = DatedRowOf(ReadRecord(FSession.Image, FFormat, model, n), FFormat);
    Image[i]->setPixmap(row.Enabled ? EnabledPicture() : DisabledPicture());
    Image[i]->setProperty("enabled", row.Enabled);
    txtOut[i]->setText(QString::fromStdString(row.Output));
  }
}

void TProgramTableList::txt1Click(int n) {
  // Ignored while an editor is open or a send is running, so only one editor exists and the image
  // does not change during a send.
  if (n < 1 || n > 40 || txt[static_cast<std::size_t>(n - 1)]->text().isEmpty() || FEditor ||
      Sending())
    return;
  FEditor = NewEditor();
  // Makes the editor a top-level window of its own while the list still owns it.
  FEditor->setWindowFlag(Qt::Window);
  // If the list has been deleted by the time the callback runs, QPointer makes the callback skip
  // the refresh.
  QPointer<TProgramTableList> self(this);
  FEditor->EditProgram(this, n, [self](bool) {
    if (self) self->RefreshRows();
  });
}

// The 40 records in program order, joined end to end; Send takes a snapshot of this and
// SendVerified compares against it.
Bytes TProgramTableList::Table() const {
  Bytes all;
  const int model = FSession.ModelCode();
  for (int n = 1; n <= 40; ++n) {
    const Bytes r = ReadRecord(FSession.Image, FFormat, model, n);
    all.insert(all.end(), r.begin(), r.end());
  }
  return all;
}

void TProgramTableList::SetBusy(bool busy) {
  // Disables Send and every Edit link during a send; a read-back mismatch or the end of the
  // sequence turns them back on.
  btnSend->setEnabled(!busy);
  for (QLabel* l : txt) l->setEnabled(!busy);
}

void TProgramTableList::btnSendClick() {
  if (Sending() || FEditor) return;
  // The snapshot is taken before the run and is the reference for the read-back check.
  FSent = Table();
  lblTXT->clear();
  // When Run refuses, nothing has been locked and Send stays available.
  if (!FLink.Run(FSteps)) {
    lblTXT->setText("The line is busy with another conversation: nothing was sent.");
    return;
  }
  SetBusy(true);
}

void TProgramTableList::SendVerified() {
  // The last block has been read back: the unit holds what was sent.
  RefreshRows();
  // The rows are refreshed from the image first, so the table shows what was read back; a mismatch
  // stops the link and unlocks the window.
  if (Table() != FSent) {
    lblTXT->setText("The programs read back from the unit differ from the ones sent.");
    FShell.ShowStatus("Error : Programs read back differ");
    FLink.Stop();
    SetBusy(false);
    return;
  }
  FShell.ShowStatus("Programs sent");
  // On success the window closes, and closeEvent releases the link.
  close();
}

void TProgramTableList::SendEnded(bool finished, const std::string& reason) {
  RefreshRows();
  SetBusy(false);
  if (finished) return;
  // A finished sequence needs no message; a timeout gets a retry hint, and any other reason is
  // shown as it is.
  const std::string text =
      reason == kSequenceTimeout
          ? "Send failed: the unit does not answer. Check the link and press Send again."
          : "Send failed: " + reason;
  lblTXT->setText(QString::fromStdString(text));
  FShell.ShowStatus("Error : " + (reason == kSequenceTimeout ? std::string("Timeout") : reason));
}

// Port replies and timeouts go straight to the link, which drives the steps and calls the hooks.
void TProgramTableList::PortData(const Bytes& reply) { FLink.PortData(reply); }

void TProgramTableList::PortTimeout() { FLink.PortTimeout(); }

void TProgramTableList::Button1Click() { close(); }

void TProgramTableList::closeEvent(QCloseEvent* event) {
  // An open editor is closed together with the list.
  if (FEditor) FEditor->close();
  // Ends a send still running; the port closes.
  FLink.Release();
  event->accept();
}

// ---- dated programs ----

TFProgramSLUFec::TFProgramSLUFec(TSecuencia& seq, TSession& session, IShellHost& shell,
                                 TfEnterValue& enterValue, QWidget* parent)
    : TProgramTableList(seq, session, shell, enterValue, ProgramFormat::Dated, "FProgramSLUFec",
                        550, "821,822,823,831,832,833,0", ListWindow::ProgramFec, parent) {}

// Dated lists open the dated editor, with the list as its parent.
TfEditPrgBase* TFProgramSLUFec::NewEditor() {
  return new TFEditPrgSLUFec(FSession, FEnterValue, this);
}

}  // namespace verdalo
