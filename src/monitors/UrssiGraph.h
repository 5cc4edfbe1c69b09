#pragma once
// TRSSIgraph: the RSSI graph window. It plots the last received signal
// strength samples against a fixed scale from -135 dBm (bottom) to -50 dBm
// (top), with dashed guide lines, a lime line at -80 and a red one at -90,
// and markers at the strongest and weakest level shown. It lives for the
// whole run of its program and is only shown and hidden.
//
// The suite's graph and the diagnostics tool's graph are this one class,
// told apart by RssiGraphOptions (caption, first zoom, stay on top,
// placement). Samples come from whoever reads the unit: AddSample keeps a
// sample only while the window is shown and running ("Pause" / "Run").
//
// Besides the classic buttons, "Save" writes the held samples as CSV
// (time, dBm) and the picture as PNG, and a line under the buttons shows the
// minimum, mean and maximum of the samples drawn.
#include <QPointer>
#include <QWidget>
#include <functional>

#include "monitors/RssiGraphModel.h"

class QFrame;
class QInputDialog;
class QLabel;
class QPushButton;
class QTimer;

namespace verdalo {

class TRSSIgraph : public QWidget {
  Q_OBJECT

 public:
  explicit TRSSIgraph(const RssiGraphOptions& options, QWidget* parent = nullptr);

  // Shows the window in normal state at its minimum size, places the buttons
  // and resets the markers. With placeBesideOwner, owner (the main window)
  // gives the place: its right edge - graph width - 15, its top + 90.
  void ShowGraph(QWidget* owner = nullptr);
  // The opener's caption; ignored when the options fix it.
  void SetCaption(const QString& caption);
  // A sample (negative dBm), kept only while shown and running.
  void AddSample(int dbm);

  const RssiGraphModel& Model() const { return FModel; }
  const RssiGraphOptions& Options() const { return FOptions; }
  // Largest and smallest sample of the last paint (-1000 / 0 when none).
  int Maximum() const { return FMaximum; }
  int Minimum() const { return FMinimum; }
  RssiPlotArea PlotArea() const;

  // Writes the samples to csvPath and the picture to pngPath. Returns "" or
  // the error text.
  QString SaveTo(const QString& csvPath, const QString& pngPath);
  // How "Save" asks for the file name; tests put their own in its place.
  // It is given a suggested CSV path and calls done with the chosen one (or
  // an empty text when cancelled).
  using SaveDialog =
      std::function<void(const QString& suggested, std::function<void(const QString&)> done)>;
  void SetSaveDialog(SaveDialog dialog) { FSaveDialog = std::move(dialog); }

  // Components.
  QFrame* Panel1 = nullptr;        // button panel
  QPushButton* Button1 = nullptr;  // "Pause" / "Run"
  QPushButton* Button2 = nullptr;  // "Clear"
  QPushButton* Button3 = nullptr;  // "Zoom"
  QPushButton* Button4 = nullptr;  // "Close"
  QPushButton* Button5 = nullptr;  // "?" (hidden)
  QPushButton* Button6 = nullptr;  // "Save"
  QLabel* Label1 = nullptr;        // statistics of the samples drawn
  QTimer* Timer1 = nullptr;        // repaint, 300 ms while shown

  static constexpr int kMinWidth = 365;
  static constexpr int kMinHeight = 260;

 signals:
  // The window was hidden ("Close", the window's close box, or hide()).
  void Hidden();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Button1Click();  // Pause / Run
  void Button2Click();  // Clear
  void Button3Click();  // Zoom
  void Button4Click();  // Close
  void Button5Click();  // ?
  void Button6Click();  // Save
  void Timer1Timer();
  void PlaceButtons();
  void ResetMarkers();
  void ShowStats();

  RssiGraphOptions FOptions;
  RssiGraphModel FModel;
  int FMaximum = -1000;
  int FMinimum = 0;
  QPointer<QInputDialog> FZoomDialog;
  SaveDialog FSaveDialog;
};

}  // namespace verdalo
