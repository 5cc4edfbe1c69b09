// The frame and the pause every step builds, checked against the unit's
// memory map, for each model family that changes them.
#include <gtest/gtest.h>

#include "test_catalogue_fixture.h"

namespace verdalo {
namespace {

using namespace verdalo::testing;

// Where a write's bytes come from.
enum class Src { None, Slu, Overflow, Hub, Given };

// One expected request: the step number run for a model, the station, function code, start
// address, byte count and pause the sequencer must produce; src says where a write's data bytes
// come from, and given holds them when src is Given. For reads src stays None, so the expected
// data is empty.
struct Row {
  int step;
  int model;
  int station;  // -1: the unit's station address
  int function;
  int address;
  int count;
  int pause;
  // Rows of Src::None expect an empty data field, because the expectation loop adds nothing for
  // None and given stays empty.
  Src src = Src::None;
  Bytes given = {};
};

// Function codes as the codec lays them out: BuildRead puts 0x03 in the frame, BuildWrite 0x0E and
// BuildLongWrite 0x0C.
constexpr int R = 0x03;
constexpr int W = 0x0E;
constexpr int LW = 0x0C;
// Station address expected wherever a row's station is -1; rows with 0 instead expect frames to
// station 0.
constexpr int kStation = 0x0102;

// Distinct image contents so that a write shows which entries it took.
Byte SluPattern(int a) { return static_cast<Byte>((a * 7) & 0xFF); }
// Differs from SluPattern at almost every address, so a write taking hub bytes cannot pass on
// image bytes; e.g. address 80 gives 241 here but 48 there.
Byte HubPattern(int a) { return static_cast<Byte>((a * 3 + 1) & 0xFF); }

// Four data bytes of an order write: the order code, then three parameter bytes, each cut to a
// byte. The rows send it as a 4-byte W at 0x0500, the same layout the codec test builds for order
// 17.
Bytes Order(int code, int p1, int p2, int p3) {
  return {static_cast<Byte>(code), static_cast<Byte>(p1), static_cast<Byte>(p2),
          static_cast<Byte>(p3)};
}

// Built once on first call and shared by every test run; rows are grouped by the window whose
// steps they cover. The same step appears once per model family whose memory map moves its
// address, count or data source.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      // Connection of a field unit.
      {2, 6, 0, R, 80, 2, kS},
      {5, 6, 0, R, 80, 2, kS},
      {3, 6, -1, R, 522, 1, kS},
      {700, 6, -1, R, 512, 120, kS},
      {701, 63, -1, R, 632, 71, kS},
      {701, 62, -1, R, 632, 8, kS},
      {701, 6, -1, R, 632, 8, kS},
      {703, 6, -1, R, 1296, 120, kS},
      {704, 6, -1, R, 1415, 78, kS},
      {705, 52, -1, R, 34464, 96, kS},
      {705, 58, -1, R, 34464, 96, kS},
      {705, 63, -1, R, 34464, 110, kS},
      {705, 70, -1, R, 34464, 110, kS},
      {705, 72, -1, R, 34304, 120, kS},
      {705, 6, -1, R, 34464, 88, kS},
      {705, 71, -1, R, 34464, 88, kS},
      {706, 52, -1, R, 34560, 96, kS},
      {706, 69, -1, R, 34574, 110, kS},
      {706, 72, -1, R, 34424, 120, kS},
      {706, 34, -1, R, 34552, 88, kS},
      {707, 58, -1, R, 34656, 96, kS},
      {707, 63, -1, R, 34684, 100, kS},
      {707, 72, -1, R, 34544, 120, kS},
      {707, 6, -1, R, 34640, 88, kS},
      {708, 62, -1, R, 34432, 32, kS},
      {709, 6, -1, W, 0x0500, 4, kS, Src::Given, Order(5, 0, 0, 16)},
      {710, 34, -1, R, 640, 11, kS},
      {710, 58, -1, R, 640, 11, kS},
      {710, 63, -1, R, 704, 11, kS},
      {710, 71, -1, R, 704, 11, kS},
      {711, 48, -1, R, 34800, 10, kS},
      {713, 72, -1, R, 34664, 120, kS},
      // Send to a field unit.
      {800, 6, 0, R, 80, 2, kS},
      {809, 6, 0, R, 80, 2, kS},
      {826, 6, 0, R, 80, 2, kS},
      {801, 6, -1, R, 522, 1, kS},
      {802, 6, -1, W, 0x0500, 4, kS, Src::Given, Order(16, 0, 0, 0)},
      {803, 6, -1, LW, 589, 114, kS, Src::Slu},
      {804, 6, -1, LW, 1, 1, kS, Src::Given, {kPageMarkerValue}},
      {805, 6, -1, W, 0x0500, 4, kO, Src::Given,
       Order(17, kOrderConfirmation, kOrderConfirmation, kOrderConfirmation)},
      {818, 6, -1, W, 536, 8, kS, Src::Slu},
      {819, 6, -1, W, 34800, 10, kS, Src::Slu},
      {820, 63, -1, W, 589, 113, kS, Src::Slu},
      {820, 62, -1, W, 592, 47, kS, Src::Slu},
      {821, 52, -1, W, 34464, 96, kS, Src::Slu},
      {821, 70, -1, W, 34464, 110, kS, Src::Slu},
      {821, 72, -1, W, 34304, 118, kS, Src::Slu},
      {821, 6, -1, W, 34464, 88, kS, Src::Slu},
      {822, 58, -1, W, 34560, 96, kS, Src::Slu},
      {822, 63, -1, W, 34574, 110, kS, Src::Slu},
      {822, 72, -1, W, 34422, 118, kS, Src::Slu},
      {822, 6, -1, W, 34552, 88, kS, Src::Slu},
      {823, 52, -1, W, 34656, 95, kS, Src::Slu},
      {823, 58, -1, W, 34656, 95, kS, Src::Slu},
      {823, 69, -1, W, 34684, 100, kS, Src::Slu},
      {823, 72, -1, W, 34540, 118, kS, Src::Slu},
      {823, 6, -1, W, 34640, 88, kS, Src::Slu},
      {824, 72, -1, W, 34432, 32, kS, Src::Overflow},
      {825, 6, -1, W, 0x0500, 4, kO, Src::Given, Order(14, 0, 0, 0)},
      {827, 6, -1, R, 512, 120, kS},
      {828, 63, -1, R, 632, 71, kS},
      {828, 6, -1, R, 632, 8, kS},
      {829, 6, -1, R, 1296, 120, kS},
      {830, 6, -1, R, 1415, 78, kS},
      {831, 52, -1, R, 34464, 96, kS},
      {831, 72, -1, R, 34304, 120, kS},
      {832, 63, -1, R, 34574, 110, kS},
      {832, 6, -1, R, 34552, 88, kS},
      {833, 6, -1, R, 34640, 87, kS},
      {833, 52, -1, R, 34656, 96, kS},
      {833, 63, -1, R, 34684, 100, kS},
      {833, 72, -1, R, 34544, 120, kS},
      {834, 6, -1, R, 34432, 32, kS},
      {835, 6, -1, W, 580, 4, kS, Src::Slu},
      {836, 72, -1, W, 34658, 118, kS, Src::Slu},
      {837, 72, -1, W, 34776, 8, kS, Src::Slu},
      {838, 72, -1, R, 34664, 120, kS},
      // Field-unit monitors.
      {899, 6, -1, R, 601, 1, kS},
      {900, 6, -1, R, 1296, 120, kS},
      {901, 63, -1, R, 1416, 110, kS},
      {901, 62, -1, R, 1416, 78, kS},
      {903, 6, -1, W, 0x0500, 4, kS, Src::Given, Order(4, 0x0A, 0x0B, 0x0C)},
      {904, 6, -1, W, 0x0500, 4, kS, Src::Given, Order(5, 0, 0, 1)},
      {911, 6, -1, W, 0x0500, 4, kS, Src::Given, Order(5, 0, 0, 8)},
      {912, 6, -1, W, 1360, 2, kS, Src::Given, {1, 0x42}},
      {927, 6, -1, W, 1390, 2, kS, Src::Given, {16, 0x42}},
      {928, 6, -1, W, 1284, 2, kS, Src::Given, {0, 0}},
      {928, 69, -1, W, 1284, 2, kS, Src::Given, {0, 0}},
      {928, 71, -1, W, 1284, 2, kS, Src::Given, {0, 0}},
      {929, 35, -1, W, 1486, 2, kS, Src::Given, {0x12, 0x34}},
      {929, 68, -1, W, 1486, 2, kS, Src::Given, {0x12, 0x34}},
      {929, 70, -1, W, 1510, 2, kS, Src::Slu},  // the owner leaves it to the image
      {929, 72, -1, W, 1510, 2, kS, Src::Slu},
      {930, 6, -1, W, 1472, 8, kS, Src::Given, {1, 2, 3, 4, 5, 6, 7, 8}},
      {931, 6, -1, W, 0x0500, 4, kS, Src::Given, Order(5, 0, 0, 16)},
      {933, 70, -1, W, 1512, 2, kS, Src::Slu},
      {933, 69, -1, W, 1486, 2, kS, Src::Given, {0x12, 0x34}},
      // Button-unit monitor.
      {1900, 26, -1, R, 1296, 120, kS},
      {1901, 26, -1, R, 1416, 120, kS},
      {1903, 26, -1, W, 0x0500, 4, kS, Src::Given, Order(4, 0x0A, 0x0B, 0x0C)},
      {1904, 26, -1, W, 0x0500, 4, kS, Src::Given, Order(5, 0, 0, 1)},
      {1911, 26, -1, W, 0x0500, 4, kS, Src::Given, Order(5, 0, 0, 8)},
      {1912, 26, -1, W, 1360, 2, kS, Src::Given, {1, 0x42}},
      {1928, 26, -1, W, 1284, 2, kS, Src::Given, {0, 0}},
      {1929, 26, -1, W, 1486, 2, kS, Src::Given, {0, 0}},
      {1930, 26, -1, W, 1472, 8, kS, Src::Given, {1, 2, 3, 4, 5, 6, 7, 8}},
      {1931, 26, -1, W, 1600, 4, kS, Src::Given, {0, 0, 0, 1}},
      {1962, 26, -1, W, 1724, 4, kS, Src::Given, {0, 0, 0, 32}},
      {1963, 26, -1, R, 1536, 96, kS},
      // Radio tests, calibration, register correction.
      {1000, 6, -1, W, 0x0500, 4, kS, Src::Given, Order(1, 0, 0, 0)},
      {1001, 6, -1, W, 0x0500, 4, kS, Src::Given, Order(0, 0, 0, 0)},
      {1700, 6, -1, W, 0x0500, 4, 1000, Src::Given, Order(5, 0, 0, 1)},
      {1701, 6, -1, R, 1318, 2, kS},
      {1702, 6, -1, R, 1318, 2, kS},
      {1703, 6, -1, W, 560, 12, kS, Src::Slu},
      {1704, 6, -1, W, 0x0500, 4, kO, Src::Given, Order(14, 0, 0, 0)},
      {1705, 6, -1, R, 560, 12, kS},
      {1800, 6, -1, W, 557, 1, kS, Src::Given, {0x07}},
      {1801, 6, -1, W, 0x0500, 4, kS, Src::Given, Order(14, 0, 0, 0)},
      // History.
      {1400, 6, -1, R, 1480, 6, kS},
      {1402, 6, -1, R, 35072, 20, kS},
      {1403, 6, -1, R, 40000, 84, kS},
      {1404, 6, -1, R, 40000, 64, 500},
      {1405, 6, -1, W, 0x0500, 4, kO, Src::Given, Order(24, 0, 0, 0)},
      {1407, 6, -1, R, 40000, 56, kS},
      // Hub connection.
      {4, 10, -1, R, 10, 1, kS},
      {1100, 10, -1, R, 0, 120, kS},
      {1101, 10, -1, R, 120, 8, kS},
      {1103, 10, -1, R, 1296, 120, kS},
      {1104, 10, -1, R, 1415, 78, kS},
      {1105, 10, -1, R, 64000, 172, kS},
      {1106, 10, -1, R, 64172, 172, kS},
      {1107, 10, -1, R, 64344, 167, kS},
      // Send to a hub.
      {1200, 10, 0, R, 80, 2, kS},
      {1201, 10, -1, R, 10, 1, kS},
      {1202, 10, -1, W, 0x0500, 4, kS, Src::Given, Order(16, 0, 0, 0)},
      {1203, 10, -1, W, 65104, 47, kS, Src::Hub},
      {1204, 10, -1, W, 64000, 172, kS, Src::Hub},
      {1205, 10, -1, W, 64172, 172, kS, Src::Hub},
      {1206, 10, -1, W, 64344, 167, kS, Src::Hub},
      {1207, 10, -1, W, 64639, 1, kS, Src::Given, {kPageMarkerValue}},
      {1208, 10, -1, W, 64637, 1, kS, Src::Given, {kPageMarkerValue}},
      {1209, 10, -1, W, 0x0500, 4, kH, Src::Given,
       Order(17, kOrderConfirmation, kOrderConfirmation, kOrderConfirmation)},
      {1211, 10, -1, R, 0, 120, kS},
      {1212, 10, -1, R, 120, 8, kS},
      {1213, 10, -1, R, 1296, 120, kS},
      {1214, 10, -1, R, 1415, 78, kS},
      {1215, 10, -1, R, 64000, 172, kS},
      {1216, 10, -1, R, 64172, 172, kS},
      {1217, 10, -1, R, 64344, 167, kS},
      {1218, 10, -1, R, 0, 8, kS},
      {1219, 10, -1, W, 0x0500, 4, kH, Src::Given, Order(22, 0, 0, 0)},
      {1220, 10, -1, R, 64000, 172, kS},
      {1221, 10, -1, R, 64172, 172, kS},
      {1222, 10, -1, R, 64344, 167, kS},
      // Hub monitor and hub radio tests.
      {1300, 10, -1, R, 1296, 120, kS},
      {1301, 10, -1, R, 1416, 78, kS},
      {1500, 10, -1, W, 0x0500, 4, kS, Src::Given, Order(15, 0x00, 0x12, 0x00)},
      {1501, 10, -1, W, 0x0500, 4, kS, Src::Given, Order(15, 0, 0, 0)},
      {1600, 10, -1, W, 0x0500, 4, kS, Src::Given, Order(18, 0, 0, 1)},
      {1601, 10, -1, W, 0x0500, 4, kS, Src::Given, Order(18, 0, 0, 0)},
      {1603, 10, -1, R, 1361, 1, 50},
  };
  // Rows without an explicit pause expect kS; only a few steps carry their own pause, such as 1000
  // for 1700, 500 for 1404 and 50 for 1603.
  return rows;
}

