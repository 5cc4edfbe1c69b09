#pragma once
// The polling cycle every monitor shares, as a state machine on the thread
// that runs the conversation: a cycle is launched when the previous list has
// ended (finished or given up), from a posted continuation, never from a
// loop that waits. A watchdog relaunches the cycle when no port event at all
// arrived during its period. Stopping leaves nothing scheduled that could
// run afterwards.
#include <functional>
#include <memory>
#include <string>

#include "transport/Dispatcher.h"

namespace verdalo::monitor {

// What runs a StepList for a monitor. The monitor's sequencer adapter
// implements it; tests use their own.
class IMonitorLink {
 public:
  virtual ~IMonitorLink() = default;
  // Starts the list; the end is reported through the poller's ListEnded.
  virtual void RunList(const std::string& steps) = 0;
  // Stops whatever runs: nothing more is sent and no end is reported.
  virtual void StopList() = 0;
};

class TMonitorPoller {
 public:
  static constexpr int kWatchdogMs = 5000;

  // nextList gives the list of the cycle about to start (a poll or one
  // action). status shows the watchdog's text on the status bar.
  TMonitorPoller(IMonitorLink& link, IDispatcher& dispatcher, std::function<std::string()> nextList,
                 std::function<void(const std::string&)> status = {});
  ~TMonitorPoller();
  TMonitorPoller(const TMonitorPoller&) = delete;
  TMonitorPoller& operator=(const TMonitorPoller&) = delete;

  // Starts monitoring: the first cycle is posted, the watchdog armed.
  void Start();
  // Stops monitoring: the running list is stopped, the watchdog disarmed;
  // nothing posted before runs a cycle afterwards.
  void Stop();
  bool Monitoring() const { return FMonitoring; }
  // A list is out (between its launch and its end).
  bool Busy() const { return !FReady; }

  // The running list ended ("secuenciaAcabada" or "secuenciaTimeout").
  void ListEnded();
  // A port event (reply or timeout) reached the monitor.
  void PortEvent() { ++FEvents; }

  int CyclesLaunched() const { return FCycles; }
  int WatchdogRelaunches() const { return FRelaunches; }
  int WatchdogMs() const { return FWatchdogMs; }
  // A pause between the end of a list and the next cycle (0: at once).
  void SetCyclePause(int ms) { FCyclePause = ms; }
  // 0 runs without a watchdog: only the list's own end starts a cycle.
  void SetWatchdogMs(int ms) { FWatchdogMs = ms; }
  // The status text shown when the watchdog relaunches a cycle.
  void SetWatchdogText(std::string text) { FWatchdogText = std::move(text); }

 private:
  void Launch();
  void PostLaunch();
  void ArmWatchdog();
  void WatchdogTick(unsigned run);

  IMonitorLink& FLink;
  IDispatcher& FDispatcher;
  std::function<std::string()> FNextList;
  std::function<void(const std::string&)> FStatus;
  bool FMonitoring = false;
  bool FReady = true;
  int FEvents = 0;
  int FCycles = 0;
  int FRelaunches = 0;
  int FWatchdogMs = kWatchdogMs;
  int FCyclePause = 0;
  std::string FWatchdogText = "Monitor Sec Launcher On";
  // Bumped at every Start and Stop: continuations of an earlier run do nothing.
  unsigned FRun = 0;
  std::shared_ptr<TMonitorPoller*> FAlive;
};

}  // namespace verdalo::monitor
