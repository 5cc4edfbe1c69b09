/*
 * Builds the suite's main window: a button column with a family-choice panel and one panel each
 * for SLU and HCU, a menu bar, a status bar and an MDI area for child windows. A TAppContext
 * created in the constructor owns the port and settings, and its callbacks route received bytes
 * and timeouts to the active child. Child windows come from factories registered by class name;
 * each is wrapped in a TChildFrame and tracked as a QPointer in FChildren. WhenNoChild queues a
 * step to run once the last child has gone, and closing the window closes children one by one, in
 * timed rounds, before the settings are saved.
 */
#include "shell/MAIN.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QInputDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdlib>

#include "link/PortClient.h"
#include "monitors/RssiToolStart.h"
#include "monitors/UrssiGraph.h"
#include "shell/AppContext.h"
#include "shell/ShellRules.h"
#include "shell/uAbout.h"
#include "shell/uPort.h"
#include "shell/uTerminal.h"
#include "workflows/RemoteAddress.h"
#include "workflows/SendCore.h"

namespace verdalo {

namespace {

// Every panel has this fixed width; the column is 8 pixels wider to hold its 4-pixel margins on
// each side.
constexpr int kPanelWidth = 120;

// fromStdString reads the bytes as UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The suite's icon: a green drop on white.
QIcon SuiteIcon() {
  // The drop is drawn on a transparent 32 x 32 pixmap. It runs from the tip at (16, 2) down the
  // right side, along the lower half of the ellipse in the rectangle x 5 to 27, y 10 to 30, and
  // back up to the tip.
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x2e, 0x7d, 0x32));
  QPainterPath drop;
  drop.moveTo(16, 2);
  drop.cubicTo(24, 14, 27, 18, 27, 21);
  drop.arcTo(5, 10, 22, 20, 0, -180);
  drop.cubicTo(5, 18, 8, 14, 16, 2);
  painter.drawPath(drop);
  return QIcon(pixmap);
}

// A message that does not wait: it shows and frees itself when dismissed;
// then, if given, runs next.
void Inform(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
            std::function<void()> next = {}) {
  // The box is shown, not executed, so the caller returns at once. WA_DeleteOnClose frees the box
  // once it is dismissed.
  auto* box = new QMessageBox(icon, title, text, QMessageBox::Ok, parent);
  box->setObjectName("MessageBox");
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::ApplicationModal);
  // Using parent as the context object drops the connection when parent is destroyed, so next
  // never runs for a window that is gone.
  if (next) QObject::connect(box, &QMessageBox::finished, parent, [next] { next(); });
  box->show();
}

// The frame of a child window. A child may close itself, and its frame then
// closes with it; when the frame goes first (the user closes it, the main
// window goes), that link is cut before the frame destroys the child, so
// nothing calls into a frame already half destroyed.
class TChildFrame : public QMdiSubWindow {
 public:
  using QMdiSubWindow::QMdiSubWindow;
  ~TChildFrame() override { QObject::disconnect(FChildLink); }
  // Set by OpenChild to the connection from the child's destroyed signal to the closing of this
  // frame.
  QMetaObject::Connection FChildLink;
};

}  // namespace

// The steps run in order: the panels, menus and status bar are built first because later steps
// read ViewTerminal1, RemoteConnection1, WorkOffline1 and StatusPort.
TMainForm::TMainForm(int demoModel, const std::string& dataDir, QWidget* parent)
    : QMainWindow(parent) {
  setObjectName("MainForm");
  setWindowTitle("Verdalo Suite");
  if (QApplication::windowIcon().isNull()) QApplication::setWindowIcon(SuiteIcon());
  resize(1024, 720);

  // 1. Keep the caption.
  FCaption = windowTitle();
  // 2. "." as decimal separator, no thousands separator.
  QLocale plain = QLocale::c();
  // Once this is the default, a default-constructed QLocale formats and parses numbers with "."
  // and without grouping, whatever the system locale is.
  plain.setNumberOptions(QLocale::OmitGroupSeparator);
  QLocale::setDefault(plain);

  BuildPanels();
  BuildMenus();
  BuildStatusBar();

  // 3, 4. The port and the codecs.
  try {
    // If the context cannot be made, its message is kept in FStartupMessages and the constructor
    // returns with FContext null. The terminal, dialogs and saved window state are then never set
    // up, and the handlers below test FContext before they use it.
    FContext = std::make_unique<TAppContext>(*this, this);
  } catch (const EContextCreate& e) {
    FStartupMessages << Q(e.what());
    return;
  }
  // An empty dataDir falls back to WritableBaseDir. The trailing slash lets ProfilesFolder append
  // directly: "/home/u/data" becomes "/home/u/data/", whose profiles sit in
  // "/home/u/data/Profiles/".
  FContext->DataDir = dataDir.empty() ? WritableBaseDir(FContext->ExeDir) : dataDir;
  if (!FContext->DataDir.empty() && FContext->DataDir.back() != '/') FContext->DataDir += '/';
  FContext->OnRxData = [this](const Bytes& bytes) { PortRxData(bytes); };
  FContext->OnRxShort = [this](const Bytes& bytes) { PortRxTimeout(bytes); };
  FContext->WindowOpen = [this] { return ChildOpen(); };
  // True if any open child that implements IPortClient reports Talking. closeEvent uses it to ask
  // before stopping a send.
  FContext->WindowTalking = [this] {
    for (const auto& c : FChildren) {
      auto* client = c ? dynamic_cast<IPortClient*>(c->widget()) : nullptr;
      if (client && client->Talking()) return true;
    }
    return false;
  };
  // Lines that arrive while the terminal is hidden are dropped, not queued.
  FContext->OnTerminalLine = [this](const std::string& line) {
    if (FTerminal && FTerminal->isVisible()) FTerminal->AddLine(Q(line));
  };

  FTerminal = new TfTerminal(this);
  // The port dialog keeps a reference to the context, so it can only be made after the context
  // exists.
  FPortDialog = new TfPort(*FContext, this);
  FAbout = new TfAbout(this);

  // 5, 6. The settings file and the monitor sections.
  const std::string error = FContext->LoadSettings();
  if (!error.empty()) FStartupMessages << Q(error);
  // BuildMenus leaves View Terminal disabled; only the settings can enable it.
  ViewTerminal1->setEnabled(FContext->TerminalEnabled);

  // 7. Nothing read yet.
  Context().Session().Image.MarkSluConfigUnknown();
  Context().Session().Image.MarkHubConfigUnknown();

  // 8. The menu flags.
  Context().Session().RemoteConnection = RemoteConnection1->isChecked();
  Context().WorkOffline = WorkOffline1->isChecked();

  // A negative demoModel means that no demo unit is started.
  if (demoModel >= 0) {
    const std::string demoError = FContext->StartDemo(demoModel);
    if (!demoError.empty()) FStartupMessages << "The demo unit could not start: " + Q(demoError);
  }
  // finished fires whether the dialog was accepted or cancelled, so the port label is refreshed
  // either way.
  connect(FPortDialog, &QDialog::finished, this, [this] { UpdatePortStatus(); });
  UpdatePortStatus();
  // Runs last because it may call Button19Click or Button20Click, which need FContext.
  RestoreWindowState();
}