// Each row runs in a fresh fixture, so no state carries from one step or model to the next.
TEST(CatalogueRequests, EveryStepBuildsItsFrameAndPause) {
  for (const Row& row : Rows()) {
    CatalogueFixture f;
    f.SetModel(row.model);
    // Fills the unit image from 512 to 715 with SluPattern, e.g. 512 gets 0 and 513 gets 7, but
    // skips 522 so that the model byte left there by SetModel survives for step 3 and for any
    // write covering it.
    for (int a = 512; a <= 715; ++a) {
      if (a != 522) f.session.Image.Set(a, SluPattern(a));
    }
    // Covers the monitor area read and written by the 9xx and 19xx steps, from 1296 to 1637.
    for (int a = 1296; a <= 1637; ++a) f.session.Image.Set(a, SluPattern(a));
    // Covers the extended block from 34304 to 34809 that the 705 to 713 and 8xx rows read or
    // write.
    for (int a = 34304; a <= 34809; ++a) f.session.Image.Set(a, SluPattern(a));
    // The overflow store overlaps the image block at 34432..34463; its 0xEE bytes differ from
    // SluPattern there, so step 824 for model 72 shows it took the overflow and not the image.
    for (int a = 34432; a <= 34463; ++a) f.session.Image.SetOverflow(a, 0xEE);
    // Hub image from 0 to 64511; the last hub page, 64344 with 167 bytes, ends at 64510, inside
    // this range.
    for (int a = 0; a <= 64511; ++a) f.session.Image.SetHub(a, HubPattern(a));
    // History steps take their start address from the owner's cursor, which is why rows 1403, 1404
    // and 1407 expect 40000.
    f.owner.cursor.Address = 40000;

    // Names the step and model in any failure, since one loop checks every row.
    SCOPED_TRACE("step " + std::to_string(row.step) + " model " + std::to_string(row.model));
    const Frame frame = f.Run(row.step);
    // A frame whose checksum does not match its body fails here before the field checks.
    EXPECT_TRUE(frame.checksum_ok);
    EXPECT_EQ(frame.station, row.station < 0 ? kStation : row.station);
    EXPECT_EQ(frame.function, row.function);
    EXPECT_EQ(frame.address, row.address);
    EXPECT_EQ(frame.count, row.count);
    // The pause is read after the step has built its frame, so it is the pause set by that step.
    EXPECT_EQ(f.seq.StepDelay(), row.pause);
    Bytes expected;
    for (int k = 0; k < row.count; ++k) {
      const int a = row.address + k;
      switch (row.src) {
        case Src::Slu:
          // A write taken from the image expects SluPattern at each address except 522, where the
          // model number stands, as the fill loop left it.
          expected.push_back(a == 522 ? static_cast<Byte>(row.model) : SluPattern(a));
          break;
        case Src::Overflow:
          expected.push_back(0xEE);
          break;
        case Src::Hub:
          // 1203 sends hub configuration 80..126 to unit address 65104.
          expected.push_back(HubPattern(row.step == 1203 ? 80 + k : a));
          break;
        default:
          break;
      }
    }
    // Given data replaces whatever the loop built, so the row's bytes are compared as they stand.
    if (row.src == Src::Given) expected = row.given;
    EXPECT_EQ(frame.data, expected);
  }
}

