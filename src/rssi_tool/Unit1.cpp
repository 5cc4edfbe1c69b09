/*
 * Builds the test window and runs a unit's checks, one request at a time, from command-line
 * parameters or from buttons. Timer2 fires once after construction to load the order names and
 * settings, configure the port and start walking the parameters through RunNext and Carry. Every
 * request passes through Send into FPending and goes out through the TToolPort. Replies come back
 * to ApdDataPacket1StringPacket, which checks the checksum, resends after a Timer3 delay within
 * the bound kept by FBound, and otherwise fills the tables. The automatic test chains button
 * actions with After delays, and closeEvent saves both files and emits Finished with the exit
 * code.
 */
#include "rssi_tool/Unit1.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "monitors/UrssiGraph.h"
#include "rssi_tool/ToolPort.h"

namespace verdalo::rssi {

namespace {

constexpr int kClientWidth = 196;
constexpr int kClientHeight = 280;
constexpr int kLogLines = 1000;
// Reads at this base feed the RSSI graph; the base text is compared exactly as written, in upper
// case.
constexpr const char* kRssiBase = "051C";
// Order numbers sent with value 0 by the Start Test RX and Reset SLU buttons.
constexpr int kOrderStartRx = 2;
constexpr int kOrderReset = 19;

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

bool ValidPort(const std::string& port) {
  std::uint32_t n = 0;
  // Accepts a decimal 1 to 256 or any text starting with '/': "3" and "/dev/ttyUSB0" pass, "0" and
  // "COM3" do not.
  return (ParseDecimal(port, &n) && n >= 1 && n <= 256) || (!port.empty() && port[0] == '/');
}

}  // namespace

TForm1::TForm1(const std::vector<std::string>& arguments, const std::string& exeDir,
               const std::string& dataDir, QWidget* parent)
    : QWidget(parent),
      FParams(ParseParameters(arguments)),
      FExeDir(exeDir),
      FDataDir(dataDir),
      FClock(std::make_unique<QElapsedTimer>()) {
  // The clock gives the millisecond times against which FBound measures resend bounds.
  FClock->start();
  setObjectName("Form1");
  setWindowTitle("RSSI SLU Viewer");
  setFixedSize(kClientWidth, kClientHeight);
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - QPoint(kClientWidth / 2, kClientHeight / 2));

  // The status bar's two panels, one above the other: the window is too
  // narrow for the last operation and the port state side by side.
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setSizeGripEnabled(false);
  auto* panels = new QWidget(StatusBar1);
  auto* stack = new QVBoxLayout(panels);
  stack->setContentsMargins(2, 0, 2, 0);
  stack->setSpacing(0);
  StatusPanel0 = new QLabel(panels);
  StatusPanel0->setObjectName("StatusPanel0");
  StatusPanel1 = new QLabel(panels);
  StatusPanel1->setObjectName("StatusPanel1");
  stack->addWidget(StatusPanel0);
  stack->addWidget(StatusPanel1);
  StatusBar1->addWidget(panels, 1);
  StatusBar1->setGeometry(0, kClientHeight - 40, kClientWidth, 40);

  Panel2 = new QFrame(this);
  Panel2->setObjectName("Panel2");
  Panel2->setFrameShape(QFrame::StyledPanel);
  Panel2->setGeometry(0, 0, kClientWidth, kClientHeight - 40);
  Panel2->setEnabled(false);

