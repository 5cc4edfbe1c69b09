#pragma once
// TfCreaPerfil ("fCreaPerfil", "Connection Manager" in offline form): opened
// by CONNECT while "Work Offline" is on and no image is loaded. It reads the
// field unit on the line, if one answers, with its resource panel kept
// hidden; without a unit it says so. The main window opens the Connection
// Manager once this window is closed and an image is there.
#include <memory>

#include "workflows/ConnectionWindow.h"

namespace verdalo {

class TfCreaPerfil : public TConnectionWindow {
  Q_OBJECT

 public:
  TfCreaPerfil(TSecuencia& seq, TSession& session, IShellHost& shell, QWidget* parent = nullptr);
  ~TfCreaPerfil() override;

  // The open operation: becomes the sequencer's owner and starts reading.
  void InitOfflineConnection();

  // The resource panel stays hidden in this window.
  void SetSummaryVisible(bool visible) override;

  workflows::TOfflineConnection& Manager() { return *FManager; }

  QFrame* Panel1 = nullptr;
  QFrame* Panel3 = nullptr;

 protected:
  workflows::TConnectionManager& BaseManager() override { return *FManager; }

 private:
  std::unique_ptr<workflows::TOfflineConnection> FManager;
};

}  // namespace verdalo
