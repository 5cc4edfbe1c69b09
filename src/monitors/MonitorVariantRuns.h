#pragma once
// The button-unit, probe-unit and hub monitors without their windows. The
// button and probe monitors are the field-unit run with their own lists,
// display update and requests; the hub monitor shares the polling cycle and
// the sequencer adapter, and sets the hub's clock over the register protocol
// between two polls.
#include <memory>
#include <string>

#include "link/USecuenciaModbus.h"
#include "monitors/MonitorRun.h"
#include "monitors/MonitorVariants.h"

namespace verdalo::monitor {

class ISmallUnitView : public IMonitorView {
 public:
  virtual void ShowSmallUnit(const SmallUnitView& /*view*/) {}
};

// Profiles of the two monitors (window, tag, status texts, watchdog).
MonitorProfile ButtonProfile();
MonitorProfile ProbeProfile();

class TSmallUnitRun : public TMonitorRun {
 public:
  // The session's model code picks the button (26) or probe (27) monitor.
  TSmallUnitRun(TSecuencia& seq, TSession& session, ISmallUnitView& view);

  SmallUnitRequests& Extra() { return FExtra; }
  const SmallUnitView& Shown() const { return FShown; }
  bool Button() const { return FButton; }
  void SetSensorFrame(int width) { FSensorFrame = width; }

 protected:
  std::string NextList() override;
  void Refresh() override;
  void Acknowledged(int step) override;
  OwnerWrite TotalizerPayload(int n) override;
  void UserTotalizerWritten(int n) override;
  OwnerWrite UserTotalizerPayload(int n) override;

 private:
  ISmallUnitView& FSmall;
  bool FButton;
  SmallUnitRequests FExtra;
  SmallUnitView FShown;
  int FSensorFrame = 200;
};

// ---- Hub monitor ----

class IHubMonitorView {
 public:
  virtual ~IHubMonitorView() = default;
  virtual void ShowHub(const HubView& /*view*/) {}
  // The clock was written (the set-time button is released).
  virtual void ClockSet() {}
  virtual void Activity(bool /*reply*/) {}
};

class THubMonitorRun {
 public:
  static constexpr const char* kWindowName = "fMonitorHcu";
  static constexpr const char* kPoll = "1300,1301";
  static constexpr const char* kSetClock = "150";

  THubMonitorRun(TSecuencia& seq, TSecuenciaModbus& modbus, TSession& session,
                 IHubMonitorView& view);
  // Stops (the port closes) if still monitoring.
  ~THubMonitorRun();
  THubMonitorRun(const THubMonitorRun&) = delete;
  THubMonitorRun& operator=(const THubMonitorRun&) = delete;

  void Start();
  // Stops both sequencers at once, then purges and closes the port.
  void Stop();
  bool Monitoring() const { return FPoller.Monitoring(); }

  void PortData(const Bytes& reply);
  void PortTimeout();

  // The set-time button: the next cycle writes the clock instead of polling;
  // a cycle in flight ends first.
  void RequestClock() { FSetTime = true; }
  bool ClockPending() const { return FSetTime; }
  // 0 while polling on the field-unit link, 1 while writing the clock.
  int ActiveLink() const { return FActive; }

  const HubView& View() const { return FView; }
  TMonitorPoller& Poller() { return FPoller; }
  TSequencerMonitorLink& FieldLink() { return FField; }
  bool ClockLinkOwning() const { return FModbus.Owner() == &FClockOwner; }
  int Polls() const { return FPolls; }
  void SetBarFrame(int width) { FBarFrame = width; }
  void SetClock(std::function<Bytes()> clock) { FClock = std::move(clock); }

 private:
  // Stands in as the register-protocol sequencer's owner.
  class ClockOwner : public IActionOwner {
   public:
    explicit ClockOwner(THubMonitorRun& run) : FRun(run) {}
    std::string WindowName() const override { return kWindowName; }
    void ActionAcknowledged(int step) override;

   private:
    THubMonitorRun& FRun;
  };
  // Runs each cycle's list on the sequencer it belongs to.
  class Router : public IMonitorLink {
   public:
    explicit Router(THubMonitorRun& run) : FRun(run) {}
    void RunList(const std::string& steps) override;
    void StopList() override;

   private:
    THubMonitorRun& FRun;
  };

  std::string NextList();
  void Refresh();
  void StopClockList();
  void ReleaseClockLink();

  TSecuencia& FSeq;
  TSecuenciaModbus& FModbus;
  TSession& FSession;
  IHubMonitorView& FSink;
  HubView FView;
  bool FSetTime = false;
  int FActive = 0;
  int FPolls = 0;
  int FBarFrame = 120;
  std::function<Bytes()> FClock;
  ClockOwner FClockOwner;
  Router FRouter;
  TSequencerMonitorLink FField;
  TMonitorPoller FPoller;
};

}  // namespace verdalo::monitor