namespace {
// QSettings keys, stored under the application's organization and application names.
constexpr char kGeometryKey[] = "main/geometry";
constexpr char kFamilyKey[] = "main/family";
}  // namespace

void TMainForm::RestoreWindowState() {
  QSettings store;
  const QByteArray geometry = store.value(kGeometryKey).toByteArray();
  // An empty or malformed stored geometry makes restoreGeometry fail, and the window falls back to
  // the first-run size.
  if (geometry.isEmpty() || !restoreGeometry(geometry)) {
    // First run: the usual size, but never more than the screen offers (a
    // 1366 x 768 screen, or 1920 x 1080 at 150 %, is 1280 x 720 or less).
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect free = screen->availableGeometry();
      const QSize frame(16, 48);  // title bar and borders the window manager adds
      // Example: an available area of 1366 x 728 less the 16 x 48 frame leaves 1350 x 680, so 1024
      // x 720 shrinks to 1024 x 680. The window is then moved to (163, 0) in that area.
      resize(size().boundedTo(free.size() - frame));
      move(free.topLeft() + QPoint((free.width() - width() - frame.width()) / 2,
                                   (free.height() - height() - frame.height()) / 2));
    }
  }
  const QString family = store.value(kFamilyKey).toString();
  // The same handlers as the buttons are used, so the panel and the menu items follow the family.
  // Any other stored value leaves the family-choice panel showing.
  if (family == "SLU")
    Button19Click();
  else if (family == "HCU")
    Button20Click();
}

void TMainForm::SaveWindowState() {
  QSettings store;
  store.setValue(kGeometryKey, saveGeometry());
  // Without a chosen family, nothing is written, and the value stored earlier (by Button19Click or
  // Button20Click) stays.
  if (FContext && !FContext->SelectedFamily.empty())
    store.setValue(kFamilyKey, Q(FContext->SelectedFamily));
}

// Demo mode overrides the label with a yellow warning. Otherwise the port line of the settings is
// parsed and shown with its baud rate and format.
void TMainForm::UpdatePortStatus() {
  if (!StatusPort) return;
  if (FContext && FContext->DemoRunning()) {
    StatusPort->setText("Demo unit (model " + QString::number(FContext->DemoModel()) + ")");
    StatusPort->setToolTip("A simulated unit answers: nothing is sent to a real unit.");
    StatusPort->setStyleSheet("QLabel { background: #ffd54f; color: black; font-weight: bold; }");
    return;
  }
  // Clearing the style sheet removes the yellow demo look once the demo no longer runs.
  StatusPort->setStyleSheet({});
  StatusPort->setToolTip("The serial port (Communication > Port Settings)");
  if (!FContext) {
    StatusPort->clear();
    return;
  }
  const std::string line = FContext->Settings().Line(settings_line::kPort);
  const PortLineView view = ReadPortLine(line);
  QString port = Q(view.port);
  // Example: when ComPortNumber gives 3, the label reads "COM 3 (/dev/ttyS2)". A name that gives
  // no number above zero is shown as it stands.
  if (const int n = ComPortNumber(view.port); n > 0)
    port = QString("COM %1 (/dev/ttyS%2)").arg(n).arg(n - 1);
  StatusPort->setText("Port: " + port + "  " + Q(view.baud) + " " + Q(view.format));
}

// Members are destroyed after this body and Qt's own child deletion runs later still, in the base
// destructors. So the frames and the port dialog, which hold references into FContext, are deleted
// here while the context still exists.
TMainForm::~TMainForm() {
  // Children go first: they may still use the context.
  for (const auto& child : FChildren) delete child.data();
  FChildren.clear();
  delete FPortDialog;
  FPortDialog = nullptr;
}

// ---------------------------------------------------------------------------
// Building the window

QPushButton* TMainForm::AddButton(QFrame* panel, const char* name, const char* caption) {
  // The event filter lets eventFilter show the caption in the status bar when the mouse enters the
  // button. The panel must already have a layout, which makePanel gives it.
  auto* b = new QPushButton(caption, panel);
  b->setObjectName(name);
  b->setMinimumHeight(34);
  b->installEventFilter(this);
  panel->layout()->addWidget(b);
  return b;
}

