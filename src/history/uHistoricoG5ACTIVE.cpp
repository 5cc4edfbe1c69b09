/*
 * Downloads a chosen share of the unit's record area in fixed-size reads, each holding 7 records
 * of 8 bytes. It lists the decoded records, shows one in detail and exports them as CSV. The
 * slider share becomes a read count through PlannedReads, and FLast = reads*7 is the highest
 * record number that can exist. Finished decodes every answered read into FRecords, numbering
 * records by their position in the area. Newer and Older then step FCurrent between 1 and FLast,
 * and ShowRecord shows a dash for a record whose read got no answer.
 */
#include "history/uHistoricoG5ACTIVE.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QVBoxLayout>

namespace verdalo {

using namespace history;

TFHistoricoG5ACTIVE::TFHistoricoG5ACTIVE(TSecuencia& seq, TSession& session, QWidget* parent)
    : QWidget(parent), FSeq(seq), FSession(session) {
  setObjectName("FHistoricoG5ACTIVE");
  setWindowTitle(QString::fromUtf8("Historical records"));
  setAttribute(Qt::WA_DeleteOnClose);
  FDownload = std::make_unique<HistoryDownload>(
      seq, "FHistoricoG5ACTIVE",
      HistoryDownload::Events{[this](const DownloadProgress& p) {
                                // Each completed read counts as 7 records, so 3 reads done shows
                                // "21 registros".
                                Label1->setText(QString::number(p.done * 7) + " registros");
                                lblProgress->setText(QString::fromStdString(ProgressText(p)));
                              },
                              [this] { Finished(); }});
  JvxSlider1 = new QSlider(Qt::Vertical, this);
  JvxSlider1->setObjectName("JvxSlider1");
  JvxSlider1->setRange(0, 8);
  JvxSlider1->setInvertedAppearance(true);
  JvxSlider1->setFixedHeight(60);
  // The slider starts at 0 and setRange emits no change, so the label is set here directly.
  Label2 = new QLabel(QString::fromLatin1(ShareAt(0).label), this);
  Label2->setObjectName("Label2");
  Button1 = new QPushButton("Start Download", this);
  Button1->setObjectName("Button1");
  btnResume = new QPushButton("Resume", this);
  btnResume->setObjectName("btnResume");
  btnResume->setEnabled(false);
  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  lblProgress = new QLabel(this);
  lblProgress->setObjectName("lblProgress");
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName("ListBox1");
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  Button3 = new QPushButton("<-- Newer Registry", this);
  Button3->setObjectName("Button3");
  Button4 = new QPushButton("Older Registry -->", this);
  Button4->setObjectName("Button4");
  Button2 = new QPushButton("Export as CSV", this);
  Button2->setObjectName("Button2");
  Button5 = new QPushButton("Close", this);
  Button5->setObjectName("Button5");
  // Navigation and export stay disabled until Finished lists at least one record.
  for (auto* b : {Button2, Button3, Button4}) b->setEnabled(false);

  auto* top = new QHBoxLayout;
  top->addWidget(JvxSlider1);
  top->addWidget(Label2);
  top->addStretch();
  top->addWidget(Button1);
  top->addWidget(btnResume);
  auto* mid = new QHBoxLayout;
  mid->addWidget(ListBox1, 1);
  mid->addWidget(Memo1, 2);
  auto* nav = new QHBoxLayout;
  nav->addWidget(Button3);
  nav->addWidget(Button4);
  nav->addStretch();
  nav->addWidget(Button2);
  nav->addWidget(Button5);
  auto* v = new QVBoxLayout(this);
  v->addLayout(top);
  v->addWidget(Label1);
  v->addWidget(lblProgress);
  v->addLayout(mid, 1);
  v->addLayout(nav);
  resize(700, 520);

  connect(JvxSlider1, &QSlider::valueChanged, this,
          [this](int p) { Label2->setText(QString::fromLatin1(ShareAt(p).label)); });
  connect(Button1, &QPushButton::clicked, this, &TFHistoricoG5ACTIVE::StartDownload);
  // The button is disabled first. Finished enables it again if reads are still missing.
  connect(btnResume, &QPushButton::clicked, this, [this] {
    btnResume->setEnabled(false);
    FDownload->Resume();
  });
  connect(Button3, &QPushButton::clicked, this, &TFHistoricoG5ACTIVE::Newer);
  connect(Button4, &QPushButton::clicked, this, &TFHistoricoG5ACTIVE::Older);
  connect(ListBox1, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { ShowRecord(item->text().left(4).toInt()); });
  connect(Button2, &QPushButton::clicked, this, [this] {
    auto* dialog = new QFileDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix("csv");
    dialog->setNameFilter("*.csv");
    const QDateTime t = QDateTime::currentDateTime();
    std::vector<int> serial;
    // Image addresses 512..519 feed G5FileName for the suggested name.
    for (int a = 512; a <= 519; ++a) serial.push_back(FSession.Image.At(a));
    dialog->selectFile(QString::fromStdString(
        G5FileName(serial, Stamp{t.date().year(), t.date().month(), t.date().day(), t.time().hour(),
                                 t.time().minute(), t.time().second()})));
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& file) {
      if (ExportTo(file.toStdString()).empty()) return;
      auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), "Unable to save file",
                                  QMessageBox::Ok, this);
      box->setAttribute(Qt::WA_DeleteOnClose);
      box->open();
    });
    dialog->open();
  });
  connect(Button5, &QPushButton::clicked, this, &QWidget::close);
}

