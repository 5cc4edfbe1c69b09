/*
 * Builds the field-unit Connection Manager window: a status panel, a grid of captioned value rows,
 * a hidden COM port check box, a group of four solenoid board labels, and the "?" and "M" buttons.
 * The window is then handed to TFieldConnection as its view. The objectNames set here are the keys
 * by which a summary's fields look up their controls. Start begins the conversation, "?" opens a
 * help page and "M" asks the manager for a supply measurement.
 */
#include "workflows/uEstablecerConexion.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

#include "workflows/SummaryPanel.h"

namespace verdalo {

TfEstablecerConexion::TfEstablecerConexion(TSecuencia& seq, TSession& session, IShellHost& shell,
                                           std::string exeDir, QWidget* parent)
    : TConnectionWindow("fEstablecerConexion", parent), FExeDir(std::move(exeDir)) {
  resize(397, 450);

  Panel1 = AddStatusPanel("Panel1");
  QGridLayout* grid = AddSummaryPanel();
  int row = AddIdentityRows(grid);
  // AddRows returns the next free grid row, so the widgets added below go under these rows.
  row = AddRows(grid, Panel2,
                {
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
                },
                row);
  // Disabled so the user cannot toggle it. It stays hidden until a summary field of this name
  // checks it and shows it together.
  ChkPuerto = new QCheckBox("COM Port available", Panel2);
  ChkPuerto->setObjectName("ChkPuerto");
  ChkPuerto->setEnabled(false);
  ChkPuerto->setVisible(false);
  grid->addWidget(ChkPuerto, row++, 0, 1, 2);

  GroupBoxSol = new QGroupBox("Type of solenoid I/O :", Panel2);
  GroupBoxSol->setObjectName("GroupBoxSol");
  auto* boards = new QGridLayout(GroupBoxSol);
  // Four labels in a 2x2 grid: i / 2 gives the row and i % 2 the column, so lblSol3 lands in row
  // 1, column 0.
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

  Panel3 = AddClosePanel("Panel3");

  connect(Button3, &QPushButton::clicked, this, &TfEstablecerConexion::Button3Click);
  connect(BMedidaAlim, &QPushButton::clicked, this, &TfEstablecerConexion::BMedidaAlimClick);

  // The manager is created after every control exists, since it receives this window as its view.
  FManager = std::make_unique<workflows::TFieldConnection>(seq, session, shell, *this);
}

TfEstablecerConexion::~TfEstablecerConexion() = default;

void TfEstablecerConexion::Start() { FManager->Start(); }

void TfEstablecerConexion::ShowSummary(const workflows::ConnectionSummary& summary) {
  // The group box has no summary field of its own, so it follows lblSol1's visibility. A summary
  // without lblSol1 hides it.
  TConnectionWindow::ShowSummary(summary);
  const auto* board = summary.Find("lblSol1");
  GroupBoxSol->setVisible(board && board->visible);
}

void TfEstablecerConexion::Button3Click() {
  // The path is checked to stay inside the help folder; the desktop's own
  // handler opens it, no shell is involved.
  const auto path = FManager->HelpPage(FExeDir);
  // Only an existing file is opened. A missing or unnamed page falls through to the general page.
  if (path && QFileInfo::exists(QString::fromStdString(*path))) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(*path)));
    return;
  }
  // No page for this very unit: the Connection Manager's own page explains
  // the summary of every unit.
  const QString general = QString::fromStdString(FExeDir) + "help/connection_manager.htm";
  if (QFileInfo::exists(general)) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(general));
    return;
  }
  // Say so rather than do nothing: no page is installed for this unit, or
  // the unit's product name cannot name one.
  auto* box = new QMessageBox(QMessageBox::Information, windowTitle(),
                              path ? "No help page for this unit : " + QString::fromStdString(*path)
                                   : QString("No help page for this unit."),
                              QMessageBox::Ok, this);
  box->setObjectName("NoHelpPage");
  // The box is not modal here: show() returns at once, and the box deletes itself when dismissed.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->show();
}

void TfEstablecerConexion::BMedidaAlimClick() { FManager->MeasureSupply(); }

}  // namespace verdalo