// Each pair is a step that has no request for that model; running it must send nothing and still
// let the list go on to step 3.
TEST(CatalogueRequests, SkipRowsSendNothingAndTheListGoesOn) {
  const std::vector<std::pair<int, int>> skips = {
      {708, 63}, {708, 72}, {710, 6},  {710, 53}, {711, 63}, {711, 53}, {712, 62},
      {713, 71}, {928, 63}, {928, 70}, {929, 34}, {929, 69}, {929, 71}};
  for (auto [step, model] : skips) {
    SCOPED_TRACE("step " + std::to_string(step) + " model " + std::to_string(model));
    CatalogueFixture f;
    f.SetModel(model);
    // Clearing the last frame first makes an empty frame prove that the skipped step built
    // nothing.
    f.com.FFrame.clear();
    f.Start(std::to_string(step) + ",3");
    EXPECT_TRUE(f.com.Frame().empty());
    // A skipped step leaves the pause at kS.
    EXPECT_EQ(f.seq.StepDelay(), kS);
    // No frame before the skip: its pause separates nothing, step 3 goes
    // out at once.
    f.dispatcher.RunPending();
    // Step 3 reads the single model byte at 522, so that address shows the next step ran.
    EXPECT_EQ(Parse(f.com.Frame()).address, 522);
    // Nothing waits, because no frame went out before the skip.
    EXPECT_FALSE(f.seq.Pausing());
  }
}

