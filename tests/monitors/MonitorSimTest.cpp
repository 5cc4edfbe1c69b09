// The polling cycle and each action against a simulated unit.
#include <gtest/gtest.h>

#include <ctime>
#include <thread>

#include "MonitorRig.h"
#include "monitors/MonitorRun.h"

namespace verdalo::monitor {
namespace {

using monitor_test::MonitorRig;
using namespace std::chrono_literals;

// Records what the run pushes to the window. Each shown view is kept as the latest and counted, so
// tests can wait for the count to rise; replies and timeouts are tallied separately.
struct View : IMonitorView {
  int shown = 0;
  int changes = 0;
  int replies = 0, timeouts = 0;
  MonitorView last;
  void ShowView(const MonitorView& v) override {
    ++shown;
    last = v;
  }
  void RequestsChanged() override { ++changes; }
  void Activity(bool reply) override { ++(reply ? replies : timeouts); }
};

// Each test runs once per model from the instantiation below, against a fresh rig and simulated
// unit of that model.
class MonitorSim : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig.started);
    // The unit is read first, as the connection window does, so the session image holds the model
    // before the run is built. Only then are port replies routed to the run.
    ASSERT_TRUE(rig.Connect());
    run = std::make_unique<TMonitorRun>(rig.seq, rig.session, view);
    rig.onData = [this](const Bytes& r) { run->PortData(r); };
    rig.onTimeout = [this] { run->PortTimeout(); };
    run->Start();
    ASSERT_TRUE(rig.RunUntil([&] { return view.shown >= 1; }));
  }
  void TearDown() override {
    // The port callbacks dereference run, so they are cleared once it is destroyed and no later
    // port event can reach an empty pointer.
    run.reset();
    rig.onData = nullptr;
    rig.onTimeout = nullptr;
  }
  // Waits for the poll that follows the current cycle.
  bool NextPoll() {
    const int polls = run->Polls();
    const int shown = view.shown;
    // Both the poll counter and the view count must pass their values at the call, so the wait
    // ends only after a later poll has also been shown.
    return rig.RunUntil([&] { return run->Polls() > polls && view.shown > shown; });
  }

  MonitorRig rig{GetParam()};
  View view;
  std::unique_ptr<TMonitorRun> run;
};

TEST_P(MonitorSim, PollShowsTheUnitAndTotalizersCount) {
  EXPECT_FALSE(view.last.Totalizer[0].empty());
  EXPECT_FALSE(view.last.Time.empty());
  EXPECT_EQ(view.last.Temperature, "25 \u00baC");
  const auto first = TotalizerValue(rig.session.Image, run->Model(), 1);
  ASSERT_GE(first, 0);
  // The pause lets the simulator's totalizer advance before the next poll reads it.
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(NextPoll());
  EXPECT_GT(TotalizerValue(rig.session.Image, run->Model(), 1), first);
}

TEST_P(MonitorSim, OutputSwitchedIsOnInTheUnitAfterTheNextCycle) {
  MonitorRequests& r = run->Requests();
  const int outputs = run->Outputs();
  ASSERT_GE(outputs, 2);
  // Every output gets an explicit choice before the send, because a row without one drops the
  // whole send.
  for (int n = 0; n < outputs; ++n) r.Outputs[static_cast<std::size_t>(n)] = Choice::Off;
  r.Outputs[1] = Choice::On;
  r.SendOutputs = true;
  // The run clears SendOutputs once the write goes out. The following poll reads the state back,
  // and 0x0002 is output 2 alone.
  ASSERT_TRUE(rig.RunUntil([&] { return !r.SendOutputs; }));
  ASSERT_TRUE(NextPoll());
  EXPECT_EQ(rig.unit.Snapshot().PeekValue(1488, 2), 0x0002u);
  EXPECT_EQ(view.last.OutputLamp[1], kLightGreen);
  EXPECT_EQ(view.last.OutputLamp[0], kLightGrey);
}

TEST_P(MonitorSim, ManualLockRefusesOutputChanges) {
  // Byte 1352 set to 1 turns on the manual lock that the next poll reports.
  rig.unit.Poke(1352, 1);
  ASSERT_TRUE(NextPoll());
  EXPECT_TRUE(view.last.ManualLock);
  MonitorRequests& r = run->Requests();
  for (int n = 0; n < run->Outputs(); ++n) r.Outputs[static_cast<std::size_t>(n)] = Choice::On;
  r.SendOutputs = true;
  ASSERT_TRUE(NextPoll());
  // The request is dropped without a write: the output word keeps the preset 0x0005, and no
  // recorded order has code 4.
  EXPECT_FALSE(r.SendOutputs);
  EXPECT_EQ(rig.unit.Snapshot().PeekValue(1488, 2), 0x0005u);  // as the preset left them
  for (const sim::OrderRecord& o : rig.unit.Orders()) {
    EXPECT_NE(o.code, 4);
  }
}

