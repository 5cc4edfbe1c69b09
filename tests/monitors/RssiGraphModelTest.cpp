// The RSSI graph's scale, curve, markers and statistics, without a display.
#include <gtest/gtest.h>

#include "monitors/RssiGraphModel.h"

using namespace verdalo;

namespace {

// The plot of a window at its minimum size with a 52-pixel button panel.
const RssiPlotArea kArea = PlotAreaFor(365, 260, 52);

// The margins are fixed at 30 left, 18 right, 10 top and 45 above the button panel: 260 - 52 - 45
// gives a bottom of 163.
TEST(RssiGraphModel, PlotAreaFollowsTheWindow) {
  EXPECT_EQ(kArea.left, 30);
  EXPECT_EQ(kArea.right, 365 - 18);
  EXPECT_EQ(kArea.top, 10);
  EXPECT_EQ(kArea.bottom, 260 - 52 - 45);
}

TEST(RssiGraphModel, ScaleRunsFromMinus135AtTheBottomToMinus50AtTheTop) {
  // 85 pixels span the 85 dB from -50 to -135, so y = top + (-50 - dbm): -80 gives 10 + 30 = 40.
  const RssiPlotArea a{30, 347, 10, 95};  // 85 pixels: one per dB
  struct Case {
    int dbm;
    int y;
  } cases[] = {
      {-50, 10},   // top line
      {-80, 40},   //
      {-131, 91},  // just above the floor
      {-132, 92},  // bottom - 3
      {-135, 92},  // the bottom line itself is drawn 3 pixels up
      {-200, 92},  // weaker values too
      {-30, -10},  // no limit at the top
  };
  // Values below -132 clamp to bottom - 3 = 92, but nothing clamps at the top, so -30 maps to 10 -
  // 20 = -10.
  for (const Case& c : cases) EXPECT_EQ(RssiY(c.dbm, a), c.y) << c.dbm;
}

TEST(RssiGraphModel, NewestSampleIsAtTheRightEdgeAndZoomSpacesThem) {
  // At zoom 2 the samples sit two pixels apart.
  RssiGraphModel m(2);
  m.AddSample(-80, 0);
  m.AddSample(-90, 0);
  const RssiCurve c = m.Curve(kArea);
  // Each sample is drawn as two points, at y and y + 1, so two samples make four.
  ASSERT_EQ(c.points.size(), 4u);
  EXPECT_EQ(c.points[0].x, kArea.right);  // -90, the newest
  EXPECT_EQ(c.points[0].y, RssiY(-90, kArea));
  EXPECT_EQ(c.points[1].y, c.points[0].y + 1);
  EXPECT_EQ(c.points[2].x, kArea.right - 2);  // -80, two pixels to the left
  EXPECT_EQ(c.maximum, -80);
  EXPECT_EQ(c.minimum, -90);
}

TEST(RssiGraphModel, OnlyTheSamplesThatFitAreDrawn) {
  for (int zoom : {1, 2, 7}) {
    RssiGraphModel m(zoom);
    // Fills every slot with values from -60 to -89, none of them zero, so each slot that fits is
    // drawn.
    for (int i = 0; i < kRssiSampleCount; ++i) m.AddSample(-60 - i % 30, 0);
    // Visible samples are width / zoom + 1: the 317-pixel width gives 318, 159 and 46 for zooms 1,
    // 2 and 7.
    const std::size_t expected = static_cast<std::size_t>((kArea.right - kArea.left) / zoom + 1);
    EXPECT_EQ(m.Curve(kArea).points.size(), 2 * expected) << zoom;
    EXPECT_EQ(m.VisibleStats(kArea).count, static_cast<int>(expected)) << zoom;
  }
}

TEST(RssiGraphModel, ZerosAreGapsAndClearEmptiesTheCurve) {
  RssiGraphModel m;
  m.AddSample(-70, 0);
  // The zero is skipped, so three samples draw only four points.
  m.AddSample(0, 0);
  m.AddSample(-75, 0);
  EXPECT_EQ(m.Curve(kArea).points.size(), 4u);
  m.Clear();
  const RssiCurve c = m.Curve(kArea);
  EXPECT_TRUE(c.points.empty());
  // After Clear the extremes are -1000 and 0, which fail the marker test.
  EXPECT_EQ(c.maximum, -1000);
  EXPECT_EQ(c.minimum, 0);
  EXPECT_FALSE(RssiMarkersShown(c.maximum, c.minimum));
  EXPECT_EQ(m.VisibleStats(kArea).count, 0);
}

TEST(RssiGraphModel, ZoomMustBeAPositiveWholeNumber) {
  RssiGraphModel m(3);
  // Zero and negative zooms are refused and leave the current zoom unchanged.
  EXPECT_FALSE(m.SetZoom(0));
  EXPECT_FALSE(m.SetZoom(-2));
  EXPECT_EQ(m.Zoom(), 3);
  EXPECT_TRUE(m.SetZoom(1));
  EXPECT_EQ(m.Zoom(), 1);
}

TEST(RssiGraphModel, MarkersNeedTwoDifferentLevelsOnTheScale) {
  // Markers need the maximum to differ from the minimum, with both inside -135 to -50 inclusive.
  EXPECT_TRUE(RssiMarkersShown(-60, -95));
  EXPECT_TRUE(RssiMarkersShown(-50, -135));
  EXPECT_FALSE(RssiMarkersShown(-80, -80));   // one level only
  EXPECT_FALSE(RssiMarkersShown(-40, -90));   // above the scale
  EXPECT_FALSE(RssiMarkersShown(-60, -140));  // below it
}

TEST(RssiGraphModel, StatisticsOfTheVisibleSamples) {
  RssiGraphModel m;
  for (int v : {-70, -80, -91}) m.AddSample(v, 0);
  const RssiStats s = m.VisibleStats(kArea);
  EXPECT_EQ(s.count, 3);
  EXPECT_EQ(s.minimum, -91);
  EXPECT_EQ(s.maximum, -70);
  // The mean of -70, -80 and -91 is -241 / 3, about -80.33.
  EXPECT_DOUBLE_EQ(s.mean, -241.0 / 3);
}

TEST(RssiGraphModel, CsvListsSamplesOldestFirstWithTheirTime) {
  RssiGraphModel m;
  // Times are in milliseconds; the CSV prints the last three digits as a zero-padded fraction,
  // .123 and .004.
  m.AddSample(-81, 1'700'000'000'123);
  m.AddSample(-82, 1'700'000'001'004);
  const std::string csv = m.Csv();
  // rfind from position 0 checks that the text starts with the header.
  EXPECT_EQ(csv.rfind("time,dBm\n", 0), 0u);
  const auto first = csv.find(",-81\n");
  const auto second = csv.find(",-82\n");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_NE(csv.find(".123,-81"), std::string::npos);
  EXPECT_NE(csv.find(".004,-82"), std::string::npos);
}

TEST(RssiGraphModel, TheToolsGraphDiffersOnlyByItsOptions) {
  const RssiGraphOptions suite = SuiteRssiGraphOptions();
  const RssiGraphOptions tool = ToolRssiGraphOptions();
  // The suite and tool options differ in zoom, stay-on-top, placement beside the owner and whether
  // the caption is fixed.
  EXPECT_EQ(suite.initialZoom, 1);
  EXPECT_TRUE(suite.stayOnTop);
  EXPECT_TRUE(suite.placeBesideOwner);
  EXPECT_FALSE(suite.fixedCaption);
  EXPECT_EQ(tool.caption, "Cont RSSI Graph");
  EXPECT_TRUE(tool.fixedCaption);
  EXPECT_EQ(tool.initialZoom, 2);
  EXPECT_FALSE(tool.stayOnTop);
  EXPECT_FALSE(tool.placeBesideOwner);
}

TEST(RssiGraphModel, ZoomDialogEntryTakesOnlyPositiveWholeNumbers) {
  EXPECT_EQ(ParseZoom("3").Zoom, 3);
  EXPECT_EQ(ParseZoom(" 12 ").Zoom, 12);
  // Zero, negative, empty, letters, a decimal, exponent notation and a number beyond int range are
  // all rejected, each giving zoom 0 and an error message.
  for (const char* bad : {"0", "-2", "", "abc", "2.5", "1e3", "99999999999"}) {
    const ZoomEntry e = ParseZoom(bad);
    EXPECT_EQ(e.Zoom, 0) << bad;
    EXPECT_FALSE(e.Error.empty()) << bad;
  }
}

}  // namespace