// Steps with no row, including negative and large numbers, must build no frame, schedule nothing
// and report no send failure; Run then reports function -1.
TEST(CatalogueRequests, UnknownStepsDoNothing) {
  for (int step : {1, 6, 702, 714, 810, 932, 1003, 1102, 1223, 1303, 9999, -5}) {
    CatalogueFixture f;
    f.SetModel(6);
    EXPECT_EQ(f.Run(step).function, -1) << step;
    EXPECT_FALSE(f.dispatcher.HasDelayed()) << step;
    EXPECT_TRUE(f.shell.send_failures.empty()) << step;
  }
}

// A port opened on a path that does not exist makes the send fail, and the shell records the step
// number in its failure text.
TEST(CatalogueRequests, AFrameThatCannotBeSentIsReported) {
  CatalogueFixture f;
  f.SetModel(6);
  f.port.SetSettings("/nonexistent/verdalo-test-port 9600 8 N 1 100");
  f.Run(700);
  ASSERT_FALSE(f.shell.send_failures.empty());
  EXPECT_EQ(f.shell.send_failures.back(), "Could not recover from a sequence send exception = 700");

  // Without a station address there is nothing to send to.
  CatalogueFixture g;
  // With station -1 no frame is built, and the same failure text is reported for the step.
  g.session.StationAddress = -1;
  EXPECT_EQ(g.Run(700).function, -1);
  EXPECT_EQ(g.shell.send_failures.back(), "Could not recover from a sequence send exception = 700");
}