  struct Line {
    QPushButton** button;
    const char* name;
    const char* text;
  };
  const Line lines[] = {{&Button4, "Button4", "Address Detect"},
                        {&Button5, "Button5", "Start Test RX"},
                        {&Button3, "Button3", "Show RSSI Graph"},
                        {&Button6, "Button6", "Continous RSSI Read"},
                        {&Button8, "Button8", "Stop RSSI Read"},
                        {&Button7, "Button7", "Reset SLU"},
                        {&Button9, "Button9", "Auto"}};
  int y = 8;
  for (const Line& l : lines) {
    auto* b = new QPushButton(l.text, Panel2);
    b->setObjectName(l.name);
    // Button4 ends at x 120, clear of Label5 at x 126, which shows the detected high address byte.
    b->setGeometry(8, y, l.button == &Button4 ? 112 : 150, 25);
    *l.button = b;
    auto* lamp = new QFrame(Panel2);
    lamp->setObjectName(QString("Shape%1").arg(Shapes.size() + 1));
    // Each button gets a hidden lamp to its right; Lamp(n) shows only the nth, marking the
    // automatic test's step.
    lamp->setGeometry(168, y + 6, 13, 13);
    lamp->setStyleSheet("background-color: red; border: 1px solid black; border-radius: 6px;");
    lamp->hide();
    Shapes.push_back(lamp);
    y += 30;
  }
  Label5 = new QLabel("--", Panel2);
  Label5->setObjectName("Label5");
  Label5->setGeometry(126, 8, 36, 25);
  Label5->setAlignment(Qt::AlignCenter);
  Label6 = new QLabel(Panel2);
  Label6->setObjectName("Label6");
  Label6->hide();
  Label4 = new QLabel("ERROR EN COMPARACION", Panel2);
  Label4->setObjectName("Label4");
  // Placed below the last button, since y has moved past all seven.
  Label4->setGeometry(8, y + 2, 180, 18);
  Label4->setStyleSheet("color: red; font-weight: bold;");
  Label4->hide();

  // The fields and tables the keys work on; not shown.
  const auto edit = [this](QLineEdit** e, const char* name) {
    *e = new QLineEdit(this);
    (*e)->setObjectName(name);
    (*e)->hide();
  };
  edit(&Edit1, "Edit1");
  edit(&Edit2, "Edit2");
  edit(&Edit3, "Edit3");
  edit(&Edit4, "Edit4");
  edit(&Edit5, "Edit5");
  StringGrid1 = new QTableWidget(this);
  StringGrid1->setObjectName("StringGrid1");
  StringGrid1->setColumnCount(TMemoryTable::kColumns);
  StringGrid1->hide();
  StringGrid2 = new QTableWidget(this);
  StringGrid2->setObjectName("StringGrid2");
  StringGrid2->setColumnCount(TOrderTable::kColumns);
  StringGrid2->hide();

  FPort = new TToolPort(this);
  connect(FPort, &TToolPort::StringPacket, this, &TForm1::ApdDataPacket1StringPacket);
  connect(FPort, &TToolPort::PacketTimeout, this, &TForm1::ApdDataPacket1Timeout);

  FGraph = std::make_unique<TRSSIgraph>(ToolRssiGraphOptions());

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  // Refreshes the port-state panel once a second.
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
  Timer1->start();
  Timer2 = new QTimer(this);
  Timer2->setObjectName("Timer2");
  Timer2->setSingleShot(true);
  // The start-up work runs 100 ms later, once the event loop is running.
  Timer2->setInterval(100);
  connect(Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);
  Timer2->start();
  Timer3 = new QTimer(this);
  Timer3->setObjectName("Timer3");
  Timer3->setSingleShot(true);
  // Delay before a request is resent after a bad checksum.
  Timer3->setInterval(50);
  connect(Timer3, &QTimer::timeout, this, &TForm1::Timer3Timer);

  for (const Parameter& p : FParams)
    if (p.key == Key::Unknown)
      std::fprintf(stderr, "SLU_RSSI_Monitor: unknown key \"%s\" ignored\n", p.keyText.c_str());
  // Fills the port panel at once instead of after the first second.
  Timer1Timer();
}

TForm1::~TForm1() = default;

int TForm1::TimeoutMs() const {
  // Ticks of 1/18.2 s to ms: 5 ticks give 274.7, rounded to 275; 0 ticks give 0, raised to 1.
  return std::max(1, static_cast<int>(std::lround(FSettings.timeoutTicks * 1000.0 / 18.2)));
}

