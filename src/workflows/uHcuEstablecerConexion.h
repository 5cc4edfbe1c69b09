#pragma once
// TfHcuEstablecerConexion ("fHcuEstablecerConexion", "Connection Manager"):
// finds a hub (or asks it at the address the user gave for a remote
// connection), reads it and shows its summary. THubConnection does the work.
#include <QGroupBox>
#include <memory>

#include "workflows/ConnectionWindow.h"

namespace verdalo {

class TfHcuEstablecerConexion : public TConnectionWindow {
  Q_OBJECT

 public:
  TfHcuEstablecerConexion(TSecuencia& seq, TSession& session, IShellHost& shell,
                          QWidget* parent = nullptr);
  ~TfHcuEstablecerConexion() override;

  // Start: with the session's "Remote Connection" on, the hub is asked at
  // the session's RemoteAddress; otherwise its address is detected first.
  void Start();

  workflows::THubConnection& Manager() { return *FManager; }

  QFrame* Panel3 = nullptr;
  QGroupBox* GroupBox1 = nullptr;  // "Resources :"
  QFrame* Panel1 = nullptr;

 protected:
  workflows::TConnectionManager& BaseManager() override { return *FManager; }

 private:
  TSession& FSession;
  std::unique_ptr<workflows::THubConnection> FManager;
};

}  // namespace verdalo
