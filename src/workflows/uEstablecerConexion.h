#pragma once
// TfEstablecerConexion ("fEstablecerConexion", "Connection Manager"): finds a
// field unit, reads it and shows its summary. The conversation starts as soon
// as the window opens; TFieldConnection does the work, the window shows it.
#include <QCheckBox>
#include <QGroupBox>
#include <memory>
#include <string>

#include "workflows/ConnectionWindow.h"

namespace verdalo {

class TfEstablecerConexion : public TConnectionWindow {
  Q_OBJECT

 public:
  // exeDir: the suite's folder, with a trailing separator (help pages).
  TfEstablecerConexion(TSecuencia& seq, TSession& session, IShellHost& shell, std::string exeDir,
                       QWidget* parent = nullptr);
  ~TfEstablecerConexion() override;

  // Opening: becomes the sequencer's owner and starts reading the unit.
  void Start();

  void ShowSummary(const workflows::ConnectionSummary& summary) override;

  workflows::TFieldConnection& Manager() { return *FManager; }

  void Button3Click();      // "?"
  void BMedidaAlimClick();  // "M"

  QFrame* Panel1 = nullptr;
  QFrame* Panel3 = nullptr;
  QPushButton* Button3 = nullptr;
  QPushButton* BMedidaAlim = nullptr;
  QCheckBox* ChkPuerto = nullptr;
  QGroupBox* GroupBoxSol = nullptr;  // the frame of the solenoid board names

 protected:
  workflows::TConnectionManager& BaseManager() override { return *FManager; }

 private:
  std::string FExeDir;
  std::unique_ptr<workflows::TFieldConnection> FManager;
};

}  // namespace verdalo
