/*
 * Builds the "HCU data" window: a checkable, reorderable list of datum kinds beside a grid of
 * slots by kind, filled by a THubReadThread. Refresh starts the worker, whose Progress signal
 * drives the progress bar and whose Finished signal stores a good THubReadResult and calls
 * FillGrid. FKinds (the kinds in column order) and FColumn (kind to column) are kept in step, and
 * THubCellDelegate reads them when it paints. Reload rebuilds both from the list before reading
 * again, and Export writes the last good result through a save dialog.
 */
#include "hubdata/UVariablesHCU.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QFileDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <ctime>

#include "hubdata/HubDataTable.h"
#include "hubdata/HubReadThread.h"

namespace verdalo::hubdata {

// Draws the data cells: units added, "---" for an absent slot or while the
// grid is being cleared, centred on the tip colour; the error column green
// for no errors and red otherwise.
class THubCellDelegate : public QStyledItemDelegate {
 public:
  explicit THubCellDelegate(TFVariablesHCU* form) : QStyledItemDelegate(form), FForm(form) {}

  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const int slot = index.row();
    const int col = index.column();
    // A column beyond FKinds paints as kind 0, which never gets the error-column colouring.
    const int kind = col < static_cast<int>(FForm->FKinds.size()) ? FForm->FKinds[col] : 0;
    QString text;
    QColor back = option.palette.color(QPalette::ToolTipBase);
    if (FForm->FClearing) {
      text = "---";
      back = Qt::white;
    } else {
      const QString value = index.data().toString();
      const auto& data = FForm->FResult.data;
      // A slot counts as absent when no data is held, the row is at or past kMaxSlots, or its
      // Present flag is 0; DrawnText receives this flag.
      const bool present = data && slot < kMaxSlots && data->Present[slot] != 0;
      text = value.isEmpty()
                 ? QString()
                 : QString::fromStdString(DrawnText(kind, value.toStdString(), present));
      // Only the error column (kind 1) with a real value is recoloured: green when the slot's
      // ErrorCount is 0, red otherwise, including when no data is held.
      if (kind == 1 && !value.isEmpty() && text != "---")
        back = (data && data->ErrorCount[slot] == 0) ? QColor(Qt::green) : QColor(Qt::red);
    }
    p->save();
    p->fillRect(option.rect, back);
    if (option.state & QStyle::State_Selected) {
      QColor sel = option.palette.color(QPalette::Highlight);
      // The selection is laid over the cell colour at low alpha, so the green or red still shows
      // through.
      sel.setAlpha(60);
      p->fillRect(option.rect, sel);
    }
    p->setPen(option.palette.color(QPalette::ToolTipText));
    p->drawText(option.rect, Qt::AlignCenter, text);
    p->restore();
  }

 private:
  // The form whose FKinds, FClearing and FResult are read at paint time; it is also the delegate's
  // Qt parent.
  TFVariablesHCU* FForm;
};