// ---------------------------------------------------------------- start-up

void TForm1::Timer2Timer() {
  Timer2->stop();
  std::vector<std::string> lines;
  // The order names are read before the settings; each file comes from the data folder when it
  // exists there, else from beside the program.
  if (ReadLines(ToolFileToRead(FDataDir, FExeDir, kOrdersFileName), &lines))
    FOrders.LoadNames(lines);
  ShowOrders();
  if (ReadLines(ToolFileToRead(FDataDir, FExeDir, kSettingsFileName), &lines))
    ApplySettingsLines(lines, &FSettings);
  FPort->SetPort(Q(FSettings.port));
  FPort->SetBaud(FSettings.baud);
  FPort->SetFormat(FSettings.dataBits, FSettings.parity, FSettings.stopBits);
  FTable.Unit = Upper(FSettings.unit);
  FTable.Base = Upper(FSettings.base);
  FTable.Count = FSettings.count;
  // From here on a bad checksum leads to resending instead of a message box.
  FResend = true;
  Relay();
  Timer1Timer();
  // The command-line parameters start only once the files and the port are set up.
  RunNext();
}

// ---------------------------------------------------------------- command line

void TForm1::After(int ms, std::function<void()> next) {
  QTimer::singleShot(ms, this, [this, next = std::move(next)] {
    // A step queued before the window closed does nothing; with the window as context, it is also
    // dropped if the window is destroyed.
    if (!FClosed) next();
  });
}

void TForm1::RunNext() {
  while (!FClosed && FNext < FParams.size()) {
    bool wait = false;
    Carry(FParams[FNext++], &wait);
    // Only the Delay step resumes the walk, by calling RunNext again; a closing step or AutoRSSI
    // stops it.
    if (wait) return;
  }
}

void TForm1::Carry(const Parameter& p, bool* wait) {
  const std::string& v = p.value;
  // During a continuous read the unit, base and count keep their values and reads and writes are
  // skipped, so the live read is not disturbed; Relay still runs.
  const bool fieldsLocked = FContinuous;
  switch (p.key) {
    case Key::Port:
      if (!ValidPort(v)) {
        Error("Port \"" + Q(v) + "\" is neither a port number nor a device path.");
        break;
      }
      FSettings.port = v;
      FPort->SetPort(Q(v));
      Timer1Timer();
      break;
    case Key::Baud: {
      std::uint32_t baud = 0;
      if (!ParseDecimal(v, &baud) || baud == 0 || baud > 4000000) {
        Error("Baud rate \"" + Q(v) + "\" is not valid.");
        break;
      }
      FSettings.baud = static_cast<int>(baud);
      // Closing makes the next request reopen the port at the new rate, since Open leaves an open
      // port as it is.
      FPort->Close();
      FPort->SetBaud(FSettings.baud);
      Timer1Timer();
      break;
    }
    case Key::Unidad:
      if (!fieldsLocked) FTable.Unit = Upper(v);
      Relay();
      break;
    case Key::Base:
      if (!fieldsLocked) FTable.Base = Upper(v);
      Relay();
      break;
    case Key::Bytes:
      if (!fieldsLocked) FTable.Count = v;
      Relay();
      break;
    case Key::Read:
      if (!fieldsLocked) SendRead();
      break;
    case Key::Delay: {
      std::uint32_t ms = 0;
      if (!ParseDecimal(v, &ms)) {
        Error("Delay \"" + Q(v) + "\" is not a number of milliseconds.");
        break;
      }
      // Capped at a day and rounded down to 10 ms: 1234 waits 1230 ms, while 7 waits not at all
      // and the walk goes on.
      const int steps = static_cast<int>(std::min<std::uint32_t>(ms, 24u * 3600u * 1000u) / 10);
      if (steps == 0) break;
      *wait = true;
      After(steps * 10, [this] { RunNext(); });
      break;
    }
    case Key::Compare:
      if (FTable.Compare(v)) {
        // The last comparison decides the exit code.
        FExitCode = 0;
        Label4->hide();
      } else {
        FExitCode = 1;
        Label4->show();
        std::fprintf(stderr, "SLU_RSSI_Monitor: ERROR EN COMPARACION\n");
      }
      break;
    case Key::Write:
      FTable.WriteFromText(v);
      ShowTables();
      break;
    case Key::Send:
      if (!fieldsLocked) SendWrite();
      break;
    case Key::Order: {
      int number = 0;
      std::string hex;
      if (!SplitOrder(v, &number, &hex)) {
        Error("Order \"" + Q(v) + "\" is not of the form number,value.");
        break;
      }
      SendOrder(number, hex);
      break;
    }
    case Key::Close:
      *wait = true;
      close();
      break;
    case Key::CloseIfNoError:
      // A checksum failure that is still being resent counts as an error.
      if (FBound.Active()) FExitCode = 1;
      // With an error the window stays open and the walk goes on to the next parameter.
      if (FExitCode == 0) {
        *wait = true;
        close();
      }
      break;
    case Key::AutoRSSI:
      *wait = true;
      Button9Click();
      break;
    case Key::Unknown:
      break;
  }
}