// Panel3 chooses the family, Panel1 holds the SLU buttons and Panel2 the HCU buttons. ShowPanel
// keeps just one of them visible.
void TMainForm::BuildPanels() {
  auto* central = new QWidget(this);
  central->setObjectName("ClientArea");
  auto* row = new QHBoxLayout(central);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  auto* column = new QWidget(central);
  column->setObjectName("ButtonColumn");
  column->setFixedWidth(kPanelWidth + 8);
  auto* stack = new QVBoxLayout(column);
  stack->setContentsMargins(4, 4, 4, 4);
  auto makePanel = [&](const char* name) {
    auto* p = new QFrame(column);
    p->setObjectName(name);
    p->setFrameShape(QFrame::StyledPanel);
    p->setFixedWidth(kPanelWidth);
    auto* l = new QVBoxLayout(p);
    l->setContentsMargins(6, 6, 6, 6);
    l->setSpacing(6);
    p->installEventFilter(this);
    stack->addWidget(p);
    return p;
  };
  Panel3 = makePanel("Panel3");
  Button19 = AddButton(Panel3, "Button19", "SLU");
  Button20 = AddButton(Panel3, "Button20", "HCU");

  Panel1 = makePanel("Panel1");
  Button5 = AddButton(Panel1, "Button5", "CONNECT");
  Button4 = AddButton(Panel1, "Button4", "SEND");
  Button3 = AddButton(Panel1, "Button3", "CONFIG");
  Button2 = AddButton(Panel1, "Button2", "PROGRAM");
  Button6 = AddButton(Panel1, "Button6", "HISTORY");
  Button1 = AddButton(Panel1, "Button1", "MONITOR");
  Button15 = AddButton(Panel1, "Button15", "DISCONNECT");
  Button7 = AddButton(Panel1, "Button7", "Tx");
  Button10 = AddButton(Panel1, "Button10", "CR");
  // The Tx and CR buttons stay hidden; their handlers are still reached from code, for example
  // AfterConnect calls Button10Click.
  Button7->hide();
  Button10->hide();

  Panel2 = makePanel("Panel2");
  Button11 = AddButton(Panel2, "Button11", "CONNECT");
  Button12 = AddButton(Panel2, "Button12", "SEND");
  Button8 = AddButton(Panel2, "Button8", "CONFIG");
  Button9 = AddButton(Panel2, "Button9", "MONITOR");
  BVarHCU = AddButton(Panel2, "BVarHCU", "SLU DATA");
  Button16 = AddButton(Panel2, "Button16", "DISCONNECT");
  Button14 = AddButton(Panel2, "Button14", "Tx");
  Button14->hide();
  stack->addStretch(1);

  FMdiArea = new QMdiArea(central);
  FMdiArea->setObjectName("MdiArea");
  FMdiArea->setBackground(QColor(0xE8, 0xEE, 0xE8));
  // A child taller or wider than the area (a small screen, a shrunk main
  // window) can still be scrolled to its buttons.
  FMdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  FMdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The viewport's resize events reach eventFilter, which keeps Image1 centred.
  FMdiArea->viewport()->installEventFilter(this);
  Image1 = new QLabel(FMdiArea->viewport());
  Image1->setObjectName("Image1");
  Image1->setTextFormat(Qt::RichText);
  Image1->setAlignment(Qt::AlignCenter);
  Image1->setText(
      "<div style='color:#2e7d32; font-size:44pt; font-weight:bold;'>Verdalo</div>"
      "<div style='color:#4f6f52; font-size:14pt;'>Suite</div>");
  Image1->adjustSize();
  // Image1 is a child of the viewport, and lowering it keeps the child frames drawn over it.
  Image1->lower();

  row->addWidget(column);
  row->addWidget(FMdiArea, 1);
  setCentralWidget(central);

  connect(Button19, &QPushButton::clicked, this, &TMainForm::Button19Click);
  connect(Button20, &QPushButton::clicked, this, &TMainForm::Button20Click);
  connect(Button5, &QPushButton::clicked, this, &TMainForm::Button5Click);
  connect(Button4, &QPushButton::clicked, this, &TMainForm::Button4Click);
  connect(Button3, &QPushButton::clicked, this, &TMainForm::Button3Click);
  connect(Button2, &QPushButton::clicked, this, &TMainForm::Button2Click);
  connect(Button6, &QPushButton::clicked, this, &TMainForm::Button6Click);
  connect(Button1, &QPushButton::clicked, this, &TMainForm::Button1Click);
  connect(Button7, &QPushButton::clicked, this, &TMainForm::Button7Click);
  connect(Button10, &QPushButton::clicked, this, &TMainForm::Button10Click);
  connect(Button15, &QPushButton::clicked, this, &TMainForm::DisconnectClick);
  connect(Button11, &QPushButton::clicked, this, &TMainForm::Button11Click);
  connect(Button12, &QPushButton::clicked, this, &TMainForm::Button12Click);
  connect(Button8, &QPushButton::clicked, this, &TMainForm::Button8Click);
  connect(Button9, &QPushButton::clicked, this, &TMainForm::Button9Click);
  connect(BVarHCU, &QPushButton::clicked, this, &TMainForm::BVarHCUClick);
  connect(Button14, &QPushButton::clicked, this, &TMainForm::Button14Click);
  connect(Button16, &QPushButton::clicked, this, &TMainForm::DisconnectClick);

  // The window starts with only the family choice showing.
  ShowPanel(Panel3);
}

