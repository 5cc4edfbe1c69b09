/*
 * Implements the RSSI graph window: a bottom button panel, a 300 ms timer and a paintEvent that
 * draws the model's curve. Samples reach the model only while the window is visible and running.
 * The timer runs from show until a non-spontaneous hide, refreshing the statistics line and asking
 * for a repaint. paintEvent derives the plot area from the current size and draws the scale,
 * guides and curve, then records the curve's maximum and minimum for the markers. Zoom and Save
 * use non-modal dialogs whose answers come back through callbacks.
 */
#include "monitors/UrssiGraph.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHideEvent>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QTimer>

namespace verdalo {

namespace {

constexpr int kButtonRow = 30;    // height of the row of buttons
// PlotAreaFor also leaves 45 pixels under the plot, so a 260-pixel window puts the plot bottom at
// 163.
constexpr int kPanelHeight = 52;  // buttons plus the statistics line
constexpr int kButtonWidth = 60;

const char* const kHelpText =
    "  RSSI Graph : Graphically shows the evolution of Continous RSSI "
    "(received signal strength) of the unit, newest sample on the right.\n\n"
    "  The scale goes from -135 dBm (bottom) to -50 dBm (top). The green line "
    "marks -80 dBm and the red line -90 dBm: a signal above the green line is "
    "good, one below the red line is weak.\n\n"
    "  Pause / Run : stops and restarts the plotting (samples received while "
    "paused are dropped).\n"
    "  Clear : deletes every sample.\n"
    "  Zoom : pixels per sample.\n"
    "  Save : writes the samples (CSV) and the picture (PNG).\n"
    "  Close : hides the graph.";

void DrawTextAt(QPainter& p, int x, int y, const QString& text) {
  // Text goes into a 40 x 14 box whose top left corner is (x, y), so callers shift y up to centre
  // a label on a line.
  p.drawText(QRect(x, y, 40, 14), Qt::AlignLeft | Qt::AlignTop, text);
}

}  // namespace

TRSSIgraph::TRSSIgraph(const RssiGraphOptions& options, QWidget* parent)
    : QWidget(parent, Qt::Window), FOptions(options), FModel(options.initialZoom) {
  setObjectName("RSSIgraph");
  setWindowTitle(QString::fromStdString(options.caption));
  if (options.stayOnTop) setWindowFlag(Qt::WindowStaysOnTopHint, true);
  setMinimumSize(kMinWidth, kMinHeight);
  resize(kMinWidth, kMinHeight);

  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  const auto button = [this](const char* name, const char* text) {
    auto* b = new QPushButton(text, Panel1);
    b->setObjectName(name);
    b->resize(kButtonWidth, 25);
    return b;
  };
  Button1 = button("Button1", "Pause");
  Button2 = button("Button2", "Clear");
  Button3 = button("Button3", "Zoom");
  Button4 = button("Button4", "Close");
  Button5 = button("Button5", "?");
  Button5->hide();
  Button6 = button("Button6", "Save");
  Label1 = new QLabel(Panel1);
  Label1->setObjectName("Label1");
  connect(Button1, &QPushButton::clicked, this, &TRSSIgraph::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TRSSIgraph::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TRSSIgraph::Button3Click);
  connect(Button4, &QPushButton::clicked, this, &TRSSIgraph::Button4Click);
  connect(Button5, &QPushButton::clicked, this, &TRSSIgraph::Button5Click);
  connect(Button6, &QPushButton::clicked, this, &TRSSIgraph::Button6Click);

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  // Started by showEvent and stopped by hideEvent, not here.
  Timer1->setInterval(300);
  connect(Timer1, &QTimer::timeout, this, &TRSSIgraph::Timer1Timer);

  // Without placeBesideOwner, the window is centred once on the primary screen's free area, and
  // ShowGraph leaves it there afterwards.
  if (!options.placeBesideOwner) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->availableGeometry();
      move(area.center() - QPoint(width() / 2, height() / 2));
    }
  }
  PlaceButtons();
  ShowStats();
}

RssiPlotArea TRSSIgraph::PlotArea() const { return PlotAreaFor(width(), height(), kPanelHeight); }

void TRSSIgraph::ShowGraph(QWidget* owner) {
  // A minimised or maximised graph is brought back to normal before it is resized to its minimum
  // size.
  setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
  resize(kMinWidth, kMinHeight);
  if (FOptions.placeBesideOwner && owner != nullptr) {
    const QRect o = owner->frameGeometry();
    // For example, an owner 1000 wide at x 0 and a graph frame 380 wide put the graph at x 605, 90
    // below the owner's top.
    move(o.left() + o.width() - frameGeometry().width() - 15, o.top() + 90);
  }
  PlaceButtons();
  ResetMarkers();
  show();
  raise();
}

