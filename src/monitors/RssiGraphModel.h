#pragma once
// The RSSI graph's samples, scale and statistics, without any widget.
//
// The graph keeps the last 2000 received signal strength samples (negative
// dBm values; 0 means "no sample"). Sample 2000 is the newest. The window
// (TRSSIgraph) paints what Curve() computes for its plot rectangle.
//
//   RssiGraphModel m(2);           // two pixels per sample
//   m.AddSample(-80, nowMs);
//   auto curve = m.Curve({30, 347, 10, 155});
//   auto stats = m.VisibleStats({30, 347, 10, 155});
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace verdalo {

inline constexpr int kRssiSampleCount = 2000;
// The weakest and strongest levels of the vertical scale.
inline constexpr int kRssiScaleBottom = -135;
inline constexpr int kRssiScaleTop = -50;

// How one RSSI graph behaves: the suite's graph and the diagnostics tool's
// graph are the same class with different options.
struct RssiGraphOptions {
  std::string caption;        // shown at creation
  bool fixedCaption = false;  // true: openers do not change it
  int initialZoom = 1;        // pixels per sample at creation
  bool stayOnTop = true;
  // true: Show places the window beside its owner window (right edge - 15,
  // top + 90); false: the window is centred once at creation and Show leaves
  // it where it is.
  bool placeBesideOwner = true;
};
// The suite's graph: caption set by whoever opens it, zoom 1, on top, placed
// beside the main window.
RssiGraphOptions SuiteRssiGraphOptions();
// The diagnostics tool's graph: "Cont RSSI Graph", zoom 2, an ordinary
// window centred on the screen.
RssiGraphOptions ToolRssiGraphOptions();

// The plot rectangle in window pixels.
struct RssiPlotArea {
  int left = 30;
  int right = 0;
  int top = 10;
  int bottom = 0;
};
// left 30, right width - 18, top 10, bottom height - button panel - 45.
RssiPlotArea PlotAreaFor(int width, int height, int buttonPanelHeight);

// y of a dBm value: -135 on the bottom line, -50 on the top line; values
// that would land at or below bottom - 3 are drawn at bottom - 3.
int RssiY(int dbm, const RssiPlotArea& area);

struct RssiPoint {
  int x = 0;
  int y = 0;
};

// The polyline of the visible samples, newest at the right edge. Each
// sample gives two points (x, y) and (x, y + 1). maximum / minimum are the
// largest and smallest samples drawn (-1000 / 0 when none).
struct RssiCurve {
  std::vector<RssiPoint> points;
  int maximum = -1000;
  int minimum = 0;
};

// Minimum, mean and maximum of the samples drawn.
struct RssiStats {
  int count = 0;
  int minimum = 0;
  int maximum = 0;
  double mean = 0;
};

// Whether the level markers are drawn for a curve's maximum and minimum:
// both magnitudes within 50..135 and different.
bool RssiMarkersShown(int maximum, int minimum);

class RssiGraphModel {
 public:
  explicit RssiGraphModel(int zoom = 1);

  // Shifts the samples one place towards the oldest and stores dbm as the
  // newest; timeMs (milliseconds since the epoch) is kept for the export.
  void AddSample(int dbm, std::int64_t timeMs);
  // All samples to 0.
  void Clear();

  // Sample i, 1 (oldest) .. 2000 (newest).
  int Sample(int i) const { return FSamples[static_cast<std::size_t>(i - 1)]; }
  int Zoom() const { return FZoom; }
  // False (and nothing changed) unless zoom is a positive whole number.
  bool SetZoom(int zoom);
  bool Running() const { return FRunning; }
  void SetRunning(bool running) { FRunning = running; }

  RssiCurve Curve(const RssiPlotArea& area) const;
  RssiStats VisibleStats(const RssiPlotArea& area) const;

  // The samples held, oldest first, as CSV lines "time,dBm" under that
  // header; time is local time "YYYY-MM-DD hh:mm:ss.mmm".
  std::string Csv() const;

 private:
  // Index range (1-based, inclusive) of the samples a plot area shows.
  int FirstVisible(const RssiPlotArea& area) const;

  std::array<int, kRssiSampleCount> FSamples{};
  std::array<std::int64_t, kRssiSampleCount> FTimes{};
  int FZoom = 1;
  bool FRunning = true;
};

// The zoom typed into the graph's zoom dialog: a positive whole number, or
// the message that refuses it.
struct ZoomEntry {
  int Zoom = 0;
  std::string Error;
};
ZoomEntry ParseZoom(const std::string& text);

}  // namespace verdalo
