/*
 * Builds the hub Connection Manager window: a status panel, identity rows, a voltage row and a
 * "Resources :" group of model and frequency rows, with THubConnection doing the work. Start takes
 * the address from the session only when the connection is remote.
 */
#include "workflows/uHcuEstablecerConexion.h"

namespace verdalo {

TfHcuEstablecerConexion::TfHcuEstablecerConexion(TSecuencia& seq, TSession& session,
                                                 IShellHost& shell, QWidget* parent)
    : TConnectionWindow("fHcuEstablecerConexion", parent), FSession(session) {
  resize(397, 285);
  setMinimumSize(395, 285);

  Panel3 = AddStatusPanel("Panel3", 13);
  QGridLayout* grid = AddSummaryPanel();
  int row = AddIdentityRows(grid);
  row = AddRows(grid, Panel2, {{"StaticText3", "Voltage :"}}, row);
  GroupBox1 = new QGroupBox("Resources :", Panel2);
  GroupBox1->setObjectName("GroupBox1");
  // The group gets its own grid. The returned row is unused because nothing else goes into the
  // group.
  AddRows(new QGridLayout(GroupBox1), GroupBox1,
          {
              {"StaticText11", "Model :"},
              {"StaticText4", "Tx Frequency Range :"},
              {"StaticText5", "Rx Frequency Range :"},
          });
  grid->addWidget(GroupBox1, row, 0, 1, 2);
  Panel1 = AddClosePanel("Panel1");

  FManager = std::make_unique<workflows::THubConnection>(seq, session, shell, *this);
}

TfHcuEstablecerConexion::~TfHcuEstablecerConexion() = default;

void TfHcuEstablecerConexion::Start() {
  // Outside a remote connection, -1 stands in for an address and the manager is left to detect it.
  FManager->Start(FSession.RemoteConnection ? FSession.RemoteAddress : -1);
}

}  // namespace verdalo
