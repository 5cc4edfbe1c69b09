/*
 * Downloads a share of a field unit's event log, decodes it into events, shows them one at a time
 * in a text view and in two grids, and exports them as text, CSV or XML. The slider position
 * (0..8) picks a share through ShareAt. StartDownload passes that share's percent and the frame
 * size to HistoryDownload::StartRing. HistoryDownload reports each step to Progress and the end to
 * Finished, which calls Unpack to fill FEvents. ShowEvent, the navigation labels, FillGrids and
 * the exports all read FEvents, and FIndex holds the event on view. Port replies and timeouts go
 * to the sequencer, which drives the download.
 */
#include "history/uHistorico.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QMessageBox>
#include <QVBoxLayout>

namespace verdalo {

using namespace history;

namespace {

// Current local date and time as a Stamp, used in the XML export and in the suggested export file
// name.
Stamp NowStamp() {
  const QDateTime t = QDateTime::currentDateTime();
  return Stamp{t.date().year(), t.date().month(),  t.date().day(),
               t.time().hour(), t.time().minute(), t.time().second()};
}

// Makes a label act as a button: the label gets the pointing-hand cursor, and `filter` (this
// window) receives its events, so eventFilter can turn clicks into navigation.
QLabel* ClickLabel(const char* name, const char* text, QWidget* parent, QObject* filter) {
  auto* l = new QLabel(QString::fromLatin1(text), parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setCursor(Qt::PointingHandCursor);
  l->installEventFilter(filter);
  return l;
}

}  // namespace

TfHistorico::TfHistorico(TSecuencia& seq, TSession& session, int sliderPosition, int frameSize,
                         std::function<void(int)> storeSlider, QWidget* parent)
    : QWidget(parent),
      FSeq(seq),
      FSession(session),
      FFrameSize(frameSize > 0 ? frameSize : 64),
      FStoreSlider(std::move(storeSlider)) {
  setObjectName("fHistorico");
  setWindowTitle("History");
  // The window deletes itself when closed, so closeEvent is the last point at which the download,
  // whose callbacks capture `this`, can be stopped.
  setAttribute(Qt::WA_DeleteOnClose);
  FDownload = std::make_unique<HistoryDownload>(
      seq, "fHistorico",
      HistoryDownload::Events{[this](const DownloadProgress& p) { Progress(p); },
                              [this] { Finished(); }});

  auto* top = new QHBoxLayout;
  JvxSlider1 = new QSlider(Qt::Vertical, this);
  JvxSlider1->setObjectName("JvxSlider1");
  // Eight steps, matching the clamp below and the positions that ShareAt is given.
  JvxSlider1->setRange(0, 8);
  // Inverted, so position 0 sits at the top of the vertical slider.
  JvxSlider1->setInvertedAppearance(true);
  JvxSlider1->setFixedHeight(60);
  Label2 = new QLabel(this);
  Label2->setObjectName("Label2");
  Button1 = new QPushButton("Start Download", this);
  Button1->setObjectName("Button1");
  btnResume = new QPushButton("Resume", this);
  btnResume->setObjectName("btnResume");
  btnResume->setEnabled(false);
  top->addWidget(JvxSlider1);
  top->addWidget(Label2);
  top->addStretch();
  top->addWidget(Button1);
  top->addWidget(btnResume);

  Label1 = new QLabel("Idle", this);
  Label1->setObjectName("Label1");
  Panel2 = new QWidget(this);
  Panel2->setObjectName("Panel2");
  Panel2->setFixedHeight(12);
  Panel2->setStyleSheet("#Panel2 { border: 1px solid gray; }");
  // The bar is a manually sized child of the frame, not in any layout; its width shows progress,
  // starting at 0.
  Panel3 = new QWidget(Panel2);
  Panel3->setObjectName("Panel3");
  Panel3->setStyleSheet("background: #3070c0;");
  Panel3->setGeometry(0, 0, 0, 12);
  lblProgress = new QLabel(this);
  lblProgress->setObjectName("lblProgress");

  auto* nav = new QHBoxLayout;
  Label4 = ClickLabel("Label4", "<-- Newer Event", this, this);
  Label3 = new QLabel(this);
  Label3->setObjectName("Label3");
  Label5 = ClickLabel("Label5", "Older Event -->", this, this);
  nav->addWidget(Label4);
  nav->addStretch();
  nav->addWidget(Label3);
  nav->addStretch();
  nav->addWidget(Label5);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  JvSGEvContadores = new QTableWidget(this);
  JvSGEvContadores->setObjectName("JvSGEvContadores");
  JvSGAlarmasSC = new QTableWidget(this);
  JvSGAlarmasSC->setObjectName("JvSGAlarmasSC");
  for (auto* g : {JvSGEvContadores, JvSGAlarmasSC}) {
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
  }
  PageControl1->addTab(JvSGEvContadores, "Totalizers");
  PageControl1->addTab(JvSGAlarmasSC, "Overflow alarms");

  auto* buttons = new QHBoxLayout;
  Button2 = new QPushButton("Export as Text", this);
  Button2->setObjectName("Button2");
  Button3 = new QPushButton("Export as CSV", this);
  Button3->setObjectName("Button3");
  Button4 = new QPushButton("Export as XML", this);
  Button4->setObjectName("Button4");
  Button5 = new QPushButton("Close", this);
  Button5->setObjectName("Button5");
  for (auto* b : {Button2, Button3, Button4}) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(Button5);

  auto* v = new QVBoxLayout(this);
  v->addLayout(top);
  v->addWidget(Label1);
  v->addWidget(Panel2);
  v->addWidget(lblProgress);
  v->addLayout(nav);
  v->addWidget(Memo1, 1);
  v->addWidget(PageControl1, 1);
  v->addLayout(buttons);
  resize(620, 640);

  connect(JvxSlider1, &QSlider::valueChanged, this, &TfHistorico::SliderMoved);
  connect(Button1, &QPushButton::clicked, this, &TfHistorico::StartDownload);
  connect(btnResume, &QPushButton::clicked, this, &TfHistorico::ResumeDownload);
  connect(Button2, &QPushButton::clicked, this, [this] { ExportClicked(Format::Text); });
  connect(Button3, &QPushButton::clicked, this, [this] { ExportClicked(Format::Csv); });
  connect(Button4, &QPushButton::clicked, this, [this] { ExportClicked(Format::Xml); });
  connect(Button5, &QPushButton::clicked, this, &QWidget::close);

  // A stored position outside 0..8 is clamped. setValue emits nothing when the value is already 0,
  // so the label is set by the explicit SliderMoved call below.
  JvxSlider1->setValue(std::clamp(sliderPosition, 0, 8));
  SliderMoved(JvxSlider1->value());
  Label3->setText("0");
}

TfHistorico::~TfHistorico() = default;

void TfHistorico::PlaceBeside(int buttonPanelWidth) { move(buttonPanelWidth + 20, 10); }

void TfHistorico::PortData(const Bytes& reply) { FSeq.DataReceived(reply); }
void TfHistorico::PortTimeout() { FSeq.ReplyTimedOut(); }

// Shows the share's text and moves the label vertically to that share's labelTop, keeping its x
// position.
void TfHistorico::SliderMoved(int position) {
  const LogShare& s = ShareAt(position);
  Label2->setText(QString::fromLatin1(s.label));
  Label2->move(Label2->x(), s.labelTop);
}

void TfHistorico::StartDownload() {
  Label1->setText("Download begin ..");
  // Resets the bar to a 5-pixel stub so a new run is visible before the first progress report.
  Panel3->resize(5, Panel3->height());
  Memo1->clear();
  Label3->clear();
  btnResume->setEnabled(false);
  // A false return leaves the window idle with the "busy" text; the button stays enabled, so the
  // user can try again.
  if (!FDownload->StartRing(ShareAt(JvxSlider1->value()).percent, FFrameSize))
    Label1->setText("The link is busy");
}

void TfHistorico::ResumeDownload() {
  btnResume->setEnabled(false);
  // If Resume does not start, the button comes back only while frames are still missing. If it
  // starts, Finished re-enables the button when gaps remain.
  if (!FDownload->Resume()) btnResume->setEnabled(!FDownload->Book().Complete());
}

void TfHistorico::Progress(const DownloadProgress& p) {
  // Bar width is a 10-pixel base plus the done share of the rest, in integer arithmetic. For
  // example, with a 310-pixel frame and 50 of 200 frames done, 10 + 300*50/200 = 85. It is capped
  // at the frame width, and a total of 0 gives the bare 10.
  const int left = p.total - p.done;
  Label1->setText(QString::number(left) + " frames left");
  const int full = Panel2->width();
  const int width = p.total > 0 ? 10 + (full - 10) * p.done / p.total : 10;
  Panel3->resize(std::min(width, full), Panel3->height());
  lblProgress->setText(QString::fromStdString(ProgressText(p)));
}

// With no frames in the book there is nothing to decode, so only the failure text is shown.
// Otherwise even a partial book is unpacked.
void TfHistorico::Finished() {
  const auto stage = FDownload->GetStage();
  if (FDownload->Book().Total() == 0) {
    Label1->setText(QString::fromStdString(FDownload->FailureText()));
    return;
  }
  Unpack();
  if (stage != HistoryDownload::Stage::Done) {
    const auto gaps = FDownload->Book().Gaps();
    // This appends to the "N events found" text that Unpack just set.
    Label1->setText(Label1->text() + " - " + QString::number(gaps.size()) +
                    " frames missing, Resume reads them");
    btnResume->setEnabled(true);
  }
}

// Replaces FEvents with the events decoded from the book's segments. Today's year and month go in
// as the DecodeClock. The first event is shown and both grids are rebuilt.
void TfHistorico::Unpack() {
  Label1->setText("Unpacking data ..");
  // Fills the bar to one pixel short of the frame width.
  Panel3->resize(Panel2->width() - 1, Panel3->height());
  Memo1->clear();
  Label3->clear();
  const QDate today = QDate::currentDate();
  const Unpacked u =
      history::Unpack(FDownload->Book().Segments(), DecodeClock{today.year(), today.month()});
  FEvents = u.events;
  Label1->setText(QString::number(FEvents.size()) + " events found");
  if (FEvents.empty())
    Label3->setText("No events found");
  else
    ShowEvent(0);
  FillGrids();
}

// `index` must be within FEvents when FEvents is non-empty; NewerEvent and OlderEvent keep it
// there by wrapping. The event is rendered through ExportText as a one-event list, so its header
// reads "1".
void TfHistorico::ShowEvent(int index) {
  if (FEvents.empty()) {
    Label3->setText("No events to visualize");
    return;
  }
  FIndex = index;
  std::string text = ExportText({FEvents[static_cast<std::size_t>(index)]});
  // The event's own number, not 1.
  const std::string first = "Event Number : 1\r\n";
  // This overwrites the first first.size() characters, which hold that header, with the event's
  // 1-based position. For example, index 4 gives "Event Number : 5".
  text.replace(0, first.size(), "Event Number : " + std::to_string(index + 1) + "\r\n");
  std::string lf;
  // This drops every carriage return so the plain-text view gets LF-only lines.
  for (char c : text)
    if (c != '\r') lf.push_back(c);
  QString view = QString::fromStdString(lf);
  const auto gaps = FDownload->Book().Gaps();
  // Each gap still recorded in the book is listed under the event.
  for (const auto& g : gaps) view += "\n[missing frame " + QString::fromStdString(g) + "]";
  Memo1->setPlainText(view);
  Label3->setText("Viewing Event : \r   " + QString::number(index + 1) + " of " +
                  QString::number(FEvents.size()));
}

// "Newer" moves to the previous index and wraps from the first event to the last: with 5 events,
// index 0 goes to 4. With no events, ShowEvent(0) only shows the "No events" text.
void TfHistorico::NewerEvent() {
  if (FEvents.empty()) return ShowEvent(0);
  const int n = static_cast<int>(FEvents.size());
  ShowEvent(FIndex == 0 ? n - 1 : FIndex - 1);
}

// "Older" moves to the next index and wraps from the last event back to 0.
void TfHistorico::OlderEvent() {
  if (FEvents.empty()) return ShowEvent(0);
  const int n = static_cast<int>(FEvents.size());
  ShowEvent(FIndex + 1 >= n ? 0 : FIndex + 1);
}

// Rebuilds both grids from FEvents, formatting dates and times with the default locale.
void TfHistorico::FillGrids() {
  const QLocale locale;
  auto dateText = [&](const Stamp& s) {
    return locale.toString(QDate(s.year, s.month, s.day), QLocale::ShortFormat);
  };
  auto timeText = [&](const Stamp& s) {
    return locale.toString(QTime(s.hour, s.minute, s.second), QLocale::LongFormat);
  };
  const int n = TotalizerColumns(FEvents);
  auto* t = JvSGEvContadores;
  // clear() also drops the header labels, which is why they are set again below.
  t->clear();
  t->setColumnCount(2 + n);
  QStringList head{"Date", "Time"};
  // The number of totalizer columns comes from TotalizerColumns over all events, so rows with
  // fewer totalizers leave trailing cells empty.
  for (int i = 1; i <= n; ++i) head << "Totalizer " + QString::number(i);
  t->setHorizontalHeaderLabels(head);
  t->setColumnWidth(0, 100);
  t->setColumnWidth(1, 60);
  for (int i = 0; i < n; ++i) t->setColumnWidth(2 + i, 100);
  t->setRowCount(0);
  for (const auto& e : FEvents) {
    // Type 1 events go only to the alarm grid, and events stamped in 1950 or earlier are left out
    // of this grid.
    if (e.type == 1 || e.when.year <= 1950) continue;
    const int row = t->rowCount();
    t->insertRow(row);
    t->setItem(row, 0, new QTableWidgetItem(dateText(e.when)));
    t->setItem(row, 1, new QTableWidgetItem(timeText(e.when)));
    // Cells past the event's own totalizer count stay empty.
    for (int k = 0; k < e.totalizerCount; ++k)
      t->setItem(row, 2 + k, new QTableWidgetItem(QString::number(e.totalizers[k])));
  }
  auto* a = JvSGAlarmasSC;
  a->clear();
  a->setColumnCount(3);
  a->setHorizontalHeaderLabels({"Date", "Time", "Solenoids with alarm"});
  a->setColumnWidth(0, 100);
  a->setColumnWidth(1, 60);
  a->setColumnWidth(2, 200);
  a->setRowCount(0);
  for (const auto& e : FEvents) {
    if (e.type != 1) continue;
    const int row = a->rowCount();
    a->insertRow(row);
    a->setItem(row, 0, new QTableWidgetItem(dateText(e.when)));
    a->setItem(row, 1, new QTableWidgetItem(timeText(e.when)));
    a->setItem(row, 2, new QTableWidgetItem(QString::fromStdString(AlarmText(e))));
  }
}

std::string TfHistorico::ExportTo(Format format, const std::string& path) const {
  // The unit identity is the low byte of session image addresses 592 and 593.
  const UnitIdentity unit{FSession.Image.At(592) & 0xFF, FSession.Image.At(593) & 0xFF};
  std::string content;
  switch (format) {
    case Format::Text:
      content = ExportText(FEvents);
      break;
    case Format::Csv:
      content = ExportCsv(FEvents);
      break;
    case Format::Xml:
      content = ExportXml(FEvents, unit, NowStamp(), FDownload->Book().Gaps());
      break;
  }
  // SaveExport's result is returned as is: empty on success, otherwise the error text.
  return SaveExport(path, content);
}

void TfHistorico::ExportClicked(Format format) {
  // With nothing decoded, the export buttons do nothing.
  if (FEvents.empty()) return;
  const char* ext = format == Format::Text ? "txt" : format == Format::Csv ? "csv" : "xml";
  const UnitIdentity unit{FSession.Image.At(592) & 0xFF, FSession.Image.At(593) & 0xFF};
  // Asked without a nested loop: the dialog reports the file it was given.
  auto* dialog = new QFileDialog(this);
  // The dialog deletes itself after closing, so repeated exports do not pile up dialogs.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setDefaultSuffix(ext);
  dialog->setNameFilter(QString("*.") + ext);
  dialog->selectFile(QString::fromStdString(ExportFileName(unit, NowStamp(), ext)));
  connect(dialog, &QFileDialog::fileSelected, this, [this, format](const QString& file) {
    // An empty result means the file was written. Any error text is replaced by a generic warning,
    // opened without blocking.
    if (ExportTo(format, file.toStdString()).empty()) return;
    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), "Unable to save file",
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
  });
  dialog->open();
}

// A release or double click on either navigation label moves through the events and is consumed.
// Every other event goes to the base filter.
bool TfHistorico::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::MouseButtonDblClick) {
    if (o == Label4) {
      NewerEvent();
      return true;
    }
    if (o == Label5) {
      OlderEvent();
      return true;
    }
  }
  return QWidget::eventFilter(o, e);
}

// Cancels first, so no download callback reaches the window after it is deleted, then hands the
// slider position to the stored callback if one was given.
void TfHistorico::closeEvent(QCloseEvent* e) {
  FDownload->Cancel();
  if (FStoreSlider) FStoreSlider(JvxSlider1->value());
  QWidget::closeEvent(e);
}

}  // namespace verdalo
