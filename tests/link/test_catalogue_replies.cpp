// What the replies of the steps store and report, through whole
// conversations with a unit whose memory the test sets out.
#include <gtest/gtest.h>

#include "test_catalogue_fixture.h"

namespace verdalo {
namespace {

using namespace verdalo::testing;

// Each list is a comma-separated sequence of step numbers ended by 0. This one is the connection
// list run against each kind of unit.
constexpr const char* kConnect = "2,3,700,701,703,710,711,704,705,706,707,713,708,712,0";

using Memory = std::map<int, Byte>;

// A classic unit (model 6) with the "212" board set.
Memory ClassicUnit() {
  // Bytes 80 and 81 form the station address; the text shows byte 80 in decimal (0x12 gives
  // "Detected Address 18"). Byte 522 is the model, and 34432 lands in the separate overflow area.
  Memory m = {{80, 0x12},  {81, 0x34},  {520, 0x23},  {522, 6},    {523, 0xA2}, {524, 0xCF},
              {525, 0x02}, {528, 22},   {529, 22},    {532, 17},   {533, 17},   {536, 0x32},
              {544, 0x00}, {545, 0x87}, {546, 0x50},  {547, 0x00}, {548, 0x87}, {549, 0x64},
              {550, 40},   {601, 0x01}, {34432, 0x77}};
  return m;
}

// A G5 unit (model 34) whose resources come from its boards.
Memory G5Unit() {
  // Model 34 has its product name and resource counts derived from these board bytes rather than
  // fixed per model.
  return {{80, 0x05},  {81, 0x01},  {522, 34},   {523, 0xA4}, {524, 0x88},
          {525, 0x08}, {528, 0x34}, {529, 0x44}, {532, 0x32}, {533, 0x58},
          {534, 0x11}, {538, 0x71}, {640, 0x34}, {642, 0x57}, {643, 0x00},
          {644, 0x00}, {645, 0x56}, {646, 0xE6}, {647, 0x67}, {34800, 0x09}};
}

// A G6 ACT unit (model 70).
Memory G6Unit() {
  // Model 70 also has bytes at 1416 and 1417, which the status read must place from 1416 on.
  return {{80, 0x07},  {81, 0x00},  {522, 70},   {523, 0x84},  {524, 0xCC},
          {525, 0x14}, {704, 0x26}, {706, 0x57}, {707, 0x00},  {708, 0x00},
          {709, 0x2B}, {710, 0x59}, {711, 0x99}, {1416, 0x33}, {1417, 0x44}};
}

TEST(CatalogueReplies, ConnectingAClassicUnit) {
  CatalogueFixture f;
  // Starting at -1 shows that the address is taken from the reply: bytes 0x12 and 0x34 give
  // 0x1234.
  f.session.StationAddress = -1;
  // Reporting as the connection window affects which texts are shown, as the G5 and G6 cases
  // compare.
  f.window = ListWindow::Connection;
  f.Start(kConnect);
  f.Converse(ClassicUnit());

  EXPECT_EQ(f.session.StationAddress, 0x1234);
  EXPECT_EQ(f.owner.model, 6);
  EXPECT_EQ(f.session.Slu.ProductName, "212");
  EXPECT_EQ(f.session.Slu.DigitalInputs, 12);
  EXPECT_EQ(f.session.Slu.TxLow, 4330000);
  EXPECT_EQ(f.session.Image.Overflow(34432), 0x77);
  EXPECT_EQ(f.owner.summaries, (std::vector<IStepOwner::Summary>{IStepOwner::Summary::Classic}));
  const std::vector<std::string> texts = {
      "Detected Address 18",       "Detected Model 6",          "Verdalo SLU Detected",
      "Configuration (1) Read OK", "Configuration (2) Read OK", "Status (1) Read OK",
      "Status (2) Read OK",        "Program (1) Read OK",       "Program (2) Read OK",
      "Program (3) Read OK",       "Overflow Read OK"};
  EXPECT_EQ(f.owner.texts, texts);
  // Of all the texts, only the detection line also reaches the shell status bar.
  EXPECT_EQ(f.shell.status, (std::vector<std::string>{"Verdalo SLU Detected"}));
  EXPECT_EQ(f.shell.connection, (std::vector<std::string>{"Online"}));
}

TEST(CatalogueReplies, ConnectingAG5Unit) {
  CatalogueFixture f;
  f.window = ListWindow::Connection;
  f.Start(kConnect);
  f.Converse(G5Unit());
  const TSlu& slu = f.session.Slu;
  EXPECT_EQ(slu.ProductName, "VRG5N040804");
  EXPECT_EQ(slu.DigitalInputs, 8);
  EXPECT_EQ(slu.Outputs, 4);
  EXPECT_EQ(slu.AnalogInputs, 4);
  EXPECT_EQ(slu.TxHigh, 8700000);
  // TxHigh and TxLow come from the board bytes of this unit.
  EXPECT_EQ(slu.TxLow, 8690001);
  EXPECT_EQ(f.session.Image.At(34800), 0x09);
  EXPECT_EQ(f.session.Image.At(640), 0x34);
  EXPECT_EQ(f.owner.summaries, (std::vector<IStepOwner::Summary>{IStepOwner::Summary::G5}));
  EXPECT_NE(
      std::find(f.owner.texts.begin(), f.owner.texts.end(), "Configuration (3) radio, Read OK"),
      f.owner.texts.end());
  EXPECT_NE(
      std::find(f.owner.texts.begin(), f.owner.texts.end(), "Configuration overPressure, Read OK"),
      f.owner.texts.end());
}

TEST(CatalogueReplies, ConnectingAG6Unit) {
  CatalogueFixture f;
  f.Start(kConnect);
  f.Converse(G6Unit());
  const TSlu& slu = f.session.Slu;
  // The product name for model 70 is built from its board bytes at 704 to 711.
  EXPECT_EQ(slu.ProductName, "SLUG6ACT_101204");
  EXPECT_EQ(slu.Outputs, 10);
  EXPECT_EQ(slu.TxLow, 4334999);
  // Status block 2 is read from 1415 and lands from 1416 on.
  EXPECT_EQ(f.session.Image.At(1417), 0x33);
  EXPECT_EQ(f.owner.summaries, (std::vector<IStepOwner::Summary>{IStepOwner::Summary::G5}));
  // Not started by the connection window: the radio text is not shown.
  EXPECT_EQ(
      std::find(f.owner.texts.begin(), f.owner.texts.end(), "Configuration (3) radio, Read OK"),
      f.owner.texts.end());
}

TEST(CatalogueReplies, DetectionOfSupportedAndUnsupportedModels) {
  struct Case {
    const char* list;
    int model;
    std::string text;  // "" when unsupported
  };
  // Each case pairs a list and a model with the expected detection text, or with none when the
  // model is rejected.
  const std::vector<Case> cases = {
      {"3,700,0", 53, "Verdalo SLU Detected"},
      {"3,700,0", 54, ""},
      {"4,1100,0", 10, "Verdalo HCU Detected"},
      {"4,1100,0", 44, "Verdalo HCU C48 Detected"},
      {"4,1100,0", 73, "Verdalo HCU C48 STD Detected"},
      {"4,1100,0", 34, ""},
      {"801,802,0", 72, "SLU Unit Detected"},
      {"801,802,0", 73, ""},
      {"1201,1202,0", 44, "HCU C48 Unit Detected"},
      {"1201,1202,0", 6, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.list) + " model " + std::to_string(c.model));
    CatalogueFixture f;
    // Byte 512 starts at 1 so the test can see whether detection overwrites it.
    f.session.Image.Set(512, 1);
    f.Start(c.list);
    // The model is put at 522 for unit lists and at 10 for hub lists, so one reply serves both.
    f.Answer({{522, static_cast<Byte>(c.model)}, {10, static_cast<Byte>(c.model)}});
    const std::string detected = "Detected Model " + std::to_string(c.model);
    // On an unsupported model, the error goes to the owner and to the status bar, the step count
    // drops to 0 and the codec is idle.
    if (c.text.empty()) {
      const std::string error = "Error : Unsupported Device (" + std::to_string(c.model) + ")";
      EXPECT_EQ(f.owner.texts, (std::vector<std::string>{detected, error}));
      EXPECT_EQ(f.shell.status, (std::vector<std::string>{error}));
      EXPECT_EQ(f.seq.StepCount(), 0);  // the conversation ends
      EXPECT_TRUE(f.com.Idle());
    } else {
      EXPECT_EQ(f.owner.texts, (std::vector<std::string>{detected, c.text}));
      EXPECT_EQ(f.shell.connection, (std::vector<std::string>{"Online"}));
      EXPECT_NE(f.seq.StepCount(), 0);
    }
    // Only lists starting with step 3 or 4 mark byte 512 as -1, and only after a supported model.
    const bool marks = c.list[0] == '3' || c.list[0] == '4';
    EXPECT_EQ(f.session.Image.At(512), marks && !c.text.empty() ? -1 : 1);
  }
}

TEST(CatalogueReplies, SendProgress) {
  CatalogueFixture f;
  // The model is set both in the image at 522 and in the unit descriptor.
  f.SetModel(72);
  f.window = ListWindow::Send;
  f.Start("800,802,803,804,805,821,833,834,0");
  f.Converse({{80, 0x01}, {81, 0x02}, {522, 72}});
  // Eight values for eight steps. Steps 803 to 805 share 30, and 833 and 834 both report 140.
  EXPECT_EQ(f.owner.progress, (std::vector<int>{10, 20, 30, 30, 30, 40, 140, 140}));
  EXPECT_EQ(f.owner.texts,
            (std::vector<std::string>{"Detected Address 1", "RAM Cleared", "Configuration Sent",
                                      "page 0 marked", "Restarting Unit", "Program (1) Sent",
                                      "Send Operation Completed", "Send Operation Completed"}));

  // From a program window: the text only, and the window closes after 833.
  CatalogueFixture p;
  p.SetModel(6);
  // From a program window no progress is shown, and the window is closed once step 833 has run.
  p.window = ListWindow::ProgramFec;
  p.Start("821,833,0");
  p.Converse({});
  EXPECT_TRUE(p.owner.progress.empty());
  EXPECT_EQ(p.owner.texts, (std::vector<std::string>{"Program (1) Sent", "Program (3) Read OK"}));
  EXPECT_EQ(p.owner.closes, 1);

  // The generic list reads a fourth block (838) before it closes.
  CatalogueFixture g;
  g.SetModel(72);
  g.window = ListWindow::ProgramG6Std;
  // The generic program list reads a fourth block with step 838 before it closes.
  g.Start("833,838,0");
  g.Converse({});
  EXPECT_EQ(g.owner.texts,
            (std::vector<std::string>{"Program (3) Read OK", "Program (4) Read OK"}));
  EXPECT_EQ(g.owner.closes, 1);
}

TEST(CatalogueReplies, SendStepsReportTheirTextAndProgress) {
  struct Case {
    int step;
    const char* text;
    int width;  // -1: no progress shown
  };
  // Each step below is run alone, with the text and progress width it must report.
  const std::vector<Case> cases = {
      {802, "RAM Cleared", 20},
      {803, "Configuration Sent", 30},
      {804, "page 0 marked", 30},
      {805, "Restarting Unit", 30},
      {819, "Configuration pressure control Sent", 30},
      {820, "Configuration Sent", 30},
      {824, "Overflow Sent", 50},
      {825, "Restarting Unit", 60},
      {827, "Unit Configuration Read OK", 80},
      {828, "Unit Configuration Read OK", 90},
      {829, "Unit Status (1) Read OK", 100},
      {830, "Unit Status (2) Read OK", 110},
      {1202, "RAM Cleared", 30},
      {1203, "Configuration Sent", 40},
      {1204, "Polling Table (1) Sent", 50},
      {1205, "Polling Table (2) Sent", 60},
      {1206, "Polling Table (3) Sent", 60},
      {1207, "Page Markers (1) Sent", 70},
      {1208, "Page Markers (2) Sent", 80},
      {1209, "Restarting Unit", 90},
      {1211, "Unit Configuration Read OK", 110},
      {1212, "Unit Configuration Read OK", 110},
      {1213, "Unit Status Read OK", 140},
      {1214, "Send Operation Completed", 140},
      {1215, "Program (1) Read OK", -1},
      {1216, "Program (2) Read OK", -1},
      {1217, "Send Operation Completed", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    CatalogueFixture f;
    f.SetModel(6);
    f.window = ListWindow::Send;
    // The list runs one step and then ends at 0.
    f.Start(std::to_string(c.step) + ",0");
    f.Converse({});
    EXPECT_EQ(f.owner.texts, (std::vector<std::string>{c.text}));
    EXPECT_EQ(f.owner.progress, c.width < 0 ? std::vector<int>{} : std::vector<int>{c.width});
  }
  // Nothing shown for 818 and for the polling-table reads after a frame reset.
  for (int step : {818, 1220, 1221}) {
    CatalogueFixture f;
    f.Start(std::to_string(step) + ",0");
    f.Converse({});
    EXPECT_TRUE(f.owner.texts.empty()) << step;
    EXPECT_TRUE(f.owner.progress.empty()) << step;
  }
}

TEST(CatalogueReplies, MonitorReplies) {
  CatalogueFixture f;
  f.SetModel(6);
  // A nonzero tag lets step 901 refresh the owner. The second fixture keeps tag 0 and expects no
  // refresh.
  f.owner.tag = 1;
  f.Start("900,901,903,905,914,928,1931,0");
  f.Converse({{1296, 0x11}, {1416, 0x22}});
  EXPECT_EQ(f.session.Image.At(1296), 0x11);
  EXPECT_EQ(f.session.Image.At(1416), 0x22);
  EXPECT_EQ(f.owner.refreshes, 1);
  // Steps 903, 905 and 928 acknowledge actions. Step 914 reports totalizer 3, and step 1931
  // reports user totalizer 1.
  EXPECT_EQ(f.owner.actions, (std::vector<int>{903, 905, 928}));
  EXPECT_EQ(f.owner.totalizers, (std::vector<int>{3}));
  EXPECT_EQ(f.owner.user_totalizers, (std::vector<int>{1}));

  // An owner with no display tag is not refreshed by 901.
  CatalogueFixture g;
  g.SetModel(6);
  g.Start("901,0");
  g.Converse({});
  EXPECT_EQ(g.owner.refreshes, 0);
}

TEST(CatalogueReplies, HistoryStepsRepeatUntilTheLastFrame) {
  CatalogueFixture f;
  // Step 1403 repeats while frames remain, reading 84 bytes each time at 40000, 40084 and 40168.
  // The cursor ends at 40000 + 3 × 84 = 40252 with none remaining.
  f.owner.cursor.Address = 40000;
  f.owner.cursor.Remaining = 3;
  f.Start("1403,0");
  f.Converse({{40000, 1}, {40084, 2}, {40168, 3}});
  ASSERT_EQ(f.owner.frames.size(), 3u);
  EXPECT_EQ(f.owner.frames[1].second.size(), 84u);
  EXPECT_EQ(f.owner.frames[2].second[0], 3);
  EXPECT_EQ(f.owner.finished, (std::vector<int>{1403}));
  EXPECT_EQ(f.owner.cursor.Remaining, 0);
  EXPECT_EQ(f.owner.cursor.Address, 40000 + 3 * 84);

  CatalogueFixture l;
  // Step 1401 follows explicit address and length pairs instead. The second frame is 24 bytes at
  // 36040, and only its first byte is set in memory.
  l.owner.cursor.Frames = {{36000, 40}, {36040, 24}};
  l.Start("1401,0");
  l.Converse({{36040, 9}});
  ASSERT_EQ(l.owner.frames.size(), 2u);
  EXPECT_EQ(l.owner.frames[1].second,
            Bytes({9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(l.owner.finished, (std::vector<int>{1401}));
}

TEST(CatalogueReplies, HubConnectionBuildsTheHubDescriptor) {
  CatalogueFixture f;
  // A hub connection list. Byte 10 holds the hub model, and 64000 and 64510 fall in the hub area
  // of the image.
  f.Start("5,4,1100,1101,1103,1104,1105,1106,1107,0");
  f.Converse({{80, 0x03},
              {81, 0x00},
              {10, 44},
              {16, 0x01},
              {17, 0x0E},
              {18, 0xA1},
              {64000, 0x10},
              {64510, 0x20}});
  // Bytes 0x03 and 0x00 at 80 and 81 give station 0x0300.
  EXPECT_EQ(f.session.StationAddress, 0x0300);
  EXPECT_EQ(f.session.Hcu.ModelName, "Verdalo HCU C48");
  EXPECT_EQ(f.session.Hcu.TxHigh, 8660125);
  EXPECT_EQ(f.session.Image.Hub(64000), 0x10);
  EXPECT_EQ(f.session.Image.Hub(64510), 0x20);
  EXPECT_EQ(f.owner.summaries, (std::vector<IStepOwner::Summary>{IStepOwner::Summary::Hub}));

  CatalogueFixture s;
  s.Start("1218,0");
  // Step 1218 reads the hub serial from address 0. Setting bytes 0 and 7 is enough for it to be
  // judged valid.
  s.Converse({{0, 'H'}, {7, '9'}});
  EXPECT_TRUE(s.session.Image.HubSerialValid());
  EXPECT_EQ(s.session.Image.HubSerial()[7], '9');
  EXPECT_EQ(s.owner.texts, (std::vector<std::string>{"Leyendo Nº serie unidad."}));
}

TEST(CatalogueReplies, SupplyMeasurementWaitsFourSecondsMore) {
  CatalogueFixture f;
  f.Start("709,703,0");
  std::vector<std::string> sent;
  // Records every line the codec sends, so the test can tell when the next request goes out.
  f.com.OnTerminalLine = [&sent](const std::string& line) { sent.push_back(line); };
  f.seq.DataReceived(f.UnitReply({}));
  // The reply to step 709 adds 4000 ms to the normal step pause before the next step.
  EXPECT_EQ(f.seq.StepDelay(), kS + 4000);
  // One millisecond short of the longer pause, step 703 has still not sent its read.
  f.dispatcher.AdvanceBy(kS + 3999);
  EXPECT_TRUE(sent.empty());  // step 703's read waits for the measurement
  f.dispatcher.AdvanceBy(1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Parse(f.com.Frame()).address, 1296);
}

TEST(CatalogueReplies, AFailingHandlerStopsTheConversationAndTheOwnerHearsWhy) {
  // An owner whose status-text handler throws, to see how the sequencer copes with a failing
  // handler.
  struct Throwing : FakeOwner {
    void ShowStatusText(const std::string&) override { throw std::runtime_error("gone"); }
  } owner;
  CatalogueFixture f;
  std::vector<std::string> why;
  // The timeout callback receives the reason. It must name step 700 and carry the exception's
  // message.
  f.seq.SetOnTimeout([&](TSecuencia&, const std::string& m) { why.push_back(m); });
  f.seq.Attach(&owner);
  f.Start("700,703,0");
  f.Converse({{512, 0x41}, {1296, 0x42}});
  // Step 700's data is stored before its handler reports, so the stored byte survives the failure.
  EXPECT_EQ(f.session.Image.At(512), 0x41);  // stored before the handler failed
  EXPECT_EQ(f.session.Image.At(1296), -1);   // 703 never ran
  ASSERT_EQ(why.size(), 1u);
  EXPECT_NE(why[0].find("700"), std::string::npos) << why[0];
  EXPECT_NE(why[0].find("gone"), std::string::npos) << why[0];
}

}  // namespace
}  // namespace verdalo
