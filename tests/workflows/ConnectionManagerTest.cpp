// The connection managers' own part of a conversation: what they show when
// they open, when the unit stops answering, when the replies say the unit is
// unsupported or read, and what happens to the port when they go away. The
// step catalogue is replaced by a recorder so that every step is visible.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "link/UComunicacion.h"
#include "link/USecuencia.h"
#include "transport/Dispatchers.h"
#include "transport/UComPort.h"
#include "workflows/ConnectionManager.h"

namespace verdalo::workflows {
namespace {

// Only the latest texts are kept, so a check sees what the shell shows last.
struct RecordingShell : IShellHost {
  std::string status, connection;
  void ShowStatus(const std::string& t) override { status = t; }
  void ShowConnection(const std::string& t) override { connection = t; }
};

// summaryVisible starts true, so a test can see a manager hide the summary.
struct RecordingView : IConnectionView {
  std::string label;
  int done = 0, total = 0;
  bool cancelEnabled = false;
  void SetProgress(int d, int t) override {
    done = d;
    total = t;
  }
  void SetCancelEnabled(bool e) override { cancelEnabled = e; }
  bool summaryVisible = true;
  std::optional<ConnectionSummary> summary;
  void SetStatusLabel(const std::string& t) override { label = t; }
  void SetSummaryVisible(bool v) override { summaryVisible = v; }
  void ShowSummary(const ConnectionSummary& s) override { summary = s; }
};

// Every step but 0 leaves an exchange pending; 0 closes (ends the list).
struct RecordingCatalogue : IStepCatalogue {
  std::vector<int> steps;
  // Step 0 clears the sequence, which ends the list. Any other step marks it busy, so the sequence
  // waits for PortData or PortTimeout before moving on. ProcessReply does nothing, so replies
  // never change the session.
  void ExecuteStep(TSecuencia& seq, int step) override {
    steps.push_back(step);
    if (step == 0)
      seq.Clear();
    else
      seq.SetBusy();
  }
  void ProcessReply(TSecuencia&, int) override {}
};

// The checksum comes from TComunic::CalcCRC over the six leading bytes and is appended high byte
// first.
Bytes GoodReply() {
  Bytes r = {0x00, 0x00, 0x03, 0x00, 0x01, 0x42};
  const std::uint16_t crc = TComunic::CalcCRC(r, r.size());
  r.push_back(static_cast<Byte>(crc >> 8));
  r.push_back(static_cast<Byte>(crc & 0xFF));
  return r;
}

// Inverting the last checksum byte makes the same frame fail its check.
Bytes BadReply() {
  Bytes r = GoodReply();
  r.back() ^= 0xFF;
  return r;
}

// Members are built in declaration order: port needs dispatcher, com needs port, and seq needs
// com, dispatcher and shell. Moving a line up passes an unbuilt object.
struct Rig : ::testing::Test {
  ManualDispatcher dispatcher;
  TComPort port{"test", nullptr, nullptr, dispatcher};
  TComunic com{port};
  RecordingShell shell;
  TSecuencia seq{com, dispatcher, shell};
  RecordingCatalogue catalogue;
  TSession session;
  RecordingView view;
  Rig() { seq.SetCatalogue(&catalogue); }
};

using FieldConnection = Rig;

// Start takes ownership of the sequence, shows offline everywhere and hides the summary. It
// forgets the station address (-1) and any model, then sends step 2 first from a list of 15 steps.
TEST_F(FieldConnection, OpensOfflineAndDetectsFirst) {
  session.StationAddress = 0x1234;
  TFieldConnection mgr(seq, session, shell, view);
  mgr.Start();
  EXPECT_EQ(seq.Owner(), &mgr);
  EXPECT_EQ(view.label, "... offline ...");
  EXPECT_EQ(shell.status, "... offline ...");
  EXPECT_EQ(shell.connection, "Offline");
  EXPECT_FALSE(view.summaryVisible);
  EXPECT_EQ(session.StationAddress, -1);
  EXPECT_EQ(mgr.DetectedModel(), -1);
  EXPECT_EQ(catalogue.steps, std::vector<int>{2});
  EXPECT_EQ(seq.StepCount(), 15);
  EXPECT_EQ(mgr.GetState(), TConnectionManager::State::Reading);
}

// After a good reply the next step waits for a pause on the manual clock, so RunNextDelayed is
// what sends step 3. The timeout then runs closing step 0 and empties the list.
TEST_F(FieldConnection, TimeoutClosesThePortAndSaysSo) {
  TFieldConnection mgr(seq, session, shell, view);
  mgr.Start();
  mgr.PortData(GoodReply());
  dispatcher.RunNextDelayed();  // step 3 goes out
  mgr.PortTimeout();
  EXPECT_EQ(catalogue.steps, (std::vector<int>{2, 3, 0}));
  EXPECT_EQ(view.label, "Error : Timeout");
  EXPECT_EQ(shell.status, "Error : Timeout");
  EXPECT_EQ(shell.connection, "Offline");
  EXPECT_FALSE(view.summaryVisible);
  EXPECT_EQ(seq.StepCount(), 0);
  EXPECT_EQ(mgr.GetState(), TConnectionManager::State::TimedOut);
}

TEST_F(FieldConnection, CancelRunsTheClosingStepAndSaysSo) {
  TFieldConnection mgr(seq, session, shell, view);
  mgr.Start();
  EXPECT_TRUE(view.cancelEnabled);
  EXPECT_EQ(view.done, 0);
  // 15 steps less the closing step gives 14.
  EXPECT_EQ(view.total, 14);  // the closing step is not counted
  mgr.PortData(GoodReply());
  dispatcher.RunNextDelayed();  // step 3 goes out
  EXPECT_EQ(ProgressText(view.done, view.total), "Reading 1 of 14");
  // Cancel returns true because a list was running. It sends closing step 0, closes the port,
  // disables Cancel and zeroes the progress.
  EXPECT_TRUE(mgr.Cancel());
  EXPECT_EQ(catalogue.steps, (std::vector<int>{2, 3, 0}));
  EXPECT_FALSE(seq.Running());
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(view.label, kCancelledText);
  EXPECT_EQ(shell.status, kCancelledText);
  EXPECT_EQ(shell.connection, "Offline");
  EXPECT_FALSE(view.cancelEnabled);
  EXPECT_EQ(view.total, 0);
  EXPECT_EQ(mgr.GetState(), TConnectionManager::State::Stopped);
  // A late reply of the cancelled step changes nothing; a second Cancel has
  // nothing to stop.
  mgr.PortData(GoodReply());
  EXPECT_EQ(catalogue.steps, (std::vector<int>{2, 3, 0}));
  EXPECT_FALSE(mgr.Cancel());
}

// Choosing the wrong family: after the unsupported-device text the window
// says which family answered and what to choose.
TEST_F(FieldConnection, WrongFamilySaysWhichAnswered) {
  struct Case {
    bool hubWindow;
    int model;
    std::string label;
  };
  const Case cases[] = {
      {false, 44,
       "Error : Unsupported Device (44)\nA hub (Verdalo HCU C48) answered: choose HCU and CONNECT "
       "again."},
      {true, 72,
       "Error : Unsupported Device (72)\nA field unit (G6 STD) answered: choose SLU and CONNECT "
       "again."},
      {false, 99, "Error : Unsupported Device (99)"},  // neither family: the text alone
  };
  for (const Case& c : cases) {
    std::unique_ptr<TConnectionManager> mgr;
    if (c.hubWindow)
      mgr = std::make_unique<THubConnection>(seq, session, shell, view);
    else
      mgr = std::make_unique<TFieldConnection>(seq, session, shell, view);
    // The order matters: the family hint is appended to the status text already shown, and only
    // for models 44 and 72 here.
    mgr->ModelDetected(c.model);
    mgr->ShowStatusText("Error : Unsupported Device (" + std::to_string(c.model) + ")");
    mgr->UnitUnsupported();
    EXPECT_EQ(view.label, c.label);
    EXPECT_EQ(mgr->GetState(), TConnectionManager::State::Unsupported);
  }
}

// Each of the first two bad replies sends step 2 again, so it goes out three times and the manager
// stays in Reading. The third bad reply runs step 0 and ends as TimedOut.
TEST_F(FieldConnection, ThirdBadReplyEndsLikeATimeout) {
  TFieldConnection mgr(seq, session, shell, view);
  mgr.Start();
  mgr.PortData(BadReply());
  mgr.PortData(BadReply());
  EXPECT_EQ(mgr.GetState(), TConnectionManager::State::Reading);
  EXPECT_EQ(catalogue.steps, (std::vector<int>{2, 2, 2}));
  mgr.PortData(BadReply());
  EXPECT_EQ(catalogue.steps, (std::vector<int>{2, 2, 2, 0}));
  EXPECT_EQ(view.label, "Error : Timeout");
  EXPECT_EQ(shell.connection, "Offline");
  EXPECT_EQ(mgr.GetState(), TConnectionManager::State::TimedOut);
}

TEST_F(FieldConnection, SummaryGoesToThePanelAndTheStatusBar) {
  session.Image.Set(522, 20);
  session.Image.Set(592, 3);
  session.Image.Set(593, 1);
  const char serial[] = "SN-00042";
  // The serial is 8 characters plus a terminator, and exactly the 8 characters go to 512..519.
  // With 3 and 1 at 592 and 593, the status bar reads Addr: 3-1.
  for (int i = 0; i < 8; ++i) session.Image.Set(512 + i, static_cast<unsigned char>(serial[i]));
  TFieldConnection mgr(seq, session, shell, view);
  mgr.Start();
  mgr.ShowStatusText("Overflow Read OK");
  EXPECT_EQ(view.label, "Overflow Read OK");
  mgr.ShowSummary(IStepOwner::Summary::Classic);
  ASSERT_TRUE(view.summary.has_value());
  EXPECT_EQ(view.summary->Find("StaticText16")->value, "Verdalo SLU");
  EXPECT_TRUE(view.summaryVisible);
  EXPECT_EQ(view.label, "Verdalo SLU Online");
  EXPECT_EQ(shell.status, "Verdalo SLU Online");
  EXPECT_EQ(shell.connection, "Online   Verdalo SLU   Addr: 3-1   SN: SN-00042");
  EXPECT_EQ(mgr.GetState(), TConnectionManager::State::Online);
}

TEST_F(FieldConnection, UnsupportedUnitHidesTheSummary) {
  TFieldConnection mgr(seq, session, shell, view);
  mgr.Start();
  mgr.ModelDetected(54);
  mgr.ShowStatusText("Error : Unsupported Device (54)");
  mgr.UnitUnsupported();
  EXPECT_EQ(mgr.DetectedModel(), 54);
  EXPECT_EQ(view.label, "Error : Unsupported Device (54)");
  EXPECT_FALSE(view.summaryVisible);
  EXPECT_EQ(mgr.GetState(), TConnectionManager::State::Unsupported);
}

// The supply measurement is refused while the read list runs. Once the timeout has ended the list,
// it sends step 709 from a new list of 3 steps.
TEST_F(FieldConnection, SupplyMeasurementWaitsForTheReadToEnd) {
  TFieldConnection mgr(seq, session, shell, view);
  mgr.Start();
  EXPECT_FALSE(mgr.MeasureSupply());
  mgr.PortTimeout();  // the list ends with step 0
  catalogue.steps.clear();
  EXPECT_TRUE(mgr.MeasureSupply());
  EXPECT_EQ(catalogue.steps, std::vector<int>{709});
  EXPECT_EQ(seq.StepCount(), 3);
}

// Destroying the manager mid-list sends closing step 0, gives up ownership and removes the
// sequence's timeout handler.
TEST_F(FieldConnection, ClosingMidConversationClosesThePortAndLetsGo) {
  {
    TFieldConnection mgr(seq, session, shell, view);
    mgr.Start();
  }
  EXPECT_EQ(catalogue.steps, (std::vector<int>{2, 0}));
  EXPECT_EQ(seq.Owner(), nullptr);
  EXPECT_FALSE(seq.HasOnTimeout());
}

// The page path is folder + help/ + product name + _ + output count + .htm. A product name that
// climbs out of the folder gives no page.
TEST_F(FieldConnection, HelpPageFromTheDescriptor) {
  TFieldConnection mgr(seq, session, shell, view);
  session.Slu.ProductName = "812";
  session.Slu.Outputs = 8;
  EXPECT_EQ(mgr.HelpPage("/opt/v/").value_or(""), "/opt/v/help/812_8.htm");
  session.Slu.ProductName = "../../bin/sh";
  EXPECT_FALSE(mgr.HelpPage("/opt/v/").has_value());
}

using HubConnection = Rig;

// With no address given, the local hub forgets the station address and detects it with step 5,
// from a list of 10 steps.
TEST_F(HubConnection, LocalHubDetectsItsAddress) {
  session.StationAddress = 99;
  THubConnection mgr(seq, session, shell, view);
  mgr.Start();
  EXPECT_EQ(session.StationAddress, -1);
  EXPECT_EQ(catalogue.steps, std::vector<int>{5});
  EXPECT_EQ(seq.StepCount(), 10);
}

// The address 3*256+1 = 769 is stored as given. Step 4 asks for it directly, and the list is one
// step shorter than for a local hub.
TEST_F(HubConnection, RemoteHubIsAskedDirectly) {
  THubConnection mgr(seq, session, shell, view);
  mgr.Start(3 * 256 + 1);
  EXPECT_EQ(session.StationAddress, 769);
  EXPECT_EQ(catalogue.steps, std::vector<int>{4});
  EXPECT_EQ(seq.StepCount(), 9);
}

// The caption follows model 73 from ModelDetected, not the value stored in the hub image.
TEST_F(HubConnection, SummaryUsesTheDetectedModel) {
  session.Image.SetHub(10, 44);
  THubConnection mgr(seq, session, shell, view);
  mgr.Start();
  mgr.ModelDetected(73);
  mgr.ShowSummary(IStepOwner::Summary::Hub);
  EXPECT_EQ(view.label, "HCU C48 STD Online");
  EXPECT_EQ(view.summary->Find("StaticText16")->value, "HCU C48 STD");
}

}  // namespace
}  // namespace verdalo::workflows