// Steps 930 and 1930 write eight clock bytes; an owner that supplies none must make the step
// report a send failure instead of writing.
TEST(CatalogueRequests, AClockWriteWithoutAClockFromTheOwnerSendsNothing) {
  // A window that does not set the clock must never write a zero date.
  struct NoClockOwner : IStepOwner {};
  for (int step : {930, 1930}) {
    CatalogueFixture f;
    f.SetModel(step == 930 ? 6 : 26);
    NoClockOwner owner;
    f.com.FFrame.clear();
    // Started directly on the sequencer, so this owner replaces the fixture's own owner for the
    // run.
    ASSERT_TRUE(f.seq.Start(std::to_string(step), &owner, StepValues{}));
    EXPECT_EQ(Parse(f.com.Frame()).function, -1) << step;
    ASSERT_FALSE(f.shell.send_failures.empty()) << step;
    EXPECT_EQ(f.shell.send_failures.back(),
              "Could not recover from a sequence send exception = " + std::to_string(step));
  }
}

// Step 0 ends the list so step 3 never runs; each window-closing step also ends the list and
// closes its window 200 ticks later.
TEST(CatalogueRequests, CloseAndCloseWindowRows) {
  CatalogueFixture f;
  f.Start("0,3");
  EXPECT_EQ(f.seq.StepCount(), 0);  // the list ends
  EXPECT_FALSE(f.dispatcher.HasDelayed());

  for (int step : {902, 1002, 1302, 1502, 1602, 1802, 1902}) {
    CatalogueFixture c;
    c.Start(std::to_string(step) + ",3");
    EXPECT_EQ(c.seq.StepCount(), 0) << step;
    // One tick short of 200 the window is still open; the next tick closes it once.
    c.dispatcher.AdvanceBy(199);
    EXPECT_EQ(c.owner.closes, 0) << step;
    c.dispatcher.AdvanceBy(1);
    EXPECT_EQ(c.owner.closes, 1) << step;
  }

  // A window that handed the sequencer over meanwhile is not closed.
  CatalogueFixture g;
  g.Start("902");
  FakeOwner other;
  // Attaching another owner before the delay runs means the pending close must reach neither
  // window.
  g.seq.Attach(&other);
  g.dispatcher.AdvanceBy(200);
  EXPECT_EQ(g.owner.closes, 0);
  EXPECT_EQ(other.closes, 0);

  // The test windows say "Closing" while the port closes and "Closed" just
  // before they go.
  for (int step : {1002, 1502, 1602}) {
    CatalogueFixture c;
    c.Run(step);
    EXPECT_EQ(c.owner.texts, (std::vector<std::string>{"Closing"})) << step;
    c.dispatcher.AdvanceBy(200);
    EXPECT_EQ(c.owner.texts, (std::vector<std::string>{"Closing", "Closed"})) << step;
    EXPECT_EQ(c.owner.closes, 1) << step;
  }
  CatalogueFixture t;
  // Starting the receive test reports its text to the owner.
  t.Run(1600);
  EXPECT_EQ(t.owner.texts.back(), "Starting Rx Test");
}

