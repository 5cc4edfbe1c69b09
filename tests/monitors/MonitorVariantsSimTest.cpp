// The button-unit, probe-unit and hub monitors against a simulated unit:
// each polls and shows the unit, their actions land in the unit, and
// stopping in the middle of a cycle leaves no list running.
#include <gtest/gtest.h>

#include <memory>

#include "MonitorRig.h"
#include "link/UComunicacionModbus.h"
#include "link/USecuenciaModbus.h"
#include "monitors/MonitorVariantRuns.h"

namespace verdalo::monitor {
namespace {

using monitor_test::MonitorRig;
using namespace std::chrono_literals;

// Keeps the latest small-unit view and counts them, so tests can wait for a new one.
struct SmallView : ISmallUnitView {
  int shown = 0;
  SmallUnitView last;
  void ShowSmallUnit(const SmallUnitView& v) override {
    ++shown;
    last = v;
  }
};

class SmallUnitSim : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig.started);
    ASSERT_TRUE(rig.Connect());
    // The active window name is set to the one matching the model before the run is built.
    rig.shell.active = GetParam() == kButtonModel ? "fMonitorBtn" : "fMonitoreSeep";
    run = std::make_unique<TSmallUnitRun>(rig.seq, rig.session, view);
    rig.onData = [this](const Bytes& r) { run->PortData(r); };
    rig.onTimeout = [this] { run->PortTimeout(); };
    run->Start();
    ASSERT_TRUE(rig.RunUntil([&] { return view.shown >= 1; }));
  }
  void TearDown() override {
    // As in the main monitor tests, the run is destroyed first and the callbacks that dereference
    // it are cleared after.
    run.reset();
    rig.onData = nullptr;
    rig.onTimeout = nullptr;
  }
  // Same two-counter wait as the main monitor tests: a later poll must both be counted and be
  // shown.
  bool NextPoll() {
    const int polls = run->Polls();
    const int shown = view.shown;
    return rig.RunUntil([&] { return run->Polls() > polls && view.shown > shown; });
  }

  MonitorRig rig{GetParam()};
  SmallView view;
  std::unique_ptr<TSmallUnitRun> run;
};

TEST_P(SmallUnitSim, PollsShowTheUnitAndTheAlarmResetClearsIt) {
  const SmallUnitView& v = view.last;
  EXPECT_EQ(v.Base.Temperature, "25 \u00baC");
  // Raw 12 V byte 201 reads 12.61 V, the figure the supply text gives for it.
  EXPECT_EQ(v.Voltage, "12.61 V");
  EXPECT_TRUE(v.OverflowShown[1]);  // the preset's overflow on output 2
  EXPECT_TRUE(v.ResetEnabled);
  // The button unit shows user totalizers in two parts. The probe unit shows single-word
  // totalizers, sensors and a program state.
  if (run->Button()) {
    EXPECT_EQ(v.UserTotalizer[0], "0 0 0 0 4 3 2 1");
    EXPECT_EQ(v.UserTotalizer[31], "0 0 0 0 0 0 0 0");
  } else {
    EXPECT_EQ(v.Base.Totalizer[0], "1 2 0 0");
    EXPECT_FALSE(v.Sensors[0].Text.empty());
    EXPECT_EQ(v.Sensors[0].Bar, kLightGreen);
    EXPECT_EQ(v.Programs, "Activados");
  }

  // Alarm 12 lands at lamp index 11, beside the preset's alarm at index 1.
  ASSERT_TRUE(rig.unit.RaiseAlarm(12));
  ASSERT_TRUE(NextPoll());
  EXPECT_TRUE(view.last.OverflowShown[11]);

  run->Extra().ResetAlarms = true;
  ASSERT_TRUE(rig.RunUntil([&] { return !run->Extra().ResetAlarms; }));
  ASSERT_TRUE(NextPoll());
  // After the reset the whole alarm word at 1486 is zero, so every lamp is off and reset is
  // disabled again.
  EXPECT_EQ(rig.unit.Snapshot().PeekValue(1486, 2), 0u);
  for (bool shown : view.last.OverflowShown) EXPECT_FALSE(shown);
  EXPECT_FALSE(view.last.ResetEnabled);
}

TEST_P(SmallUnitSim, StoppingMidCycleLeavesNoListRunning) {
  // Waiting for a busy poller with steps queued makes the stop land inside a cycle.
  ASSERT_TRUE(rig.RunUntil([&] { return run->Poller().Busy() && rig.seq.StepCount() != 0; }));
  run->Stop();
  EXPECT_EQ(rig.seq.StepCount(), 0);
  EXPECT_FALSE(rig.port.IsOpen());
  const int shown = view.shown;
  // Dispatching on for 300 ms shows that nothing scheduled before the stop brings a new view or
  // new steps.
  rig.RunUntil([] { return false; }, 300ms);
  EXPECT_EQ(view.shown, shown);
  EXPECT_EQ(rig.seq.StepCount(), 0);
}

// Models 26 and 27; the one equal to kButtonModel takes the button-unit branch of each test.
INSTANTIATE_TEST_SUITE_P(Models, SmallUnitSim, ::testing::Values(26, 27));

// ---- Hub ----

struct HubSink : IHubMonitorView {
  // Counts hub views and clock-set confirmations and keeps the latest view.
  int shown = 0, clockSet = 0;
  HubView last;
  void ShowHub(const HubView& v) override {
    ++shown;
    last = v;
  }
  void ClockSet() override { ++clockSet; }
};