void TRSSIgraph::SetCaption(const QString& caption) {
  if (!FOptions.fixedCaption) setWindowTitle(caption);
}

void TRSSIgraph::AddSample(int dbm) {
  // Samples that arrive while the window is hidden or paused are dropped, not queued.
  if (!isVisible() || !FModel.Running()) return;
  FModel.AddSample(dbm, QDateTime::currentMSecsSinceEpoch());
}

void TRSSIgraph::PlaceButtons() {
  Panel1->setGeometry(0, height() - kPanelHeight, width(), kPanelHeight);
  Button3->move(11, 3);
  Button1->move(79, 3);
  Button2->move(172, 3);
  Button4->move(266, 3);
  // The hidden help button follows the right edge. The others keep fixed places, with Save on the
  // second row to the right of the statistics line.
  Button5->move(width() - 30, 3);
  Button6->move(266, kButtonRow - 2);
  Button6->resize(kButtonWidth, 22);
  Label1->setGeometry(11, kButtonRow, 250, 18);
}

void TRSSIgraph::ResetMarkers() {
  FMaximum = -1000;
  FMinimum = 0;
}

void TRSSIgraph::ShowStats() {
  const RssiStats s = FModel.VisibleStats(PlotArea());
  if (s.count == 0) {
    Label1->setText("No samples");
    return;
  }
  // With samples -92, -85 and -78 this reads "min -92  mean -85.0  max -78 dBm  (3)".
  Label1->setText(QString("min %1  mean %2  max %3 dBm  (%4)")
                      .arg(s.minimum)
                      .arg(s.mean, 0, 'f', 1)
                      .arg(s.maximum)
                      .arg(s.count));
}

void TRSSIgraph::Button1Click() {
  FModel.SetRunning(!FModel.Running());
  Button1->setText(FModel.Running() ? "Pause" : "Run");
}

void TRSSIgraph::Button2Click() {
  FModel.Clear();
  ResetMarkers();
  ShowStats();
  update();
}

void TRSSIgraph::Button3Click() {
  // Only one zoom dialog exists at a time, because the QPointer becomes null once the dialog
  // closes and deletes itself.
  if (FZoomDialog) {
    FZoomDialog->raise();
    return;
  }
  auto* dialog = new QInputDialog(this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setObjectName("ZoomDialog");
  dialog->setWindowTitle("Zoom Value");
  dialog->setLabelText("Zoom Value");
  dialog->setInputMode(QInputDialog::TextInput);
  dialog->setTextValue(QString::number(FModel.Zoom()));
  connect(dialog, &QInputDialog::textValueSelected, this, [this](const QString& text) {
    const ZoomEntry entry = ParseZoom(text.toStdString());
    if (!entry.Error.empty()) {
      // The zoom stays as it was.
      auto* box = new QMessageBox(QMessageBox::Warning, "Zoom Value",
                                  QString::fromStdString(entry.Error), QMessageBox::Ok, this);
      box->setObjectName("ZoomRefused");
      box->setAttribute(Qt::WA_DeleteOnClose);
      box->open();
      return;
    }
    // ParseZoom has already refused anything below 1, so SetZoom accepts this value; the new zoom
    // shows at the next paint.
    FModel.SetZoom(entry.Zoom);
    update();
  });
  FZoomDialog = dialog;
  dialog->open();
}

// hide() is not spontaneous, so hideEvent stops the timer and emits Hidden.
void TRSSIgraph::Button4Click() { hide(); }

void TRSSIgraph::Button5Click() {
  auto* box =
      new QMessageBox(QMessageBox::Information, windowTitle(), kHelpText, QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

void TRSSIgraph::Button6Click() {
  const QString suggested = QDir::home().filePath(
      "rssi-" + QDateTime::currentDateTime().toString("yyyyMMdd-hhmmss") + ".csv");
  // The callback holds a QPointer, so a window destroyed before the answer is left alone. An empty
  // path means the dialog was cancelled.
  const auto save = [self = QPointer<TRSSIgraph>(this)](const QString& csvPath) {
    if (!self || csvPath.isEmpty()) return;
    const QFileInfo info(csvPath);
    // The picture takes the CSV's folder and name, so "/home/u/rssi-1.csv" also writes
    // "/home/u/rssi-1.png".
    const QString png = info.dir().filePath(info.completeBaseName() + ".png");
    const QString error = self->SaveTo(csvPath, png);
    if (!error.isEmpty()) {
      auto* box =
          new QMessageBox(QMessageBox::Warning, self->windowTitle(), error, QMessageBox::Ok, self);
      box->setAttribute(Qt::WA_DeleteOnClose);
      box->open();
    }
  };
  // A dialog installed with SetSaveDialog takes the file dialog's place and calls save itself.
  if (FSaveDialog) {
    FSaveDialog(suggested, save);
    return;
  }
  auto* dialog = new QFileDialog(this, "Save RSSI samples", suggested, "CSV files (*.csv)");
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setDefaultSuffix("csv");
  connect(dialog, &QFileDialog::fileSelected, this, save);
  dialog->open();
}

QString TRSSIgraph::SaveTo(const QString& csvPath, const QString& pngPath) {
  QSaveFile csv(csvPath);
  const std::string text = FModel.Csv();
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a short write
  // leaves any old file as it was. The PNG is not attempted when the CSV fails.
  if (!csv.open(QIODevice::WriteOnly) ||
      csv.write(text.data(), static_cast<qint64>(text.size())) !=
          static_cast<qint64>(text.size()) ||
      !csv.commit())
    return "Unable to write " + csvPath + ": " + csv.errorString();
  // grab() renders the window as it stands, buttons and statistics line included.
  const QPixmap picture = grab();
  QSaveFile png(pngPath);
  if (!png.open(QIODevice::WriteOnly) || !picture.save(&png, "PNG") || !png.commit())
    return "Unable to write " + pngPath + ": " + png.errorString();
  return {};
}

void TRSSIgraph::Timer1Timer() {
  ShowStats();
  update();
}

void TRSSIgraph::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Timer1->start();
}

void TRSSIgraph::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // A hide the window system causes by itself, such as minimising, keeps the timer running and
  // emits nothing.
  if (event->spontaneous()) return;
  Timer1->stop();
  emit Hidden();
}

void TRSSIgraph::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceButtons();
}

