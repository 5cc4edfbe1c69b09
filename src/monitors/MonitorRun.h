#pragma once
// The field-unit monitor without its window: the polling cycle on the
// suite's sequencer, the user's pending requests, the analog scaling table
// and the display update. The monitor window shows what it reports; the
// command line prints it.
#include <functional>
#include <memory>
#include <string>

#include "link/USecuencia.h"
#include "model/Session.h"
#include "monitors/MonitorActions.h"
#include "monitors/MonitorDisplay.h"
#include "monitors/MonitorLink.h"
#include "monitors/MonitorPoller.h"

namespace verdalo::monitor {

class IMonitorView {
 public:
  virtual ~IMonitorView() = default;
  // The display update after a poll.
  virtual void ShowView(const MonitorView& /*view*/) {}
  // A request was sent and answered, or dropped: the buttons follow.
  virtual void RequestsChanged() {}
  // The activity lamp: a reply (true) or a timeout (false).
  virtual void Activity(bool /*reply*/) {}
};

// What sets one field-unit monitor apart from another on the shared cycle:
// its window, the display its polls refresh, its status texts and whether a
// watchdog relaunches a silent cycle.
struct MonitorProfile {
  std::string WindowName = "fMonitor";
  int Tag = 1;
  std::string StatusPrefix = "Monitor";  // "<prefix> Start", "<prefix> Data In", ...
  int WatchdogMs = TMonitorPoller::kWatchdogMs;
};

class TMonitorRun {
 public:
  static constexpr const char* kWindowName = "fMonitor";
  static constexpr int kTag = 1;

  TMonitorRun(TSecuencia& seq, TSession& session, IMonitorView& view, MonitorProfile profile = {});
  // Stops (the port closes) if still monitoring.
  virtual ~TMonitorRun();
  TMonitorRun(const TMonitorRun&) = delete;
  TMonitorRun& operator=(const TMonitorRun&) = delete;

  // Begins polling; the first cycle is posted.
  void Start();
  // Stops polling at once, whatever is in progress, then purges and closes
  // the port. Nothing reaches the view afterwards.
  void Stop();
  bool Monitoring() const { return FPoller.Monitoring(); }

  // The port's events, as the main window routes them.
  void PortData(const Bytes& reply);
  void PortTimeout();

  MonitorRequests& Requests() { return FRequests; }
  const TAIn& AnalogTable() const { return FAnalog; }
  TAIn& AnalogTable() { return FAnalog; }
  const MonitorView& View() const { return FView; }
  TMonitorPoller& Poller() { return FPoller; }
  const MonitorProfile& Profile() const { return FProfile; }
  TSequencerMonitorLink& Link() { return FLink; }
  int Model() const { return FSession.ModelCode(); }
  int Outputs() const { return FSession.Slu.Outputs; }
  // What the last cycle sent.
  const CycleChoice& LastCycle() const { return FLast; }
  int Polls() const { return FPolls; }

  // Bar frame widths the display update draws in.
  void SetBarFrames(const BarFrames& frames) { FFrames = frames; }
  // Where the clock write takes its time (default: the PC's, plus 100 ms).
  void SetClock(std::function<Bytes()> clock) { FClock = std::move(clock); }

 protected:
  // This cycle's list, and the display update after a poll.
  virtual std::string NextList();
  virtual void Refresh();
  // Replies to the monitor's actions.
  virtual void Acknowledged(int step);
  virtual void TotalizerWritten(int n);
  virtual void UserTotalizerWritten(int /*n*/) {}
  virtual OwnerWrite UserTotalizerPayload(int /*n*/) { return {}; }
  virtual OwnerWrite TotalizerPayload(int n);
  IMonitorView& Sink() { return FViewSink; }
  TSession& Session() { return FSession; }
  const BarFrames& Frames() const { return FFrames; }
  void SetLast(const CycleChoice& c) { FLast = c; }
  void CountPoll() { ++FPolls; }

 private:
  MonitorProfile FProfile;
  TSecuencia& FSeq;
  TSession& FSession;
  IMonitorView& FViewSink;
  MonitorRequests FRequests;
  TAIn FAnalog{};
  MonitorView FView;
  BarFrames FFrames;
  CycleChoice FLast;
  int FPolls = 0;
  std::function<Bytes()> FClock;
  TSequencerMonitorLink FLink;
  TMonitorPoller FPoller;
};

}  // namespace verdalo::monitor