TFHistoricoG5ACTIVE::~TFHistoricoG5ACTIVE() = default;

void TFHistoricoG5ACTIVE::PortData(const Bytes& reply) { FSeq.DataReceived(reply); }
void TFHistoricoG5ACTIVE::PortTimeout() { FSeq.ReplyTimedOut(); }

void TFHistoricoG5ACTIVE::StartDownload() {
  // FLast is the number of records this plan can hold: 4 reads give records 1..28.
  const int reads = PlannedReads(ShareAt(JvxSlider1->value()).percent, kActiveReads);
  FLast = reads * 7;
  Label1->setText("Download begin ..");
  ListBox1->clear();
  Memo1->clear();
  btnResume->setEnabled(false);
  // If the link is busy, nothing starts and the list stays cleared.
  if (!FDownload->StartFixed(1407, kG5AreaAddress, kActiveReadSize, reads))
    Label1->setText("The link is busy");
}

// Rebuilds FRecords and the list from the whole book, so a Resume that fills gaps yields a
// complete list.
void TFHistoricoG5ACTIVE::Finished() {
  FRecords.clear();
  ListBox1->clear();
  const FrameBook& book = FDownload->Book();
  for (int i = 0; i < book.Total(); ++i) {
    const auto& frame = book.FrameData(i);
    if (!frame) continue;
    for (int r = 0; r < 7; ++r)
      FRecords.push_back(DecodeActive(frame->data() + 8 * r, i * 7 + r + 1));
  }
  for (const auto& r : FRecords) {
    const std::string line = ActiveListLine(r);
    // Records whose list line is empty are kept in FRecords but not listed.
    if (!line.empty()) ListBox1->addItem(QString::fromStdString(line));
  }
  // Resume is offered only when some reads were planned and not all were answered.
  btnResume->setEnabled(!book.Complete() && book.Total() > 0);
  if (!book.Complete())
    Label1->setText(Label1->text() + " - " + QString::number(book.Gaps().size()) +
                    " reads missing, Resume reads them");
  // The first listed record is selected and shown.
  if (ListBox1->count() > 0) {
    ListBox1->setCurrentRow(0);
    ShowRecord(ListBox1->item(0)->text().left(4).toInt());
    for (auto* b : {Button2, Button3, Button4}) b->setEnabled(true);
  }
}

// FCurrent follows the requested number even when no record has it, so stepping continues past
// gaps.
void TFHistoricoG5ACTIVE::ShowRecord(int number) {
  FCurrent = number;
  for (const auto& r : FRecords) {
    if (r.number != number) continue;
    QStringList lines;
    for (const auto& l : ActiveDetail(r, FSession.ModelCode())) lines << QString::fromStdString(l);
    Memo1->setPlainText(lines.join("\n"));
    return;
  }
  // A record of a read the unit did not answer.
  Memo1->setPlainText(QString("Registry number      : %1\n").arg(number, 4, 10, QChar('0')) +
                      QString::fromUtf8("\u2014"));
}

// Stops at record 1. The list selection moves one row alongside, without going above the first
// row.
void TFHistoricoG5ACTIVE::Newer() {
  if (FCurrent <= 1) return;
  ShowRecord(FCurrent - 1);
  if (ListBox1->currentRow() > 0) ListBox1->setCurrentRow(ListBox1->currentRow() - 1);
}

// Stops at FLast. The list selection moves one row down while rows remain.
void TFHistoricoG5ACTIVE::Older() {
  if (FCurrent >= FLast) return;
  ShowRecord(FCurrent + 1);
  if (ListBox1->currentRow() + 1 < ListBox1->count())
    ListBox1->setCurrentRow(ListBox1->currentRow() + 1);
}

std::string TFHistoricoG5ACTIVE::ExportTo(const std::string& path) const {
  // Exports every decoded record, listed or not. The result is empty on success, otherwise the
  // error text.
  return SaveExport(path, ActiveCsv(FRecords));
}

void TFHistoricoG5ACTIVE::closeEvent(QCloseEvent* e) {
  // Cancels the download before the self-deleting window is destroyed, since its callbacks capture
  // `this`.
  FDownload->Cancel();
  QWidget::closeEvent(e);
}

}  // namespace verdalo