TFVariablesHCU::TFVariablesHCU(THubPortSettings port, std::uint16_t station, QString profilesDir,
                               QWidget* parent)
    : QWidget(parent), FProfilesDir(std::move(profilesDir)) {
  setObjectName("FVariablesHCU");
  setWindowTitle("HCU data");
  setToolTip("Recarga datos");
  QFont font("Tahoma");
  font.setPixelSize(11);
  setFont(font);
  resize(830, 650);

  Label1 = new QLabel("WARNING!! Visible only with data cable", this);
  Label1->setObjectName("Label1");
  QFont big("Tahoma");
  big.setPixelSize(19);
  Label1->setFont(big);
  Label1->setStyleSheet("color: red;");

  lst1 = new QListWidget(this);
  lst1->setObjectName("lst1");
  // Every kind starts checked, in kHubKinds order. BitBtnRecargarClick later reads back the user's
  // order and choice.
  for (const THubKind& k : kHubKinds) {
    auto* item = new QListWidgetItem(QString::fromUtf8(k.item), lst1);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
  }
  lst1->setFixedWidth(190);

  auto button = [this](const char* name, QStyle::StandardPixmap icon, const char* hint) {
    auto* b = new QPushButton(style()->standardIcon(icon), QString(), this);
    b->setObjectName(name);
    b->setToolTip(QString::fromUtf8(hint));
    return b;
  };
  BitBtnUp = button("BitBtnUp", QStyle::SP_ArrowUp, "Recargar remotas");
  BitBtnDown = button("BitBtnDown", QStyle::SP_ArrowDown, "Recargar remotas");
  BitBtnRecargar = button("BitBtnRecargar", QStyle::SP_BrowserReload, "Recargar remotas");
  BitBtnRecargar->setText("Reload");
  btnExportar = button("btnExportar", QStyle::SP_DialogSaveButton, "Guarda datos HCU");
  btnExportar->setText("Export");
  btnCancelar = button("btnCancelar", QStyle::SP_BrowserStop, "Cancel the reading");
  btnCancelar->setText("Cancel");
  btnCancelar->hide();

  // Starts with 128 rows, one per possible slot; FillGrid later sets the row count to the number
  // read.
  SGInfoRemotas = new QTableWidget(128, kHubKindCount, this);
  SGInfoRemotas->setObjectName("SGInfoRemotas");
  SGInfoRemotas->setSelectionBehavior(QAbstractItemView::SelectRows);
  SGInfoRemotas->setSelectionMode(QAbstractItemView::SingleSelection);
  SGInfoRemotas->setEditTriggers(QAbstractItemView::NoEditTriggers);
  SGInfoRemotas->setItemDelegate(new THubCellDelegate(this));
  SGInfoRemotas->horizontalHeader()->setStyleSheet(
      "QHeaderView::section { background-color: silver; font-weight: bold; }");
  SGInfoRemotas->verticalHeader()->setDefaultSectionSize(20);

  pbLectura = new QProgressBar(this);
  pbLectura->setObjectName("pbLectura");
  pbLectura->setFormat("%v / %m tables");
  pbLectura->hide();
  lblEstado = new QLabel(this);
  lblEstado->setObjectName("lblEstado");

  bvl1 = new QFrame(this);
  bvl1->setObjectName("bvl1");
  bvl1->setFrameShape(QFrame::StyledPanel);
  Bevel1 = new QFrame(this);
  Bevel1->setObjectName("Bevel1");
  Bevel1->setFrameShape(QFrame::StyledPanel);

  auto* left = new QVBoxLayout(bvl1);
  left->addWidget(lst1, 1);
  auto* arrows = new QHBoxLayout;
  arrows->addWidget(BitBtnUp);
  arrows->addWidget(BitBtnDown);
  left->addLayout(arrows);
  auto* actions = new QHBoxLayout;
  actions->addWidget(BitBtnRecargar);
  actions->addWidget(btnExportar);
  left->addLayout(actions);

  auto* right = new QVBoxLayout(Bevel1);
  right->addWidget(SGInfoRemotas, 1);
  auto* progress = new QHBoxLayout;
  progress->addWidget(pbLectura, 1);
  progress->addWidget(btnCancelar);
  right->addLayout(progress);
  right->addWidget(lblEstado);

  auto* grid = new QGridLayout(this);
  grid->addWidget(Label1, 0, 0, 1, 2);
  grid->addWidget(bvl1, 1, 0);
  grid->addWidget(Bevel1, 1, 1);
  grid->setColumnStretch(1, 1);

  // Kind k in column k - 1 (the slot names are the row headers).
  FKinds.clear();
  FColumn.fill(-1);
  for (int k = 1; k <= kHubKindCount; ++k) {
    FKinds.push_back(k);
    // For example, kind 1 goes to column 0; FColumn[0] stays -1 because there is no kind 0.
    FColumn[static_cast<std::size_t>(k)] = k - 1;
    const THubKind& info = kHubKinds[static_cast<std::size_t>(k - 1)];
    SGInfoRemotas->setHorizontalHeaderItem(
        k - 1,
        new QTableWidgetItem(QString::fromUtf8(k == 9 ? kSyncHeaderAtCreation : info.header)));
    SetColumnWidth(k - 1, info.width, QString::fromUtf8(info.header));
  }
  QStringList names;
  for (int r = 0; r < 128; ++r) names << QString("SLU %1").arg(r);
  SGInfoRemotas->setVerticalHeaderLabels(names);
  SGInfoRemotas->selectRow(127);

  // The worker gets its own copy of the port settings and the station; its Progress and Finished
  // signals come back to this window.
  FReader = std::make_unique<THubReadThread>(std::move(port), station);
  connect(FReader.get(), &THubReadThread::Progress, this, &TFVariablesHCU::OnProgress);
  connect(FReader.get(), &THubReadThread::Finished, this, &TFVariablesHCU::OnFinished);
  connect(BitBtnRecargar, &QPushButton::clicked, this, &TFVariablesHCU::BitBtnRecargarClick);
  connect(BitBtnUp, &QPushButton::clicked, this, &TFVariablesHCU::BitBtnUpClick);
  connect(BitBtnDown, &QPushButton::clicked, this, &TFVariablesHCU::BitBtnDownClick);
  connect(btnExportar, &QPushButton::clicked, this, &TFVariablesHCU::btnExportarClick);
  connect(btnCancelar, &QPushButton::clicked, this, &TFVariablesHCU::btnCancelarClick);
}