TEST_P(MonitorSim, AlarmResetClearsTheUnitsAlarm) {
  const int model = GetParam();
  // Models 70 and above keep overflow alarms at 1510, the others at 1486.
  const std::uint32_t word = model >= 70 ? 1510 : 1486;
  ASSERT_TRUE(rig.unit.RaiseAlarm(4));
  ASSERT_TRUE(NextPoll());
  // Alarm 4 is bit 0x8 of that word and lamp index 3; bit 0x2 is the alarm the preset already
  // raised.
  ASSERT_TRUE(view.last.Overflow[3].Enabled);
  run->Requests().ResetOverflow[3] = true;
  ASSERT_TRUE(rig.RunUntil([&] { return !run->Requests().ResetOverflow[3]; }));
  ASSERT_TRUE(NextPoll());
  EXPECT_EQ(rig.unit.Snapshot().PeekValue(word, 2) & 0x8u, 0u);
  // Units below model 35 reset all their overflow alarms at once; the others
  // get the word back with only the chosen alarm cleared.
  EXPECT_EQ(rig.unit.Snapshot().PeekValue(word, 2) & 0x2u, model < 35 ? 0u : 0x2u);
  EXPECT_FALSE(view.last.Overflow[3].Enabled);
}

TEST_P(MonitorSim, ClockWriteSetsTheUnitsClock) {
  std::tm t{};
  // tm_mon is zero-based and tm_wday counts from Sunday, so 4 and 6 give May and Saturday.
  t.tm_year = 131;  // 2031
  t.tm_mon = 4;
  t.tm_mday = 17;
  t.tm_hour = 6;
  t.tm_min = 30;
  t.tm_sec = 0;
  t.tm_wday = 6;
  // The injected clock replaces the current time, so the written date is known in advance.
  run->SetClock([t] { return ClockPayload(t, 0); });
  run->Requests().SetTime = true;
  ASSERT_TRUE(rig.RunUntil([&] { return !run->Requests().SetTime; }));
  ASSERT_TRUE(NextPoll());
  EXPECT_EQ(view.last.Date, "Saturday, May 17th, 2031");
  EXPECT_EQ(view.last.Time.substr(0, 5), "06:30");
}

TEST_P(MonitorSim, TotalizerWriteReachesTheUnit) {
  run->Requests().TotalizerValue[1] = 4321;
  run->Requests().TotalizerPending[1] = true;
  ASSERT_TRUE(rig.RunUntil([&] { return !run->Requests().TotalizerPending[1]; }));
  const auto written = TotalizerValue(rig.session.Image, run->Model(), 2);
  ASSERT_TRUE(NextPoll());
  const auto now = TotalizerValue(rig.session.Image, run->Model(), 2);
  // The simulated totalizer keeps counting after the write, so the reading is checked within a
  // window of 1000 above 4321. Request index 1 is totalizer 2 in TotalizerValue.
  EXPECT_GE(now, 4321);
  EXPECT_LT(now, 4321 + 1000);
  (void)written;
}

TEST_P(MonitorSim, StopMidCycleLeavesNoListAndClosesThePort) {
  // Stop while an exchange is out.
  ASSERT_TRUE(rig.RunUntil([&] { return !rig.seq.Com().Idle(); }));
  run->Stop();
  EXPECT_EQ(rig.seq.StepCount(), 0);
  EXPECT_FALSE(rig.port.IsOpen());
  const int shown = view.shown;
  // Half a second of dispatching shows that no late reply or scheduled launch brings a new view or
  // reopens the port.
  rig.RunUntil([] { return false; }, 500ms);
  EXPECT_EQ(view.shown, shown);
  EXPECT_FALSE(rig.port.IsOpen());
}

TEST_P(MonitorSim, MidActionDestructionReleasesTheSequencer) {
  run->Requests().Voltage = true;
  // Step 931 is the cycle the voltage request selects. Destroying the run while its exchange is
  // out must leave the shared sequencer with no owner, callback or steps.
  ASSERT_TRUE(
      rig.RunUntil([&] { return run->LastCycle().Steps == "931" && !rig.seq.Com().Idle(); }));
  run.reset();
  EXPECT_EQ(rig.seq.Owner(), nullptr);
  EXPECT_FALSE(rig.seq.HasOnFinished());
  EXPECT_EQ(rig.seq.StepCount(), 0);
  EXPECT_FALSE(rig.port.IsOpen());
  // Dispatching on afterwards gives any work the destroyed run left scheduled a chance to fire.
  rig.RunUntil([] { return false; }, 300ms);
}

TEST_P(MonitorSim, SilentUnitKeepsCyclingAndTheWatchdogRelaunches) {
  rig.unit.SetSilent(true);
  const int launched = run->Poller().CyclesLaunched();
  // Each sequencer give-up starts a new cycle.
  ASSERT_TRUE(rig.RunUntil([&] { return run->Poller().CyclesLaunched() >= launched + 2; }));
  EXPECT_GT(view.timeouts, 0);
  // Without any port event for a whole period the watchdog starts afresh.
  run->Poller().Stop();
  // Polling restarts with a 400 ms period, and port timeouts are no longer routed to the run. A
  // silent unit therefore gives the watchdog whole periods with no port event.
  run->Poller().SetWatchdogMs(400);
  rig.onTimeout = nullptr;
  run->Poller().Start();
  ASSERT_TRUE(rig.RunUntil([&] { return run->Poller().WatchdogRelaunches() >= 1; }, 3000ms));
  EXPECT_EQ(rig.shell.status, "Monitor Sec Launcher On");
}

// Models 20, 34 and 72 cover both sides of the alarm-reset split at model 35 and both alarm word
// addresses.
INSTANTIATE_TEST_SUITE_P(Models, MonitorSim, ::testing::Values(20, 34, 72));

}  // namespace
}  // namespace verdalo::monitor