// Step 1401 reads the first entry of the owner's frame list, here 40 bytes at 36000.
TEST(CatalogueRequests, HistoryFrameListStep) {
  CatalogueFixture f;
  f.owner.cursor.Frames = {{36000, 40}, {36040, 24}};
  Frame frame = f.Run(1401);
  EXPECT_EQ(frame.address, 36000);
  EXPECT_EQ(frame.count, 40);

  // With an empty list nothing is sent and the list does not go on.
  CatalogueFixture e;
  e.com.FFrame.clear();
  // With no frame to read, step 1401 sends nothing and schedules nothing, so step 3 never runs.
  e.Start("1401,3");
  EXPECT_TRUE(e.com.Frame().empty());
  EXPECT_FALSE(e.dispatcher.HasDelayed());
}

// After step 1210, step 0 waits 2000 ticks and then reads 2 bytes at 80 from station 0.
TEST(CatalogueRequests, HubRestartWaitsTwoSecondsBeforeAskingAgain) {
  CatalogueFixture f;
  f.com.FFrame.clear();
  f.Start("1210,0");
  EXPECT_TRUE(f.com.Frame().empty());
  // At 1999 ticks nothing has gone out yet; one more tick sends the read.
  f.dispatcher.AdvanceBy(1999);
  EXPECT_TRUE(f.com.Frame().empty());
  f.dispatcher.AdvanceBy(1);
  const Frame frame = Parse(f.com.Frame());
  EXPECT_EQ(frame.station, 0);
  EXPECT_EQ(frame.address, 80);
  EXPECT_EQ(frame.count, 2);
  EXPECT_EQ(f.seq.StepDelay(), kS);

  // Stopped meanwhile: nothing goes out.
  CatalogueFixture g;
  g.com.FFrame.clear();
  g.Start("1210,0");
  // Clearing the sequencer during the wait leaves the delayed send with nothing to do.
  g.seq.Clear();
  g.dispatcher.AdvanceBy(2000);
  EXPECT_TRUE(g.com.Frame().empty());
}

// In remote mode step 1211 builds the station from hub bytes 80 and 81, high byte first: 0x12 and
// 0x34 give 0x1234, stored as both station and remote address.
TEST(CatalogueRequests, RemoteHubSendTakesTheAddressFromTheHubImage) {
  CatalogueFixture f;
  f.session.Image.SetHub(80, 0x12);
  f.session.Image.SetHub(81, 0x34);
  // Outside remote mode the same step leaves the station address as it was.
  f.Run(1211);
  EXPECT_EQ(f.session.StationAddress, kStation);  // not in remote mode
  f.session.RemoteConnection = true;
  const Frame frame = f.Run(1211);
  EXPECT_EQ(f.session.StationAddress, 0x1234);
  EXPECT_EQ(f.session.RemoteAddress, 0x1234);
  EXPECT_EQ(frame.station, 0x1234);
}

}  // namespace
}  // namespace verdalo