TFVariablesHCU::~TFVariablesHCU() {
  // Stops and joins the worker before anything it reports to goes.
  FReader.reset();
}

bool TFVariablesHCU::Reading() const { return FReader && FReader->Running(); }

void TFVariablesHCU::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Only the first show starts a read; later shows keep the table as it is.
  if (!FShownOnce) {
    FShownOnce = true;
    FormActivate();
  }
}

void TFVariablesHCU::closeEvent(QCloseEvent* e) {
  // Cancel asks the worker to stop, but the close is not held back until it does.
  if (FReader) FReader->Cancel();
  e->accept();
}

void TFVariablesHCU::FormActivate() { Refresh(); }

void TFVariablesHCU::SetBusy(bool busy) {
  BitBtnRecargar->setVisible(!busy);
  // Export stays disabled while busy and until a read has succeeded.
  btnExportar->setEnabled(!busy && FResult.ok);
  btnCancelar->setVisible(busy);
  pbLectura->setVisible(busy);
}

void TFVariablesHCU::Refresh() {
  // A request made while a read is running is dropped, not queued.
  if (Reading()) return;
  // The range stays 0..1 until the worker reports its table count, so the bar starts empty instead
  // of as a busy indicator.
  pbLectura->setRange(0, 1);
  pbLectura->setValue(0);
  lblEstado->setText("Reading the hub...");
  SetBusy(true);
  FReader->Start();
}

void TFVariablesHCU::OnProgress(int done, int total) {
  // A total of 0 would turn QProgressBar into a busy indicator, so the maximum is kept at 1 or
  // more.
  pbLectura->setRange(0, total > 0 ? total : 1);
  pbLectura->setValue(done);
}

void TFVariablesHCU::OnFinished(const THubReadResult& r) {
  if (r.ok) {
    // Only a successful read replaces FResult. After a failure or a cancel, the grid and the
    // export still hold the previous table.
    FResult = r;
    FillGrid();
    lblEstado->setText(QString("%1 slots read").arg(r.rows));
  } else if (r.cancelled) {
    lblEstado->setText("Reading cancelled");
  } else {
    lblEstado->setText(QString::fromStdString(r.error));
    ShowError(QString::fromStdString(r.error));
  }
  SetBusy(false);
  emit ReadDone(r.ok);
}

void TFVariablesHCU::ShowError(const QString& text) {
  // Opened window-modal with open(), so this slot does not block; the box deletes itself when
  // closed.
  auto* box = new QMessageBox(QMessageBox::Critical, windowTitle(), text, QMessageBox::Ok, this);
  box->setObjectName("HubDataError");
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

void TFVariablesHCU::SetColumnWidth(int column, int width, const QString& header) {
  // The header is bold: a column is never narrower than its header text.
  QFont bold = SGInfoRemotas->horizontalHeader()->font();
  bold.setBold(true);
  // Adds 14 px of margin to the text's advance. For example, a header 60 px wide needs 74, so a
  // width of 50 becomes 74.
  const int needed = QFontMetrics(bold).horizontalAdvance(header) + 14;
  SGInfoRemotas->setColumnWidth(column, std::max(width, needed));
}

void TFVariablesHCU::FillGrid() {
  const int rows = FResult.rows;
  // Rows follow the count read, so slots past it are dropped, and the labels restart at "SLU 0".
  SGInfoRemotas->setRowCount(rows);
  QStringList names;
  for (int r = 0; r < rows; ++r) names << QString("SLU %1").arg(r);
  SGInfoRemotas->setVerticalHeaderLabels(names);
  SGInfoRemotas->setColumnCount(static_cast<int>(FKinds.size()));
  for (int c = 0; c < static_cast<int>(FKinds.size()); ++c) {
    const THubKind& info = kHubKinds[static_cast<std::size_t>(FKinds[c] - 1)];
    SGInfoRemotas->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromUtf8(info.header)));
    // The header is bold: a column is never narrower than its header text.
    SetColumnWidth(c, info.width, QString::fromUtf8(info.header));
  }
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < static_cast<int>(FKinds.size()); ++c) {
      // With no data held, every cell is an empty string, and the delegate then draws nothing
      // there.
      const std::string text = FResult.data ? CellText(*FResult.data, FKinds[c], r) : "";
      auto* item = new QTableWidgetItem(QString::fromStdString(text));
      SGInfoRemotas->setItem(r, c, item);
    }
  SGInfoRemotas->selectRow(0);
}