// ---------------------------------------------------------------- requests

void TForm1::Relay() {
  if (!FTable.Relay()) Error("The table's base address or byte count is not valid.");
  // Copied back even when the table's Relay failed, so the padded unit and base are what gets
  // saved on close.
  FSettings.unit = FTable.Unit;
  FSettings.base = FTable.Base;
  FSettings.count = FTable.Count;
  ShowTables();
}

void TForm1::ShowTables() {
  Edit1->setText(Q(FTable.Unit));
  Edit2->setText(Q(FTable.Base));
  Edit3->setText(Q(FTable.Count));
  Edit4->setText(Q(FSettings.orderRegister));
  Edit5->setText(QString(QChar(FSettings.separator)));
  // The address fields are locked while the continuous read runs.
  for (QLineEdit* e : {Edit1, Edit2, Edit3}) e->setEnabled(!FContinuous);
  StringGrid1->setRowCount(FTable.RowCount());
  for (int row = 0; row < FTable.RowCount(); ++row)
    for (int c = 0; c < TMemoryTable::kColumns; ++c) {
      QTableWidgetItem* item = StringGrid1->item(row, c);
      // Items are created on first use; rows kept from a larger table are reused.
      if (item == nullptr) {
        item = new QTableWidgetItem;
        StringGrid1->setItem(row, c, item);
      }
      item->setText(Q(FTable.Cell(c, row)));
    }
}

void TForm1::ShowOrders() {
  StringGrid2->setRowCount(FOrders.RowCount());
  for (int row = 0; row < FOrders.RowCount(); ++row)
    for (int c = 0; c < TOrderTable::kColumns; ++c) {
      QTableWidgetItem* item = StringGrid2->item(row, c);
      if (item == nullptr) {
        item = new QTableWidgetItem;
        StringGrid2->setItem(row, c, item);
      }
      item->setText(Q(FOrders.Cell(c, row)));
    }
}

void TForm1::SetStatus(const QString& text) {
  StatusPanel0->setText(text);
  StatusPanel0->setToolTip(text);
}

void TForm1::Error(const QString& text) {
  SetStatus(text);
  std::fprintf(stderr, "SLU_RSSI_Monitor: %s\n", text.toLocal8Bit().constData());
}

void TForm1::AddLog(const char* prefix, const Bytes& bytes) {
  // Only the latest 1000 lines are kept.
  FLog << QString(prefix) + Q(HexText(bytes));
  while (FLog.size() > kLogLines) FLog.removeFirst();
}

