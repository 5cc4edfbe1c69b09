/*
 * Builds the offline Connection Manager window with a status panel, a summary panel that stays
 * hidden and a close panel. TOfflineConnection reads the unit once InitOfflineConnection is
 * called.
 */
#include "workflows/uCreaPerfil.h"

namespace verdalo {

TfCreaPerfil::TfCreaPerfil(TSecuencia& seq, TSession& session, IShellHost& shell, QWidget* parent)
    : TConnectionWindow("fCreaPerfil", parent) {
  setWindowTitle("Connection Manager");
  resize(397, 285);
  Panel1 = AddStatusPanel("Panel1");
  Label1->setWordWrap(true);
  AddSummaryPanel();
  Panel3 = AddClosePanel("Panel3");
  FManager = std::make_unique<workflows::TOfflineConnection>(seq, session, shell, *this);
}

TfCreaPerfil::~TfCreaPerfil() = default;

void TfCreaPerfil::InitOfflineConnection() { FManager->Start(); }

// The requested visibility is ignored: the base is always told false.
void TfCreaPerfil::SetSummaryVisible(bool) { TConnectionWindow::SetSummaryVisible(false); }

}  // namespace verdalo
