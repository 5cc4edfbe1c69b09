#pragma once
// TFHistoricoG5 ("FHistoricoG5"): the week of hourly records of models 34
// and 48: the index of stored days and, per day, 24 hourly records.
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "history/HistoryDownload.h"
#include "history/HistoryG5.h"
#include "link/PortClient.h"
#include "model/Session.h"

namespace verdalo {

class TFHistoricoG5 : public QWidget, public IPortClient {
  Q_OBJECT
 public:
  TFHistoricoG5(TSecuencia& seq, TSession& session, QWidget* parent = nullptr);
  ~TFHistoricoG5() override;
  void PlaceBeside(int buttonPanelWidth) { move(buttonPanelWidth + 20, 10); }
  void PortData(const Bytes& reply) override;
  void PortTimeout() override;

  // Reads the week index (done when the window opens).
  void ReadIndex();
  // A date cell of the index: day d (0..6).
  void OpenDay(int d);
  // "Export as CSV": reads the days not read yet, one after the other with a
  // pause of 500 ms, then asks for the file.
  void ExportClicked();
  // The CSV of the days read; a day with data that could not be read is
  // left out and named in `missing`.
  std::string ExportTo(const std::string& path, std::vector<int>* missing = nullptr) const;
  history::HistoryDownload& Download() { return *FDownload; }
  bool IndexRead() const { return FIndexRead; }

  QTabWidget* PageControl1 = nullptr;
  QTableWidget* StringGrid1 = nullptr;  // index
  QTableWidget* StringGrid2 = nullptr;  // detail
  QLabel* Label1 = nullptr;             // "Date:"
  QLabel* Label2 = nullptr;             // the day's date
  QPushButton* Button1 = nullptr;       // "Export as CSV"
  QPushButton* Button2 = nullptr;       // "Close"

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void Finished();
  void NextExportDay();
  void FillDetail(int d);
  QString DateText(int d) const;
  TSecuencia& FSeq;
  TSession& FSession;
  std::unique_ptr<history::HistoryDownload> FDownload;
  std::array<std::optional<history::Stamp>, 7> FWeek;
  std::array<std::optional<std::array<history::HourRecord, 24>>, 7> FDays;
  bool FIndexRead = false;
  int FReading = -1;  // day being read, -1 = the index
  int FShown = -1;
  std::vector<int> FExportQueue;
  bool FExporting = false;
};

}  // namespace verdalo