void TMainForm::BuildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("MainMenu1");
  auto item = [](QMenu* menu, const char* name, const char* caption) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    return a;
  };

  QMenu* file = bar->addMenu("&File");
  file->setObjectName("File1");
  NewProfile1 = item(file, "NewProfile1", "New Profile");
  NewProfile1->setVisible(false);
  LoadFile1 = item(file, "LoadFile1", "Merge Profile");
  SaveFile1 = item(file, "SaveFile1", "Save Profile");
  LoadProgram1 = item(file, "LoadProgram1", "Load Program");
  SaveProgram1 = item(file, "SaveProgram1", "Save Program");
  file->addSeparator();
  CloseAll1 = item(file, "CloseAll1", "Clear All");
  Monitor1 = file->addMenu("Launch");
  Monitor1->setObjectName("Monitor1");
  struct Launch {
    const char* name;
    const char* caption;
    QPushButton* button;
  };
  const Launch launches[] = {{"Connect1", "Connect", Button5}, {"Send1", "Send", Button4},
                             {"Config1", "Config", Button3},   {"Program1", "Program", Button2},
                             {"History1", "History", nullptr}, {"Monitor2", "Monitor", Button1}};
  for (const Launch& l : launches) {
    QAction* a = item(Monitor1, l.name, l.caption);
    // A launch item clicks the matching button, so the same checks in SluAction apply. An entry
    // with a null button gets no connection.
    if (QPushButton* b = l.button) connect(a, &QAction::triggered, b, &QPushButton::click);
  }
  file->addSeparator();
  Exit1 = item(file, "Exit1", "Exit");

  QMenu* comm = bar->addMenu("&Communication");
  comm->setObjectName("Communication1");
  PortSettings1 = item(comm, "PortSettings1", "Port Settings");
  ViewTerminal1 = item(comm, "ViewTerminal1", "View Terminal");
  ViewTerminal1->setEnabled(false);
  GoOffline1 = item(comm, "GoOffline1", "Go Offline");
  GoOffline1->setVisible(false);
  comm->addSeparator();
  RemoteConnection1 = item(comm, "RemoteConnection1", "Remote Connection");
  RemoteConnection1->setCheckable(true);
  WorkOffline1 = item(comm, "WorkOffline1", "Work Offline");
  WorkOffline1->setCheckable(true);

  QMenu* help = bar->addMenu("&Help");
  help->setObjectName("Help1");
  About1 = item(help, "About1", "About Verdalo Suite");

  // Keys for what an installer does most.
  LoadFile1->setShortcut(QKeySequence("Ctrl+O"));
  SaveFile1->setShortcut(QKeySequence("Ctrl+S"));
  ViewTerminal1->setShortcut(QKeySequence("Ctrl+T"));
  ConnectKey = new QAction("CONNECT", this);
  ConnectKey->setObjectName("ConnectKey");
  ConnectKey->setShortcut(QKeySequence(Qt::Key_F5));
  ConnectKey->setShortcutContext(Qt::WindowShortcut);
  addAction(ConnectKey);
  connect(ConnectKey, &QAction::triggered, this, [this] {
    // isHidden reflects an explicit hide even before the window is shown. With only the family
    // panel showing, F5 does nothing.
    if (!Panel1->isHidden())
      Button5->click();
    else if (!Panel2->isHidden())
      Button11->click();
  });

  // Until a family is chosen.
  for (QAction* a : {GoOffline1, NewProfile1, LoadFile1, SaveFile1, LoadProgram1, SaveProgram1,
                     Monitor1->menuAction()})
    a->setEnabled(false);

  connect(NewProfile1, &QAction::triggered, this, [this] { MenuItemClick("NewProfile1"); });
  connect(SaveFile1, &QAction::triggered, this, &TMainForm::SaveFile1Click);
  connect(LoadFile1, &QAction::triggered, this, &TMainForm::LoadFile1Click);
  connect(SaveProgram1, &QAction::triggered, this, &TMainForm::SaveProgram1Click);
  connect(LoadProgram1, &QAction::triggered, this, &TMainForm::LoadProgram1Click);
  connect(CloseAll1, &QAction::triggered, this, &TMainForm::CloseAll1Click);
  connect(Exit1, &QAction::triggered, this, &QWidget::close);
  connect(PortSettings1, &QAction::triggered, this, &TMainForm::PortSettings1Click);
  connect(ViewTerminal1, &QAction::triggered, this, &TMainForm::ViewTerminal1Click);
  connect(GoOffline1, &QAction::triggered, this, &TMainForm::GoOffline1Click);
  connect(RemoteConnection1, &QAction::toggled, this, [this](bool on) {
    // The check on FContext is needed because the menus exist even when the context could not be
    // made.
    if (FContext) Context().Session().RemoteConnection = on;
  });
  connect(WorkOffline1, &QAction::toggled, this, [this](bool on) {
    if (FContext) Context().WorkOffline = on;
  });
  connect(About1, &QAction::triggered, this, &TMainForm::About1Click);
}

// Panel 0 has a fixed width of 400 for status and hover texts, panel 1 stretches to show the
// connection state, and the port label sits permanently on the right.
void TMainForm::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName("StatusBar1");
  StatusPanel0 = new QLabel(bar);
  StatusPanel0->setObjectName("StatusPanel0");
  StatusPanel0->setFixedWidth(400);
  StatusPanel0->setFrameShape(QFrame::StyledPanel);
  StatusPanel1 = new QLabel("Offline", bar);
  StatusPanel1->setObjectName("StatusPanel1");
  StatusPanel1->setMinimumWidth(50);
  StatusPanel1->setFrameShape(QFrame::StyledPanel);
  StatusPort = new QLabel(bar);
  StatusPort->setObjectName("StatusPort");
  StatusPort->setFrameShape(QFrame::StyledPanel);
  bar->addWidget(StatusPanel0);
  bar->addWidget(StatusPanel1, 1);
  bar->addPermanentWidget(StatusPort);
}

void TMainForm::ShowPanel(QFrame* panel) {
  // Exactly the given panel is shown; passing any other frame hides all three.
  for (QFrame* p : {Panel1, Panel2, Panel3}) p->setVisible(p == panel);
}

void TMainForm::CentreImage() {
  if (!Image1 || !FMdiArea) return;
  const QSize area = FMdiArea->viewport()->size();
  // Example: with a 900 x 600 viewport and a 300 x 120 label, the label moves to (300, 240).
  Image1->move((area.width() - Image1->width()) / 2, (area.height() - Image1->height()) / 2);
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  CentreImage();
}

void TMainForm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  CentreImage();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (FMdiArea && watched == FMdiArea->viewport() && event->type() == QEvent::Resize) {
    CentreImage();
  } else if (event->type() == QEvent::Enter && !ChildOpen()) {
    // With no child open, the status bar names what the mouse is over.
    if (auto* b = qobject_cast<QPushButton*>(watched)) StatusPanel0->setText(b->text());
  }
  // Always returns the base result, so the filtered events still reach their targets.
  return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Child windows

void TMainForm::RegisterWindow(const QString& className, TChildFactory factory) {
  FFactories.insert(className, std::move(factory));
}

void TMainForm::SetMenuHandler(const QString& itemName, std::function<void()> handler) {
  FMenuHandlers.insert(itemName, std::move(handler));
}

// Counts frames that still exist and still hold a widget. A frame whose child has already been
// destroyed does not count.
int TMainForm::ChildCount() const {
  int n = 0;
  for (const auto& c : FChildren) {
    if (c && c->widget()) ++n;
  }
  return n;
}

