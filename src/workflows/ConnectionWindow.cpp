/*
 * Builds the Qt widget shared by the connection windows and implements the view calls a connection
 * manager writes to. Subclasses stack panels onto one vertical root layout in the order they call
 * the Add helpers: a status panel with Label1 and a hidden progress bar, the hidden summary grid
 * Panel2, and a row with Cancel and Close. Port data, timeouts and Cancel clicks are passed to
 * BaseManager(). SetStatusLabel, SetSummaryVisible, ShowSummary and AddIdentityRows use Label1 or
 * Panel2 without checking, so the matching Add helper must have run first; only the progress and
 * Cancel setters tolerate their widget being absent.
 */
#include "workflows/ConnectionWindow.h"

#include <QMdiSubWindow>

#include "workflows/SummaryPanel.h"

namespace verdalo {

TConnectionWindow::TConnectionWindow(const char* windowName, QWidget* parent) : QWidget(parent) {
  setObjectName(windowName);
  setWindowTitle("Connection Manager");
  auto* root = new QVBoxLayout(this);
  // No margins on the root, so the panels' own frames reach the window's edges.
  root->setContentsMargins(0, 0, 0, 0);
  FRoot = root;
}

TConnectionWindow::~TConnectionWindow() = default;

QFrame* TConnectionWindow::AddStatusPanel(const char* name, int pointSize) {
  auto* panel = new QFrame(this);
  panel->setObjectName(name);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  auto* layout = new QVBoxLayout(panel);
  // Starts with the same offline text that Begin writes, so the label reads the same before any
  // conversation starts.
  Label1 = new QLabel(workflows::kOfflineLabel, panel);
  Label1->setObjectName("Label1");
  Label1->setAlignment(Qt::AlignCenter);
  QFont bold = Label1->font();
  bold.setBold(true);
  // A pointSize of zero or less keeps the label's default size and makes it bold only.
  if (pointSize > 0) bold.setPointSize(pointSize);
  Label1->setFont(bold);
  Label1->setWordWrap(true);
  layout->addWidget(Label1);
  Progress = new QProgressBar(panel);
  Progress->setObjectName("ProgressBar");
  Progress->setTextVisible(true);
  // Hidden until SetProgress receives a positive total.
  Progress->setVisible(false);
  layout->addWidget(Progress);
  // Maximum vertical policy keeps the status panel at its own height, so spare space goes
  // elsewhere.
  panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  FRoot->addWidget(panel);
  return panel;
}

QGridLayout* TConnectionWindow::AddSummaryPanel() {
  Panel2 = new QFrame(this);
  Panel2->setObjectName("Panel2");
  auto* grid = new QGridLayout(Panel2);
  // Rows close together: the longest summary (a G5 unit with its boards)
  // then keeps its Close button inside the main window as it starts.
  grid->setVerticalSpacing(2);
  Panel2->setVisible(false);
  // Stretch factor 1 gives Panel2 the spare height once it is shown.
  FRoot->addWidget(Panel2, 1);
  // While Panel2 is hidden the free space stays here: the status keeps to
  // the top and the buttons to the bottom.
  FRoot->addStretch(0);
  return grid;
}

QFrame* TConnectionWindow::AddClosePanel(const char* name) {
  auto* panel = new QFrame(this);
  panel->setObjectName(name);
  auto* layout = new QHBoxLayout(panel);
  Button1 = new QPushButton("Close", panel);
  Button1->setObjectName("Button1");
  CancelButton = new QPushButton("&Cancel", panel);
  CancelButton->setObjectName("ButtonCancel");
  // Disabled until the manager enables it at the start of a reading.
  CancelButton->setEnabled(false);
  layout->addWidget(CancelButton);
  layout->addStretch();
  layout->addWidget(Button1);
  connect(CancelButton, &QPushButton::clicked, this, &TConnectionWindow::CancelClick);
  FRoot->addWidget(panel);
  connect(Button1, &QPushButton::clicked, this, &TConnectionWindow::Button1Click);
  return panel;
}

int TConnectionWindow::AddRows(QGridLayout* grid, QWidget* parent, std::initializer_list<Row> rows,
                               int row) {
  for (const Row& r : rows) {
    auto* caption = new QLabel(QString::fromUtf8(r.caption), parent);
    // Each caption label is named "Label" followed by its value's name, for example
    // "LabelStaticText14".
    caption->setObjectName(QString("Label") + r.name);
    auto* value = new QLabel(parent);
    value->setObjectName(r.name);
    value->setAlignment(Qt::AlignCenter);
    value->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    grid->addWidget(caption, row, 0);
    grid->addWidget(value, row, 1);
    ++row;
  }
  // Returns the next free row, so a subclass can pass it to a further AddRows call.
  return row;
}

int TConnectionWindow::AddIdentityRows(QGridLayout* grid) {
  // Panel2 must exist, so AddSummaryPanel has to run first. These are the first eight rows both
  // summaries open with.
  return AddRows(grid, Panel2,
                 {
                     {"StaticText14", "Address :"},
                     {"StaticText16", "Type :"},
                     {"StaticText17", "Serial Number :"},
                     {"StaticText24", "Firmware :"},
                     {"StaticText25", "Loader :"},
                     {"StaticText6", "Hardware :"},
                     {"StaticText1", "Installer :"},
                     {"StaticText2", "Temperature :"},
                 });
}

void TConnectionWindow::PortData(const Bytes& reply) { BaseManager().PortData(reply); }

void TConnectionWindow::PortTimeout() { BaseManager().PortTimeout(); }

void TConnectionWindow::SetStatusLabel(const std::string& text) {
  Label1->setText(QString::fromStdString(text));
}

void TConnectionWindow::SetSummaryVisible(bool visible) {
  Panel2->setVisible(visible);
  // Only showing the panel calls GrowWindowToFit; hiding it leaves the window's size to the
  // layout.
  if (visible) GrowWindowToFit(this);
}

void TConnectionWindow::ShowSummary(const workflows::ConnectionSummary& summary) {
  FillSummaryPanel(Panel2, summary);
}

void TConnectionWindow::SetProgress(int done, int total) {
  if (!Progress) return;
  // A total of zero hides the bar, which is what the manager sends when it gives up, is cancelled
  // or shows a summary.
  if (total <= 0) {
    Progress->setVisible(false);
    return;
  }
  // The range is set before the value because QProgressBar ignores a value outside its current
  // range.
  Progress->setRange(0, total);
  Progress->setValue(done);
  Progress->setFormat(QString::fromStdString(workflows::ProgressText(done, total)));
  Progress->setVisible(true);
}

void TConnectionWindow::SetCancelEnabled(bool enabled) {
  if (CancelButton) CancelButton->setEnabled(enabled);
}

void TConnectionWindow::CancelClick() { BaseManager().Cancel(); }

// Close only closes this widget; when the widget lives in an MDI sub-window, the frame is closed
// instead so that no empty frame is left behind.
void TConnectionWindow::Button1Click() {
  // Inside the main window the frame closes, and the window with it.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
    sub->close();
  else
    close();
}

}  // namespace verdalo
