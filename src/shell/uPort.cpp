#include "shell/uPort.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStringList>
#include <QTimer>

#include "formats/ProfileFiles.h"
#include "shell/AppContext.h"
#include "shell/DemoUnit.h"
#include "shell/PortChoices.h"
#include "shell/SerialPorts.h"
#include "shell/ShellRules.h"
#include "transport/UComPort.h"

namespace verdalo {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
constexpr char kRecentKey[] = "ports/recent";
// The timeout the port uses when line 1 has none.
constexpr int kDefaultReadTimeoutMs = 1000;
}  // namespace

std::vector<std::string> TfPort::RecentPorts() {
  std::vector<std::string> out;
  for (const QString& p : QSettings().value(kRecentKey).toStringList())
    out.push_back(p.toStdString());
  return out;
}

void TfPort::SetRecentPorts(const std::vector<std::string>& ports) {
  QStringList list;
  for (const std::string& p : ports) list << Q(p);
  QSettings().setValue(kRecentKey, list);
}

TfPort::TfPort(TAppContext& context, QWidget* parent) : QDialog(parent), FContext(context) {
  setObjectName("fPort");
  setWindowTitle("Ports Settings");
  setWindowModality(Qt::WindowModal);

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(16, 16, 16, 12);
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(10);
  auto addRow = [&](int row, const char* caption, const char* name) {
    auto* label = new QLabel(caption, this);
    label->setObjectName(QString(name) + "Label");
    auto* box = new QComboBox(this);
    box->setObjectName(name);
    box->setEditable(false);
    box->setMinimumWidth(260);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    grid->addWidget(label, row, 0, Qt::AlignRight);
    grid->addWidget(box, row, 1);
    return box;
  };
  ComboBox1 = addRow(0, "Local Com Port : :", "ComboBox1");
  // Besides the listed ports, a port number or a device path may be typed
  // (a pseudo-terminal, a /dev/serial/by-id link).
  ComboBox1->setEditable(true);
  ComboBox1->setInsertPolicy(QComboBox::NoInsert);
  ComboBox1->setMaxVisibleItems(16);
  ComboBox1->setStyleSheet("QComboBox { combobox-popup: 0; }");  // a scrolling list
  ComboBox2 = addRow(1, "Bitrate (Bauds) :", "ComboBox2");
  ComboBox3 = addRow(2, "Character Format :", "ComboBox3");
  for (const char* baud :
       {"300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"})
    ComboBox2->addItem(baud);
  for (const char* format : {"8 N 1", "8 E 1", "8 O 1", "8 M 1", "8 S 1", "8 N 2", "7 E 1", "7 O 1",
                             "7 M 1", "7 S 1", "7 N 2", "7 E 2", "7 O 2", "7 M 2", "7 S 2"})
    ComboBox3->addItem(format);

  // The read timeout: at a low bit rate a unit's reply takes longer than
  // the usual timeout allows.
  auto* timeoutLabel = new QLabel("Read Timeout :", this);
  timeoutLabel->setObjectName("SpinTimeoutLabel");
  SpinTimeout = new QSpinBox(this);
  SpinTimeout->setObjectName("SpinTimeout");
  SpinTimeout->setRange(kMinReadTimeoutMs, 99999);  // five characters in line 1
  SpinTimeout->setSingleStep(100);
  SpinTimeout->setSuffix(" ms");
  SpinTimeout->setToolTip("How long a reply may take. Raise it at 1200 baud and below.");
  timeoutLabel->setBuddy(SpinTimeout);
  grid->addWidget(timeoutLabel, 3, 0, Qt::AlignRight);
  grid->addWidget(SpinTimeout, 3, 1, Qt::AlignLeft);

  auto* buttons = new QHBoxLayout;
  ButtonRefresh = new QPushButton("&Refresh", this);
  ButtonRefresh->setObjectName("ButtonRefresh");
  ButtonRefresh->setToolTip("Look for serial devices again");
  buttons->addWidget(ButtonRefresh);
  Button3 = new QPushButton("Default", this);
  Button3->setObjectName("Button3");
  Button1 = new QPushButton("OK", this);
  Button1->setObjectName("Button1");
  Button1->setDefault(true);
  Button2 = new QPushButton("Cancel", this);
  Button2->setObjectName("Button2");
  buttons->addWidget(Button3);
  buttons->addStretch(1);
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  grid->addLayout(buttons, 4, 0, 1, 2);
  connect(ButtonRefresh, &QPushButton::clicked, this, &TfPort::RefreshClick);

  connect(Button1, &QPushButton::clicked, this, &TfPort::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  connect(Button3, &QPushButton::clicked, this, &TfPort::Button3Click);
}

void TfPort::FillPorts() {
  ComboBox1->clear();
  const std::vector<PortChoice> choices = MakePortChoices(ListPorts(), RecentPorts());
  bool inRecent = false;
  for (const PortChoice& c : choices) {
    // A line between the ports used last and the full list.
    if (inRecent && !c.recent) ComboBox1->insertSeparator(ComboBox1->count());
    inRecent = c.recent;
    ComboBox1->addItem(Q(c.text), Q(c.port));
    if (!c.toolTip.empty())
      ComboBox1->setItemData(ComboBox1->count() - 1, Q(c.toolTip), Qt::ToolTipRole);
  }
}

void TfPort::RefreshClick() {
  const QString chosen = ComboBox1->currentData().toString();
  const QString typed = ComboBox1->currentText();
  FillPorts();
  const int index = chosen.isEmpty() ? -1 : ComboBox1->findData(chosen);
  ComboBox1->setCurrentIndex(index);
  if (index < 0 && !typed.isEmpty()) ComboBox1->setEditText(typed);
}

void TfPort::Execute() {
  FormShow();
  open();
}

void TfPort::FormShow() {
  FillPorts();
  Button1->setEnabled(true);
  Button2->setEnabled(true);
  const PortLineView view = ReadPortLine(FContext.Settings().Line(settings_line::kPort));
  // A device the machine's list does not name (a pseudo-terminal, a link of
  // the user's own) is still the port of line 1: list it before "Demo unit",
  // so that the box says which port OK keeps and it can be chosen again.
  if (!view.port.empty() && view.port[0] == '/' && ComboBox1->findData(Q(view.port)) < 0)
    ComboBox1->insertItem(ComboBox1->count() - 1, Q(view.port), Q(view.port));
  int portIndex = -1;
  if (FContext.DemoRunning()) {
    portIndex = ComboBox1->findData(QString(kDemoEntry));
  } else if (const int n = ComPortNumber(view.port); n > 0) {
    portIndex = ComboBox1->findData(QString::number(n));
  } else if (!view.port.empty()) {
    portIndex = ComboBox1->findData(Q(view.port));
  }
  ComboBox1->setCurrentIndex(portIndex);
  ComboBox2->setCurrentIndex(ComboBox2->findText(Q(view.baud)));
  ComboBox3->setCurrentIndex(ComboBox3->findText(Q(view.format)));
  SpinTimeout->setValue(
      ReadTimeoutOf(FContext.Settings().Line(settings_line::kPort), kDefaultReadTimeoutMs));
}

void TfPort::Button3Click() {
  ComboBox2->setCurrentIndex(ComboBox2->findText("9600"));
  ComboBox3->setCurrentIndex(ComboBox3->findText("8 N 1"));
}

void TfPort::Button1Click() {
  // Closing the port would cut a conversation short.
  if (FContext.ConversationRunning()) {
    auto* box = new QMessageBox(QMessageBox::Warning, "Ports Settings", kConversationRunning,
                                QMessageBox::Ok, this);
    box->setObjectName("PortBusy");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
    return;
  }
  const std::string oldLine = FContext.Settings().Line(settings_line::kPort);
  const PortLineView old = ReadPortLine(oldLine);
  // Text typed into the port box that names no listed item is a port of the
  // user's own; one that is neither a port number nor a device path is refused.
  const QString text = ComboBox1->currentText().trimmed();
  const bool typed = !text.isEmpty() && ComboBox1->findText(text) < 0;
  const std::string typedPort = typed ? TypedPortField(text.toStdString()) : std::string();
  if (typed && typedPort.empty()) {
    auto* box =
        new QMessageBox(QMessageBox::Warning, "Ports Settings",
                        "Not a port number or a device path : " + text, QMessageBox::Ok, this);
    box->setObjectName("PortRefused");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
    return;
  }
  const bool demo = !typed && ComboBox1->currentData().toString() == kDemoEntry;
  // A box left without a choice keeps what the line had; the demo unit keeps
  // the user's port in the line, since its device lasts only for this run.
  const std::string port = typed ? typedPort
                           : ComboBox1->currentIndex() < 0 || demo
                               ? old.port
                               : ComboBox1->currentData().toString().toStdString();
  const std::string baud =
      ComboBox2->currentIndex() < 0 ? old.baud : ComboBox2->currentText().toStdString();
  const std::string format =
      ComboBox3->currentIndex() < 0 ? old.format : ComboBox3->currentText().toStdString();
  // The sixth field is the read timeout the dialog shows.
  const std::string line =
      MakePortLine(port, baud, format, "0 0 0 0 0 " + std::to_string(SpinTimeout->value()));
  if (!demo) SetRecentPorts(RememberPort(RecentPorts(), port));
  FContext.Settings().SetLine(settings_line::kPort, line);
  FContext.Port().Close();
  Button1->setEnabled(false);
  Button2->setEnabled(false);

  QPointer<TfPort> self(this);
  TAppContext* context = &FContext;
  const int demoModel = context->DemoRunning() ? context->DemoModel() : kDefaultDemoModel;
  QTimer::singleShot(kReopenDelayMs, this, [self, context, demo, demoModel, line] {
    if (!self) return;
    std::string error;
    if (demo) {
      error = context->StartDemo(demoModel);
    } else if (context->DemoRunning()) {
      context->StopDemo();  // the port goes back to line 1
    } else {
      error = context->ApplyPortSettings(line);
    }
    self->accept();
    if (!error.empty()) {
      auto* box = new QMessageBox(QMessageBox::Warning, "Ports Settings", Q(error), QMessageBox::Ok,
                                  self->parentWidget());
      box->setAttribute(Qt::WA_DeleteOnClose);
      box->show();
    }
  });
}

}  // namespace verdalo