QWidget* TMainForm::ActiveChild() const {
  // With no active subwindow, for example while another top-level window has focus, the first
  // listed live child is used. Port data is routed by this choice.
  if (QMdiSubWindow* active = FMdiArea->activeSubWindow()) {
    if (active->widget()) return active->widget();
  }
  for (const auto& c : FChildren) {
    if (c && c->widget()) return c->widget();
  }
  return nullptr;
}

QWidget* TMainForm::OpenChild(const QString& className) {
  const auto it = FFactories.constFind(className);
  // An unknown class name or a missing context shows the "not available" message. A factory that
  // returns null shows nothing here.
  if (it == FFactories.constEnd() || !FContext) {
    NotAvailable(className);
    return nullptr;
  }
  QWidget* child = (*it)(*FContext, *this);
  if (!child) return nullptr;
  // The window keeps the size it was made with; the frame goes around it.
  const QSize wanted = child->testAttribute(Qt::WA_Resized) ? child->size() : child->sizeHint();
  child->setAttribute(Qt::WA_DeleteOnClose);
  auto* sub = new TChildFrame;
  sub->setWidget(child);
  FMdiArea->addSubWindow(sub);
  sub->setObjectName(child->objectName() + "Frame");
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->setWindowTitle(child->windowTitle());
  // Children stand 20 pixels right of the button panel and 10 from the top.
  sub->move(20, 10);
  // FChildren holds QPointers, so an entry becomes null when its frame is deleted, and later code
  // removes such entries.
  FChildren.append(sub);
  // The child may close itself: when it is gone, so is its frame.
  QPointer<QMdiSubWindow> frame(sub);
  // The connection is stored in the frame so that TChildFrame's destructor can cut it.
  sub->FChildLink = connect(child, &QObject::destroyed, this, [frame] {
    if (frame) frame->close();
  });
  connect(sub, &QObject::destroyed, this, [this] {
    // Deferred: the frame is still in the list while it is being destroyed.
    QTimer::singleShot(0, this, &TMainForm::ChildGone);
  });
  sub->show();
  // The frame's extra size is measured after show and clamped at zero. Example: a wanted size of
  // 400 x 300, a frame of 200 x 150 and a child of 190 x 120 give 10 x 30 of decoration, so the
  // frame becomes 410 x 330.
  if (wanted.isValid()) sub->resize(wanted + (sub->size() - child->size()).expandedTo(QSize(0, 0)));
  return child;
}

// Runs after each frame is destroyed, and from WhenNoChild. Dead entries are dropped first so that
// the open-child check sees only live frames.
void TMainForm::ChildGone() {
  FChildren.removeAll(QPointer<QMdiSubWindow>());
  if (ChildOpen() || !FWhenNoChild) return;
  // The pending step is moved out and cleared before it is called. The step may open a child and
  // register a new step through WhenNoChild, and that new step must not be wiped.
  auto next = std::move(FWhenNoChild);
  FWhenNoChild = nullptr;
  next();
}

// A later call replaces a step that has not run yet. With no child open, the step runs at once.
void TMainForm::WhenNoChild(std::function<void()> next) {
  FWhenNoChild = std::move(next);
  if (!ChildOpen()) ChildGone();
}

void TMainForm::NotAvailable(const QString& className) {
  Inform(this, QMessageBox::Information, FCaption,
         QString("This window (%1) is not available yet.").arg(className));
}

void TMainForm::MenuItemClick(const QString& itemName) {
  const auto it = FMenuHandlers.constFind(itemName);
  // A missing entry and an empty function both give the "not available" message.
  if (it != FMenuHandlers.constEnd() && *it) {
    (*it)();
    return;
  }
  Inform(this, QMessageBox::Information, FCaption, "This action is not available yet.");
}

// ---------------------------------------------------------------------------
// Profiles and program files

QString TMainForm::ProfilesFolder() const {
  // Empty without a context. DataDir already ends in "/".
  return FContext ? Q(FContext->DataDir) + "Profiles/" : QString();
}

void TMainForm::SaveFile1Click() { FileMenuClick(FileOperation::SaveProfile); }
void TMainForm::LoadFile1Click() { FileMenuClick(FileOperation::MergeProfile); }
void TMainForm::SaveProgram1Click() { FileMenuClick(FileOperation::SaveProgram); }
void TMainForm::LoadProgram1Click() { FileMenuClick(FileOperation::LoadProgram); }

// Returns true, after showing kConversationRunning in the status bar and, when box is set, in a
// warning. Without a context or a running conversation it returns false and shows nothing.
bool TMainForm::RefusedWhileTalking(bool box) {
  if (!FContext || !Context().ConversationRunning()) return false;
  ShowStatus(kConversationRunning);
  if (box) Inform(this, QMessageBox::Warning, FCaption, kConversationRunning);
  return true;
}

void TMainForm::FileMenuClick(FileOperation operation) {
  if (!FContext) return;
  // Merging a profile and loading a program change the unit image, so only these two are refused
  // during a conversation; saving is allowed.
  const bool changesImage =
      operation == FileOperation::MergeProfile || operation == FileOperation::LoadProgram;
  if (changesImage && RefusedWhileTalking(true)) return;
  std::vector<UnitKind> kinds = FileMenuTargets(Context().Session());
  // With no unit kinds to work on, the message depends on the operation: merge and load ask for a
  // connection first, and the saves report that there is nothing to save.
  if (kinds.empty()) {
    const char* text = kNothingToSave;
    if (operation == FileOperation::MergeProfile) text = kConnectBeforeMerge;
    if (operation == FileOperation::LoadProgram) text = kConnectBeforeLoad;
    Inform(this, QMessageBox::Critical, FCaption, text);
    return;
  }
  RunFileOperation(operation, std::move(kinds), 0);
}