void TForm1::Send(ToolRequest request) {
  // A new request replaces any pending one and starts a fresh resend bound; a resend queued for
  // the old one is cancelled.
  Timer3->stop();
  FBound.Reset();
  FPending = std::move(request);
  SendPending();
}

void TForm1::SendPending() {
  // Nothing is sent when no request is pending or the window has closed.
  if (FPending.kind == kNone || FClosed) return;
  const QString error = FPort->Request(FPending.bytes, FPending.expected, TimeoutMs());
  // A request that could not be sent stays pending but is not logged.
  if (!error.isEmpty()) {
    Error(error);
    return;
  }
  AddLog("TX: ", FPending.bytes);
  SetStatus(QString("Enviando trama tipo %1").arg(FPending.kind));
}

void TForm1::SendRead() {
  std::string error;
  if (auto r = BlockReadRequest(FTable, &error))
    Send(std::move(*r));
  else
    Error(Q(error));
}

void TForm1::SendWrite() {
  std::string error;
  if (auto r = BlockWriteRequest(FTable, &error))
    Send(std::move(*r));
  else
    Error(Q(error));
}

bool TForm1::SendOrder(int number, const std::string& hexValue) {
  // Row 0 is the header, so order n sits in row n + 1.
  const int row = number + 1;
  if (row >= FOrders.RowCount()) {
    Error(QString("Order %1 is not in the order table.").arg(number));
    return false;
  }
  // The value goes in through the hex column and is read back from the decimal one, so it is cut
  // to that column's 8 characters and blanks are ignored.
  FOrders.EnterHex(row, Upper(hexValue));
  ShowOrders();
  const std::optional<std::uint32_t> value = FOrders.Value(row);
  if (!value) {
    Error(QString("The value of order %1 is not valid.").arg(number));
    return false;
  }
  std::string error;
  // The order goes to the unit held in the memory table's unit field.
  auto r = OrderRequest(FTable.Unit, FSettings.orderRegister, number, *value, &error);
  if (!r) {
    Error(Q(error));
    return false;
  }
  r->orderRow = row;
  Send(std::move(*r));
  return true;
}

void TForm1::Timer3Timer() {
  Timer3->stop();
  SendPending();
}

void TForm1::CrcFailed() {
  Timer3->stop();
  FBound.Reset();
  // Drops the request so that no late reply or time-out restarts it.
  FPending = {};
  FExitCode = 1;
  Error("Error de CRC : Se ha recibido una respuesta erronea desde el dispositivo");
  // A final checksum failure closes the window only when the parameters would close it by
  // themselves.
  if (ClosesByItself(FParams)) close();
}

void TForm1::ApdDataPacket1StringPacket(const Bytes& reply) {
  AddLog("RX: ", reply);
  // An empty line separates each exchange in the log.
  FLog << QString();
  if (!ReplyChecksumOk(reply)) {
    SetStatus("Error de CRC:  El dispositivo no ha respondido correctamente.");
    // Without FResend, which start-up sets, a bad checksum is only reported, with a box that does
    // not block.
    if (!FResend) {
      auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(),
                                  "Ha ocurrido un error de CRC durante la operación\r\r       Por "
                                  "favor vuelva a intentarlo",
                                  QMessageBox::Ok, this);
      box->setAttribute(Qt::WA_DeleteOnClose);
      box->open();
      SetStatus("Error de CRC : Se ha recibido una respuesta erronea desde el dispositivo");
      return;
    }
    // A reply with no request pending is not resent.
    if (FPending.kind == kNone) return;
    // Within the bound the request is resent 50 ms later by Timer3; past it the request is given
    // up.
    if (FBound.BadReply(FClock->elapsed(), TimeoutMs()))
      Timer3->start();
    else
      CrcFailed();
    return;
  }
  FBound.Reset();
  switch (FPending.kind) {
    case kBlockWrite:
    case kOrderWrite:
      SetStatus("Escritura completada OK.");
      FPending = {};
      break;
    case kBlockRead: {
      // Row 0 is the header, so the table's byte count is RowCount - 1.
      const Bytes values = ReplyData(reply, static_cast<std::size_t>(FTable.RowCount() - 1));
      FTable.FillFromData(values);
      ShowTables();
      SetStatus("Lectura completada OK.");
      FPending = {};
      // The first data byte is plotted as its negative, so a byte of 70 adds -70.
      if (FGraph->isVisible() && FTable.Base == kRssiBase && !values.empty())
        FGraph->AddSample(-static_cast<int>(values[0]));
      // Each good reply starts the next read, which keeps the continuous read going.
      if (FContinuous) SendRead();
      break;
    }
    default:
      break;
  }
}

