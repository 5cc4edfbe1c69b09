// The polling state machine on a virtual clock, against a link that only
// records what it is asked to do.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "monitors/MonitorPoller.h"
#include "transport/Dispatchers.h"

namespace verdalo::monitor {
namespace {

struct FakeLink : IMonitorLink {
  std::vector<std::string> lists;
  int stops = 0;
  bool running = false;
  void RunList(const std::string& steps) override {
    lists.push_back(steps);
    running = true;
  }
  void StopList() override {
    ++stops;
    running = false;
  }
};

struct PollerFixture : ::testing::Test {
  ManualDispatcher dispatcher;
  FakeLink link;
  std::string status;
  int next = 0;
  std::unique_ptr<TMonitorPoller> poller = std::make_unique<TMonitorPoller>(
      link, dispatcher, [this] { return "list" + std::to_string(++next); },
      [this](const std::string& s) { status = s; });
};

TEST_F(PollerFixture, EachEndLaunchesTheNextCycleFromAContinuation) {
  poller->Start();
  EXPECT_TRUE(link.lists.empty());  // nothing runs inside Start
  dispatcher.RunPending();
  ASSERT_EQ(link.lists.size(), 1u);
  poller->ListEnded();
  EXPECT_EQ(link.lists.size(), 1u);
  dispatcher.RunPending();
  EXPECT_EQ(link.lists.size(), 2u);
  // A second end of the same list (an end and a give-up) launches one cycle.
  poller->ListEnded();
  poller->ListEnded();
  dispatcher.RunPending();
  EXPECT_EQ(link.lists.size(), 3u);
}

TEST_F(PollerFixture, WatchdogRelaunchesOnlyWhenTheLineWasSilent) {
  poller->Start();
  dispatcher.RunPending();
  // Events during the period: nothing happens at the tick.
  poller->PortEvent();
  dispatcher.AdvanceBy(TMonitorPoller::kWatchdogMs);
  EXPECT_EQ(poller->WatchdogRelaunches(), 0);
  EXPECT_EQ(link.lists.size(), 1u);
  // A silent period: the list is stopped and a new cycle starts.
  dispatcher.AdvanceBy(TMonitorPoller::kWatchdogMs);
  EXPECT_EQ(poller->WatchdogRelaunches(), 1);
  EXPECT_EQ(link.stops, 1);
  EXPECT_EQ(link.lists.size(), 2u);
  EXPECT_EQ(status, "Monitor Sec Launcher On");
  dispatcher.AdvanceBy(TMonitorPoller::kWatchdogMs);
  EXPECT_EQ(poller->WatchdogRelaunches(), 2);
}

TEST_F(PollerFixture, StopMidCycleLeavesNothingToRun) {
  poller->Start();
  dispatcher.RunPending();
  poller->ListEnded();  // a launch is posted ...
  poller->Stop();       // ... and the monitor stops before it runs
  EXPECT_EQ(link.stops, 1);
  dispatcher.RunPending();
  dispatcher.AdvanceBy(3 * TMonitorPoller::kWatchdogMs);
  EXPECT_EQ(link.lists.size(), 1u);
  // An end that arrives after the stop starts nothing.
  poller->ListEnded();
  dispatcher.RunPending();
  EXPECT_EQ(link.lists.size(), 1u);
}

TEST_F(PollerFixture, DestroyedPollerIgnoresItsScheduledWork) {
  poller->Start();
  dispatcher.RunPending();
  poller->ListEnded();
  poller.reset();  // stops the link too
  EXPECT_EQ(link.stops, 1);
  dispatcher.RunPending();
  dispatcher.AdvanceBy(2 * TMonitorPoller::kWatchdogMs);
  EXPECT_EQ(link.lists.size(), 1u);
}

TEST_F(PollerFixture, RestartAfterStopRunsOneChainOnly) {
  poller->Start();
  dispatcher.RunPending();
  poller->Stop();
  poller->Start();
  dispatcher.RunPending();
  EXPECT_EQ(link.lists.size(), 2u);
  // Only the new run's watchdog ticks.
  poller->PortEvent();
  dispatcher.AdvanceBy(TMonitorPoller::kWatchdogMs);
  EXPECT_EQ(poller->WatchdogRelaunches(), 0);
}

}  // namespace
}  // namespace verdalo::monitor