// Each unit kind gets its own dialog and file, one after the other. Example: for kinds {Slu,
// other} the SLU dialog comes first, then its result box, and dismissing that box runs index 1.
// Index 2 is past the end, which ends the chain.
void TMainForm::RunFileOperation(FileOperation operation, std::vector<UnitKind> kinds,
                                 std::size_t index) {
  if (index >= kinds.size()) return;
  const bool save =
      operation == FileOperation::SaveProfile || operation == FileOperation::SaveProgram;
  const bool profile =
      operation == FileOperation::SaveProfile || operation == FileOperation::MergeProfile;
  FileDialogRequest request;
  request.save = save;
  request.folder = ProfilesFolder();
  request.filter = profile ? "Profile files (*.pfl)" : "Program files (*.pgm)";
  request.defaultSuffix = profile ? "pfl" : "pgm";
  // Creates the profiles folder so that the dialog can open in it.
  QDir().mkpath(request.folder);

  // The callback runs after the dialog closes, perhaps after this window is gone, so it holds a
  // QPointer and checks it.
  QPointer<TMainForm> self(this);
  auto run = [self, operation, kinds, index](const QString& chosen) {
    if (!self) return;
    auto next = [self, operation, kinds, index] {
      if (self) self->RunFileOperation(operation, kinds, index + 1);
    };
    // A cancelled dialog ends this one without a message.
    if (chosen.isEmpty()) {
      next();
      return;
    }
    // encodeName gives the file name in the local 8-bit file-system encoding.
    const std::string path = QFile::encodeName(chosen).toStdString();
    // The dialog may have stayed open while a conversation started.
    if ((operation == FileOperation::MergeProfile || operation == FileOperation::LoadProgram) &&
        self->RefusedWhileTalking(true))
      return;
    TSession& session = self->Context().Session();
    // Any kind other than Slu uses the HCU function.
    const bool slu = kinds[index] == UnitKind::Slu;
    FileResult result;
    switch (operation) {
      case FileOperation::SaveProfile:
        result = slu ? SaveSluProfile(path, session) : SaveHcuProfile(path, session);
        break;
      case FileOperation::MergeProfile:
        result = slu ? MergeSluProfile(path, session) : MergeHcuProfile(path, session);
        break;
      case FileOperation::SaveProgram:
        result = slu ? SaveSluPrograms(path, session) : SaveHcuPrograms(path, session);
        break;
      case FileOperation::LoadProgram:
        result = slu ? LoadSluPrograms(path, session) : LoadHcuPrograms(path, session);
        break;
    }
    // Whatever the file changed that SEND will not write is named.
    if (result.ok &&
        (operation == FileOperation::MergeProfile || operation == FileOperation::LoadProgram)) {
      // The third argument is true in the HCU case.
      const std::string unsent = UnsentChangesText(result.changed, session, !slu);
      if (!unsent.empty()) result.message += "\n\n" + unsent;
    }
    // Passing next makes the following dialog wait until this box is dismissed.
    Inform(self, result.ok ? QMessageBox::Information : QMessageBox::Critical, self->FCaption,
           QString::fromLocal8Bit(result.message.c_str()), next);
  };
  // An installed FFileDialog callback receives the request instead of the real dialog, and it must
  // call run with the chosen path or an empty string.
  if (FFileDialog) {
    FFileDialog(request, run);
  } else {
    ShowFileDialog(request, run);
  }
}

void TMainForm::ShowFileDialog(const FileDialogRequest& request,
                               std::function<void(const QString&)> done) {
  auto* dialog = new QFileDialog(this, QString(), request.folder, request.filter);
  dialog->setObjectName(request.save ? "JvSaveDialog1" : "JvOpenDialog1");
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog->setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog->setDefaultSuffix(request.defaultSuffix);
  // The file is written under another name (the unit kind goes into it), so
  // a question about overwriting the chosen name would ask about the wrong
  // file; an existing file of the final name is replaced.
  dialog->setOption(QFileDialog::DontConfirmOverwrite);
  // A rejected dialog or an empty selection gives an empty string, which the caller treats as a
  // cancel.
  connect(dialog, &QFileDialog::finished, this, [dialog, done](int result) {
    const QStringList files = dialog->selectedFiles();
    done(result == QDialog::Accepted && !files.isEmpty() ? files.first() : QString());
  });
  dialog->open();
}

// ---------------------------------------------------------------------------
// Port events

void TMainForm::PortRxData(const Bytes& bytes) {
  // Every received block goes to the visible terminal, but only the active child gets it, and only
  // if RouteOf gives its object name a route other than None.
  if (FTerminal && FTerminal->isVisible()) FTerminal->AddLine("Rx : " + Q(HexText(bytes)));
  QWidget* child = ActiveChild();
  if (!child || RouteOf(child->objectName().toStdString()) == PortRoute::None) return;
  if (auto* client = dynamic_cast<IPortClient*>(child)) client->PortData(bytes);
}

void TMainForm::PortRxTimeout(const Bytes& /*data*/) {
  if (FTerminal && FTerminal->isVisible()) FTerminal->AddLine("Timeout!!!");
  QWidget* child = ActiveChild();
  // Timeouts need the stricter route: only a child routed DataAndTimeout receives PortTimeout.
  if (!child || RouteOf(child->objectName().toStdString()) != PortRoute::DataAndTimeout) return;
  if (auto* client = dynamic_cast<IPortClient*>(child)) client->PortTimeout();
}

// ---------------------------------------------------------------------------
// IShellHost

void TMainForm::ShowStatus(const std::string& text) { StatusPanel0->setText(Q(text)); }

void TMainForm::ShowConnection(const std::string& text) { StatusPanel1->setText(Q(text)); }

void TMainForm::ShowErrorBox(const std::string& text) {
  Inform(this, QMessageBox::Critical, FCaption, Q(text));
}

// Empty when no child is open.
std::string TMainForm::ActiveWindowName() const {
  QWidget* child = ActiveChild();
  return child ? child->objectName().toStdString() : std::string();
}

// ---------------------------------------------------------------------------
// Family choice and buttons

void TMainForm::Button19Click() {
  // The family is stored at once, so the next start restores it even if SaveAtExit never runs.
  if (!FContext) return;
  Context().SelectedFamily = "SLU";
  QSettings().setValue(kFamilyKey, "SLU");
  ShowPanel(Panel1);
  for (QAction* a : {GoOffline1, NewProfile1, LoadFile1, SaveFile1, LoadProgram1, SaveProgram1,
                     Monitor1->menuAction()})
    a->setEnabled(true);
}

