// The connection managers' own part of a conversation: what they show when
// they open, when the unit stops answering, when the replies say the unit is
// unsupported or read, and what happens to the port when they go away. The
// step catalogue is replaced by a recorder so that every step is visible.
#include <gtest/gtest.h>

#include <vector>

#include "link/UComunicacion.h"
#include "link/USecuencia.h"
#include "transport/Dispatchers.h"
#include "transport/UComPort.h"
#include "workflows/ConnectionManager.h"

namespace verdalo::workflows {
namespace {

struct RecordingShell : IShellHost {
  std::string status, connection;
  void ShowStatus(const std::string& t) override { status = t; }
  void ShowConnection(const std::string& t) override { connection = t; }
};

struct RecordingView : IConnectionView {
  std::string label;
  bool summaryVisible = true;
  std::optional<ConnectionSummary> summary;
  void SetStatusLabel(const std::string& t) override { label = t; }
  void SetSummaryVisible(bool v) override { summaryVisible = v; }
  void ShowSummary(const ConnectionSummary& s) override { summary = s; }
};

// Every step but 0 leaves an exchange pending; 0 closes (ends the list).
struct RecordingCatalogue : IStepCatalogue {
  std::vector<int> steps;
  void ExecuteStep(TSecuencia& seq, int step) override {
    steps.push_back(step);
    if (step == 0)
      seq.Clear();
    else
      seq.SetBusy();
  }
  void ProcessReply(TSecuencia&, int) override {}
};

Bytes GoodReply() {
  Bytes r = {0x00, 0x00, 0x03, 0x00, 0x01, 0x42};
  const std::uint16_t crc = TComunic::CalcCRC(r, r.size());
  r.push_back(static_cast<Byte>(crc >> 8));
  r.push_back(static_cast<Byte>(crc & 0xFF));
  return r;
}

Bytes BadReply() {
  Bytes r = GoodReply();
  r.back() ^= 0xFF;
  return r;
}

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

TEST_F(FieldConnection, ClosingMidConversationClosesThePortAndLetsGo) {
  {
    TFieldConnection mgr(seq, session, shell, view);
    mgr.Start();
  }
  EXPECT_EQ(catalogue.steps, (std::vector<int>{2, 0}));
  EXPECT_EQ(seq.Owner(), nullptr);
  EXPECT_FALSE(seq.HasOnTimeout());
}

TEST_F(FieldConnection, HelpPageFromTheDescriptor) {
  TFieldConnection mgr(seq, session, shell, view);
  session.Slu.ProductName = "812";
  session.Slu.Outputs = 8;
  EXPECT_EQ(mgr.HelpPage("/opt/v/").value_or(""), "/opt/v/help/812_8.htm");
  session.Slu.ProductName = "../../bin/sh";
  EXPECT_FALSE(mgr.HelpPage("/opt/v/").has_value());
}

using HubConnection = Rig;

TEST_F(HubConnection, LocalHubDetectsItsAddress) {
  session.StationAddress = 99;
  THubConnection mgr(seq, session, shell, view);
  mgr.Start();
  EXPECT_EQ(session.StationAddress, -1);
  EXPECT_EQ(catalogue.steps, std::vector<int>{5});
  EXPECT_EQ(seq.StepCount(), 10);
}

TEST_F(HubConnection, RemoteHubIsAskedDirectly) {
  THubConnection mgr(seq, session, shell, view);
  mgr.Start(3 * 256 + 1);
  EXPECT_EQ(session.StationAddress, 769);
  EXPECT_EQ(catalogue.steps, std::vector<int>{4});
  EXPECT_EQ(seq.StepCount(), 9);
}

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