void TForm1::ApdDataPacket1Timeout() {
  // A late time-out after the reply was handled, or with nothing pending, is ignored.
  if (FPending.kind == kNone) return;
  // A request already failing its checksum goes on being asked for within
  // its bound; a lost reply of the continuous read asks for the next one,
  // so the live read never stalls. Other lost replies are left as they are.
  if (FBound.Active()) {
    if (FBound.BadReply(FClock->elapsed(), TimeoutMs()))
      SendPending();
    else
      CrcFailed();
  } else if (FContinuous && FPending.kind == kBlockRead) {
    SendPending();
  }
}

// ---------------------------------------------------------------- buttons

void TForm1::Detect(std::function<void()> then) {
  // Emptying the values first keeps an older reading from passing as a detection.
  FTable.ClearValues();
  FTable.Unit = "0";
  FTable.Base = "50";
  // Reads two bytes from unit 0 at base 50; their decimal values become the detected address.
  FTable.Count = "2";
  Relay();
  Label5->setText("??");
  SendRead();
  After(100, [this, then = std::move(then)] {
    if (!FTable.Cell(TMemoryTable::kDec, 1).empty()) {
      Label5->setText(Q(FTable.Cell(TMemoryTable::kDec, 1)));
      Label6->setText(Q(FTable.Cell(TMemoryTable::kDec, 2)));
    }
    if (then) then();
  });
}

bool TForm1::UnitFromDetection() {
  std::uint32_t high = 0, low = 0;
  if (!ParseDecimal(Label5->text().toStdString(), &high) ||
      !ParseDecimal(Label6->text().toStdString(), &low) || high > 255 || low > 255) {
    Error("No unit address detected.");
    return false;
  }
  // Detected 12 and 34 give the unit 0C22.
  FTable.Unit = HexDigits(high, 2) + HexDigits(low, 2);
  Relay();
  return true;
}

void TForm1::Button4Click() { Detect({}); }

void TForm1::Button5Click() {
  if (UnitFromDetection()) SendOrder(kOrderStartRx, "0");
}

void TForm1::Button3Click() { FGraph->ShowGraph(); }

void TForm1::Button6Click() {
  FTable.ClearValues();
  if (!UnitFromDetection()) return;
  // A one-byte read at the RSSI base, repeated by each good reply.
  FTable.Base = kRssiBase;
  FTable.Count = "1";
  Relay();
  FContinuous = true;
  ShowTables();
  SendRead();
}

void TForm1::Button8Click() {
  // A read already pending still completes, but no further one follows.
  FContinuous = false;
  ShowTables();
}

void TForm1::Button7Click() {
  if (UnitFromDetection()) SendOrder(kOrderReset, "0");
}

// ---------------------------------------------------------------- automatic test

void TForm1::Lamp(int n) {
  // An n outside 1 to 7 hides every lamp.
  for (std::size_t i = 0; i < Shapes.size(); ++i)
    Shapes[i]->setVisible(static_cast<int>(i) + 1 == n);
}

void TForm1::Button9Click() {
  // Clicks after the test has started are ignored.
  if (FAutoRunning) return;
  FAutoRunning = true;
  AutoStep(1);
}

