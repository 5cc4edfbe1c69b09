#pragma once
// TfHistorico ("fHistorico", "History"): downloads a share of a field unit's
// event log, shows its events one at a time and in two grids, and exports
// them. The download, decoding and exports are in vd_history.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>
#include <QWidget>
#include <functional>
#include <memory>

#include "history/HistoryDownload.h"
#include "history/HistoryLog.h"
#include "link/PortClient.h"
#include "model/Session.h"

namespace verdalo {

class TfHistorico : public QWidget, public IPortClient {
  Q_OBJECT
 public:
  // `sliderPosition` and `frameSize` come from the settings; `storeSlider`
  // receives the position when the window closes.
  TfHistorico(TSecuencia& seq, TSession& session, int sliderPosition, int frameSize,
              std::function<void(int)> storeSlider = {}, QWidget* parent = nullptr);
  ~TfHistorico() override;
  void PlaceBeside(int buttonPanelWidth);

  // IPortClient: replies go to the sequencer; a port timeout is tried again
  // by the sequencer's retries, and a frame it gives up on is left as a gap.
  void PortData(const Bytes& reply) override;
  void PortTimeout() override;

  // Buttons and labels.
  void StartDownload();
  void ResumeDownload();
  void NewerEvent();
  void OlderEvent();
  // Writes the export to `path` ("" on success, else the error text); the
  // buttons ask for the path with a save dialog.
  enum class Format { Text, Csv, Xml };
  std::string ExportTo(Format format, const std::string& path) const;

  const std::vector<history::HistoryEvent>& Events() const { return FEvents; }
  history::HistoryDownload& Download() { return *FDownload; }

  QSlider* JvxSlider1 = nullptr;
  QLabel* Label2 = nullptr;          // the share text beside the slider
  QPushButton* Button1 = nullptr;    // "Start Download"
  QPushButton* btnResume = nullptr;  // "Resume"
  QLabel* Label1 = nullptr;          // status
  QWidget* Panel2 = nullptr;         // progress frame
  QWidget* Panel3 = nullptr;         // progress bar
  QLabel* lblProgress = nullptr;     // frames, bytes per second, time left
  QLabel* Label3 = nullptr;          // event count / "Viewing Event : ..."
  QLabel* Label4 = nullptr;          // "<-- Newer Event"
  QLabel* Label5 = nullptr;          // "Older Event -->"
  QPlainTextEdit* Memo1 = nullptr;
  QTabWidget* PageControl1 = nullptr;
  QTableWidget* JvSGEvContadores = nullptr;
  QTableWidget* JvSGAlarmasSC = nullptr;
  QPushButton* Button2 = nullptr;  // "Export as Text"
  QPushButton* Button3 = nullptr;  // "Export as CSV"
  QPushButton* Button4 = nullptr;  // "Export as XML"
  QPushButton* Button5 = nullptr;  // "Close"

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void SliderMoved(int position);
  void Progress(const history::DownloadProgress& p);
  void Finished();
  void Unpack();
  void ShowEvent(int index);
  void FillGrids();
  void ExportClicked(Format format);

  TSecuencia& FSeq;
  TSession& FSession;
  int FFrameSize;
  std::function<void(int)> FStoreSlider;
  std::unique_ptr<history::HistoryDownload> FDownload;
  std::vector<history::HistoryEvent> FEvents;
  int FIndex = 0;
};

}  // namespace verdalo