class HubSim : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig.started);
    // There is no Connect here: the station address and the hub image bytes 0 and 10 are set
    // directly, with byte 10 taking the hub model from the parameter.
    rig.session.StationAddress = rig.unit.StationAddress();
    rig.session.Image.SetHub(0, 1);
    rig.session.Image.SetHub(10, GetParam());
    rig.shell.active = THubMonitorRun::kWindowName;
    // Both sequencers share the rig's port and dispatcher; the Modbus one carries the clock write.
    modbus.FStepDelay = 0;
    run = std::make_unique<THubMonitorRun>(rig.seq, mseq, rig.session, sink);
    // The clock source is fixed so the registers checked later are known: 13:45:30, day 24, month
    // 12, year 26, weekday 4.
    run->SetClock([] { return Bytes{0, 30, 45, 13, 24, 12, 26, 4}; });
    rig.onData = [this](const Bytes& r) { run->PortData(r); };
    rig.onTimeout = [this] { run->PortTimeout(); };
    run->Start();
    ASSERT_TRUE(rig.RunUntil([&] { return sink.shown >= 1; }));
  }
  void TearDown() override {
    run.reset();
    rig.onData = nullptr;
    rig.onTimeout = nullptr;
  }

  MonitorRig rig{GetParam()};
  TComunicModbus modbus{rig.port};
  TSecuenciaModbus mseq{modbus, rig.dispatcher, rig.shell};
  HubSink sink;
  std::unique_ptr<THubMonitorRun> run;
};

TEST_P(HubSim, PollShowsTheHubAndTheClockSetLandsInItsRegisters) {
  EXPECT_FALSE(sink.last.Time.empty());
  EXPECT_NE(sink.last.Time, "out of time");
  EXPECT_FALSE(sink.last.Rssi.empty());
  EXPECT_EQ(sink.last.Nominal, "1000 mW");
  // The transmit power depends on the simulated hub. Model 73 reports the full 1000 mW; the others
  // report 992 mW, which is still green against 1000 mW.
  EXPECT_EQ(sink.last.Power, GetParam() == 73 ? "1000 mW" : "992 mW");
  EXPECT_EQ(sink.last.PowerColour, kLightGreen);

  run->RequestClock();
  ASSERT_TRUE(rig.RunUntil([&] { return sink.clockSet == 1; }));
  EXPECT_FALSE(run->ClockPending());
  // The payload 0, s, min, h, day, month, year, weekday as four registers
  // (the clock ticks on: the seconds may have moved by one).
  EXPECT_GE(rig.unit.PeekRegister(0x3008), 30);
  EXPECT_LE(rig.unit.PeekRegister(0x3008), 31);
  // Each register holds two payload bytes, the first one high: 45 and 13, then 24 and 12, then 26
  // and 4.
  EXPECT_EQ(rig.unit.PeekRegister(0x3009), (45 << 8) | 13);
  EXPECT_EQ(rig.unit.PeekRegister(0x300A), (24 << 8) | 12);
  EXPECT_EQ(rig.unit.PeekRegister(0x300B), (26 << 8) | 4);
  // Polling resumes on the field-unit link, and shows the clock just set.
  const int polls = run->Polls();
  // The wait ends only when a later poll shows the date just written, with polling back on the
  // field-unit link.
  ASSERT_TRUE(rig.RunUntil([&] {
    return run->Polls() > polls && sink.last.Date.find("December 24th, 2026") != std::string::npos;
  }));
  EXPECT_EQ(run->ActiveLink(), 0);
}

TEST_P(HubSim, StoppingMidCycleLeavesNeitherSequencerRunning) {
  // Stopped while polling...
  ASSERT_TRUE(rig.RunUntil([&] { return run->Poller().Busy() && rig.seq.StepCount() != 0; }));
  run->Stop();
  EXPECT_EQ(rig.seq.StepCount(), 0);
  EXPECT_EQ(mseq.StepCount(), 0);
  EXPECT_FALSE(rig.port.IsOpen());

  // ... and while the clock write is out.
  run.reset();
  // Stop closed the port, so it is reopened before the second run is built.
  rig.port.Open();
  run = std::make_unique<THubMonitorRun>(rig.seq, mseq, rig.session, sink);
  // Requesting the clock before Start makes the run's first work go to the Modbus link, where the
  // stop then lands.
  run->RequestClock();
  run->Start();
  ASSERT_TRUE(rig.RunUntil([&] { return run->ActiveLink() == 1 && mseq.StepCount() != 0; }));
  run->Stop();
  EXPECT_EQ(rig.seq.StepCount(), 0);
  EXPECT_EQ(mseq.StepCount(), 0);
  const int set = sink.clockSet;
  rig.RunUntil([] { return false; }, 300ms);
  // No clock confirmation may arrive after the stop.
  EXPECT_EQ(sink.clockSet, set);
  run.reset();
  // Destroying the run releases both sequencers.
  EXPECT_EQ(mseq.Owner(), nullptr);
  EXPECT_EQ(rig.seq.Owner(), nullptr);
}

// Three hub models: 10 and 44 report 992 mW and 73 the full nominal.
INSTANTIATE_TEST_SUITE_P(Hubs, HubSim, ::testing::Values(10, 44, 73));

}  // namespace
}  // namespace verdalo::monitor