void TMainForm::Button20Click() {
  if (!FContext) return;
  Context().SelectedFamily = "HCU";
  QSettings().setValue(kFamilyKey, "HCU");
  ShowPanel(Panel2);
  // For HCU, New Profile and the Launch submenu stay disabled.
  for (QAction* a : {GoOffline1, LoadFile1, SaveFile1, LoadProgram1, SaveProgram1})
    a->setEnabled(true);
  NewProfile1->setEnabled(false);
  Monitor1->menuAction()->setEnabled(false);
}

void TMainForm::SluAction(const QString& className) {
  // Does nothing, without a message, if a child is already open or the image holds no SLU. The
  // status text is cleared before the window opens.
  if (!FContext || ChildOpen() || !Context().Session().Image.SluPresent()) return;
  ShowStatus("");
  OpenChild(className);
}

void TMainForm::HubAction(const QString& className) {
  if (!FContext || ChildOpen() || !Context().Session().Image.HubPresent()) return;
  ShowStatus("");
  OpenChild(className);
}

void TMainForm::MarkAllUnknown() {
  UnitImage& image = Context().Session().Image;
  image.MarkSluConfigUnknown();
  image.MarkSluMonitorUnknown();
  image.MarkHubConfigUnknown();
  image.MarkHubStatusUnknown();
}

void TMainForm::Button5Click() {
  // CONNECT is ignored while a child is open or a conversation runs.
  if (!FContext || ChildOpen() || RefusedWhileTalking(false)) return;
  UnitImage& image = Context().Session().Image;
  if (Context().WorkOffline) {
    // Offline: with no unit in the image the offline connection window comes
    // first; the connection manager opens once an image is there.
    auto connectIfRead = [this] {
      if (Context().Session().Image.SluPresent()) OpenChild("TfEstablecerConexion");
    };
    // Offline with an SLU already in the image, the connection window opens directly. Otherwise
    // the profile window opens first, and the connection window follows only if that profile
    // window left an SLU in the image.
    if (image.SluPresent()) {
      connectIfRead();
      return;
    }
    if (!OpenChild("TfCreaPerfil")) return;
    WhenNoChild(connectIfRead);
    return;
  }
  // Online, everything known about the unit is dropped before the connection window opens, and
  // AfterConnect runs once that window and any others have closed.
  MarkAllUnknown();
  ShowConnection("Offline");
  ShowStatus("");
  if (!OpenChild("TfEstablecerConexion")) return;
  WhenNoChild([this] { AfterConnect(); });
}

void TMainForm::AfterConnect() {
  const UnitImage& image = Context().Session().Image;
  if (!image.SluPresent()) return;
  // Units of the serial ranges that need it get their radio register
  // corrected at once.
  if (NeedsRadioRegisterCorrection(image) && HasWindow("TfCorrigeRegRadio")) Button10Click();
}

void TMainForm::Button4Click() { SluAction("TfSend"); }
void TMainForm::Button3Click() { SluAction("TfConfigSlu"); }

void TMainForm::Button2Click() {
  // The program, history and monitor windows are chosen by the session's model code.
  if (FContext) SluAction(Q(ProgramWindowFor(Context().Session().ModelCode())));
}

void TMainForm::Button6Click() {
  if (FContext) SluAction(Q(HistoryWindowFor(Context().Session().ModelCode())));
}

void TMainForm::Button1Click() {
  if (FContext) SluAction(Q(MonitorWindowFor(Context().Session().ModelCode())));
}

void TMainForm::Button7Click() { SluAction("TfTxTest"); }
void TMainForm::OpenTxTest() { Button7Click(); }

TRSSIgraph* TMainForm::RssiGraph() {
  // Made on first use and parented to this window; later calls return the same graph, and
  // SaveAtExit only hides it.
  if (!FRssiGraph) FRssiGraph = new TRSSIgraph(SuiteRssiGraphOptions(), this);
  return FRssiGraph;
}
void TMainForm::Button10Click() { SluAction("TfCorrigeRegRadio"); }

void TMainForm::Button11Click() {
  // With a window open nothing happens, the image included.
  if (!FContext || ChildOpen() || RefusedWhileTalking(false)) return;
  MarkAllUnknown();
  ShowConnection("Offline");
  ShowStatus("");
  if (!Context().Session().RemoteConnection) {
    OpenHubConnection();
    return;
  }
  // The box is not modal in code flow, so the accept handler checks again that no child has opened
  // meanwhile. An address that ParseRemoteAddress rejects, or a cancel, sets RemoteAddress to -1
  // and opens no window.
  auto* box = new QInputDialog(this);
  box->setObjectName("RemoteAddressBox");
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::ApplicationModal);
  box->setWindowTitle("Remote Unit Address");
  box->setLabelText("Enter Remote Unit Address (Ex : 1-32) :\n");
  box->setInputMode(QInputDialog::TextInput);
  QPointer<TMainForm> self(this);
  connect(box, &QInputDialog::textValueSelected, this, [self](const QString& text) {
    if (!self) return;
    const auto address = workflows::ParseRemoteAddress(text.toStdString());
    self->Context().Session().RemoteAddress = address ? *address : -1;
    if (address && !self->ChildOpen()) self->OpenHubConnection();
  });
  connect(box, &QDialog::rejected, this, [self] {
    if (self) self->Context().Session().RemoteAddress = -1;
  });
  box->show();
}

void TMainForm::OpenHubConnection() { OpenChild("TfHcuEstablecerConexion"); }

void TMainForm::Button12Click() { HubAction("TfSendHcu"); }
void TMainForm::Button8Click() { HubAction("TfConfigHcu"); }
void TMainForm::Button9Click() { HubAction("TfMonitorHcu"); }
void TMainForm::BVarHCUClick() { HubAction("TFVariablesHCU"); }
void TMainForm::Button14Click() { HubAction("TfTxTestHCU"); }
void TMainForm::OpenRxTestHCU() { HubAction("TfRxTestHCU"); }
void TMainForm::OpenTxTestHCU() { HubAction("TfTxTestHCU"); }
void TMainForm::OpenCalibAna() { OpenChild("TfCalibAna"); }

void TMainForm::DisconnectClick() {
  // Ignored while a child is open; otherwise it does the same as Clear All.
  if (ChildOpen()) return;
  CloseAll1Click();
}

