#include "workflows/uEstablecerConexion.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QMdiSubWindow>
#include <QUrl>
#include <QVBoxLayout>

#include "workflows/SummaryPanel.h"

namespace verdalo {
namespace {

QLabel* ValueField(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setAlignment(Qt::AlignCenter);
  l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  return l;
}

QLabel* Caption(QWidget* parent, const char* forField, const char* text) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  l->setObjectName(QString("Label") + forField);
  return l;
}

}  // namespace

TfEstablecerConexion::TfEstablecerConexion(TSecuencia& seq, TSession& session, IShellHost& shell,
                                           std::string exeDir, QWidget* parent)
    : QWidget(parent), FExeDir(std::move(exeDir)) {
  setObjectName("fEstablecerConexion");
  setWindowTitle("Connection Manager");
  resize(397, 450);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);

  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  auto* top = new QVBoxLayout(Panel1);
  Label1 = new QLabel(QString::fromUtf8(workflows::kOfflineLabel), Panel1);
  Label1->setObjectName("Label1");
  Label1->setAlignment(Qt::AlignCenter);
  QFont bold = Label1->font();
  bold.setBold(true);
  Label1->setFont(bold);
  top->addWidget(Label1);
  root->addWidget(Panel1);

  Panel2 = new QFrame(this);
  Panel2->setObjectName("Panel2");
  auto* grid = new QGridLayout(Panel2);
  struct Row {
    const char* name;
    const char* caption;
  };
  const Row left[] = {
      {"StaticText14", "Address :"},
      {"StaticText16", "Type :"},
      {"StaticText17", "Serial Number :"},
      {"StaticText24", "Firmware :"},
      {"StaticText25", "Loader :"},
      {"StaticText6", "Hardware :"},
      {"StaticText1", "Installer :"},
      {"StaticText2", "Temperature :"},
      {"StaticText3", "Voltage battery:"},
      {"StVoltage12V", "Voltage 12V:"},
      {"Sttiporadio", "Tipo Radio:"},
      {"Stcodigobanda", "Código Banda:"},
      {"StaticText11", "Model :"},
      {"StaticText4", "Solenoid Outputs"},
      {"StaticText5", "Flow Meters"},
      {"StaticText7", "Digital Inputs"},
      {"StaticText8", "Analog Inputs"},
      {"StaticText9", "Totalizers"},
      {"StaticText10", "bits Resolution"},
      {"StaticText12", "Tx Frequency Range :"},
      {"StaticText13", "Rx Frequency Range :"},
  };
  int row = 0;
  for (const Row& r : left) {
    grid->addWidget(Caption(Panel2, r.name, r.caption), row, 0);
    grid->addWidget(ValueField(Panel2, r.name), row, 1);
    ++row;
  }
  ChkPuerto = new QCheckBox("COM Port available", Panel2);
  ChkPuerto->setObjectName("ChkPuerto");
  ChkPuerto->setEnabled(false);
  ChkPuerto->setVisible(false);
  grid->addWidget(ChkPuerto, row++, 0, 1, 2);

  GroupBoxSol = new QGroupBox("Type of solenoid I/O :", Panel2);
  GroupBoxSol->setObjectName("GroupBoxSol");
  auto* boards = new QGridLayout(GroupBoxSol);
  const char* boardNames[] = {"lblSol1", "lblSol2", "lblSol3", "lblSol4"};
  for (int i = 0; i < 4; ++i) {
    auto* l = new QLabel(GroupBoxSol);
    l->setObjectName(boardNames[i]);
    boards->addWidget(l, i / 2, i % 2);
  }
  grid->addWidget(GroupBoxSol, row++, 0, 1, 2);

  Button3 = new QPushButton("?", Panel2);
  Button3->setObjectName("Button3");
  BMedidaAlim = new QPushButton("M", Panel2);
  BMedidaAlim->setObjectName("BMedidaAlim");
  BMedidaAlim->setVisible(false);
  Button3->setFixedWidth(40);
  grid->addWidget(Button3, row, 0);
  grid->addWidget(BMedidaAlim, row, 1);
  Panel2->setVisible(false);
  root->addWidget(Panel2, 1);

  Panel3 = new QFrame(this);
  Panel3->setObjectName("Panel3");
  auto* bottom = new QHBoxLayout(Panel3);
  Button1 = new QPushButton("Close", Panel3);
  Button1->setObjectName("Button1");
  bottom->addStretch();
  bottom->addWidget(Button1);
  root->addWidget(Panel3);

  connect(Button1, &QPushButton::clicked, this, &TfEstablecerConexion::Button1Click);
  connect(Button3, &QPushButton::clicked, this, &TfEstablecerConexion::Button3Click);
  connect(BMedidaAlim, &QPushButton::clicked, this, &TfEstablecerConexion::BMedidaAlimClick);

  FManager = std::make_unique<workflows::TFieldConnection>(seq, session, shell, *this);
}

TfEstablecerConexion::~TfEstablecerConexion() = default;

void TfEstablecerConexion::Start() { FManager->Start(); }

void TfEstablecerConexion::PortData(const Bytes& reply) { FManager->PortData(reply); }

void TfEstablecerConexion::PortTimeout() { FManager->PortTimeout(); }

void TfEstablecerConexion::SetStatusLabel(const std::string& text) {
  Label1->setText(QString::fromStdString(text));
}

void TfEstablecerConexion::SetSummaryVisible(bool visible) {
  Panel2->setVisible(visible);
  if (visible) GrowWindowToFit(this);
}


void TfEstablecerConexion::ShowSummary(const workflows::ConnectionSummary& summary) {
  FillSummaryPanel(Panel2, summary);
  const auto* board = summary.Find("lblSol1");
  GroupBoxSol->setVisible(board && board->visible);
}

void TfEstablecerConexion::Button1Click() {
  // Inside the main window the frame closes, and the window with it.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
    sub->close();
  else
    close();
}

void TfEstablecerConexion::Button3Click() {
  // The path is checked to stay inside the help folder; the desktop's own
  // handler opens it, no shell is involved.
  if (auto path = FManager->HelpPage(FExeDir))
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(*path)));
}

void TfEstablecerConexion::BMedidaAlimClick() { FManager->MeasureSupply(); }

}  // namespace verdalo
