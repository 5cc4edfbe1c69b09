#pragma once
// TfHcuEstablecerConexion ("fHcuEstablecerConexion", "Connection Manager"):
// finds a hub (or asks it at the address the user gave for a remote
// connection), reads it and shows its summary. THubConnection does the work.
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <memory>
#include <string>

#include "shell/PortClient.h"
#include "workflows/ConnectionManager.h"

namespace verdalo {

class TfHcuEstablecerConexion : public QWidget,
                                public IPortClient,
                                public workflows::IConnectionView {
  Q_OBJECT

 public:
  TfHcuEstablecerConexion(TSecuencia& seq, TSession& session, IShellHost& shell,
                          QWidget* parent = nullptr);
  ~TfHcuEstablecerConexion() override;

  // Start: with the session's "Remote Connection" on, the hub is asked at
  // the session's RemoteAddress; otherwise its address is detected first.
  void Start();

  // IPortClient.
  void PortData(const Bytes& reply) override;
  void PortTimeout() override;

  // IConnectionView.
  void SetStatusLabel(const std::string& text) override;
  void SetSummaryVisible(bool visible) override;
  void ShowSummary(const workflows::ConnectionSummary& summary) override;

  workflows::THubConnection& Manager() { return *FManager; }

  void Button1Click();  // "Close"

  QFrame* Panel3 = nullptr;
  QLabel* Label1 = nullptr;
  QFrame* Panel2 = nullptr;
  QGroupBox* GroupBox1 = nullptr;  // "Resources :"
  QFrame* Panel1 = nullptr;
  QPushButton* Button1 = nullptr;

 private:
  TSession& FSession;
  std::unique_ptr<workflows::THubConnection> FManager;
};

}  // namespace verdalo