void TMainForm::CloseAll1Click() {
  // Drops all unit knowledge, closes the port and returns to the family choice. Unlike DISCONNECT,
  // it does not check for open children.
  if (!FContext || RefusedWhileTalking(false)) return;
  MarkAllUnknown();
  ShowConnection("Offline");
  Context().Port().Close();
  ShowPanel(Panel3);
}

void TMainForm::GoOffline1Click() {
  if (!FContext || RefusedWhileTalking(false)) return;
  // Only the SLU parts of the image are marked unknown; the hub parts stay.
  Context().Session().Image.MarkSluConfigUnknown();
  Context().Session().Image.MarkSluMonitorUnknown();
  ShowConnection("Offline");
  Context().Port().Close();
}

void TMainForm::PortSettings1Click() {
  if (RefusedWhileTalking(false)) return;
  if (FPortDialog) FPortDialog->Execute();
}

void TMainForm::ViewTerminal1Click() {
  if (!FTerminal) return;
  // The terminal is cleared on every toggle, when hiding as well as when showing.
  FTerminal->Clear();
  FTerminal->setVisible(!FTerminal->isVisible());
}

void TMainForm::About1Click() {
  if (FAbout) FAbout->open();
}

void TMainForm::StartRssiMonitor() {
  if (!FContext) return;
  const TComPort& port = Context().Port();
  // The port as the settings name it: a number (COM n) or a device path.
  const QString portText =
      port.PortNumber() >= 1 ? QString::number(port.PortNumber()) : Q(port.DevicePath());
  const QString error =
      StartRssiTool(Q(Context().ExeDir), portText, Context().Session().StationAddress);
  if (!error.isEmpty()) ShowErrorBox(error.toStdString());
}

// ---------------------------------------------------------------------------
// Shut-down

void TMainForm::closeEvent(QCloseEvent* event) {
  // closeEvent runs several times during one shutdown. FReadyToClose marks the final pass, which
  // is set by SaveAtExit's callers and always accepted.
  if (FReadyToClose) {
    event->accept();
    return;
  }
  FChildren.removeAll(QPointer<QMdiSubWindow>());
  // A child in the middle of work that must not be cut short asks first.
  if (!FShuttingDown && !FQuitConfirmed) {
    // The first child whose HoldQuit returns true stops the close. That child calls the given
    // function later to confirm the quit, which sets FQuitConfirmed and closes the window again,
    // skipping this check.
    for (const auto& c : FChildren) {
      auto* client = c ? dynamic_cast<IPortClient*>(c->widget()) : nullptr;
      if (client && client->HoldQuit([this] {
            FQuitConfirmed = true;
            close();
          })) {
        event->ignore();
        return;
      }
    }
  }
  // With no children left, settings are saved and the window closes on this pass.
  if (!FShuttingDown && !ChildOpen()) {
    SaveAtExit();
    FReadyToClose = true;
    event->accept();
    return;
  }
  // Children close first; the window closes once they are gone.
  event->ignore();
  // Once shutdown has started, repeated close requests are ignored while CloseRound works.
  if (FShuttingDown) return;
  if (FContext && FContext->WindowTalking && FContext->WindowTalking() && !FStopConfirmed) {
    // A send cut short may leave the unit half-written: ask first.
    if (findChild<QMessageBox*>("ConfirmExit")) return;
    auto* box = new QMessageBox(
        QMessageBox::Warning, FCaption,
        "A send to the unit is running. Closing now stops it, and the unit may be left "
        "half-written.\nClose anyway?",
        QMessageBox::Yes | QMessageBox::No, this);
    box->setObjectName("ConfirmExit");
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TMainForm> self(this);
    connect(box, &QMessageBox::finished, this, [self, box] {
      // Only Yes continues: it sets FStopConfirmed and closes the window again, which then starts
      // the shutdown. No, or closing the box, leaves the window open.
      if (!self || box->clickedButton() != box->button(QMessageBox::Yes)) return;
      self->FStopConfirmed = true;
      self->close();
    });
    box->open();
    return;
  }
  FShuttingDown = true;
  CloseNextChild();
}

void TMainForm::CloseNextChild() {
  FChildren.removeAll(QPointer<QMdiSubWindow>());
  if (!ChildOpen()) {
    FinishShutdown();
    return;
  }
  // One child is closed per call, and its effect is checked on the next event-loop turn, since
  // closing may be refused or take time.
  const int before = ChildCount();
  for (const auto& c : FChildren) {
    if (c && c->widget()) {
      // The user has already agreed to stop what it runs.
      if (FStopConfirmed) c->widget()->setProperty("closeConfirmed", true);
      c->close();
      break;
    }
  }
  QTimer::singleShot(0, this, [this, before] { CloseRound(before, 0); });
}

void TMainForm::CloseRound(int countBefore, int round) {
  FChildren.removeAll(QPointer<QMdiSubWindow>());
  // A drop in the count means that the child has closed, so the next child is taken.
  if (ChildCount() < countBefore) {
    CloseNextChild();
    return;
  }
  // After kCloseRounds retries, each kCloseRoundMs apart, with no child gone, the user is told and
  // std::_Exit ends the process without destructors or atexit handlers.
  if (round >= kCloseRounds) {
    QMessageBox::critical(this, FCaption,
                          "ERROR: The application could not close properly and will be "
                          "terminated.");
    std::_Exit(EXIT_FAILURE);
  }
  QTimer::singleShot(kCloseRoundMs, this,
                     [this, countBefore, round] { CloseRound(countBefore, round + 1); });
}

void TMainForm::FinishShutdown() {
  SaveAtExit();
  FReadyToClose = true;
  // close() re-enters closeEvent, which now accepts because FReadyToClose is set.
  close();
}

void TMainForm::SaveAtExit() {
  SaveWindowState();
  if (FContext) {
    const std::string error = FContext->SaveSettings();
    // The warning is blocking, so the user sees a failed settings save before the window goes.
    if (!error.empty()) QMessageBox::warning(this, FCaption, Q(error));
  }
  if (FTerminal) FTerminal->close();
  if (FRssiGraph) FRssiGraph->hide();
}

}  // namespace verdalo
