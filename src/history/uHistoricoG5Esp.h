#pragma once
// TFHistoricoG5Esp ("FHistoricoG5Esp", "Histórico riego"): the irrigation
// records of models 52 and 58.
#include <QLabel>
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

class TFHistoricoG5Esp : public QWidget, public IPortClient {
  Q_OBJECT
 public:
  TFHistoricoG5Esp(TSecuencia& seq, TSession& session, QWidget* parent = nullptr);
  ~TFHistoricoG5Esp() override;
  void PlaceBeside(int buttonPanelWidth) { move(buttonPanelWidth + 20, 10); }
  void PortData(const Bytes& reply) override;
  void PortTimeout() override;

  void StartDownload();
  void ShowIrrigation(int n);  // 1..512
  std::string ExportTo(const std::string& path) const;
  history::HistoryDownload& Download() { return *FDownload; }

  QSlider* JvxSlider1 = nullptr;
  QLabel* Label2 = nullptr;
  QPushButton* Button1 = nullptr;  // "Start Download"
  QPushButton* btnResume = nullptr;
  QLabel* Label1 = nullptr;  // status
  QLabel* lblProgress = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QPushButton* Button3 = nullptr;  // "<-- Newer Event"
  QPushButton* Button4 = nullptr;  // "Older Event -->"
  QPushButton* Button2 = nullptr;  // "Export as CSV"
  QPushButton* Button5 = nullptr;  // "Close"

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void Finished();
  TSecuencia& FSeq;
  TSession& FSession;
  std::unique_ptr<history::HistoryDownload> FDownload;
  // The 512 record places; a place of a read not answered is empty.
  std::vector<std::optional<history::IrrigationRecord>> FPlaces;
  int FCurrent = 1;
};

}  // namespace verdalo
