/*
 * Drives the button, probe and hub monitors from their polling cycles. TSmallUnitRun plugs the
 * small-unit cycle choice, view building and request acknowledgement into the TMonitorRun hooks.
 * THubMonitorRun's poller asks NextList for each cycle and hands the list to Router. Router runs
 * it on the field-unit link or on the register-protocol sequencer and records which in FActive.
 * Port events follow FActive to the same sequencer, and either sequencer's end calls the poller's
 * ListEnded.
 */
#include "monitors/MonitorVariantRuns.h"

namespace verdalo::monitor {

// Unlike the probe profile, keeps the poller's standard watchdog period.
MonitorProfile ButtonProfile() {
  return MonitorProfile{.WindowName = "fMonitorBtn",
                        .Tag = 1,
                        .StatusPrefix = "MonitorBtn",
                        .WatchdogMs = TMonitorPoller::kWatchdogMs};
}

MonitorProfile ProbeProfile() {
  // The probe monitor has no watchdog: only the list's own end (finished or
  // given up) starts the next cycle.
  return MonitorProfile{
      .WindowName = "fMonitoreSeep", .Tag = 3, .StatusPrefix = "Monitor", .WatchdogMs = 0};
}

// Any model code other than kButtonModel gets the probe profile and FButton false, so both tests
// must stay identical.
TSmallUnitRun::TSmallUnitRun(TSecuencia& seq, TSession& session, ISmallUnitView& view)
    : TMonitorRun(seq, session, view,
                  session.ModelCode() == kButtonModel ? ButtonProfile() : ProbeProfile()),
      FSmall(view),
      FButton(session.ModelCode() == kButtonModel) {}

std::string TSmallUnitRun::NextList() {
  // Read before the choice because ChooseSmallUnitCycle clears SendOutputs when a row has no
  // choice; the sink then hears of the dropped send.
  const bool hadSend = Requests().SendOutputs;
  const CycleChoice c = ChooseSmallUnitCycle(Requests(), FExtra, Model(), Outputs());
  SetLast(c);
  if (c.What == CycleChoice::Kind::Poll) CountPoll();
  if (hadSend && !Requests().SendOutputs) Sink().RequestsChanged();
  return c.Steps;
}

void TSmallUnitRun::Refresh() {
  TSession& s = Session();
  if (FButton) {
    FShown = BuildButtonView(s.Image, s.Slu, AnalogTable(), Frames());
  } else {
    FShown = BuildProbeView(s.Image, s.Slu, AnalogTable(), SmallUnitFrames{Frames(), FSensorFrame});
  }
  // A unit that refuses output commands releases the send button.
  if (FShown.OutputsLocked && Requests().SendOutputs) {
    Requests().SendOutputs = false;
    Sink().RequestsChanged();
  }
  Sink().ShowView(FShown.Base);
  FSmall.ShowSmallUnit(FShown);
}

void TSmallUnitRun::Acknowledged(int step) {
  // Button step numbers are shifted by 1000 inside AcknowledgeSmallUnit, so both models pass the
  // raw step.
  AcknowledgeSmallUnit(Requests(), FExtra, Model(), step);
  Sink().RequestsChanged();
}

OwnerWrite TSmallUnitRun::TotalizerPayload(int n) {
  // n is 1-based; at() throws std::out_of_range for n outside the array, n = 0 included.
  const auto i = static_cast<std::size_t>(n - 1);
  return monitor::TotalizerPayload(n, Requests().TotalizerValue.at(i), FButton);
}

void TSmallUnitRun::UserTotalizerWritten(int n) {
  if (n < 1 || n > 32) return;
  FExtra.UserTotalizerPending[static_cast<std::size_t>(n - 1)] = false;
  Sink().RequestsChanged();
}

OwnerWrite TSmallUnitRun::UserTotalizerPayload(int n) {
  if (!FButton || n < 1 || n > 32) return {};
  OwnerWrite w = monitor::TotalizerPayload(
      1, FExtra.UserTotalizerValue[static_cast<std::size_t>(n - 1)], true);
  // The payload is built as totalizer 1, then moved to user totalizer n's own address, the one
  // BuildButtonView reads: n = 3 writes 1512.
  w.Address = 1504 + 4 * (n - 1);
  return w;
}

// ---- Hub monitor ----

namespace {

Bytes HubClockNow() {
  Bytes b = ClockPayloadNow();
  b[0] = 0;  // the hub's clock has no fraction of a second
  return b;
}

}  // namespace

// The class declares FClockOwner and FRouter before FField and FPoller, so both exist when FPoller
// takes FRouter; only the list-end and refresh hooks are wired.
THubMonitorRun::THubMonitorRun(TSecuencia& seq, TSecuenciaModbus& modbus, TSession& session,
                               IHubMonitorView& view)
    : FSeq(seq),
      FModbus(modbus),
      FSession(session),
      FSink(view),
      FClock(HubClockNow),
      FClockOwner(*this),
      FRouter(*this),
      FField(seq, kWindowName, 0,
             MonitorHooks{.ListEnded = [this] { FPoller.ListEnded(); },
                          .Refresh = [this] { Refresh(); },
                          .Acknowledged = {},
                          .TotalizerWritten = {},
                          .OutputWord = {},
                          .TotalizerPayload = {},
                          .ClockPayload = {},
                          .UserTotalizerWritten = {},
                          .UserTotalizerPayload = {}}),
      FPoller(
          FRouter, seq.Dispatcher(), [this] { return NextList(); },
          [this](const std::string& text) { FSeq.Shell().ShowStatus(text); }) {
  FView = BuildHubView(session.Image, session.StationAddress, FBarFrame);
}

THubMonitorRun::~THubMonitorRun() {
  Stop();
  ReleaseClockLink();
}

void THubMonitorRun::Start() {
  FSeq.Shell().ShowStatus("Monitor Start");
  // The slave is the station address's high byte: 773 (0x0305) gives 3; an unknown (negative)
  // address gives 0.
  FModbus.FSlave = FSession.StationAddress >= 0 ? FSession.StationAddress / 256 : 0;
  FActive = 0;
  FPoller.Start();
}

void THubMonitorRun::Stop() {
  if (!FPoller.Monitoring()) return;
  FPoller.Stop();  // stops whichever list runs (the router stops both)
  FActive = 0;
  FField.ClosePort();
}

std::string THubMonitorRun::NextList() {
  // FSetTime is cleared only when step 150 is acknowledged, so a clock write ending without that
  // reply is tried again next cycle instead of polling.
  if (FSetTime) return kSetClock;
  ++FPolls;
  return kPoll;
}

void THubMonitorRun::Refresh() {
  FView = BuildHubView(FSession.Image, FSession.StationAddress, FBarFrame);
  FSink.ShowHub(FView);
}

void THubMonitorRun::PortData(const Bytes& reply) {
  if (!Monitoring()) return;
  FPoller.PortEvent();
  FSeq.Shell().ShowStatus("Monitor Data In");
  FSink.Activity(true);
  // A clock-link reply is dropped unless this run still owns a running register-protocol
  // sequencer.
  if (FActive == 1) {
    if (ClockLinkOwning() && FModbus.Running()) FModbus.DataReceived(reply);
  } else {
    FField.PortData(reply);
  }
}

void THubMonitorRun::PortTimeout() {
  if (!Monitoring()) return;
  FPoller.PortEvent();
  FSeq.Shell().ShowStatus("Monitor Timeout");
  FSink.Activity(false);
  if (FActive == 1) {
    if (ClockLinkOwning() && FModbus.Running()) FModbus.ReplyTimedOut();
  } else {
    FField.PortTimeout();
  }
}

void THubMonitorRun::ClockOwner::ActionAcknowledged(int step) {
  if (step != 150) return;
  FRun.FSetTime = false;
  FRun.FSink.ClockSet();
}

void THubMonitorRun::Router::RunList(const std::string& steps) {
  THubMonitorRun& r = FRun;
  if (steps != kSetClock) {
    r.FActive = 0;
    r.FField.RunList(steps);
    return;
  }
  // The field-unit link is idle here: the poller launches a cycle only
  // after the previous one ended.
  if (r.FModbus.Running() && !r.ClockLinkOwning()) {
    r.FSeq.Shell().ShowStatus("A conversation with the unit is running");
    return;
  }
  r.FActive = 1;
  // Both end events, finished or given up, hand control back to the poller for the next cycle.
  auto ended = [&r](TSecuenciaModbus&, const std::string&) { r.FPoller.ListEnded(); };
  r.FModbus.SetEvents(ended, ended);
  StepValues values;
  // The clock value is taken at launch, through the replaceable FClock, so the written time is
  // current.
  values.Clock = r.FClock();
  r.FModbus.Start(steps, &r.FClockOwner, std::move(values));
}

void THubMonitorRun::Router::StopList() {
  FRun.FField.StopList();
  FRun.StopClockList();
}

void THubMonitorRun::StopClockList() {
  if (!ClockLinkOwning()) return;
  FModbus.Clear();
  FModbus.Com().Reset();
}

void THubMonitorRun::ReleaseClockLink() { FModbus.Release(&FClockOwner); }

}  // namespace verdalo::monitor
