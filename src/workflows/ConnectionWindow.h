#pragma once
// What the two Connection Manager windows share: the status line at the top,
// the summary panel filled from a ConnectionSummary, the "Close" button at the
// bottom, and the port events handed to the window's connection manager.
// TfEstablecerConexion and TfHcuEstablecerConexion lay out their own panels.
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <initializer_list>

#include "link/PortClient.h"
#include "workflows/ConnectionManager.h"

namespace verdalo {

class TConnectionWindow : public QWidget, public IPortClient, public workflows::IConnectionView {
  Q_OBJECT

 public:
  ~TConnectionWindow() override;

  // IPortClient: the replies and timeouts go to the connection manager.
  void PortData(const Bytes& reply) override;
  void PortTimeout() override;

  // IConnectionView.
  void SetStatusLabel(const std::string& text) override;
  void SetSummaryVisible(bool visible) override;
  void ShowSummary(const workflows::ConnectionSummary& summary) override;
  void SetProgress(int done, int total) override;
  void SetCancelEnabled(bool enabled) override;

  void Button1Click();  // "Close"
  void CancelClick();   // "Cancel"

  QLabel* Label1 = nullptr;             // the status line
  QFrame* Panel2 = nullptr;             // the summary, hidden until the unit is read
  QPushButton* Button1 = nullptr;       // "Close"
  QProgressBar* Progress = nullptr;     // "Reading 5 of 11", under Label1
  QPushButton* CancelButton = nullptr;  // "Cancel", beside Close

 protected:
  TConnectionWindow(const char* windowName, QWidget* parent);

  virtual workflows::TConnectionManager& BaseManager() = 0;

  // The top panel `name` holding Label1 ("... offline ...", bold), and the
  // bottom panel `name` holding Button1; both are added to the window.
  QFrame* AddStatusPanel(const char* name, int pointSize = 0);
  QFrame* AddClosePanel(const char* name);
  // Panel2, hidden, taking the space between them.
  QGridLayout* AddSummaryPanel();

  // A caption label ("Label" + the field's name) and the field beside it,
  // one row each from `row` on; returns the next free row.
  struct Row {
    const char* name;
    const char* caption;
  };
  static int AddRows(QGridLayout* grid, QWidget* parent, std::initializer_list<Row> rows,
                     int row = 0);
  // The rows both summaries open with, Address to Temperature, in Panel2.
  int AddIdentityRows(QGridLayout* grid);

 private:
  QVBoxLayout* FRoot = nullptr;
};

}  // namespace verdalo
