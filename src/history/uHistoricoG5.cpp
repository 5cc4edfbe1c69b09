/*
 * Reads a unit's week of hourly records: an index dating up to 7 stored days, and for each day 24
 * hourly records. These are shown in an Index tab and a Detail tab and exported as CSV. Each read
 * goes through one HistoryDownload with StartFixed. FReading tells Finished whether the read that
 * ended was the index (-1) or day d. Results are cached in FWeek (dates) and FDays (records), so a
 * day is read at most once successfully. The constructor does not call ReadIndex; until it runs,
 * the index shows only day numbers. Export reads the days still missing one by one, chained
 * through Finished, then asks for the file.
 */
#include "history/uHistoricoG5.h"

#include <QCloseEvent>
#include <QDate>
#include <QDateTime>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>
#include <QVBoxLayout>

namespace verdalo {

using namespace history;

namespace {
// Em dash shown in every cell whose data has not been read.
const QString kMissing = QString::fromUtf8("\u2014");
}

TFHistoricoG5::TFHistoricoG5(TSecuencia& seq, TSession& session, QWidget* parent)
    : QWidget(parent), FSeq(seq), FSession(session) {
  setObjectName("FHistoricoG5");
  setWindowTitle(QString::fromUtf8("Registros del histórico local de la remota"));
  setAttribute(Qt::WA_DeleteOnClose);
  // No progress callback is given; only Finished reacts.
  FDownload = std::make_unique<HistoryDownload>(
      seq, "FHistoricoG5", HistoryDownload::Events{nullptr, [this] { Finished(); }});
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  StringGrid1 = new QTableWidget(7, 2, this);
  StringGrid1->setObjectName("StringGrid1");
  StringGrid1->setHorizontalHeaderLabels({QString::fromUtf8("Nº Day"), "Date"});
  StringGrid1->setColumnWidth(0, 60);
  StringGrid1->setColumnWidth(1, 100);
  StringGrid1->verticalHeader()->hide();
  StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Column 0 numbers the days 1..7. Column 1 is filled with dates by ReadIndex and Finished.
  for (int r = 0; r < 7; ++r)
    StringGrid1->setItem(r, 0, new QTableWidgetItem(QString::number(r + 1)));
  auto* detail = new QWidget(this);
  Label1 = new QLabel(detail);
  Label1->setObjectName("Label1");
  Label2 = new QLabel(detail);
  Label2->setObjectName("Label2");
  // 24 rows, one per hour, and 13 columns: hour, three totalizers, six analog readings at
  // 10-minute steps, and three outputs at 20-minute steps.
  StringGrid2 = new QTableWidget(24, 13, detail);
  StringGrid2->setObjectName("StringGrid2");
  StringGrid2->setHorizontalHeaderLabels({"Hour", "Totalizer 2", "Totalizer 3", "Totalizer 4",
                                          "Ana (00 min.)", "Ana (10 min.)", "Ana (20 min.)",
                                          "Ana (30 min.)", "Ana (40 min.)", "Ana (50 min.)",
                                          "Out (00 min.)", "Out (20 min.)", "Out (40 min.)"});
  StringGrid2->verticalHeader()->hide();
  StringGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGrid2->setColumnWidth(0, 60);
  for (int c = 1; c < 4; ++c) StringGrid2->setColumnWidth(c, 80);
  for (int c = 4; c < 10; ++c) StringGrid2->setColumnWidth(c, 160);
  for (int c = 10; c < 13; ++c) StringGrid2->setColumnWidth(c, 150);
  auto* dl = new QVBoxLayout(detail);
  auto* head = new QHBoxLayout;
  head->addWidget(Label1);
  head->addWidget(Label2);
  head->addStretch();
  dl->addLayout(head);
  dl->addWidget(StringGrid2);
  PageControl1->addTab(StringGrid1, "Index");
  PageControl1->addTab(detail, "Detail");
  // The Detail tab stays disabled until a day is opened.
  PageControl1->setTabEnabled(1, false);
  Button1 = new QPushButton("Export as CSV", this);
  Button1->setObjectName("Button1");
  // Export is enabled only once the index has been read completely.
  Button1->setEnabled(false);
  Button2 = new QPushButton("Close", this);
  Button2->setObjectName("Button2");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  auto* v = new QVBoxLayout(this);
  v->addWidget(PageControl1, 1);
  v->addLayout(buttons);
  resize(750, 600);
  // Only clicks on the date column of a day that has an index date open it. Rows are 0..6, so the
  // FWeek lookup stays in range.
  connect(StringGrid1, &QTableWidget::cellClicked, this, [this](int row, int col) {
    if (col == 1 && FWeek[static_cast<std::size_t>(row)]) OpenDay(row);
  });
  connect(Button1, &QPushButton::clicked, this, &TFHistoricoG5::ExportClicked);
  connect(Button2, &QPushButton::clicked, this, &QWidget::close);
}

TFHistoricoG5::~TFHistoricoG5() = default;

void TFHistoricoG5::PortData(const Bytes& reply) { FSeq.DataReceived(reply); }
void TFHistoricoG5::PortTimeout() { FSeq.ReplyTimedOut(); }

// Days without an index date show dashes; others show ShortDateText of their stamp.
QString TFHistoricoG5::DateText(int d) const {
  const auto& s = FWeek[static_cast<std::size_t>(d)];
  if (!s) return "-----------";
  return QString::fromStdString(ShortDateText(*s));
}

void TFHistoricoG5::ReadIndex() {
  // -1 marks the coming read as the index read. Dates are reset to dashes until it completes.
  FReading = -1;
  for (int r = 0; r < 7; ++r) StringGrid1->setItem(r, 1, new QTableWidgetItem(kMissing));
  FDownload->StartFixed(1402, kG5IndexAddress, kG5IndexSize, 1);
}

// Switches to the Detail tab for day d. A cached day is shown and not read again. Otherwise dashes
// are shown and the day's block is read at kG5AreaAddress + d*kG5DayBytes; for d = 2, that is two
// day-blocks past the area start.
void TFHistoricoG5::OpenDay(int d) {
  Label1->setText("Date:");
  Label2->setText(" " + DateText(d));
  FShown = d;
  PageControl1->setTabEnabled(1, true);
  PageControl1->setCurrentIndex(1);
  if (FDays[static_cast<std::size_t>(d)]) return FillDetail(d);
  FillDetail(d);  // missing until read
  FReading = d;
  FDownload->StartFixed(1403, kG5AreaAddress + d * kG5DayBytes, kG5DayReadSize, kG5DayReads);
}

void TFHistoricoG5::Finished() {
  const FrameBook& book = FDownload->Book();
  if (FReading < 0) {
    // FIndexRead reflects only whether the latest index read completed.
    FIndexRead = book.Complete();
    // An index not answered leaves every day missing, not an earlier read.
    if (!FIndexRead) return;
    FWeek = DecodeWeekIndex(book.Joined());
    for (int r = 0; r < 7; ++r) StringGrid1->setItem(r, 1, new QTableWidgetItem(DateText(r)));
    Button1->setEnabled(true);
    return;
  }
  const int d = FReading;
  // An incomplete read leaves the day uncached, so its detail keeps dashes and a later export or
  // open reads it again.
  if (book.Complete()) FDays[static_cast<std::size_t>(d)] = DecodeDayBlock(book.Joined());
  // The detail is refreshed only if the user is still viewing this day.
  if (FShown == d) FillDetail(d);
  // While exporting, the next queued day starts 500 ms after this one ends.
  if (FExporting) QTimer::singleShot(500, this, &TFHistoricoG5::NextExportDay);
}

// Queues, in day order, every dated day without cached records. The button stays disabled until
// the save dialog is gone.
void TFHistoricoG5::ExportClicked() {
  Button1->setEnabled(false);
  FExportQueue.clear();
  for (int d = 0; d < 7; ++d)
    if (FWeek[static_cast<std::size_t>(d)] && !FDays[static_cast<std::size_t>(d)])
      FExportQueue.push_back(d);
  FExporting = true;
  NextExportDay();
}

// Takes the next queued day, and Finished calls back here after it. With the queue empty, export
// mode ends and the save dialog opens.
void TFHistoricoG5::NextExportDay() {
  if (!FExportQueue.empty()) {
    const int d = FExportQueue.front();
    FExportQueue.erase(FExportQueue.begin());
    Label1->setText("Reading day " + QString::number(d + 1) + " ...");
    FReading = d;
    FDownload->StartFixed(1403, kG5AreaAddress + d * kG5DayBytes, kG5DayReadSize, kG5DayReads);
    return;
  }
  FExporting = false;
  Label1->clear();
  auto* dialog = new QFileDialog(this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setDefaultSuffix("csv");
  dialog->setNameFilter("*.csv");
  const QDateTime t = QDateTime::currentDateTime();
  std::vector<int> serial;
  // Image addresses 512..519 are passed to G5FileName for the suggested name.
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
  // The dialog deletes itself on close, so this re-enables export after either a save or a cancel.
  connect(dialog, &QObject::destroyed, this, [this] { Button1->setEnabled(true); });
  dialog->open();
}

// Concatenates each dated day's CSV in day order. Undated days are skipped. Dated days without
// records are skipped and, if `missing` is given, appended to it.
std::string TFHistoricoG5::ExportTo(const std::string& path, std::vector<int>* missing) const {
  std::string content;
  for (int d = 0; d < 7; ++d) {
    const auto idx = static_cast<std::size_t>(d);
    if (!FWeek[idx]) continue;
    if (!FDays[idx]) {
      if (missing) missing->push_back(d);
      continue;
    }
    content += G5DayCsv(DateText(d).toStdString(), *FDays[idx]);
  }
  return SaveExport(path, content);
}

// Redraws all 24 rows for day d, with dashes everywhere when the day is uncached. The hour is
// zero-padded, so 7 becomes "07".
void TFHistoricoG5::FillDetail(int d) {
  const auto& day = FDays[static_cast<std::size_t>(d)];
  for (int h = 0; h < 24; ++h) {
    StringGrid2->setItem(h, 0, new QTableWidgetItem(QString("%1").arg(h, 2, 10, QChar('0'))));
    for (int c = 1; c < 13; ++c) {
      QString text = kMissing;
      if (day) {
        const HourRecord& r = (*day)[static_cast<std::size_t>(h)];
        std::string s;
        // Columns 1..3 map to totalizers[c-1], 4..9 to analog[c-4] and 10..12 to outputs[c-10];
        // for example, column 11 is outputs[1].
        if (c < 4)
          s = TotalizerCell(r.totalizers[static_cast<std::size_t>(c - 1)]);
        else if (c < 10)
          s = AnalogCell(r.analog[static_cast<std::size_t>(c - 4)]);
        else
          s = OutputCell(r.outputs[static_cast<std::size_t>(c - 10)]);
        text = QString::fromStdString(s);
      }
      StringGrid2->setItem(h, c, new QTableWidgetItem(text));
    }
  }
}

void TFHistoricoG5::closeEvent(QCloseEvent* e) {
  // Stops any read in progress before the self-deleting window goes away.
  FDownload->Cancel();
  QWidget::closeEvent(e);
}

}  // namespace verdalo
