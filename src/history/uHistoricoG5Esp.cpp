/*
 * Downloads irrigation records from the unit, shows them one at a time in the memo and exports
 * them as CSV. Button1 calls StartDownload, which starts FDownload for a number of reads chosen by
 * the slider share. Progress events update the two labels, and the finish event runs Finished,
 * which decodes eight records per received frame into the 512 places of FPlaces. Port replies and
 * timeouts reach the window as an IPortClient and are passed on to FSeq. Closing cancels the
 * download.
 */
#include "history/uHistoricoG5Esp.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QVBoxLayout>

namespace verdalo {

using namespace history;

TFHistoricoG5Esp::TFHistoricoG5Esp(TSecuencia& seq, TSession& session, QWidget* parent)
    : QWidget(parent), FSeq(seq), FSession(session) {
  setObjectName("FHistoricoG5Esp");
  setWindowTitle(QString::fromUtf8("Histórico riego"));
  setAttribute(Qt::WA_DeleteOnClose);
  FDownload = std::make_unique<HistoryDownload>(
      seq, "FHistoricoG5Esp",
      HistoryDownload::Events{[this](const DownloadProgress& p) {
                                // Each read carries eight records, so 5 reads done shows "40
                                // registros".
                                Label1->setText(QString::number(p.done * 8) + " registros");
                                lblProgress->setText(QString::fromStdString(ProgressText(p)));
                              },
                              [this] { Finished(); }});
  JvxSlider1 = new QSlider(Qt::Vertical, this);
  JvxSlider1->setObjectName("JvxSlider1");
  JvxSlider1->setRange(0, 8);
  JvxSlider1->setInvertedAppearance(true);
  JvxSlider1->setFixedHeight(60);
  Label2 = new QLabel(QString::fromLatin1(ShareAt(0).label), this);
  Label2->setObjectName("Label2");
  Button1 = new QPushButton("Start Download", this);
  Button1->setObjectName("Button1");
  btnResume = new QPushButton("Resume", this);
  btnResume->setObjectName("btnResume");
  // Finished enables Resume only when reads are still missing.
  btnResume->setEnabled(false);
  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  lblProgress = new QLabel(this);
  lblProgress->setObjectName("lblProgress");
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  Button3 = new QPushButton("<-- Newer Event", this);
  Button3->setObjectName("Button3");
  Button4 = new QPushButton("Older Event -->", this);
  Button4->setObjectName("Button4");
  Button2 = new QPushButton("Export as CSV", this);
  Button2->setObjectName("Button2");
  // Export has nothing to save until Finished has filled FPlaces.
  Button2->setEnabled(false);
  Button5 = new QPushButton("Close", this);
  Button5->setObjectName("Button5");

  auto* top = new QHBoxLayout;
  top->addWidget(JvxSlider1);
  top->addWidget(Label2);
  top->addStretch();
  top->addWidget(Button1);
  top->addWidget(btnResume);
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
  v->addWidget(Memo1, 1);
  v->addLayout(nav);
  resize(520, 420);

  connect(JvxSlider1, &QSlider::valueChanged, this,
          [this](int p) { Label2->setText(QString::fromLatin1(ShareAt(p).label)); });
  connect(Button1, &QPushButton::clicked, this, &TFHistoricoG5Esp::StartDownload);
  connect(btnResume, &QPushButton::clicked, this, [this] {
    // Disabled before resuming; the next Finished enables it again only if the book is still
    // incomplete.
    btnResume->setEnabled(false);
    FDownload->Resume();
  });
  // Both buttons clamp to 1..512, the range ShowIrrigation indexes, so Newer at place 1 stays at
  // 1.
  connect(Button3, &QPushButton::clicked, this,
          [this] { ShowIrrigation(std::max(1, FCurrent - 1)); });
  connect(Button4, &QPushButton::clicked, this,
          [this] { ShowIrrigation(std::min(512, FCurrent + 1)); });
  connect(Button2, &QPushButton::clicked, this, [this] {
    auto* dialog = new QFileDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix("csv");
    dialog->setNameFilter("*.csv");
    const QDateTime t = QDateTime::currentDateTime();
    std::vector<int> serial;
    // The default file name uses image bytes 512..519 and the current local time, both passed to
    // G5FileName. The dialog is non-modal and deletes itself when closed.
    for (int a = 512; a <= 519; ++a) serial.push_back(FSession.Image.At(a));
    dialog->selectFile(QString::fromStdString(
        G5FileName(serial, Stamp{t.date().year(), t.date().month(), t.date().day(), t.time().hour(),
                                 t.time().minute(), t.time().second()})));
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& file) {
      // An empty result from ExportTo counts as success; any other text brings up the warning.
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

TFHistoricoG5Esp::~TFHistoricoG5Esp() = default;

void TFHistoricoG5Esp::PortData(const Bytes& reply) { FSeq.DataReceived(reply); }
void TFHistoricoG5Esp::PortTimeout() { FSeq.ReplyTimedOut(); }

void TFHistoricoG5Esp::StartDownload() {
  // The slider position picks a share, and its percent of kIrrigationReads sets how many reads are
  // planned.
  const int reads = PlannedReads(ShareAt(JvxSlider1->value()).percent, kIrrigationReads);
  Label1->setText("Download begin ..");
  Memo1->clear();
  Button2->setEnabled(false);
  btnResume->setEnabled(false);
  // StartFixed returns false when the download cannot start, and the status says so.
  if (!FDownload->StartFixed(1404, kG5AreaAddress, kIrrigationReadSize, reads))
    Label1->setText("The link is busy");
}

void TFHistoricoG5Esp::Finished() {
  // Every place starts empty (nullopt). A place in a planned read whose frame never arrived stays
  // nullopt and shows a dash.
  FPlaces.assign(512, std::nullopt);
  const FrameBook& book = FDownload->Book();
  // Places beyond the planned reads were not asked for: they hold no record.
  for (int i = book.Total() * 8; i < 512; ++i) {
    // Places past the planned reads get a record that only carries its number. With 10 reads
    // planned, indexes 80..511 are numbered 81..512.
    IrrigationRecord none;
    none.number = i + 1;
    FPlaces[static_cast<std::size_t>(i)] = none;
  }
  for (int i = 0; i < book.Total(); ++i) {
    const auto& frame = book.FrameData(i);
    if (!frame) continue;
    for (int r = 0; r < 8; ++r)
      FPlaces[static_cast<std::size_t>(i * 8 + r)] =
          DecodeIrrigation(frame->data() + 8 * r, i * 8 + r + 1);
  }
  // Resume is enabled only when the book has planned reads and some are still missing.
  btnResume->setEnabled(!book.Complete() && book.Total() > 0);
  if (!book.Complete())
    Label1->setText(Label1->text() + " - " + QString::number(book.Gaps().size()) +
                    " reads missing, Resume reads them");
  ShowIrrigation(1);
  Button2->setEnabled(true);
}

void TFHistoricoG5Esp::ShowIrrigation(int n) {
  FCurrent = n;
  if (FPlaces.empty()) return;
  // n must be 1..512. The buttons clamp it, and Finished calls with 1.
  const auto& place = FPlaces[static_cast<std::size_t>(n - 1)];
  if (!place) {
    Memo1->setPlainText("Irrigation : " + QString::number(n) + "\n" + QString::fromUtf8("\u2014"));
    return;
  }
  QStringList lines;
  for (const auto& l : IrrigationMemo(*place, DefaultDateTimeText(place->when)))
    lines << QString::fromStdString(l);
  Memo1->setPlainText(lines.join("\n"));
}

std::string TFHistoricoG5Esp::ExportTo(const std::string& path) const {
  std::vector<IrrigationRecord> records;
  // Places of unanswered reads are skipped. The numbered empty records of unplanned places are
  // still exported.
  for (const auto& p : FPlaces)
    if (p) records.push_back(*p);
  return SaveExport(path, IrrigationCsv(records));
}

void TFHistoricoG5Esp::closeEvent(QCloseEvent* e) {
  // The download is cancelled before closing, because WA_DeleteOnClose deletes the window whose
  // labels the download callbacks use.
  FDownload->Cancel();
  QWidget::closeEvent(e);
}

}  // namespace verdalo