void TForm1::AutoStep(int step) {
  if (FClosed) return;
  switch (step) {
    case 1:
      Lamp(1);
      // Step 2 waits for the detection's 100 ms check and then 150 ms more.
      Detect([this] { After(150, [this] { AutoStep(2); }); });
      return;
    case 2:
      Lamp(2);
      if (!UnitFromDetection()) return AutoError();
      Button5Click();
      After(100, [this] { AutoStep(3); });
      return;
    case 3:
      Lamp(3);
      Button3Click();
      AutoStep(4);
      return;
    case 4: {
      Lamp(4);
      if (!UnitFromDetection()) return AutoError();
      Button6Click();
      // The window hides while the graph shows the live read.
      hide();
      // Goes on once the user has closed the graph.
      auto resume = std::make_shared<QMetaObject::Connection>();
      *resume = connect(FGraph.get(), &TRSSIgraph::Hidden, this, [this, resume] {
        // The connection removes itself, so the step runs once however often the graph hides
        // again.
        disconnect(*resume);
        if (FClosed) return;
        show();
        AutoStep(5);
      });
      // If the graph is not showing, the step goes on at once.
      if (!FGraph->isVisible()) emit FGraph->Hidden();
      return;
    }
    case 5:
      Lamp(5);
      Button8Click();
      After(200, [this] { AutoStep(6); });
      return;
    case 6:
      Lamp(6);
      if (!UnitFromDetection()) return AutoError();
      Button7Click();
      After(200, [this] { AutoStep(7); });
      return;
    case 7:
      ReleasePort();
      After(200, [this] { close(); });
      return;
    default:
      return;
  }
}

void TForm1::AutoError() {
  FContinuous = false;
  FExitCode = 1;
  show();
  const QString text = "Error on communications, check connections and launch this test again.";
  std::fprintf(stderr, "SLU_RSSI_Monitor: %s\n", text.toLocal8Bit().constData());
  auto* box = new QMessageBox(QMessageBox::Critical, windowTitle(), text, QMessageBox::Ok, this);
  box->setObjectName("AutoErrorBox");
  box->setAttribute(Qt::WA_DeleteOnClose);
  // The window closes once the box is dismissed.
  connect(box, &QMessageBox::finished, this, [this] { close(); });
  box->open();
}

void TForm1::ReleasePort() {
  FPort->DisablePacket();
  FPort->Flush();
  FPort->Close();
}

// ---------------------------------------------------------------- port state, closing

void TForm1::Timer1Timer() {
  const QString port = FPort->Port();
  bool number = false;
  port.toInt(&number);
  // A numeric port is shown as "COM n", as in "COM 3  9600   8 N 1   INACTIVO".
  StatusPanel1->setText(QString("%1  %2   %3 %4 %5   %6")
                            .arg(number ? "COM " + port : port)
                            .arg(FPort->Baud())
                            .arg(FPort->DataBits())
                            .arg(QChar(FPort->Parity()))
                            .arg(FPort->StopBits())
                            .arg(FPort->IsOpen() ? "ACTIVO" : "INACTIVO"));
}

void TForm1::closeEvent(QCloseEvent* event) {
  event->accept();
  // A second close does nothing, so the files are saved and Finished is emitted only once.
  if (FClosed) return;
  FClosed = true;
  FContinuous = false;
  Timer1->stop();
  Timer2->stop();
  Timer3->stop();
  // An unresolved checksum failure makes the exit code 1.
  if (FBound.Active()) FExitCode = 1;
  FGraph->hide();
  ReleasePort();
  // FormClose: the settings and the order names, errors ignored.
  FSettings.port = FPort->Port().toStdString();
  FSettings.unit = FTable.Unit;
  FSettings.base = FTable.Base;
  FSettings.count = FTable.Count;
  WriteLines(FDataDir + kSettingsFileName, SettingsLines(FSettings));
  WriteLines(FDataDir + kOrdersFileName, FOrders.Names());
  emit Finished(FExitCode);
}

}  // namespace verdalo::rssi
