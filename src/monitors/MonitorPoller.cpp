/*
 * Runs the polling cycle through posted continuations. Start posts the first Launch and arms the
 * watchdog, and each ListEnded posts the next Launch. Launch asks nextList for steps only while
 * monitoring and with no list out. Every posted lambda holds a weak pointer to FAlive and the run
 * number, so it does nothing once the poller is destroyed or a Start or Stop has bumped FRun.
 */
#include "monitors/MonitorPoller.h"

namespace verdalo::monitor {

TMonitorPoller::TMonitorPoller(IMonitorLink& link, IDispatcher& dispatcher,
                               std::function<std::string()> nextList,
                               std::function<void(const std::string&)> status)
    : FLink(link),
      FDispatcher(dispatcher),
      FNextList(std::move(nextList)),
      FStatus(std::move(status)),
      FAlive(std::make_shared<TMonitorPoller*>(this)) {}

TMonitorPoller::~TMonitorPoller() {
  // Resetting FAlive first makes every pending continuation find the poller gone.
  FAlive.reset();
  if (FMonitoring) {
    FMonitoring = false;
    FLink.StopList();
  }
}

void TMonitorPoller::Start() {
  if (FMonitoring) return;
  FMonitoring = true;
  FReady = true;
  FEvents = 0;
  ++FRun;
  PostLaunch();
  ArmWatchdog();
}

void TMonitorPoller::Stop() {
  if (!FMonitoring) return;
  FMonitoring = false;
  ++FRun;
  FLink.StopList();
  FReady = true;
}

void TMonitorPoller::ListEnded() {
  FReady = true;
  if (FMonitoring) PostLaunch();
}

void TMonitorPoller::PostLaunch() {
  std::weak_ptr<TMonitorPoller*> alive = FAlive;
  const unsigned run = FRun;
  auto launch = [alive, run] {
    auto self = alive.lock();
    if (!self || (*self)->FRun != run) return;
    (*self)->Launch();
  };
  // The pause applies only once a cycle has run, so the first launch after Start is posted at
  // once.
  if (FCyclePause > 0 && FCycles > 0)
    FDispatcher.PostDelayed(FCyclePause, launch);
  else
    FDispatcher.Post(launch);
}

void TMonitorPoller::Launch() {
  if (!FMonitoring || !FReady) return;
  FReady = false;
  ++FCycles;
  FLink.RunList(FNextList());
}

void TMonitorPoller::ArmWatchdog() {
  if (FWatchdogMs <= 0) return;
  std::weak_ptr<TMonitorPoller*> alive = FAlive;
  const unsigned run = FRun;
  FDispatcher.PostDelayed(FWatchdogMs, [alive, run] {
    auto self = alive.lock();
    if (self) (*self)->WatchdogTick(run);
  });
}

void TMonitorPoller::WatchdogTick(unsigned run) {
  if (run != FRun || !FMonitoring) return;
  // Any event since the last tick leaves the running list alone and only restarts the count.
  if (FEvents > 0) {
    FEvents = 0;
  } else {
    // Not a single reply or timeout in a whole period: start afresh.
    if (FStatus) FStatus(FWatchdogText);
    ++FRelaunches;
    FLink.StopList();
    FReady = true;
    Launch();
  }
  // Re-armed on every tick; a changed run number or Stop ends the chain at the next tick.
  ArmWatchdog();
}

}  // namespace verdalo::monitor