void TRSSIgraph::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const RssiPlotArea a = PlotArea();
  const QPalette& pal = palette();
  // The whole window is repainted each time: first the background, then a shadow frame one pixel
  // outside a black frame around the plot area.
  p.fillRect(rect(), pal.color(QPalette::Button));
  p.setPen(pal.color(QPalette::Shadow));
  p.drawRect(a.left - 2, a.top - 1, a.right - a.left + 4, a.bottom - a.top + 2);
  p.setPen(Qt::black);
  p.drawRect(a.left - 1, a.top, a.right - a.left + 2, a.bottom - a.top);

  QFont font = p.font();
  font.setPixelSize(10);
  p.setFont(font);
  // The -135 label is placed against RssiY(-135), which the bottom limit holds three pixels above
  // the frame.
  DrawTextAt(p, a.left - 25, RssiY(-135, a) - 8, "-135");
  DrawTextAt(p, a.left - 20, RssiY(-50, a) - 5, "-50");
  const auto guide = [&](int dbm, const QColor& colour) {
    const int y = RssiY(dbm, a);
    p.setPen(QPen(colour, 1, Qt::DashLine));
    p.drawLine(a.left, y, a.right, y);
    p.setPen(Qt::black);
    DrawTextAt(p, a.left - 25, y - 6, QString::number(dbm));
  };
  // -80 is drawn twice, and the later green pass covers the black dashed line.
  for (int dbm : {-120, -100, -80, -60}) guide(dbm, Qt::black);
  guide(-80, QColor(0, 255, 0));
  guide(-90, Qt::red);

  const RssiCurve curve = FModel.Curve(a);
  if (!curve.points.empty()) {
    QPolygon line;
    line.reserve(static_cast<int>(curve.points.size()));
    for (const RssiPoint& pt : curve.points) line << QPoint(pt.x, pt.y);
    p.setPen(QPen(Qt::blue, 1, Qt::SolidLine));
    p.drawPolyline(line);
  }
  // Kept so Maximum() and Minimum() report the last paint; ResetMarkers sets them back until the
  // next paint.
  FMaximum = curve.maximum;
  FMinimum = curve.minimum;

  if (RssiMarkersShown(FMaximum, FMinimum)) {
    for (int level : {FMaximum, FMinimum}) {
      const int y = RssiY(level, a);
      p.setPen(Qt::black);
      p.setBrush(QColor(0, 255, 255));
      // Each marker is a small cyan disc on the plot's left edge, centred on the level's y.
      p.drawEllipse(QRect(QPoint(a.left - 3, y - 3), QPoint(a.left + 2, y + 2)));
    }
    p.setBrush(Qt::NoBrush);
    // The maximum's number is written above its marker and the minimum's below its own.
    DrawTextAt(p, a.left + 5, RssiY(FMaximum, a) - 15, QString::number(FMaximum));
    DrawTextAt(p, a.left + 5, RssiY(FMinimum, a) + 2, QString::number(FMinimum));
  }
}

}  // namespace verdalo
