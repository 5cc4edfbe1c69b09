#pragma once
// TFHistoricoG5ACTIVE ("FHistoricoG5ACTIVE", "Historical records"): the typed
// event records of generation-5 and 6 units (models 63, 69, 70, 72).
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QWidget>
#include <memory>

#include "history/HistoryDownload.h"
#include "history/HistoryG5.h"
#include "link/PortClient.h"
#include "model/Session.h"

namespace verdalo {

class TFHistoricoG5ACTIVE : public QWidget, public IPortClient {
  Q_OBJECT
 public:
  TFHistoricoG5ACTIVE(TSecuencia& seq, TSession& session, QWidget* parent = nullptr);
  ~TFHistoricoG5ACTIVE() override;
  void PlaceBeside(int buttonPanelWidth) { move(buttonPanelWidth + 20, 10); }
  void PortData(const Bytes& reply) override;
  void PortTimeout() override;

  void StartDownload();
  void ShowRecord(int number);  // 1-based place in the area
  void Newer();
  void Older();
  std::string ExportTo(const std::string& path) const;
  const std::vector<history::ActiveRecord>& Records() const { return FRecords; }
  history::HistoryDownload& Download() { return *FDownload; }

  QSlider* JvxSlider1 = nullptr;
  QLabel* Label2 = nullptr;
  QPushButton* Button1 = nullptr;  // "Start Download"
  QPushButton* btnResume = nullptr;
  QLabel* Label1 = nullptr;  // status
  QLabel* lblProgress = nullptr;
  QListWidget* ListBox1 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QPushButton* Button3 = nullptr;  // "<-- Newer Registry"
  QPushButton* Button4 = nullptr;  // "Older Registry -->"
  QPushButton* Button2 = nullptr;  // "Export as CSV"
  QPushButton* Button5 = nullptr;  // "Close"

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void Finished();
  TSecuencia& FSeq;
  TSession& FSession;
  std::unique_ptr<history::HistoryDownload> FDownload;
  std::vector<history::ActiveRecord> FRecords;  // records read, by place
  int FCurrent = 0;
  int FLast = 0;  // places planned
};

}  // namespace verdalo