void TFVariablesHCU::BitBtnRecargarClick() {
  if (Reading()) return;
  std::vector<std::pair<std::string, bool>> items;
  for (int i = 0; i < lst1->count(); ++i)
    items.emplace_back(lst1->item(i)->text().toStdString(),
                       lst1->item(i)->checkState() == Qt::Checked);
  // Only the checked kinds become columns, in the list's current order after any up or down moves.
  FKinds = ChosenKinds(items);
  // Reset first, so kinds that are no longer chosen give -1 from ColumnOf.
  FColumn.fill(-1);
  for (int c = 0; c < static_cast<int>(FKinds.size()); ++c)
    FColumn[static_cast<std::size_t>(FKinds[c])] = c;
  // While FClearing is set, the delegate paints "---" on white as the grid is emptied and given
  // its new column count.
  FClearing = true;
  SGInfoRemotas->clearContents();
  SGInfoRemotas->setColumnCount(static_cast<int>(FKinds.size()));
  SGInfoRemotas->viewport()->update();
  FClearing = false;
  // The new column set is filled in when this read finishes and FillGrid runs.
  Refresh();
}

void TFVariablesHCU::BitBtnUpClick() {
  const int a = lst1->currentRow();
  // Does nothing at the top row or when there is no current row (-1).
  if (a <= 0) return;
  QListWidgetItem* item = lst1->takeItem(a);
  // takeItem hands the item back, so inserting it one row up keeps its text and check state.
  lst1->insertItem(a - 1, item);
  lst1->setCurrentRow(a - 1);
}

void TFVariablesHCU::BitBtnDownClick() {
  const int a = lst1->currentRow();
  // Does nothing at the bottom row or when there is no current row.
  if (a < 0 || a >= lst1->count() - 1) return;
  QListWidgetItem* item = lst1->takeItem(a);
  lst1->insertItem(a + 1, item);
  lst1->setCurrentRow(a + 1);
}

void TFVariablesHCU::btnCancelarClick() {
  if (FReader) FReader->Cancel();
}

void TFVariablesHCU::btnExportarClick() {
  if (!FResult.ok || Reading()) return;
  // Disabled while the dialog is up; the finished handler enables it again if the result is still
  // good.
  btnExportar->setEnabled(false);
  auto* dialog = new QFileDialog(this, "Export", FProfilesDir, "data files (*.csv)");
  dialog->setObjectName("HubDataSaveDialog");
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setDefaultSuffix("csv");
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  const std::string serial = FResult.data ? FResult.data->HubSerial : "";
  // The suggested name is the hub serial passed through SafeFilePart, plus ".csv".
  dialog->selectFile(QString::fromStdString(SafeFilePart(serial)) + ".csv");
  connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& file) {
    // An empty return from ExportTo means the file was saved; any other text is shown as an error.
    const QString error = ExportTo(file);
    if (!error.isEmpty()) ShowError(error);
  });
  connect(dialog, &QFileDialog::finished, this, [this] { btnExportar->setEnabled(FResult.ok); });
  dialog->open();
}

QString TFVariablesHCU::ExportTo(const QString& chosenPath) {
  if (!FResult.ok || !FResult.data) return "Nothing read yet";
  // The chosen path goes through ExportFileName, so the file written can differ from the name in
  // the dialog; LastExportPath holds the real one.
  const QString path = QString::fromStdString(ExportFileName(chosenPath.toStdString()));
  // Columns follow FKinds and rows follow FResult.rows; the current time is passed to ExportText
  // with them.
  const std::string text = ExportText(*FResult.data, FKinds, FResult.rows, std::time(nullptr));
  // Through a temporary file and a rename: an earlier export is never left half-written.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return path + ": " + file.errorString();
  file.write(text.data(), static_cast<qint64>(text.size()));
  // A failed write shows up at commit, and the file at path then keeps its earlier contents.
  if (!file.commit()) return path + ": " + file.errorString();
  FLastExport = path;
  lblEstado->setText("Saved " + path);
  return {};
}

}  // namespace verdalo::hubdata
