#include "workflows/uHcuEstablecerConexion.h"

#include <QGridLayout>
#include <QMdiSubWindow>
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
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString("Label") + forField);
  return l;
}

}  // namespace

TfHcuEstablecerConexion::TfHcuEstablecerConexion(TSecuencia& seq, TSession& session,
                                                 IShellHost& shell, QWidget* parent)
    : QWidget(parent), FSession(session) {
  setObjectName("fHcuEstablecerConexion");
  setWindowTitle("Connection Manager");
  resize(397, 285);
  setMinimumSize(395, 285);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);

  Panel3 = new QFrame(this);
  Panel3->setObjectName("Panel3");
  Panel3->setFrameStyle(QFrame::Panel | QFrame::Raised);
  auto* top = new QVBoxLayout(Panel3);
  Label1 = new QLabel(workflows::kOfflineLabel, Panel3);
  Label1->setObjectName("Label1");
  Label1->setAlignment(Qt::AlignCenter);
  QFont bold = Label1->font();
  bold.setBold(true);
  bold.setPointSize(13);
  Label1->setFont(bold);
  top->addWidget(Label1);
  root->addWidget(Panel3);

  Panel2 = new QFrame(this);
  Panel2->setObjectName("Panel2");
  auto* grid = new QGridLayout(Panel2);
  struct Row {
    const char* name;
    const char* caption;
  };
  const Row rows[] = {
      {"StaticText14", "Address :"},       {"StaticText16", "Type :"},
      {"StaticText17", "Serial Number :"}, {"StaticText24", "Firmware :"},
      {"StaticText25", "Loader :"},        {"StaticText6", "Hardware :"},
      {"StaticText1", "Installer :"},      {"StaticText2", "Temperature :"},
      {"StaticText3", "Voltage :"},
  };
  int row = 0;
  for (const Row& r : rows) {
    grid->addWidget(Caption(Panel2, r.name, r.caption), row, 0);
    grid->addWidget(ValueField(Panel2, r.name), row, 1);
    ++row;
  }
  GroupBox1 = new QGroupBox("Resources :", Panel2);
  GroupBox1->setObjectName("GroupBox1");
  auto* resources = new QGridLayout(GroupBox1);
  const Row resourceRows[] = {
      {"StaticText11", "Model :"},
      {"StaticText4", "Tx Frequency Range :"},
      {"StaticText5", "Rx Frequency Range :"},
  };
  int rrow = 0;
  for (const Row& r : resourceRows) {
    resources->addWidget(Caption(GroupBox1, r.name, r.caption), rrow, 0);
    resources->addWidget(ValueField(GroupBox1, r.name), rrow, 1);
    ++rrow;
  }
  grid->addWidget(GroupBox1, row, 0, 1, 2);
  Panel2->setVisible(false);
  root->addWidget(Panel2, 1);

  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  auto* bottom = new QHBoxLayout(Panel1);
  Button1 = new QPushButton("Close", Panel1);
  Button1->setObjectName("Button1");
  bottom->addStretch();
  bottom->addWidget(Button1);
  root->addWidget(Panel1);

  connect(Button1, &QPushButton::clicked, this, &TfHcuEstablecerConexion::Button1Click);

  FManager = std::make_unique<workflows::THubConnection>(seq, session, shell, *this);
}

TfHcuEstablecerConexion::~TfHcuEstablecerConexion() = default;

void TfHcuEstablecerConexion::Start() {
  FManager->Start(FSession.RemoteConnection ? FSession.RemoteAddress : -1);
}

void TfHcuEstablecerConexion::PortData(const Bytes& reply) { FManager->PortData(reply); }

void TfHcuEstablecerConexion::PortTimeout() { FManager->PortTimeout(); }

void TfHcuEstablecerConexion::SetStatusLabel(const std::string& text) {
  Label1->setText(QString::fromStdString(text));
}

void TfHcuEstablecerConexion::SetSummaryVisible(bool visible) {
  Panel2->setVisible(visible);
  if (visible) GrowWindowToFit(this);
}

void TfHcuEstablecerConexion::ShowSummary(const workflows::ConnectionSummary& summary) {
  FillSummaryPanel(Panel2, summary);
}

void TfHcuEstablecerConexion::Button1Click() {
  // Inside the main window the frame closes, and the window with it.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
    sub->close();
  else
    close();
}

}  // namespace verdalo
