/*
 * Keeps a fixed window of 2000 dBm samples with their capture times and turns it into what the
 * graph window draws: a polyline, marker levels, statistics and a CSV export. AddSample pushes
 * onto the newest end. Curve and VisibleStats both walk back from the newest sample to
 * FirstVisible, which depends on the plot width and the zoom, so they cover the same samples. Zero
 * marks an empty slot and is skipped everywhere.
 */
#include "monitors/RssiGraphModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace verdalo {

// Default options: an empty caption the opener may change, zoom 1, on top, placed beside the
// owner.
RssiGraphOptions SuiteRssiGraphOptions() { return {}; }

RssiGraphOptions ToolRssiGraphOptions() {
  RssiGraphOptions o;
  o.caption = "Cont RSSI Graph";
  o.fixedCaption = true;
  o.initialZoom = 2;
  o.stayOnTop = false;
  o.placeBesideOwner = false;
  return o;
}

RssiPlotArea PlotAreaFor(int width, int height, int buttonPanelHeight) {
  // A 365 x 260 window with a 52-pixel panel gives {30, 347, 10, 163}.
  return {30, width - 18, 10, height - buttonPanelHeight - 45};
}

int RssiY(int dbm, const RssiPlotArea& area) {
  // k is pixels per dBm and is negative because stronger levels go up. With top 10 and bottom 163,
  // k = 153 / -85 = -1.8, so -80 maps to 163 - 1.8 * 55 = 64 and -50 to 10. -135 maps to 163,
  // which the limit then lifts to 160.
  const double k = static_cast<double>(area.bottom - area.top) / (kRssiScaleBottom - kRssiScaleTop);
  const int y = static_cast<int>(std::lround(area.bottom + k * (dbm - kRssiScaleBottom)));
  return std::min(y, area.bottom - 3);
}

bool RssiMarkersShown(int maximum, int minimum) {
  const auto inScale = [](int v) {
    const int m = std::abs(v);
    // The magnitude is compared, so -80 and 80 both count as within 50..135; the -1000 / 0 an
    // empty curve reports both fail.
    return m >= -kRssiScaleTop && m <= -kRssiScaleBottom;
  };
  return inScale(maximum) && inScale(minimum) && maximum != minimum;
}

RssiGraphModel::RssiGraphModel(int zoom) { SetZoom(zoom); }

void RssiGraphModel::AddSample(int dbm, std::int64_t timeMs) {
  // Index 0 is the oldest. Every call moves all 2000 entries one place left, dropping the oldest.
  std::move(FSamples.begin() + 1, FSamples.end(), FSamples.begin());
  std::move(FTimes.begin() + 1, FTimes.end(), FTimes.begin());
  FSamples.back() = dbm;
  FTimes.back() = timeMs;
}

void RssiGraphModel::Clear() {
  FSamples.fill(0);
  FTimes.fill(0);
}

bool RssiGraphModel::SetZoom(int zoom) {
  if (zoom < 1) return false;
  FZoom = zoom;
  return true;
}

int RssiGraphModel::FirstVisible(const RssiPlotArea& area) const {
  // A plot 317 pixels wide holds 317 samples at zoom 1, so the first visible is 1683, and 158 at
  // zoom 2, so the first is 1842. The result never drops below index 1.
  const int span = std::max(0, area.right - area.left) / FZoom;
  return std::max(1, kRssiSampleCount - span);
}

RssiCurve RssiGraphModel::Curve(const RssiPlotArea& area) const {
  RssiCurve c;
  for (int j = kRssiSampleCount; j >= FirstVisible(area); --j) {
    const int v = Sample(j);
    if (v == 0) continue;
    const int x = area.right + (j - kRssiSampleCount) * FZoom;
    const int y = RssiY(v, area);
    c.points.push_back({x, y});
    // A second point one pixel lower gives each sample its own short segment, so even a lone
    // sample is visible.
    c.points.push_back({x, y + 1});
    c.maximum = std::max(c.maximum, v);
    c.minimum = std::min(c.minimum, v);
  }
  return c;
}

RssiStats RssiGraphModel::VisibleStats(const RssiPlotArea& area) const {
  RssiStats s;
  long long sum = 0;
  for (int j = kRssiSampleCount; j >= FirstVisible(area); --j) {
    const int v = Sample(j);
    if (v == 0) continue;
    if (s.count == 0) s.minimum = s.maximum = v;
    s.minimum = std::min(s.minimum, v);
    s.maximum = std::max(s.maximum, v);
    sum += v;
    ++s.count;
  }
  if (s.count > 0) s.mean = static_cast<double>(sum) / s.count;
  return s;
}

std::string RssiGraphModel::Csv() const {
  std::string out = "time,dBm\n";
  char line[64];
  for (std::size_t i = 0; i < FSamples.size(); ++i) {
    if (FSamples[i] == 0) continue;
    // The epoch milliseconds are split, so 1234567 becomes second 1234 and fraction .567.
    const std::time_t secs = static_cast<std::time_t>(FTimes[i] / 1000);
    std::tm local{};
    localtime_r(&secs, &local);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(line, sizeof line, "%s.%03d,%d\n", when, static_cast<int>(FTimes[i] % 1000),
                  FSamples[i]);
    out += line;
  }
  return out;
}

ZoomEntry ParseZoom(const std::string& text) {
  ZoomEntry e;
  const std::size_t first = text.find_first_not_of(" \t");
  const std::size_t last = text.find_last_not_of(" \t");
  const std::string t =
      first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
  // At most six digits keeps atoi in range. Signs, inner spaces and other characters are refused,
  // while leading zeros pass: "007" gives 7.
  bool digits = !t.empty() && t.size() <= 6;
  for (char ch : t) digits = digits && ch >= '0' && ch <= '9';
  const int zoom = digits ? std::atoi(t.c_str()) : 0;
  if (zoom < 1) {
    e.Error =
        "'" + text + "' is not a valid zoom: enter a whole number of pixels per sample, 1 or more.";
    return e;
  }
  e.Zoom = zoom;
  return e;
}

}  // namespace verdalo
